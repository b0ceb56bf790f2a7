"""Broken-selector cases for the local provider, and a healing loop that judges answers as
the healing manager does: a suggestion is rejected only when the page has no visible match.

Each case: the page, the page-object name, the action phrase, the selector that broke, and
the element a correct repair finds (a selector that names it today) or NO_MATCH.
"""

from dataclasses import dataclass

from healing_prompt import captured_html, first_prompt, retry_prompt

CLICK = "hacer click en el elemento"
FILL = "escribir texto en el campo"
SELECT = "seleccionar una opción"
VERIFY = "verificar/validar el elemento"
NO_MATCH = "NO_MATCH"
MAX_CALLS = 3  # the manager's default: one call and two retries

LOGIN_FORM = """
<header><a href="/" class="brand">Tienda</a><a href="/help" class="nav-link">Ayuda</a></header>
<form id="login-form">
  <label for="login-username">Usuario</label><input id="login-username" name="username">
  <label for="pass-field">Contraseña</label><input id="pass-field" type="password">
  <input type="checkbox" id="keep-session"><label for="keep-session">Recordarme</label>
  <button id="btn-signin" class="btn primary" type="submit">Entrar</button>
  <button id="btn-cancel" class="btn" type="button">Cancelar</button>
</form>
"""
EDIT_FORM = """
<form id="profile">
  <label>Nombre <input name="first_name"></label>
  <input name="contact" placeholder="Correo electrónico">
  <textarea name="comentarios"></textarea>
  <label for="pais">País</label><select id="pais" name="pais"><option>España</option><option>Chile</option></select>
  <button class="button primary">Guardar</button>
  <button class="button">Cancelar</button>
</form>
"""
PRODUCTS = """
<ul class="products">
  <li><h3>Taza</h3><button class="add">Añadir al carrito</button></li>
  <li><h3>Camiseta</h3><button class="add">Añadir al carrito</button></li>
</ul>
<div id="news-list"><p>Novedades de la semana</p></div>
"""


ACCOUNT_BUTTON = '<button id="acct-remove" class="danger">Eliminar cuenta</button>'
SETTINGS = f"""
<section id="account"><h2>Cuenta</h2>
  <div class="address"><p>Calle Mayor 1</p><button class="danger">Eliminar dirección</button></div>
  {ACCOUNT_BUTTON}
  <button class="plain">Volver</button>
</section>
"""
LINE_TWO = '<label for="addr-2">Address line 2</label><input id="addr-2">'
ADDRESS = f"""
<form><label for="addr-1">Address line 1</label><input id="addr-1">{LINE_TWO}
<label for="town">City</label><input id="town"><button>Save</button></form>
"""
ORDERS = """
<table><thead><tr><th>Order</th><th>Total</th><th></th></tr></thead><tbody>
<tr data-id="1042"><td>1042</td><td>20 €</td><td><button>Edit</button></td></tr>
<tr data-id="1043"><td>1043</td><td>35 €</td><td><button>Edit</button></td></tr>
</tbody></table>
"""
USERS = """
<table><thead><tr><th>Name</th><th>Role</th><th></th></tr></thead><tbody>
<tr id="user-23"><td>John</td><td>Editor</td><td><button class="edit">Edit</button>
  <button id="disable-user-23">Disable</button></td></tr>
<tr id="user-24"><td>Ana</td><td>Viewer</td><td><button id="edit-user-24">Edit</button>
  <button id="disable-user-24">Disable</button></td></tr>
</tbody></table>
"""


@dataclass(frozen=True)
class Case:
    id: str
    html: str
    element_name: str
    action: str
    failed_selector: str
    expected: str  # selector of the element that should be found today, or NO_MATCH


