"""The first prompt and the retry prompt sent to the AI provider."""
import sys

import pytest
from hypothesis import given, strategies as st

from tervana_framework.core.selfmend import SelfHealingManager

# The fixed wording, piece by piece, in the order the first prompt joins them.
OPENING = (
    'Eres un experto en automatización de pruebas con Playwright. Un selector ha fallado y necesito que analices el HTML actual de la página para encontrar el selector correcto.\n'
    '\n'
)
CONTEXT_HEADING = (
    '\n'
    '\n'
    '## CONTEXTO DE LA PRUEBA\n'
    '\n'
    '- **Feature:** '
)
SCENARIO_LABEL = (
    '\n'
    '- **Escenario:** '
)
STEP_LABEL = (
    '\n'
    '- **Paso actual:** '
)
ACTION_LABEL = (
    '\n'
    '- **Acción deseada:** '
)
ELEMENT_LABEL = (
    '\n'
    '- **Nombre del elemento en el POM:** '
)
URL_LABEL = (
    '\n'
    '- **URL actual:** '
)
TITLE_LABEL = (
    '\n'
    '- **Título de la página:** '
)
SALESFORCE_LABEL = (
    '\n'
    '- **¿Es Salesforce?**: '
)
FAILED_SELECTOR_HEADING = (
    '\n'
    '\n'
    '## SELECTOR QUE FALLÓ\n'
    '\n'
    '```\n'
)
INSTRUCTIONS = (
    '\n'
    '```\n'
    '\n'
    '## INSTRUCCIONES CRÍTICAS\n'
    '\n'
    '1. Analiza el HTML de la página que te proporciono abajo.\n'
    '2. Basándote en el CONTEXTO DE LA PRUEBA (nombre del elemento, acción deseada, paso del test), identifica cuál es el elemento correcto en el HTML.\n'
    '3. Genera UN SOLO selector CSS o XPath que localice ese elemento de forma precisa y ÚNICA.\n'
    '4. ⚠️ **CRÍTICO**: El selector DEBE encontrar exactamente 1 elemento (no cero, no múltiples).\n'
    '5. El selector debe ser lo más específico posible para evitar falsos positivos y ambigüedad.\n'
    '6. Prioriza selectores por: id > data-testid > aria-label > XPath específico > clase única.\n'
    '7. NO inventes elementos. Si no encuentras un elemento que corresponda al contexto, responde SOLO con: NO_MATCH\n'
    '\n'
    '## REGLAS CRÍTICAS\n'
    '\n'
    '- ⚠️ El selector DEBE corresponder exactamente al objetivo de la prueba. No selecciones elementos ambiguos.\n'
    '- ⚠️ Si el selector puede encontrar múltiples elementos, es INVÁLIDO. Debe ser único.\n'
    '- Considera el nombre del elemento "'
)
ACTION_HINT = (
    '" como pista de qué se busca.\n'
    '- La acción "'
)
ACTION_KINDS = (
    '" te indica qué tipo de elemento es:\n'
    '  - "click" → botón, link, elemento interactuable\n'
    '  - "fill" → input, textarea, campo de entrada\n'
    '  - "select" → select, dropdown, elemento con opciones\n'
    '- Si hay ambigüedad entre varios elementos, elige el que mejor corresponda al contexto del escenario.\n'
    '- En Salesforce, prioriza selectores con atributos de prueba (data-testid, aria-label) sobre clases dinámicas.\n'
    '\n'
    '## HTML ACTUAL DE LA PÁGINA\n'
    '\n'
    '```html\n'
)
ANSWER_FORMAT = (
    '\n'
    '```\n'
    '\n'
    '## RESPUESTA\n'
    '\n'
    'Responde ÚNICAMENTE con el selector (CSS o XPath), sin explicaciones, sin comillas, sin formato markdown. Solo el selector en una línea.\n'
    'Si es XPath, debe empezar con // o /\n'
    'Si es CSS, debe ser un selector CSS válido.\n'
    'Si es ambiguo o no encuentras exactamente 1 elemento, responde: NO_MATCH'
)
SALESFORCE_BLOCK = (
    '\n'
    '## INSTRUCCIONES ESPECIALES PARA SALESFORCE\n'
    '\n'
    'Salesforce usa Lightning Web Components con características especiales:\n'
    '1. **Shadow DOM**: Los elementos pueden estar dentro de web components con shadow DOM\n'
    '   - Usa atributos data-testid, aria-label cuando estén disponibles\n'
    '   - Busca elementos con namespaces force:* o atributos slds-*\n'
    '   \n'
    '2. **Selectores recomendados en Salesforce** (en orden de preferencia):\n'
    '   - data-testid="..." (más confiable)\n'
    '   - aria-label="..." (visible para usuarios y IA)\n'
    '   - role="..." con aria-label (combinados)\n'
    '   - Clases slds-* combinadas con role (NO solo clases dinámicas)\n'
    '   - XPath específico si es necesario\n'
    '   \n'
    '3. **Selectores a EVITAR en Salesforce**:\n'
    '   - ❌ Clases dinámicas como "slds-button__text" solas\n'
    '   - ❌ IDs generados automáticamente (force-id-2847, etc.)\n'
    '   - ❌ Selectores vagos que pueden match múltiples componentes\n'
    '   - ❌ XPath muy genérico que sea ambiguo\n'
    '   \n'
    '4. **CRÍTICO - Unicidad del selector**:\n'
    '   - El selector DEBE encontrar exactamente 1 elemento, no más\n'
    '   - Si hay varios botones similares, el selector debe distinguir el correcto\n'
    '   - Usa aria-label o data-testid para resolver ambigüedad\n'
)
RETRY_FIXED = [
    '\n## ⚠️ SELECTORES YA INTENTADOS (TODOS FALLARON)\n\n',
    'Los siguientes selectores fueron sugeridos previamente pero NO funcionaron:\n\n',
    '\n**IMPORTANTE:** NO repitas ninguno de estos selectores. Necesito una alternativa DIFERENTE.\n',
    'Analiza el HTML más cuidadosamente. Tal vez el elemento:\n',
    '- Tiene un ID o clase diferente al esperado\n',
    '- Está dentro de un iframe o shadow DOM\n',
    '- Usa un atributo name, placeholder, aria-label u otro identificador\n',
    '- Requiere un XPath más específico\n',
]
SALESFORCE_YES = "Sí, aplicar reglas especiales"
HTML_HEADING = "## HTML ACTUAL DE LA PÁGINA"

