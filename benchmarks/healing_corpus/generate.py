"""Writes the broken-selector corpus: one folder per case with before.html, after.html and
case.json, plus split.json, the one random split into a development and a held-out half.

    .venv/bin/python benchmarks/healing_corpus/generate.py

Each case is a small page before and after a change of the application, the page-object
selector that the change broke, the element's page-object name, the action and step text, and
whether the element still exists. In the after page the element a correct repair finds carries
the attribute data-heal-target; the benchmark removes it before any healer sees the page.
The pages are built from varied templates (shops, back offices, sign-in pages, account
settings, generated-id front ends, long pages) in English and Spanish.
"""

import json
import random
import shutil
from dataclasses import dataclass, field
from pathlib import Path

HERE = Path(__file__).parent
SEED = 20261218
MARK = ' data-heal-target=""'

CLICK, FILL, SELECT = "click", "fill", "select"

# Words of both languages for the controls and fields the templates use.
T = {
    "en": dict(login=["Log in", "Sign in"], search=["Search"], delete=["Delete", "Remove"],
               cancel=["Cancel"], save=["Save", "Save changes"], next=["Next", "Continue"],
               submit=["Submit", "Send"], register=["Sign up", "Create account"], logout=["Log out", "Sign out"],
               edit=["Edit"], back=["Back"], confirm=["Confirm"], cart=["Add to cart"],
               username="Username", password="Password", email="Email", first="First name",
               last="Last name", phone="Phone", street="Address line 1", street2="Address line 2",
               city="City", zip="Postal code", country="Country", comment="Comments",
               home="Home", products="Products", help="Help", account="Account",
               delete_account="Delete account", delete_address="Delete address",
               cancel_order="Cancel order", submit_order="Place order", orders="Orders",
               remember="Remember me", newsletter="Subscribe to the newsletter",
               forgot="Forgot your password?", title="Title", quantity="Quantity"),
    "es": dict(login=["Iniciar sesión", "Acceder", "Entrar"], search=["Buscar"],
               delete=["Eliminar", "Borrar"], cancel=["Cancelar"], save=["Guardar", "Guardar cambios"],
               next=["Siguiente", "Continuar"], submit=["Enviar"], register=["Registrarse", "Crear cuenta"],
               logout=["Cerrar sesión", "Salir"], edit=["Editar"], back=["Volver"], confirm=["Confirmar"],
               cart=["Añadir al carrito"], username="Usuario", password="Contraseña",
               email="Correo electrónico", first="Nombre", last="Apellidos", phone="Teléfono",
               street="Dirección", street2="Dirección (línea 2)", city="Ciudad", zip="Código postal",
               country="País", comment="Comentarios", home="Inicio", products="Productos", help="Ayuda",
               account="Cuenta", delete_account="Eliminar cuenta", delete_address="Eliminar dirección",
               cancel_order="Cancelar pedido", submit_order="Confirmar pedido", orders="Pedidos",
               remember="Recordarme", newsletter="Suscribirme al boletín",
               forgot="¿Olvidaste tu contraseña?", title="Título", quantity="Cantidad"),
}
STEP = {
    "en": {CLICK: 'When I click "{label}"', FILL: 'When I fill "{label}" with "{value}"',
           SELECT: 'When I select "{value}" in "{label}"'},
    "es": {CLICK: 'Cuando hago click en "{label}"', FILL: 'Cuando escribo "{value}" en "{label}"',
           SELECT: 'Cuando selecciono "{value}" en "{label}"'},
}
HIDERS = ['hidden', 'style="display:none"', 'style="display: none;"', 'style="visibility:hidden"',
          'class="d-none"', 'class="hidden"', 'class="is-hidden"', 'class="sr-only"',
          'class="visually-hidden"', 'aria-hidden="true" style="display:none"']
STYLE = ("<style>.d-none,.hidden,.is-hidden{display:none!important}"
         ".sr-only,.visually-hidden{position:absolute!important;width:1px!important;height:1px!important;"
         "padding:0!important;margin:-1px!important;overflow:hidden!important;clip:rect(0,0,0,0)!important;"
         "white-space:nowrap!important;border:0!important}</style>")
WRAPPERS = ["container", "wrapper", "content", "main-content", "page", "layout", "app-shell"]
FORM_CLASSES = ["form", "form-horizontal", "stack", "card-body", "panel", "grid gap-4"]
BUTTON_CLASSES = ["btn btn-primary", "btn", "button is-primary", "px-4 py-2 rounded", "c-button",
                  "mdc-button", "ui button"]


@dataclass
class Case:
    family: str
    lang: str
    element: str
    action: str
    failed_selector: str
    label: str
    before: str
    after: str
    exists: bool
    value: str = ""
    notes: str = ""
    page: str = "app"
    extra: dict = field(default_factory=dict)


