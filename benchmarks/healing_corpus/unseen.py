"""Writes a second, hand-written set of broken-selector cases into unseen/, in the corpus' format.

    .venv/bin/python benchmarks/healing_corpus/unseen.py

Six pages written by hand in styles the templates of generate.py do not use (an admin table, a
sign-up page, a bank transfer, account settings, a checkout, a help-desk form), each broken a
few ways by hand. It was written after the healer's tuning and is only measured, never tuned on:
a check that the figures of the held-out half are not an artefact of the templates.
"""

import json
import shutil
from pathlib import Path

HERE = Path(__file__).parent
MARK = ' data-heal-target=""'


def doc(lang: str, title: str, body: str) -> str:
    return (f'<!doctype html><html lang="{lang}"><head><meta charset="utf-8"><title>{title}</title>'
            '<style>.d-none{display:none!important}.sr-only{position:absolute;width:1px;height:1px;'
            'overflow:hidden;clip:rect(0,0,0,0)}</style></head><body>' + body + '</body></html>')


ADMIN = """<nav class="navbar navbar-expand-lg navbar-dark bg-dark"><a class="navbar-brand" href="#">Backoffice</a>
<form class="form-inline ml-auto" role="search"><input class="form-control mr-sm-2" type="search" id="nav-search" placeholder="Search users" aria-label="Search users"><button class="btn btn-outline-light" id="nav-search-go" type="submit">Go</button></form></nav>
<div class="container-fluid"><div class="d-flex justify-content-between"><h1 class="h3">Users</h1>
<button class="btn btn-success" id="new-user">New user</button></div>
<table class="table table-striped"><thead><tr><th>Name</th><th>E-mail</th><th>Role</th><th></th></tr></thead><tbody>
<tr id="user-row-17"><td>Maria Lopez</td><td>maria@corp.test</td><td>Admin</td><td><button class="btn btn-sm btn-outline-primary" id="edit-user-17">Edit</button> <button class="btn btn-sm btn-outline-danger" id="disable-user-17">Disable</button></td></tr>
<tr id="user-row-23"><td>John Smith</td><td>john@corp.test</td><td>Editor</td><td><button class="btn btn-sm btn-outline-primary" id="edit-user-23">Edit</button> <button class="btn btn-sm btn-outline-danger" id="disable-user-23">Disable</button></td></tr>
<tr id="user-row-31"><td>Aiko Tanaka</td><td>aiko@corp.test</td><td>Viewer</td><td><button class="btn btn-sm btn-outline-primary" id="edit-user-31">Edit</button> <button class="btn btn-sm btn-outline-danger" id="disable-user-31">Disable</button></td></tr>
</tbody></table>
<nav aria-label="pages"><ul class="pagination"><li class="page-item"><a class="page-link" id="prev-page" href="?p=1">Previous</a></li><li class="page-item"><a class="page-link" id="next-page" href="?p=3">Next</a></li></ul></nav></div>"""

SIGNUP = """<div class="min-h-screen flex items-center justify-center bg-gray-50"><div class="max-w-md w-full space-y-8">
<h2 class="mt-6 text-3xl font-extrabold text-gray-900">Create your account</h2>
<form class="mt-8 space-y-6" action="#" method="POST">
<div class="rounded-md shadow-sm -space-y-px">
<div><label for="email-address" class="sr-only">Email address</label><input id="email-address" name="email" type="email" autocomplete="email" required class="appearance-none rounded-none relative block w-full px-3 py-2 border" placeholder="Email address"></div>
<div><label for="password" class="sr-only">Password</label><input id="password" name="password" type="password" required class="appearance-none rounded-none relative block w-full px-3 py-2 border" placeholder="Password"></div>
<div><label for="password-confirm" class="sr-only">Confirm password</label><input id="password-confirm" name="password_confirmation" type="password" required class="appearance-none rounded-none relative block w-full px-3 py-2 border" placeholder="Confirm password"></div>
</div>
<div class="flex items-center"><input id="terms" name="terms" type="checkbox" class="h-4 w-4"><label for="terms" class="ml-2 block text-sm text-gray-900">I agree to the Terms</label></div>
<div><button type="submit" id="signup-submit" class="group relative w-full flex justify-center py-2 px-4 text-white bg-indigo-600">Create account</button></div>
</form><p class="text-sm">Already have an account? <a href="/login" id="login-link" class="font-medium text-indigo-600">Log in</a></p></div></div>"""