CONTEXT = (
    "failed_selector",
    "element_name",
    "action_context",
    "step_text",
    "scenario_name",
    "feature_name",
    "page_url",
    "page_title",
    "html_content",
)
EMPTY = dict.fromkeys(CONTEXT, "")


def expected_prompt(v, salesforce):
    return "".join(
        [
            OPENING,
            SALESFORCE_BLOCK if salesforce else "",
            CONTEXT_HEADING,
            v["feature_name"],
            SCENARIO_LABEL,
            v["scenario_name"],
            STEP_LABEL,
            v["step_text"],
            ACTION_LABEL,
            v["action_context"],
            ELEMENT_LABEL,
            v["element_name"],
            URL_LABEL,
            v["page_url"],
            TITLE_LABEL,
            v["page_title"],
            SALESFORCE_LABEL,
            SALESFORCE_YES if salesforce else "No",
            FAILED_SELECTOR_HEADING,
            v["failed_selector"],
            INSTRUCTIONS,
            v["element_name"],
            ACTION_HINT,
            v["action_context"],
            ACTION_KINDS,
            v["html_content"],
            ANSWER_FORMAT,
        ]
    )


def expected_section(attempts):
    lines = [f"  {i}. `{a['selector']}` → ❌ {a['reason']}\n" for i, a in enumerate(attempts, 1)]
    return "".join(RETRY_FIXED[:2] + lines + RETRY_FIXED[2:])


@pytest.fixture
def manager():
    return SelfHealingManager()


VALUES = {
    "failed_selector": "#login-btn",
    "element_name": "login_button",
    "action_context": "fill con 'admin'",
    "step_text": "Cuando hago click en el botón \"Entrar\"",
    "scenario_name": "Inicio de sesión 🔐",
    "feature_name": "Autenticación",
    "page_url": "https://shop.example.com/login",
    "page_title": "Entrar — Tienda",
    "html_content": "<div>\n```\n<button id=\"go\">Ir</button>\n</div>",
}


@pytest.mark.parametrize(
    ("page_url", "salesforce"),
    [
        ("https://shop.example.com/login", False),
        ("https://ACME.MY.SALESFORCE.COM/home", True),
        ("https://acme.lightning.force.com/lightning/o/Account", True),
        ("https://force.com/lightning", False),
        ("https://salesforce.co/", False),
    ],
)
def test_first_prompt_joins_the_pieces(manager, page_url, salesforce):
    values = dict(VALUES, page_url=page_url)
    assert manager._build_prompt(**values) == expected_prompt(values, salesforce)
    assert manager._build_prompt(*values.values()) == expected_prompt(values, salesforce)