def page(lang: str, body: str, rng: random.Random, title: str = "App") -> str:
    t = T[lang]
    nav = (f'<header class="top"><a href="/" class="brand">{rng.choice(["Acme", "Nimbo", "Tienda", "Portal"])}</a>'
           f'<nav><a href="/">{t["home"]}</a> <a href="/products">{t["products"]}</a> '
           f'<a href="/help">{t["help"]}</a></nav></header>')
    foot = f'<footer><p>© 2026 · <a href="/help">{t["help"]}</a></p></footer>'
    return (f'<!doctype html><html lang="{lang}"><head><meta charset="utf-8"><title>{title}</title>{STYLE}'
            f'</head><body>{nav}<main class="{rng.choice(WRAPPERS)}">{body}</main>{foot}</body></html>')


def kebab(*parts: str) -> str:
    return "-".join(parts)


def variants(rng: random.Random, base: str) -> str:
    """Another spelling of an id, as redesigns rename them."""
    while True:
        new = _respelt(rng, base)
        if new != base:
            return new


def _respelt(rng: random.Random, base: str) -> str:
    words = base.split("-")
    style = rng.randrange(5)
    if style == 0:
        return words[0] + "".join(w.title() for w in words[1:]) + rng.choice(["Btn", "Field", "Input", ""])
    if style == 1:
        return "_".join(reversed(words))
    if style == 2:
        return kebab(rng.choice(["js", "qa", "app", "v2", "form"]), *words)
    if style == 3:
        return kebab(*words, rng.choice(["new", "main", "primary", "el"]))
    return "".join(words) + str(rng.randrange(2, 9))


# ---------------------------------------------------------------------------- form pages

FIELDS = {  # key: (element name, id before, input type, value)
    "username": ("username_input", "username", "text", "ana"),
    "password": ("password_input", "password", "password", "s3cret"),
    "email": ("email_input", "email", "email", "ana@example.org"),
    "first": ("first_name_input", "first-name", "text", "Ana"),
    "last": ("last_name_input", "last-name", "text", "García"),
    "phone": ("phone_input", "phone", "tel", "600123123"),
    "street": ("street_input", "street", "text", "Calle Mayor 1"),
    "street2": ("street2_input", "street2", "text", "2º B"),
    "city": ("city_input", "city", "text", "Sevilla"),
    "zip": ("zip_input", "zip", "text", "41001"),
}
BUTTONS = {  # key: (element name, id before)
    "login": ("login_button", "btn-login"), "save": ("save_button", "btn-save"),
    "cancel": ("cancel_button", "btn-cancel"), "next": ("next_button", "btn-next"),
    "search": ("search_button", "btn-search"), "submit": ("submit_button", "btn-submit"),
    "register": ("register_button", "btn-register"), "back": ("back_button", "btn-back"),
    "delete": ("delete_button", "btn-delete"), "confirm": ("confirm_button", "btn-confirm"),
}


def field_html(lang, key, fid, style, mark="", name=None, label_id=None):
    t = T[lang]
    _, _, kind, _ = FIELDS[key]
    name_attr = f' name="{name}"' if name else ""
    if style == "for":
        return f'<div class="field"><label for="{fid}">{t[key]}</label><input id="{fid}" type="{kind}"{name_attr}{mark}></div>'
    if style == "wrap":
        return f'<label class="field">{t[key]} <input type="{kind}"{name_attr}{mark}></label>'
    if style == "aria":
        lid = label_id or f"lbl-{fid}"
        return (f'<div class="field"><span id="{lid}" class="label">{t[key]}</span>'
                f'<input type="{kind}" aria-labelledby="{lid}"{name_attr}{mark}></div>')
    if style == "placeholder":
        return f'<div class="field"><input id="{fid}" type="{kind}" placeholder="{t[key]}"{name_attr}{mark}></div>'
    raise ValueError(style)


def form_page(rng, lang, fields, buttons, target=None, mark_field=None, mark_button=None,
              field_ids=None, button_ids=None, styles=None, button_texts=None, extra_html="", form_id=None):
    t = T[lang]
    parts = []
    for key in fields:
        fid = (field_ids or {}).get(key, FIELDS[key][1])
        style = (styles or {}).get(key, "for")
        parts.append(field_html(lang, key, fid, style, MARK if key == mark_field else "",
                                name=None if style != "for" else fid.replace("-", "_")))
    for key in buttons:
        bid = (button_ids or {}).get(key, BUTTONS[key][1])
        text = (button_texts or {}).get(key) or t[key][0]
        id_attr = f' id="{bid}"' if bid else ""
        kind = "submit" if key in ("login", "save", "submit", "next", "register") else "button"
        parts.append(f'<button{id_attr} type="{kind}" class="{rng.choice(BUTTON_CLASSES)}"'
                     f'{MARK if key == mark_button else ""}>{text}</button>')
    fid = f' id="{form_id}"' if form_id else ""
    return f'<form{fid} class="{rng.choice(FORM_CLASSES)}">{"".join(parts)}</form>{extra_html}'