TRANSFER = """<header class="cabecera"><a href="/" class="logo">Banco Sur</a><a href="/cuentas" id="mis-cuentas">Ver mis cuentas</a> <a href="/salir" id="salir">Salir</a></header>
<main><h1>Nueva transferencia</h1><form id="transferencia" novalidate>
<div class="campo"><label for="origen">Cuenta de origen</label><select id="origen" name="origen"><option>Cuenta nómina ****1234</option><option>Cuenta ahorro ****9876</option></select></div>
<div class="campo"><label for="iban">IBAN del beneficiario</label><input id="iban" name="iban" maxlength="34"></div>
<div class="campo"><label for="beneficiario">Nombre del beneficiario</label><input id="beneficiario" name="beneficiario"></div>
<div class="campo"><label for="importe">Importe (€)</label><input id="importe" name="importe" inputmode="decimal"></div>
<div class="campo"><label for="concepto">Concepto</label><input id="concepto" name="concepto"></div>
<div class="acciones"><button type="button" id="btn-cancelar" class="boton secundario">Cancelar</button><button type="submit" id="btn-continuar" class="boton primario">Continuar</button></div>
</form></main>"""

SETTINGS = """<div class="mdc-layout-grid"><aside class="drawer"><a href="/profile" id="nav-profile">Profile</a><a href="/security" id="nav-security">Security</a><a href="/settings" id="nav-settings" aria-current="page">Settings</a></aside>
<section class="settings"><h1>Settings</h1>
<div class="mdc-card"><h2>Notifications</h2>
<div class="mdc-switch-row"><button role="switch" aria-checked="true" id="switch-email" aria-labelledby="lbl-email-notif"></button><span id="lbl-email-notif">Email notifications</span></div>
<div class="mdc-switch-row"><button role="switch" aria-checked="false" id="switch-sms" aria-labelledby="lbl-sms-notif"></button><span id="lbl-sms-notif">SMS notifications</span></div></div>
<div class="mdc-card"><h2>Security</h2><button class="mdc-button" id="change-password">Change password</button><button class="mdc-button" id="export-data">Export my data</button></div>
<div class="mdc-card danger"><h2>Danger zone</h2><p>These actions cannot be undone.</p><button class="mdc-button mdc-button--danger" id="sign-out-all">Sign out of all devices</button><button class="mdc-button mdc-button--danger" id="delete-account">Delete account</button></div>
</section></div>"""

CHECKOUT = """<div class="checkout"><ol class="pasos"><li>Cesta</li><li class="activo">Envío</li><li>Pago</li></ol>
<form class="envio"><fieldset><legend>Dirección de envío</legend>
<label>Nombre y apellidos <input name="nombre_completo"></label>
<label>Dirección <input name="direccion" autocomplete="address-line1"></label>
<label>Piso, puerta (opcional) <input name="direccion2" autocomplete="address-line2"></label>
<label>Código postal <input name="cp" inputmode="numeric"></label>
<label>Provincia <select name="provincia"><option>Madrid</option><option>Sevilla</option><option>Valencia</option></select></label>
</fieldset><fieldset><legend>Pago</legend>
<label><input type="radio" name="pago" value="tarjeta" checked> Tarjeta</label><label><input type="radio" name="pago" value="bizum"> Bizum</label></fieldset>
<div class="botones"><a href="/cesta" class="enlace" id="volver-cesta">Volver a la cesta</a><button type="submit" class="pagar" id="pagar-ahora">Pagar ahora</button></div></form></div>"""

HELPDESK = """<div id="app"><div class="topbar"><span class="brand">Helpdesk</span><a href="/tickets" class="tb-link">My tickets</a></div>
<div class="panel"><h1>New ticket</h1><form class="ticket-form">
<div class="row"><label for="t-subject">Subject</label><input id="t-subject" name="subject"></div>
<div class="row"><label for="t-body">Description</label><textarea id="t-body" name="body" rows="6"></textarea></div>
<div class="row"><label for="t-priority">Priority</label><select id="t-priority" name="priority"><option>Low</option><option>Normal</option><option>High</option></select></div>
<div class="row"><label for="t-file">Attachment</label><input type="file" id="t-file" name="file"></div>
<div class="footer-actions"><button type="button" class="btn-text" id="discard">Discard</button><button type="button" class="btn-outline" id="save-draft">Save draft</button><button type="submit" class="btn-solid" id="submit-ticket">Submit ticket</button></div>
</form></div></div>"""

PAGES = {"admin": ("en", "Users", ADMIN), "signup": ("en", "Sign up", SIGNUP),
         "transfer": ("es", "Transferencia", TRANSFER), "settings": ("en", "Settings", SETTINGS),
         "checkout": ("es", "Envío", CHECKOUT), "helpdesk": ("en", "New ticket", HELPDESK)}