def test_fixed_text_lengths(manager):
    fixed = [OPENING, CONTEXT_HEADING, SCENARIO_LABEL, STEP_LABEL, ACTION_LABEL, ELEMENT_LABEL,
             URL_LABEL, TITLE_LABEL, SALESFORCE_LABEL, FAILED_SELECTOR_HEADING, INSTRUCTIONS,
             ACTION_HINT, ACTION_KINDS, ANSWER_FORMAT]
    assert sum(map(len, fixed)) == 2180 and len(SALESFORCE_BLOCK) == 1158
    prompt = manager._build_prompt(**EMPTY)
    assert len(prompt) == 2182
    assert "correcto.\n\n\n\n## CONTEXTO DE LA PRUEBA" in prompt


def test_salesforce_prompt_is_1185_characters_longer(manager):
    other = manager._build_prompt(**dict(EMPTY, page_url="https://a.salesforcx.com/"))
    salesforce = manager._build_prompt(**dict(EMPTY, page_url="https://a.salesforce.com/"))
    assert len(salesforce) - len(other) == 1185


texts = st.text(st.characters(exclude_categories=["Cs"]), max_size=30)
urls = st.one_of(
    texts,
    st.builds(lambda a, d, b: a + d + b, texts,
              st.sampled_from(["salesforce.com", "SalesForce.COM", "lightning.force.com",
                               "LIGHTNING.FORCE.COM", "lightning.forcé.com"]), texts),
)


@given(values=st.fixed_dictionaries({name: texts for name in CONTEXT}), url=urls)
def test_prompt_agrees_with_python_lowercasing(values, url):
    values["page_url"] = url
    lowered = url.lower()
    salesforce = "salesforce.com" in lowered or "lightning.force.com" in lowered
    assert SelfHealingManager()._build_prompt(**values) == expected_prompt(values, salesforce)


@pytest.mark.parametrize(
    "attempts",
    [
        [],
        [{"selector": "#a", "reason": "No encontrado en la página"}],
        [{"selector": f"#s{i}", "reason": i} for i in range(10)],
        [{"selector": "div > `x`", "reason": None}, {"reason": 2.5, "selector": "//p", "extra": 1}],
    ],
)
def test_retry_prompt_inserts_the_section_before_the_html(manager, attempts):
    base = manager._build_prompt(**VALUES)
    section = expected_section(attempts)
    retry = manager._build_retry_prompt(**VALUES, failed_attempts=attempts)
    assert retry == base.replace(HTML_HEADING, section + "\n" + HTML_HEADING)
    assert "sobre clases dinámicas.\n\n" + section + "\n" + HTML_HEADING in retry
    assert len(retry) - len(base) == len(section) + 1


def test_empty_retry_section_has_465_characters(manager):
    assert len(expected_section([])) == 465
    base = manager._build_prompt(**EMPTY)
    assert len(manager._build_retry_prompt(**EMPTY, failed_attempts=[])) == len(base) + 466


def test_entries_are_numbered_from_one(manager):
    attempts = [{"selector": f"#s{i}", "reason": "r"} for i in range(10)]
    retry = manager._build_retry_prompt(**EMPTY, failed_attempts=attempts)
    assert "  1. `#s0` → ❌ r\n" in retry and "  10. `#s9` → ❌ r\n" in retry
    assert "  0. " not in retry and "  11. " not in retry


def test_section_stands_before_every_html_heading(manager):
    values = dict(EMPTY, html_content=f"<p>{HTML_HEADING}</p>{HTML_HEADING}")
    attempts = [{"selector": "#x", "reason": "oculto"}]
    retry = manager._build_retry_prompt(**values, failed_attempts=attempts)
    section = expected_section(attempts)
    assert retry.count(section + "\n" + HTML_HEADING) == 3
    assert retry.count(HTML_HEADING) == 3


heading_texts = st.lists(
    st.one_of(texts, st.sampled_from([HTML_HEADING, HTML_HEADING[:-1], HTML_HEADING[5:], "Á", "🔍"])),
    max_size=4,
).map("".join)


@given(values=st.fixed_dictionaries({name: heading_texts for name in CONTEXT}),
       copies=st.sampled_from([0, 1, 17]))