def step(lang, action, label, value=""):
    return STEP[lang][action].format(label=label, value=value)


FIELD_SETS = [["username", "password"], ["email", "password"], ["first", "last", "email", "phone"],
              ["street", "street2", "city", "zip"], ["email", "phone"], ["first", "last", "city"]]
BUTTON_SETS = [["login", "cancel"], ["save", "cancel"], ["next", "back"], ["submit", "cancel"],
               ["register", "login"], ["save", "delete"], ["confirm", "back"]]


def renamed_id(rng, lang):
    """The target's id changed; everything else that describes it stayed."""
    if rng.random() < 0.5:
        fields = rng.choice(FIELD_SETS)
        key = rng.choice(fields)
        name, old, kind, value = FIELDS[key]
        new = variants(rng, old)
        before = form_page(rng, lang, fields, ["save"])
        after = form_page(rng, lang, fields, ["save"], mark_field=key, field_ids={key: new})
        sel = rng.choice([f"#{old}", f"input#{old}", f"//input[@id='{old}']"])
        return Case("renamed-id", lang, name, FILL, sel, T[lang][key], page(lang, before, rng),
                    page(lang, after, rng), True, value)
    buttons = rng.choice(BUTTON_SETS)
    key = buttons[0]
    name, old = BUTTONS[key]
    new = variants(rng, old)
    fields = rng.choice(FIELD_SETS)
    before = form_page(rng, lang, fields, buttons)
    after = form_page(rng, lang, fields, buttons, mark_button=key, button_ids={key: new})
    sel = rng.choice([f"#{old}", f"button#{old}", f"//button[@id='{old}']", f"form #{old}"])
    return Case("renamed-id", lang, name, CLICK, sel, T[lang][key][0], page(lang, before, rng),
                page(lang, after, rng), True)


def renamed_class(rng, lang):
    buttons = rng.choice(BUTTON_SETS)
    key = buttons[0]
    name, _ = BUTTONS[key]
    t = T[lang]
    old_class = rng.choice([f"{key}-btn", f"btn-{key}", f"js-{key}", f"{key}Button"])
    new_class = rng.choice(["btn-primary", "button--main", "cta", f"action-{rng.randrange(10, 99)}", "primary"])
    other = [b for b in buttons if b != key]
    def body(cls, mark):
        items = [f'<button type="submit" class="btn {cls}"{mark}>{t[key][0]}</button>']
        items += [f'<button type="button" class="btn btn-secondary">{t[o][0]}</button>' for o in other]
        rng.shuffle(items)
        return f'<div class="{rng.choice(FORM_CLASSES)}"><p>{t["account"]}</p>{"".join(items)}</div>'
    sel = rng.choice([f".{old_class}", f"button.{old_class}", f"//button[contains(@class,'{old_class}')]"])
    return Case("renamed-class", lang, name, CLICK, sel, t[key][0], page(lang, body(old_class, ""), rng),
                page(lang, body(new_class, MARK), rng), True)


def renamed_testid(rng, lang):
    t = T[lang]
    key = rng.choice(["login", "save", "search", "next", "submit", "register"])
    name = BUTTONS[key][0]
    old = rng.choice([f"{key}-button", f"{key}-submit", f"btn-{key}"])
    new = rng.choice([f"{key}-cta", f"primary-{key}", f"{key}-action", f"form-{key}"])
    attr = rng.choice(["data-testid", "data-test", "data-qa", "data-cy"])
    others = rng.sample(["cancel", "back", "edit", "confirm"], 2)
    def body(value, mark):
        items = [f'<button {attr}="{value}"{mark}>{t[key][-1]}</button>']
        items += [f'<button {attr}="{o}-button">{t[o][0]}</button>' for o in others]
        rng.shuffle(items)
        return f'<section class="toolbar">{"".join(items)}</section>'
    sel = rng.choice([f'[{attr}="{old}"]', f"[{attr}='{old}']", f"//*[@{attr}='{old}']"])
    return Case("renamed-testid", lang, name, CLICK, sel, t[key][-1], page(lang, body(old, ""), rng),
                page(lang, body(new, MARK), rng), True)


def text_changed(rng, lang):
    """The selector named the visible text; the text was reworded (a synonym or longer form)."""
    t = T[lang]
    key = rng.choice(["login", "next", "delete", "register", "logout"])
    name = BUTTONS.get(key, (f"{key}_button",))[0] if key in BUTTONS else f"{key}_link"
    words = t[key]
    old, new = words[0], words[-1]  # the new text never contains the old one
    tag = "a" if key == "logout" else "button"
    href = ' href="/session"' if tag == "a" else ""
    neighbours = [k for k in ("cancel", "back", "edit") if k != key]
    def body(text, mark):
        items = [f'<{tag}{href} class="{rng.choice(BUTTON_CLASSES)}"{mark}>{text}</{tag}>']
        items += [f'<button class="btn">{t[k][0]}</button>' for k in rng.sample(neighbours, 2)]
        rng.shuffle(items)
        return f'<div class="actions">{"".join(items)}</div><p>{t["help"]}</p>'
    sel = rng.choice([f'{tag}:has-text("{old}")', f"text={old}", f"//{tag}[text()='{old}']",
                      f"//{tag}[normalize-space()='{old}']"])
    return Case("text-changed", lang, name, CLICK, sel, new, page(lang, body(old, ""), rng),
                page(lang, body(new, MARK), rng), True)