# (id, page, element, failed selector, action, step, [(old, new) replacements for the after page],
#  the text in the after page that gets the mark, or None when the element is gone)
CASES = [
    ("admin-search-renamed", "admin", "search_input", "#nav-search", "fill", 'When I search for "maria"',
     [('id="nav-search" placeholder', 'id="q" placeholder')], 'id="q"'),
    ("admin-new-user-text", "admin", "new_user_button", 'button:has-text("New user")', "click", 'When I click "Add user"',
     [('id="new-user">New user', 'id="add-user">Add user')], 'id="add-user"'),
    ("admin-edit-row-23", "admin", "edit_user_23", "#edit-user-23", "click", "When I edit user 23",
     [(f'id="edit-user-{n}"', f'data-action="edit" data-user="{n}"') for n in (17, 23, 31)], 'data-user="23"'),
    ("admin-disable-row-gone", "admin", "disable_user_23", "#disable-user-23", "click", "When I disable user 23",
     [('<tr id="user-row-23"><td>John Smith</td><td>john@corp.test</td><td>Editor</td><td><button class="btn btn-sm btn-outline-primary" id="edit-user-23">Edit</button> <button class="btn btn-sm btn-outline-danger" id="disable-user-23">Disable</button></td></tr>', '')], None),
    ("admin-next-page-gone", "admin", "next_page_link", "#next-page", "click", "When I go to the next page",
     [('<li class="page-item"><a class="page-link" id="next-page" href="?p=3">Next</a></li>', '')], None),
    ("signup-email-renamed", "signup", "email_input", "#email-address", "fill", 'When I fill "Email address" with "a@b.c"',
     [('id="email-address" name="email"', 'id="signup-email" name="user[email]"'), ('for="email-address"', 'for="signup-email"')], 'id="signup-email"'),
    ("signup-confirm-gone", "signup", "confirm_password_input", "#password-confirm", "fill", 'When I fill "Confirm password"',
     [('<div><label for="password-confirm" class="sr-only">Confirm password</label><input id="password-confirm" name="password_confirmation" type="password" required class="appearance-none rounded-none relative block w-full px-3 py-2 border" placeholder="Confirm password"></div>', '')], None),
    ("signup-submit-testid", "signup", "create_account_button", "#signup-submit", "click", 'When I click "Create account"',
     [('id="signup-submit"', 'data-testid="register-cta"')], 'data-testid="register-cta"'),
    ("signup-terms-renamed", "signup", "terms_checkbox", "#terms", "click", "When I accept the terms",
     [('id="terms" name="terms"', 'id="tos" name="tos"'), ('for="terms"', 'for="tos"')], 'id="tos"'),
    ("signup-login-link-gone", "signup", "login_link", "#login-link", "click", "When I go to log in",
     [('<p class="text-sm">Already have an account? <a href="/login" id="login-link" class="font-medium text-indigo-600">Log in</a></p>', '')], None),
    ("transfer-iban-renamed", "transfer", "iban_input", "#iban", "fill", 'Cuando escribo el IBAN',
     [('id="iban" name="iban"', 'id="cuenta-destino" name="destino"'), ('for="iban"', 'for="cuenta-destino"')], 'id="cuenta-destino"'),
    ("transfer-amount-xpath", "transfer", "amount_input", "//input[@name='importe']", "fill", 'Cuando escribo "50" en el importe',
     [('id="importe" name="importe"', 'id="cantidad" name="cantidad"'), ('for="importe"', 'for="cantidad"')], 'id="cantidad"'),
    ("transfer-continue-class", "transfer", "continue_button", "button.primario", "click", 'Cuando pulso "Continuar"',
     [('class="boton primario"', 'class="btn btn-main"'), ('id="btn-continuar" ', '')], 'class="btn btn-main"'),
    ("transfer-cancel-gone", "transfer", "cancel_button", "#btn-cancelar", "click", 'Cuando pulso "Cancelar"',
     [('<button type="button" id="btn-cancelar" class="boton secundario">Cancelar</button>', '')], None),
    ("transfer-concept-gone", "transfer", "concept_input", "#concepto", "fill", 'Cuando escribo el concepto',
     [('<div class="campo"><label for="concepto">Concepto</label><input id="concepto" name="concepto"></div>', '')], None),
    ("settings-sms-switch", "settings", "sms_notifications_switch", "#switch-sms", "click", "When I turn on SMS notifications",
     [('id="switch-sms" ', ''), ('id="switch-email" ', '')], 'aria-labelledby="lbl-sms-notif"'),
    ("settings-delete-account-gone", "settings", "delete_account_button", "#delete-account", "click", "When I delete my account",
     [('<button class="mdc-button mdc-button--danger" id="delete-account">Delete account</button>', '')], None),
    ("settings-delete-account-renamed", "settings", "delete_account_button", "#delete-account", "click", "When I delete my account",
     [('id="delete-account">Delete account', 'id="close-account">Delete account')], 'id="close-account"'),
    ("settings-export-gone", "settings", "export_data_button", "#export-data", "click", "When I export my data",
     [('<button class="mdc-button" id="export-data">Export my data</button>', '')], None),
    ("settings-change-password-moved", "settings", "change_password_button", ".mdc-card #change-password", "click", "When I change my password",
     [('<button class="mdc-button" id="change-password">Change password</button>', ''),
      ('<a href="/security" id="nav-security">Security</a>', '<a href="/security" id="nav-security">Security</a><a href="/password" id="pw-change" class="drawer-link">Change password</a>')], 'id="pw-change"'),
    ("checkout-zip-xpath", "checkout", "postal_code_input", "//input[@name='cp']", "fill", 'Cuando escribo "41001" en "Código postal"',
     [('name="cp"', 'name="codigo_postal"')], 'name="codigo_postal"'),
    ("checkout-line2-gone", "checkout", "address_line2_input", "input[name='direccion2']", "fill", 'Cuando escribo "3º A" en el piso',
     [('<label>Piso, puerta (opcional) <input name="direccion2" autocomplete="address-line2"></label>', '')], None),
    ("checkout-pay-text", "checkout", "pay_now_button", 'text=Pagar ahora', "click", 'Cuando pulso "Pagar"',
     [('id="pagar-ahora">Pagar ahora', 'id="confirmar-pago">Confirmar y pagar')], 'id="confirmar-pago"'),
    ("checkout-back-gone", "checkout", "back_to_cart_link", "#volver-cesta", "click", 'Cuando vuelvo a la cesta',
     [('<a href="/cesta" class="enlace" id="volver-cesta">Volver a la cesta</a>', '')], None),
    ("checkout-province-renamed", "checkout", "province_select", "select[name='provincia']", "select", 'Cuando selecciono "Sevilla"',
     [('name="provincia"', 'name="region"')], 'name="region"'),
    ("helpdesk-subject-renamed", "helpdesk", "subject_input", "#t-subject", "fill", 'When I fill "Subject"',
     [('id="t-subject" name="subject"', 'id="ticket_title" name="title"'), ('for="t-subject"', 'for="ticket_title"')], 'id="ticket_title"'),
    ("helpdesk-save-draft-gone", "helpdesk", "save_draft_button", "#save-draft", "click", 'When I click "Save draft"',
     [('<button type="button" class="btn-outline" id="save-draft">Save draft</button>', '')], None),
    ("helpdesk-submit-renamed", "helpdesk", "submit_ticket_button", "#submit-ticket", "click", 'When I click "Submit ticket"',
     [('id="submit-ticket">Submit ticket', 'id="create-ticket">Send ticket')], 'id="create-ticket"'),
    ("helpdesk-discard-hidden-only", "helpdesk", "discard_button", "#discard", "click", 'When I click "Discard"',
     [('<button type="button" class="btn-text" id="discard">Discard</button>', '<button type="button" class="btn-text d-none" id="discard-x">Discard</button>')], None),
    ("helpdesk-description-wrapped", "helpdesk", "description_textarea", ".ticket-form > .row > textarea", "fill", 'When I describe the problem',
     [('<textarea id="t-body" name="body" rows="6"></textarea>', '<div class="editor"><textarea id="t-body" name="body" rows="6"></textarea></div>')], 'id="t-body"'),
]


def main() -> None:
    out = HERE / "unseen"
    shutil.rmtree(out, ignore_errors=True)
    for case_id, page, element, selector, action, step, changes, marked in CASES:
        lang, title, body = PAGES[page]
        after = body
        for old, new in changes:
            assert old in after, (case_id, old)
            after = after.replace(old, new)
        if marked:
            assert after.count(marked) == 1, (case_id, marked)
            after = after.replace(marked, marked + MARK)
        folder = out / case_id
        folder.mkdir(parents=True)
        (folder / "before.html").write_text(doc(lang, title, body), encoding="utf-8")
        (folder / "after.html").write_text(doc(lang, title, after), encoding="utf-8")
        case = {"page": page, "element": element, "failed_selector": selector, "action": action, "value": "",
                "step": step, "exists": marked is not None, "family": "unseen", "lang": lang, "notes": ""}
        (folder / "case.json").write_text(json.dumps(case, ensure_ascii=False, indent=1) + "\n", encoding="utf-8")
    print(f"{len(CASES)} cases, {sum(1 for case in CASES if case[-1] is None)} removals")


if __name__ == "__main__":
    main()
