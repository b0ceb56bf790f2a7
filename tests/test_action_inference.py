"""_infer_action_from_step: the keyword table, its order and its traps,
checked against a Python rendering of the table."""
import sys

import pytest
from hypothesis import given, strategies as st

from stephook_doubles import isolated_stephook  # noqa: F401  (fixture)


@pytest.fixture(scope="module")
def infer(isolated_stephook):
    return isolated_stephook._infer_action_from_step

TABLE = [
    (("click", "clic", "presion", "pulso", "tap"), "hacer click en el elemento"),
    (("relleno", "escribo", "ingreso", "fill", "type", "input"), "escribir texto en el campo"),
    (("verifico", "valido", "compruebo", "assert", "should", "debería"),
     "verificar/validar el elemento"),
    (("selecciono", "select", "elijo", "choose"), "seleccionar una opción"),
    (("espero", "wait", "aguardo"), "esperar a que el elemento esté disponible"),
    (("obtengo", "extraigo", "get", "extract", "leo"), "obtener/extraer información del elemento"),
    (("scroll", "desplazo"), "hacer scroll hacia el elemento"),
    (("hover", "paso el mouse", "muevo"), "pasar el mouse sobre el elemento"),
    (("drag", "arrastro"), "arrastrar el elemento"),
]
KEYWORDS = [keyword for keywords, _ in TABLE for keyword in keywords]


def oracle(step_text):
    step_lower = step_text.lower()
    for keywords, action in TABLE:
        if any(keyword in step_lower for keyword in keywords):
            return action
    return f"interactuar con el elemento (paso: {step_text[:80]})"


@pytest.mark.parametrize("step_text, action", [
    ("hago click en el botón Guardar", "hacer click en el elemento"),
    ("Presiono Enter", "hacer click en el elemento"),
    ("Verifico la etapa actual", "hacer click en el elemento"),
    ("reviso el target del enlace", "obtener/extraer información del elemento"),
    ("verifico que el campo usuario esté relleno", "escribir texto en el campo"),
    ("relleno el formulario y hago click en Enviar", "hacer click en el elemento"),
    ("CLICK en Aceptar", "hacer click en el elemento"),
    ("paso el mouse sobre el menú", "pasar el mouse sobre el elemento"),
    ("paso  el mouse sobre el menú", "interactuar con el elemento (paso: paso  el mouse sobre el menú)"),
    ("el usuario selecciona la fila", "interactuar con el elemento (paso: el usuario selecciona la fila)"),
    ("", "interactuar con el elemento (paso: )"),
    ("DEBERÍA mostrarse el total", "verificar/validar el elemento"),
    ("Elijo Madrid", "seleccionar una opción"),
    ("AGUARDO la respuesta", "esperar a que el elemento esté disponible"),
    ("me desplazo al pie", "hacer scroll hacia el elemento"),
    ("muevo la tarjeta", "pasar el mouse sobre el elemento"),
    ("arrastro el archivo", "arrastrar el elemento"),
])
def test_table(infer, step_text, action):
    assert infer(step_text) == action


def test_default_keeps_first_80_code_points_as_given(infer):
    text = "Ñ" + "A" * 98 + "Z"
    assert infer(text) == f"interactuar con el elemento (paso: {text[:80]})"
    assert len(infer(text)) == len("interactuar con el elemento (paso: )") + 80
    # Lowercasing İ gives two code points; the cut is on the text as passed in.
    dotted = "İ" * 100
    assert infer(dotted) == f"interactuar con el elemento (paso: {'İ' * 80})"


def test_keyword_as_argument_name(infer):
    assert infer(step_text="espero") == "esperar a que el elemento esté disponible"


class Text(str):
    pass


@pytest.mark.parametrize("value", [None, Text("click"), b"click", 5])
def test_only_exact_str_accepted(infer, value):
    with pytest.raises(TypeError, match="step_text"):
        infer(value)


@given(st.lists(st.one_of(st.sampled_from(KEYWORDS + [k.upper() for k in KEYWORDS]
                                          + ["İ", "ẞ", "ǅ", "Σ", "ﬁll", "K", "e\u0301"]),
                          st.text(max_size=12)), max_size=12).map("".join))
def test_agrees_with_python(infer, step_text):
    assert infer(step_text) == oracle(step_text)


@given(st.text(max_size=200))
def test_agrees_with_python_on_any_text(infer, step_text):
    assert infer(step_text) == oracle(step_text)


def test_latin1_text_lowered_as_python_does(infer):
    # An accent makes the text Latin-1 rather than ASCII: every Latin-1
    # character in place of each keyword's first letter, and in capitals.
    for code in range(256):
        for keyword in KEYWORDS:
            for text in (f"ñ{chr(code)}{keyword[1:]}", f"Ñ{chr(code)}{keyword[1:].upper()}",
                         f"{chr(code)}ó {keyword.upper()}"):
                assert infer(text) == oracle(text), text


def test_no_reference_leaks(infer):
    texts = ["hago click", "x" * 120, "nada"]
    for text in texts:
        infer(text)
    before = [sys.getrefcount(t) for t in texts]
    for _ in range(500):
        for text in texts:
            infer(text)
    assert [sys.getrefcount(t) for t in texts] == before