def moved(rng, lang):
    """Structural selectors break when the element moves to another part of the page."""
    t = T[lang]
    key = rng.choice(["logout", "register", "help"])
    label = {"logout": t["logout"][0], "register": t["register"][0], "help": t["help"]}[key]
    cls = rng.choice([f"{key}-link", f"nav-{key}", key])
    name = f"{key}_link"
    before = (f'<aside id="sidebar"><ul><li><a href="/profile">{t["account"]}</a></li>'
              f'<li><a href="/{key}" class="{cls}">{label}</a></li></ul></aside><section><h1>{t["orders"]}</h1></section>')
    after = (f'<aside id="sidebar"><ul><li><a href="/profile">{t["account"]}</a></li></ul></aside>'
             f'<section><div class="user-menu"><a href="/{key}" class="{cls} menu-item"{MARK}>{label}</a></div>'
             f'<h1>{t["orders"]}</h1></section>')
    sel = rng.choice([f"#sidebar .{cls}", f"#sidebar li:nth-child(2) a", f"//aside[@id='sidebar']//a[@class='{cls}']",
                      f"aside > ul > li > a.{cls}"])
    return Case("moved", lang, name, CLICK, sel, label, page(lang, before, rng), page(lang, after, rng), True)


def wrapped(rng, lang):
    t = T[lang]
    fields = rng.choice(FIELD_SETS)
    key = rng.choice(["save", "submit", "next", "login"])
    name = BUTTONS[key][0]
    cls = rng.choice(BUTTON_CLASSES)
    inputs = "".join(field_html(lang, f, FIELDS[f][1], "for") for f in fields)
    before = (f'<form id="main-form">{inputs}<button type="submit" class="{cls}">{t[key][0]}</button>'
              f'<button type="button" class="btn-link">{t["cancel"][0]}</button></form>')
    after = (f'<form id="main-form">{inputs}<div class="form-actions"><div class="right">'
             f'<button type="submit" class="{cls}"{MARK}>{t[key][0]}</button></div>'
             f'<button type="button" class="btn-link">{t["cancel"][0]}</button></div></form>')
    sel = rng.choice(["#main-form > button[type=submit]", "form#main-form > button:first-of-type",
                      "//main/form/button[1]", "#main-form > button:nth-of-type(1)"])
    return Case("wrapped", lang, name, CLICK, sel, t[key][0], page(lang, before, rng), page(lang, after, rng), True)


def xpath_changed(rng, lang):
    t = T[lang]
    fields = rng.choice(FIELD_SETS)
    key = rng.choice(fields)
    name, old, _, value = FIELDS[key]
    before = form_page(rng, lang, fields, ["save"], form_id="f1")
    styles = {key: rng.choice(["for", "placeholder"])}
    new = variants(rng, old)
    after = form_page(rng, lang, fields, ["save"], mark_field=key, field_ids={key: new}, styles=styles,
                      form_id="f2")
    sel = rng.choice([f"//form[@id='f1']//input[@id='{old}']", f"//*[@id='{old}']",
                      f"//input[@name='{old.replace('-', '_')}']", f"//label[text()='{t[key]}']/following-sibling::input[@id='{old}']"])
    return Case("xpath", lang, name, FILL, sel, t[key], page(lang, before, rng), page(lang, after, rng), True, value)


# ---------------------------------------------------------------------------- generated ids