def test_retry_prompt_agrees_with_python_replace(values, copies):
    values["html_content"] += HTML_HEADING * copies
    manager = SelfHealingManager()
    attempts = [{"selector": "#x", "reason": "oculto"}]
    base = manager._build_prompt(**values)
    expected = base.replace(HTML_HEADING, expected_section(attempts) + "\n" + HTML_HEADING)
    assert manager._build_retry_prompt(**values, failed_attempts=attempts) == expected


class Recording(SelfHealingManager):
    def __init__(self, base):
        super().__init__()
        self.base = base
        self.calls = []

    def _build_prompt(self, *args, **kwargs):
        self.calls.append((args, kwargs))
        return self.base


def test_retry_uses_the_instance_build_prompt_by_keyword():
    manager = Recording(f"A {HTML_HEADING} B")
    attempts = [{"selector": "#x", "reason": "r"}]
    retry = manager._build_retry_prompt(*VALUES.values(), attempts)
    assert manager.calls == [((), VALUES)]
    assert retry == f"A {expected_section(attempts)}\n{HTML_HEADING} B"


def test_retry_appends_the_section_when_the_heading_is_missing():
    manager = Recording("solo texto")
    retry = manager._build_retry_prompt(**EMPTY, failed_attempts=[])
    assert retry == "solo texto\n" + expected_section([])


@pytest.mark.parametrize(
    ("attempts", "error"),
    [
        ([{"selector": "#a"}], KeyError),
        ([{"reason": "r"}], KeyError),
        ([["#a", "r"]], TypeError),
        ([None], TypeError),
    ],
)
def test_bad_attempt_entries_raise_to_the_caller(attempts, error):
    manager = Recording(HTML_HEADING)
    with pytest.raises(error):
        manager._build_retry_prompt(**EMPTY, failed_attempts=attempts)
    assert manager.calls == []


def test_unformattable_value_raises_its_own_error(manager):
    class Unprintable:
        def __format__(self, how):
            raise RuntimeError("no text")

    with pytest.raises(RuntimeError, match="no text"):
        manager._build_retry_prompt(**EMPTY, failed_attempts=[{"selector": Unprintable(), "reason": ""}])


class Text(str):
    pass


@pytest.mark.parametrize("method", ["_build_prompt", "_build_retry_prompt"])
@pytest.mark.parametrize("name", CONTEXT)
@pytest.mark.parametrize("bad", [None, Text("x"), 3, b"x"])
def test_context_values_must_be_exact_str(method, name, bad):
    manager = Recording(HTML_HEADING)
    extra = {"failed_attempts": []} if method == "_build_retry_prompt" else {}
    with pytest.raises(TypeError, match=f"'{name}'"):
        getattr(SelfHealingManager, method)(manager, **dict(EMPTY, **{name: bad}), **extra)
    assert manager.calls == []


@pytest.mark.parametrize("bad", [None, (), Text(), type("Items", (list,), {})()])
def test_failed_attempts_must_be_exact_list(bad):
    manager = Recording(HTML_HEADING)
    with pytest.raises(TypeError, match="'failed_attempts'"):
        manager._build_retry_prompt(**EMPTY, failed_attempts=bad)
    assert manager.calls == []


@pytest.mark.parametrize(
    ("method", "args", "kwargs", "message"),
    [
        ("_build_prompt", [""] * 8, {}, "missing required argument 'html_content'"),
        ("_build_prompt", [""] * 10, {}, "at most 9 arguments"),
        ("_build_prompt", [""] * 9, {"page_url": ""}, "multiple values for argument 'page_url'"),
        ("_build_prompt", [], dict(EMPTY, prompt=""), "unexpected keyword argument 'prompt'"),
        ("_build_retry_prompt", [""] * 9, {}, "missing required argument 'failed_attempts'"),
        ("_build_retry_prompt", [""] * 9 + [[], []], {}, "at most 10 arguments"),
        ("_build_retry_prompt", [""] * 10, {"failed_attempts": []},
         "multiple values for argument 'failed_attempts'"),
    ],
)
def test_argument_count_and_binding(manager, method, args, kwargs, message):
    with pytest.raises(TypeError, match=message):
        getattr(manager, method)(*args, **kwargs)


def test_arguments_are_not_leaked(manager):
    values = {name: f"value of {name}" for name in CONTEXT}
    attempts = [{"selector": "#a", "reason": "r"}]
    before = [sys.getrefcount(v) for v in values.values()] + [sys.getrefcount(attempts)]
    for _ in range(1000):
        manager._build_prompt(**values)
        manager._build_retry_prompt(**values, failed_attempts=attempts)
    after = [sys.getrefcount(v) for v in values.values()] + [sys.getrefcount(attempts)]
    assert after == before