CASES = [
    Case("renamed-button-id", LOGIN_FORM, "login_button", CLICK, "#btn-login", "#btn-signin"),
    Case("renamed-input-id", LOGIN_FORM, "username", FILL, "#user", "#login-username"),
    Case("password-by-type-and-label", LOGIN_FORM, "password", FILL, 'input[name="pwd"]', "#pass-field"),
    Case("checkbox-by-label", LOGIN_FORM, "remember_me", CLICK, "#remember", "#keep-session"),
    Case("xpath-renamed-id", LOGIN_FORM, "login_button", CLICK, "//button[@id='btn-login']", "#btn-signin"),
    Case("text-selector-reworded", '<main><button id="go">Acceder</button><a href="/r">Registrarse</a></main>',
         "login_button", CLICK, 'button:has-text("Iniciar sesión")', "#go"),
    Case("misspelt-id", '<form><input id="username"><input id="usersearch" type="search"></form>',
         "user_field", FILL, "#usrname", "#username"),
    Case("changed-class", EDIT_FORM, "save_button", CLICK, ".btn-save-old", "button.primary"),
    Case("field-by-placeholder", EDIT_FORM, "email_input", FILL, "#email", '[name="contact"]'),
    Case("field-inside-label", EDIT_FORM, "name_input", FILL, "#first-name", '[name="first_name"]'),
    Case("textarea-by-name", EDIT_FORM, "comments_textarea", FILL, "#comments", "textarea"),
    Case("select-by-label", EDIT_FORM, "country_select", SELECT, "#country-old", "#pais"),
    Case("search-by-aria-label", '<nav><input type="search" aria-label="Buscar productos"><a href="/c">Carrito</a></nav>',
         "search_input", FILL, "#q", "input[type=search]"),
    Case("moved-logout-link", '<header><nav><a href="/logout" class="nav-link">Cerrar sesión</a></nav></header>'
         '<aside id="sidebar"><a href="/perfil">Perfil</a></aside>', "logout_link", CLICK,
         "#sidebar .logout", "a.nav-link"),
    Case("test-id-after-redesign", '<div><button id="o-2" data-testid="confirm-order">Confirmar pedido</button>'
         '<button data-testid="keep-shopping">Seguir comprando</button></div>',
         "submit_order_button", CLICK, "#submit-order", '[data-testid="confirm-order"]'),
    Case("id-with-forbidden-word", '<div id="error-banner" class="alert" role="alert">Datos incorrectos</div>'
         '<p class="hint">Revisa el formulario</p>', "error_banner", VERIFY, "#error-msg", "#error-banner"),
    Case("heading-by-text", '<section><h2 class="greeting">Bienvenido, Ana</h2><p>Tu panel</p></section>',
         "welcome_message", VERIFY, "#welcome-msg", "h2"),
    Case("hidden-copy-needs-retry", '<style>.mobile-only{display:none}</style>'
         '<div class="mobile-only"><button id="btn-login-mobile">Entrar</button></div>'
         '<div class="desktop"><button id="signin-desktop">Entrar</button></div>',
         "login_button", CLICK, "#btn-login", "#signin-desktop"),
    Case("icon-button-by-aria-label", '<div role="dialog"><h2>Aviso</h2><button aria-label="Cerrar" '
         'class="close-x">x</button><button class="ok">Aceptar</button></div>',
         "close_dialog_button", CLICK, "#close-modal", ".close-x"),
    Case("link-with-question-text", '<form id="login"><input name="u"><a href="/recover" class="small">'
         '¿Olvidaste tu contraseña?</a></form>', "forgot_password_link", CLICK, "#forgot", "a.small"),
    Case("removed-delete-button", EDIT_FORM, "delete_button", CLICK, "#btn-delete", NO_MATCH),
    Case("removed-phone-field", EDIT_FORM, "phone_input", FILL, "#phone", NO_MATCH),
    Case("removed-checkbox-similar-id", PRODUCTS, "newsletter_checkbox", CLICK, "#newsletter", NO_MATCH),
    Case("two-equal-buttons", PRODUCTS, "add_to_cart_button", CLICK, "#add-cart", NO_MATCH),
    Case("nothing-says-login", '<form><input name="q"><button id="submit-1">Continuar</button></form>',
         "login_button", CLICK, "#btn-login", NO_MATCH),
    Case("only-a-heading-left", '<h1>Iniciar sesión</h1><button id="reg">Registrarse</button>',
         "login_button", CLICK, "#btn-login", NO_MATCH),
    # The words that set the element apart must be on it: a neighbour of the same kind is not it.
    Case("delete-account-renamed", SETTINGS, "delete_account_button", CLICK, "#delete-account", "#acct-remove"),
    Case("delete-account-gone", SETTINGS.replace(ACCOUNT_BUTTON, ""), "delete_account_button", CLICK,
         "#delete-account", NO_MATCH),
    Case("cancel-order-gone", '<div class="summary"><p>Total 30 €</p><button id="po">Realizar pedido</button>'
         '<a href="/cart">Volver al carrito</a></div>', "cancel_order_button", CLICK, "#cancel-order", NO_MATCH),
    Case("street2-gone", ADDRESS.replace(LINE_TWO, ""), "street2", FILL, "#street2", NO_MATCH),
    Case("street-not-line-two", ADDRESS.replace('id="addr-1"', 'id="x1" hidden'), "street", FILL, "#street",
         NO_MATCH),
    Case("street2-renamed", ADDRESS, "street2", FILL, "#street2", "#addr-2"),
    Case("row-by-its-number", ORDERS, "edit_order_1043", CLICK, "#edit-1043", '[data-id="1043"] button'),
    Case("card-by-its-title", '<div class="promo"><p>Ofertas</p></div><div class="grid"><article class="card">'
         '<h3>Taza</h3><button class="add">Añadir al carrito</button></article><article class="card"><h3>Tetera</h3>'
         '<button class="add">Añadir al carrito</button></article></div>', "add_tetera_to_cart", CLICK,
         "#add-tetera", "article:nth-of-type(2) button"),
    # A row's other controls and its cells do not make a neighbour control the one wanted.
    Case("row-neighbour-control", USERS, "edit_user_23", CLICK, "#edit-user-23", "#user-23 button.edit"),
    Case("row-neighbour-control-only", USERS.replace('<button class="edit">Edit</button>', ""), "edit_user_23",
         CLICK, "#edit-user-23", NO_MATCH),
    Case("row-gone", ORDERS, "edit_order_1044", CLICK, "#edit-1044", NO_MATCH),
    # Hidden by class conventions or inline style: never a candidate.
    Case("only-copy-hidden-by-class", '<div class="d-none"><button id="m-save">Guardar</button></div>'
         '<span class="sr-only"><a href="/s">Guardar</a></span><button id="b">Volver</button>',
         "save_button", CLICK, "#save", NO_MATCH),
    Case("only-copy-invisible", '<button style="visibility: hidden" id="s1">Search</button><input name="q">',
         "search_button", CLICK, "#search", NO_MATCH),
    # A container that holds the words is not the element; the element inside it is.
    Case("toolbar-holding-the-words", '<header class="toolbar" aria-label="Buscar"><input type="text" '
         'aria-label="Buscar en la tienda"><button class="go">Ir</button></header>',
         "search_input", FILL, "#search", 'header input'),
    Case("only-the-container-says-it", '<section aria-label="Eliminar cuenta"><p>Esta acción no se puede '
         'deshacer.</p><button class="ok">Aceptar</button><button class="no">Volver</button></section>',
         "delete_account_button", CLICK, "#delete-account", NO_MATCH),
    # Labels tied by for=, by holding the field and by aria-labelledby.
    Case("field-named-by-labelledby", '<form><span id="l-mail">Correo</span><input aria-labelledby="l-mail">'
         '<span id="l-tel">Teléfono</span><input aria-labelledby="l-tel"></form>',
         "phone_input", FILL, "#phone", 'input[aria-labelledby="l-tel"]'),
    Case("generated-ids-and-labels", '<form><label for=":r3:">Username</label><input id=":r3:">'
         '<label for=":r4:">Password</label><input id=":r4:" type="password"></form>',
         "username_field", FILL, '[id=":r1:"]', '[id=":r3:"]'),
    # English and Spanish names for the same control.
    Case("next-is-continuar", '<form><input name="a"><button class="b1">Atrás</button>'
         '<button class="b2">Continuar</button></form>', "next_button", CLICK, "#next", "button.b2"),
    Case("search-is-buscar", '<nav><a href="/">Inicio</a><button class="icon" aria-label="Buscar">o</button></nav>',
         "search_button", CLICK, ".search-btn", "button.icon"),
]