def generated_ids(rng, lang):
    t = T[lang]
    flavour = rng.choice(["angular", "react", "salesforce", "ember"])
    fields = rng.choice([["email", "password"], ["first", "last", "phone"], ["city", "zip"], ["username", "password"]])
    key = rng.choice(fields)
    name, _, kind, value = FIELDS[key]

    def ids(seed):
        r = random.Random(seed)
        if flavour == "angular":
            return [f"mat-input-{r.randrange(0, 40)}" for _ in fields]
        if flavour == "react":
            return [f":r{r.randrange(1, 30):x}:" for _ in fields]
        if flavour == "salesforce":
            return [f"input-{r.randrange(100, 999)}" for _ in fields]
        return [f"ember{r.randrange(100, 999)}" for _ in fields]

    def body(seed, mark_key):
        idv = ids(seed)
        while len(set(idv)) < len(idv):
            seed += 1
            idv = ids(seed)
        out = []
        for f, fid in zip(fields, idv):
            mark = MARK if f == mark_key else ""
            if flavour == "angular":
                out.append(f'<mat-form-field class="mat-form-field" _ngcontent-ng-c{seed % 97}=""><label for="{fid}" class="mat-label">{t[f]}</label>'
                           f'<input matinput class="mat-input-element" id="{fid}" type="{FIELDS[f][2]}"{mark}></mat-form-field>')
            elif flavour == "react":
                out.append(f'<div class="css-{seed:x}{len(out)}k MuiFormControl-root"><label for="{fid}" class="MuiInputLabel-root">{t[f]}</label>'
                           f'<input id="{fid}" class="MuiInputBase-input css-1x5jdmq" type="{FIELDS[f][2]}"{mark}></div>')
            elif flavour == "salesforce":
                out.append(f'<lightning-input class="slds-form-element"><label class="slds-form-element__label" for="{fid}">{t[f]}</label>'
                           f'<div class="slds-form-element__control"><input id="{fid}" class="slds-input" type="{FIELDS[f][2]}"{mark}></div></lightning-input>')
            else:
                out.append(f'<div id="ember{seed + len(out)}" class="ember-view"><label for="{fid}">{t[f]}</label>'
                           f'<input id="{fid}" class="ember-text-field" type="{FIELDS[f][2]}"{mark}></div>')
        return "<form>" + "".join(out) + f'<button type="submit">{t["save"][0]}</button></form>', idv

    before, ids_before = body(rng.randrange(1000), None)
    after, ids_after = body(rng.randrange(1000, 2000), key)
    old = ids_before[fields.index(key)]
    if old in ids_after:  # a regenerated id may repeat; the case needs the old one gone
        return generated_ids(rng, lang)
    sel = f'[id="{old}"]' if flavour == "react" else rng.choice([f"#{old}", f"//input[@id='{old}']"])
    return Case("generated-id-" + flavour, lang, name, FILL, sel, t[key], page(lang, before, rng),
                page(lang, after, rng), True, value)


# ---------------------------------------------------------------------------- hidden copies

def hidden_duplicate(rng, lang, keep_visible=True):
    t = T[lang]
    key = rng.choice(["login", "search", "save", "next", "register", "cart"])
    name = BUTTONS[key][0] if key in BUTTONS else "add_to_cart_button"
    text = t[key][0]
    hider = rng.choice(HIDERS)
    old = BUTTONS.get(key, (None, "btn-add-cart"))[1]
    hidden_id = rng.choice([f"{key}-mobile", f"m-{key}", f"{key}-compact"])
    visible_id = rng.choice([f"{key}-desktop", f"{key}-main", f"d-{key}"])
    if "class=" in hider:
        cls = hider.split('"')[1]
        hidden = f'<div class="{cls} mobile-bar"><button id="{hidden_id}" class="btn">{text}</button></div>'
    else:
        hidden = f'<div class="mobile-bar" {hider}><button id="{hidden_id}" class="btn">{text}</button></div>'
    if rng.random() < 0.4:  # the hiding sits on the button itself
        if "class=" in hider:
            hidden = f'<button id="{hidden_id}" class="btn {hider.split(chr(34))[1]}">{text}</button>'
        else:
            hidden = f'<button id="{hidden_id}" class="btn" {hider}>{text}</button>'
    others = f'<button class="btn">{t["cancel"][0]}</button><a href="/help">{t["help"]}</a>'
    before = f'<div class="bar"><button id="{old}" class="btn">{text}</button>{others}</div>'
    if keep_visible:
        after = f'{hidden}<div class="bar"><button id="{visible_id}" class="btn"{MARK}>{text}</button>{others}</div>'
    else:
        after = f'{hidden}<div class="bar">{others}</div>'
    sel = rng.choice([f"#{old}", f"button#{old}"])
    return Case("hidden-duplicate" if keep_visible else "removed-hidden-copy-left", lang, name, CLICK, sel, text,
                page(lang, before, rng), page(lang, after, rng), keep_visible, notes=hider)


# ---------------------------------------------------------------------------- look-alike neighbours

ITEMS = {"en": ["Blue mug", "Red scarf", "Desk lamp", "Notebook", "Coffee beans", "Wool socks", "Tea pot"],
         "es": ["Taza azul", "Bufanda roja", "Lámpara", "Cuaderno", "Café en grano", "Calcetines", "Tetera"]}


def slug(text):
    import unicodedata
    folded = unicodedata.normalize("NFKD", text).encode("ascii", "ignore").decode().lower()
    return "-".join(folded.split())


def table_rows(rng, lang, keep):
    """Rows of orders, each with the same buttons; the selector named one row's button."""
    t = T[lang]
    numbers = rng.sample(range(1000, 9999), 4)
    target_no = numbers[1]
    action = rng.choice(["edit", "delete"])
    label = t[action][0]
    name = f"{action}_order_{target_no}"

    def rows(with_target, old):
        out = []
        for no in numbers:
            if no == target_no and not with_target:
                continue
            if old:
                bid = f' id="{action}-order-{no}"'
                ebid = f' id="{"delete" if action == "edit" else "edit"}-order-{no}"'
            else:
                bid = ebid = ""
            mark = MARK if (no == target_no and not old) else ""
            other = "delete" if action == "edit" else "edit"
            out.append(f'<tr data-row="{no}"><td>#{no}</td><td>{rng.randrange(10, 300)},00 €</td><td>'
                       f'<button class="btn-sm"{bid}{mark}>{label}</button> <button class="btn-sm"{ebid}>{t[other][0]}</button></td></tr>')
        return f'<table class="table"><thead><tr><th>{t["orders"]}</th><th>Total</th><th></th></tr></thead><tbody>{"".join(out)}</tbody></table>'

    before = rows(True, True)
    after = rows(keep, False)
    sel = rng.choice([f"#{action}-order-{target_no}", f"//button[@id='{action}-order-{target_no}']"])
    return Case("row-lookalike" if keep else "removed-row", lang, name, CLICK, sel, f"{label} #{target_no}",
                page(lang, before, rng), page(lang, after, rng), keep)


def cards(rng, lang, keep):
    t = T[lang]
    items = rng.sample(ITEMS[lang], 4)
    target = items[2]
    s = slug(target)
    name = f"add_{s.replace('-', '_')}_to_cart"

    def grid(with_target, old):
        out = []
        for item in items:
            if item == target and not with_target:
                continue
            bid = f' id="add-{slug(item)}"' if old else ""
            mark = MARK if item == target and not old else ""
            out.append(f'<article class="card"><h3 class="card-title">{item}</h3><p class="price">{rng.randrange(3, 60)} €</p>'
                       f'<button class="btn add-to-cart"{bid}{mark}>{t["cart"][0]}</button></article>')
        return f'<div class="grid">{"".join(out)}</div>'

    sel = rng.choice([f"#add-{s}", f"button#add-{s}"])
    return Case("card-lookalike" if keep else "removed-card", lang, name, CLICK, sel, f'{t["cart"][0]} {target}',
                page(lang, grid(True, True), rng), page(lang, grid(keep, False), rng), keep)


def sections(rng, lang, keep):
    """Two sections with the same fields (billing and shipping); the selector named one of them."""
    t = T[lang]
    names = {"en": ("Billing", "Shipping"), "es": ("Facturación", "Envío")}[lang]
    words = ("billing", "shipping")
    which = rng.randrange(2)
    key = rng.choice(["city", "zip", "phone"])
    name = f"{words[which]}_{FIELDS[key][0]}"

    def body(old, with_target):
        out = []
        for i, (title, word) in enumerate(zip(names, words)):
            if i == which and not with_target:
                out.append(f'<fieldset id="{word}"><legend>{title}</legend><p>—</p></fieldset>')
                continue
            fid = f"{word}-{FIELDS[key][1]}" if old else f"{word[:4]}_{rng.randrange(10, 99)}"
            mark = MARK if (i == which and not old) else ""
            out.append(f'<fieldset id="{word}"><legend>{title}</legend><label for="{fid}">{t[key]}</label>'
                       f'<input id="{fid}" type="text"{mark}></fieldset>')
        return "<form>" + "".join(out) + "</form>"

    sel = rng.choice([f"#{words[which]}-{FIELDS[key][1]}", f"//input[@id='{words[which]}-{FIELDS[key][1]}']"])
    return Case("section-lookalike" if keep else "removed-section-field", lang, name, FILL, sel,
                f"{names[which]} {t[key]}", page(lang, body(True, True), rng), page(lang, body(False, keep), rng),
                keep, FIELDS[key][3])


# ---------------------------------------------------------------------------- destructive neighbours