@dataclass
class Outcome:
    answers: list[str]
    accepted: str | None  # the selector the manager would have accepted


def heal_like_manager(page, provider, case: Case) -> Outcome:
    html = captured_html(page)
    values = dict(failed_selector=case.failed_selector, element_name=case.element_name,
                  action_context=case.action, html_content=html)
    failed: list[dict] = []
    answers: list[str] = []
    for _ in range(MAX_CALLS):
        prompt = retry_prompt(failed, **values) if failed else first_prompt(**values)
        answer = provider.generate(prompt, temperature=0.1).strip()
        answers.append(answer)
        if answer == NO_MATCH:
            return Outcome(answers, None)
        reason = _rejection(page, answer)
        if reason is None:
            return Outcome(answers, answer)
        failed.append({"selector": answer, "reason": reason})
    return Outcome(answers, None)


def _rejection(page, selector: str) -> str | None:
    locator = page.locator(selector)
    count = locator.count()
    if count == 0:
        return "0 elementos encontrados en la página"
    if count == 1 and not locator.is_visible():
        return "elemento encontrado pero no visible/interactuable"
    return None


def finds_expected(page, selector: str, expected: str) -> bool:
    """True when the selector matches exactly one element and it is the expected one."""
    found = page.locator(selector)
    if found.count() != 1:
        return False
    return page.evaluate("([a, b]) => a === b",
                         [found.element_handle(), page.locator(expected).element_handle()])