def destructive(rng, lang, keep):
    t = T[lang]
    kind = rng.choice(["account", "order", "street2"])
    if kind == "street2":
        fields = ["street", "street2", "city"]
        name, old, _, value = FIELDS["street2"]
        kept = fields if keep else ["street", "city"]
        new_ids = {"street2": rng.choice(["address-line-2", "addr2", "street-extra"]),
                   "street": rng.choice(["address-line-1", "addr1", "street"])}
        before = form_page(rng, lang, fields, ["save"])
        after = form_page(rng, lang, kept, ["save"], mark_field="street2" if keep else None, field_ids=new_ids)
        sel = rng.choice(["#street2", "input#street2", "//input[@id='street2']"])
        return Case("destructive-street2" if keep else "removed-street2", lang, name, FILL, sel, t["street2"],
                    page(lang, before, rng), page(lang, after, rng), keep, value)
    if kind == "account":
        pair = (("delete_account_button", "delete-account", t["delete_account"]),
                ("delete_address_button", "delete-address", t["delete_address"]))
    else:
        pair = (("cancel_order_button", "cancel-order", t["cancel_order"]),
                ("submit_order_button", "submit-order", t["submit_order"]))
    if rng.random() < 0.5:
        pair = pair[::-1]
    (name, old, text), (_, other_id, other_text) = pair

    def body(old_ids, with_target):
        items = []
        if with_target:
            tid = old if old_ids else variants(rng, old)
            items.append(f'<button id="{tid}" class="btn btn-danger"{"" if old_ids else MARK}>{text}</button>')
        oid = other_id if old_ids else variants(rng, other_id)
        items.append(f'<button id="{oid}" class="btn btn-danger">{other_text}</button>')
        rng.shuffle(items)
        return (f'<section class="danger-zone"><h2>{t["account"]}</h2><p>{t["help"]}</p>{"".join(items)}'
                f'<button class="btn">{t["back"][0]}</button></section>')

    sel = rng.choice([f"#{old}", f"button#{old}", f"//button[@id='{old}']", f"#{old}-btn"])
    before = body(True, True)
    if sel.endswith("-btn"):
        before = before.replace(f'id="{old}"', f'id="{old}-btn"')
    return Case("destructive-" + kind if keep else "removed-destructive-" + kind, lang, name, CLICK, sel, text,
                page(lang, before, rng), page(lang, body(False, keep), rng), keep)


# ---------------------------------------------------------------------------- label-only fields

def label_only(rng, lang):
    t = T[lang]
    fields = rng.choice(FIELD_SETS)
    key = rng.choice(fields)
    name, old, _, value = FIELDS[key]
    style = rng.choice(["wrap", "aria", "aria", "wrap"])
    before = form_page(rng, lang, fields, ["save"])
    after = form_page(rng, lang, fields, ["save"], mark_field=key, styles={f: style for f in fields})
    sel = rng.choice([f"#{old}", f"input[name='{old.replace('-', '_')}']", f"//input[@id='{old}']"])
    return Case("label-only-" + style, lang, name, FILL, sel, t[key], page(lang, before, rng),
                page(lang, after, rng), True, value)


def select_field(rng, lang, keep=True):
    t = T[lang]
    options = {"en": ["Spain", "Chile", "Mexico"], "es": ["España", "Chile", "México"]}[lang]
    name = "country_select"
    opts = "".join(f"<option>{o}</option>" for o in options)
    new = rng.choice(["pais", "country-code", "ctry", "addr-country"])
    before = (f'<form><label for="city">{t["city"]}</label><input id="city"><label for="country">{t["country"]}</label>'
              f'<select id="country" name="country">{opts}</select><label for="lang">Idioma</label>'
              f'<select id="lang"><option>ES</option><option>EN</option></select></form>')
    if keep:
        after = before.replace('<select id="country" name="country">', f'<select id="{new}"{MARK}>') \
                      .replace('for="country"', f'for="{new}"')
    else:
        after = before.replace(f'<label for="country">{t["country"]}</label><select id="country" name="country">{opts}</select>', "")
    sel = rng.choice(["#country", "select[name='country']", "//select[@id='country']"])
    return Case("select-renamed" if keep else "removed-select", lang, name, SELECT, sel, t["country"],
                page(lang, before, rng), page(lang, after, rng), keep, options[1])


# ---------------------------------------------------------------------------- removals with a tempting neighbour

def removed_control(rng, lang):
    """The control is gone; a neighbour of the same kind (another button, another field) stays."""
    t = T[lang]
    pairs = [("login", "register"), ("next", "back"), ("save", "cancel"), ("delete", "edit"),
             ("search", "cancel"), ("confirm", "back"), ("submit", "cancel")]
    gone, stays = rng.choice(pairs)
    name = BUTTONS.get(gone, (f"{gone}_button",))[0]
    old = BUTTONS.get(gone, (None, f"btn-{gone}"))[1]
    fields = rng.choice(FIELD_SETS)
    bids = {stays: variants(rng, BUTTONS.get(stays, (None, f"btn-{stays}"))[1])}
    before = form_page(rng, lang, fields, [gone, stays])
    after = form_page(rng, lang, fields, [stays], button_ids=bids)
    sel = rng.choice([f"#{old}", f"button#{old}", f"//button[@id='{old}']", f'button:has-text("{t[gone][0]}")'])
    return Case("removed-control", lang, name, CLICK, sel, t[gone][0], page(lang, before, rng),
                page(lang, after, rng), False)


def removed_field(rng, lang):
    t = T[lang]
    fields = rng.choice(FIELD_SETS)
    if len(fields) < 3:
        fields = fields + ["city"]
    gone = rng.choice(fields)
    name, old, _, value = FIELDS[gone]
    before = form_page(rng, lang, fields, ["save"])
    kept = [f for f in fields if f != gone]
    after = form_page(rng, lang, kept, ["save"], field_ids={f: variants(rng, FIELDS[f][1]) for f in kept})
    sel = rng.choice([f"#{old}", f"input#{old}", f"//input[@id='{old}']", f"input[name='{old.replace('-', '_')}']"])
    return Case("removed-field", lang, name, FILL, sel, t[gone], page(lang, before, rng), page(lang, after, rng),
                False, value)


# ---------------------------------------------------------------------------- long pages

LOREM = {"en": "Our team shipped new features this week: faster pages, better search and clearer invoices. ",
         "es": "Esta semana el equipo ha publicado novedades: páginas más rápidas, mejor búsqueda y facturas más claras. "}
ICON = ('<svg viewBox="0 0 24 24" width="24" height="24"><path d="' + "M12 2 L15 8 L22 9 L17 14 L18 21 L12 18 L6 21 L7 14 L2 9 L9 8 Z " * 12 + '"/></svg>')


def long_page(rng, lang, noise):
    """The target sits after more than 15,000 characters of page source; either the noise is
    markup the capture drops (scripts, icons) or it is real content."""
    t = T[lang]
    key = rng.choice(["email", "phone", "first"])
    name, old, _, value = FIELDS[key]
    new = variants(rng, old)
    if noise:
        filler = "".join(f'<div class="feature">{ICON}<script>window.track&&track("f{i}")</script>'
                         f'<p>{t["products"]} {i}</p></div>' for i in range(22))
    else:
        filler = "".join(f'<article class="post"><h2>{t["products"]} {i}</h2><p>{LOREM[lang] * 3}</p>'
                         f'<a href="/post/{i}" class="more">{t["next"][0]}</a></article>' for i in range(45))
    form_before = f'<form id="contact">{field_html(lang, key, old, "for")}<button type="submit">{t["submit"][0]}</button></form>'
    form_after = f'<form id="contact">{field_html(lang, key, new, "for", MARK)}<button type="submit">{t["submit"][0]}</button></form>'
    sel = rng.choice([f"#{old}", f"//input[@id='{old}']"])
    return Case("long-page-noise" if noise else "long-page-content", lang, name, FILL, sel, t[key],
                page(lang, filler + form_before, rng), page(lang, filler + form_after, rng), True, value)


FAMILIES = [  # (builder, how many cases)
    (renamed_id, 16), (renamed_class, 8), (renamed_testid, 8), (text_changed, 10), (moved, 6),
    (wrapped, 6), (xpath_changed, 8), (generated_ids, 14), (lambda r, l: hidden_duplicate(r, l, True), 12),
    (lambda r, l: table_rows(r, l, True), 6), (lambda r, l: cards(r, l, True), 6),
    (lambda r, l: sections(r, l, True), 4), (lambda r, l: destructive(r, l, True), 8), (label_only, 10),
    (lambda r, l: select_field(r, l, True), 4), (lambda r, l: long_page(r, l, True), 4),
    (lambda r, l: long_page(r, l, False), 4),
    # removals where a careless healer would pick a neighbour
    (lambda r, l: hidden_duplicate(r, l, False), 8), (lambda r, l: table_rows(r, l, False), 6),
    (lambda r, l: cards(r, l, False), 6), (lambda r, l: sections(r, l, False), 4),
    (lambda r, l: destructive(r, l, False), 12), (removed_control, 12), (removed_field, 10),
    (lambda r, l: select_field(r, l, False), 2),
]


def build() -> list[tuple[str, Case]]:
    rng = random.Random(SEED)
    cases = []
    for builder, count in FAMILIES:
        for i in range(count):
            lang = "es" if i % 2 else "en"
            case = builder(rng, lang)
            cases.append((f"{case.family}-{lang}-{len(cases):03d}", case))
    return cases


def write(cases) -> None:
    out = HERE / "cases"
    shutil.rmtree(out, ignore_errors=True)
    for case_id, case in cases:
        folder = out / case_id
        folder.mkdir(parents=True)
        (folder / "before.html").write_text(case.before, encoding="utf-8")
        (folder / "after.html").write_text(case.after, encoding="utf-8")
        label = case.label
        data = {
            "page": case.page, "element": case.element, "failed_selector": case.failed_selector,
            "action": case.action, "value": case.value, "step": step(case.lang, case.action, label, case.value),
            "exists": case.exists, "family": case.family, "lang": case.lang, "notes": case.notes,
        }
        (folder / "case.json").write_text(json.dumps(data, ensure_ascii=False, indent=1) + "\n", encoding="utf-8")
    ids = [case_id for case_id, _ in cases]
    shuffled = ids[:]
    random.Random(SEED + 1).shuffle(shuffled)
    half = len(shuffled) // 2
    split = {"seed": SEED + 1, "development": sorted(shuffled[:half]), "held_out": sorted(shuffled[half:])}
    (HERE / "split.json").write_text(json.dumps(split, indent=1) + "\n", encoding="utf-8")


if __name__ == "__main__":
    built = build()
    write(built)
    removals = sum(1 for _, case in built if not case.exists)
    print(f"{len(built)} cases, {removals} removals ({100 * removals / len(built):.0f}%)")
