"""A real behave run of a small Spanish project whose environment.py takes
its hooks from tervana_framework.stephook with a star import."""
import json
import os
import subprocess
import sys

import pytest

ENVIRONMENT_PY = "from tervana_framework.stephook import *  # noqa: F401,F403\n"

PEDIDOS_FEATURE = """\
# language: es
Característica: Pedidos

  Antecedentes:
    Dado que anoto el contexto de curación

  Escenario: Guardo un pedido
    Cuando cargo el formulario de pedidos
    Y escribo "Ana" en el campo "pedido.cliente"
    Y hago click en "pedido.guardar"
    Entonces verifico que "pedido.estado" dice "Guardado"

  Escenario: Reviso la etapa del pedido
    Cuando cargo el formulario de pedidos
    Entonces reviso la etapa del pedido
    Y espero el resumen
"""

CONFIGURACION_FEATURE = """\
# language: es
Característica: Configuración

  Antecedentes:
    Dado que anoto el contexto de curación

  @no_browser
  Escenario: Leo la configuración sin navegador
    Entonces leo las variables de la configuración

  @no_browser_mobile
  Escenario: Parecido al tag pero con navegador
    Entonces leo las variables de la configuración
"""

PEDIDO_PAGE = """\
page: pedido
url: /pedido
elements:
  cliente: "#cliente"
  guardar: "#guardar"
  estado: "#estado"
"""

STEPS_PY = '''\
import os

from behave import given, then, when

from recording import RecordingLocator, record

FORM = """
<input id="cliente">
<button id="guardar" onclick="document.querySelector('#estado').textContent = 'Guardado'">Guardar</button>
<p id="estado">Nuevo</p>
"""


@given("que anoto el contexto de curación")
def note_healing_context(context):
    context.element_locator = RecordingLocator(getattr(context, "element_locator", None))


@when("cargo el formulario de pedidos")
def load_form(context):
    context.page.set_content(FORM)


@when('escribo "{value}" en el campo "{element}"')
def fill(context, value, element):
    context.element_locator.fill(element, value)


@when('hago click en "{element}"')
def click(context, element):
    context.element_locator.click(element)


@then('verifico que "{element}" dice "{text}"')
def check_text(context, element, text):
    assert context.element_locator.text(element) == text


@then("reviso la etapa del pedido")
def soft_check(context):
    context.soft_assert(False, "la etapa no coincide")


@then("espero el resumen")
def after_soft_failure(context):
    record({"event": "step ran", "step": "espero el resumen"})


@then("leo las variables de la configuración")
def read_settings(context):
    record({"event": "settings",
            "values": {name: os.environ.get(name) for name in ("PROJECT_GREETING", "SHARED", "ELSEWHERE")},
            "browser_disabled": getattr(context, "browser_disabled", None),
            "has_page": context.page is not None})
'''

RECORDING_PY = '''\
import json
import os


def record(entry):
    with open(os.environ["STEPHOOK_RECORD"], "a", encoding="utf-8") as journal:
        journal.write(json.dumps(entry, ensure_ascii=False) + "\\n")


class RecordingPlugin:
    """Writes every event it receives; at before_step, also what the
    framework's own element locator was last told."""

    def before_all(self, context):
        # As a project does that wants log lines on the console: behave's own logging set-up.
        context.config.setup_logging()
        record({"event": "before_all"})

    def after_all(self, context):
        record({"event": "after_all"})

    def before_feature(self, context, feature):
        record({"event": "before_feature", "name": feature.name})

    def after_feature(self, context, feature):
        record({"event": "after_feature", "name": feature.name})

    def before_scenario(self, context, scenario):
        record({"event": "before_scenario", "name": scenario.name})

    def after_scenario(self, context, scenario):
        record({"event": "after_scenario", "name": scenario.name})

    def before_step(self, context, step):
        locator = getattr(context, "element_locator", None)
        inner = getattr(locator, "inner", locator)
        record({"event": "before_step", "name": step.name,
                "framework_locator_action": getattr(inner, "action_context", None)})

    def after_step(self, context, step):
        record({"event": "after_step", "name": step.name})


class RecordingLocator:
    """Stands in for the element locator: records the healing context and
    hands everything on to the framework's locator, if there is one."""

    def __init__(self, inner):
        self.inner = inner

    def set_healing_context(self, **kwargs):
        record({"event": "set_healing_context", **kwargs})
        if self.inner is not None:
            self.inner.set_healing_context(**kwargs)

    def __getattr__(self, name):
        return getattr(self.inner, name)
'''

ENTRY_POINTS_TXT = "[tervana_framework.plugins]\nrecorder = recording:RecordingPlugin\n"

NOTE = "que anoto el contexto de curación"
NOTE_ACTION = f"interactuar con el elemento (paso: {NOTE})"
CLICK = "hacer click en el elemento"
SCENARIOS = {
    "Pedidos": [
        ("Guardo un pedido", [
            ("cargo el formulario de pedidos", "interactuar con el elemento (paso: cargo el formulario de pedidos)"),
            ('escribo "Ana" en el campo "pedido.cliente"', "escribir texto en el campo"),
            ('hago click en "pedido.guardar"', CLICK),
            ('verifico que "pedido.estado" dice "Guardado"', "verificar/validar el elemento"),
        ]),
        ("Reviso la etapa del pedido", [
            ("cargo el formulario de pedidos", "interactuar con el elemento (paso: cargo el formulario de pedidos)"),
            ("reviso la etapa del pedido", CLICK),  # "tap" inside "etapa"
            ("espero el resumen", "esperar a que el elemento esté disponible"),
        ]),
    ],
    "Configuración": [
        ("Leo la configuración sin navegador", [
            ("leo las variables de la configuración", "obtener/extraer información del elemento"),
        ]),
        ("Parecido al tag pero con navegador", [
            ("leo las variables de la configuración", "obtener/extraer información del elemento"),
        ]),
    ],
}
SOFT_FAILING = "Reviso la etapa del pedido"
NO_BROWSER = "Leo la configuración sin navegador"


def expected_events():
    events = [{"event": "before_all"}]
    for feature, scenarios in SCENARIOS.items():
        events.append({"event": "before_feature", "name": feature})
        for scenario, steps in scenarios:
            events.append({"event": "before_scenario", "name": scenario})
            # The framework's locator got the background step's context;
            # a scenario without a browser has no locator at all.
            framework_action = None if scenario == NO_BROWSER else NOTE_ACTION
            events.append({"event": "before_step", "name": NOTE,
                           "framework_locator_action": framework_action})
            events.append({"event": "after_step", "name": NOTE})
            for step, action in steps:
                events.append({"event": "set_healing_context", "step_text": step,
                               "scenario_name": scenario, "feature_name": feature,
                               "action_context": action})
                events.append({"event": "before_step", "name": step,
                               "framework_locator_action": None if scenario == NO_BROWSER else action})
                if step == "espero el resumen":
                    events.append({"event": "step ran", "step": step})
                if step.startswith("leo las variables"):
                    events.append({"event": "settings",
                                   "values": {"PROJECT_GREETING": "hola", "SHARED": "from-process",
                                              "ELSEWHERE": None},
                                   "browser_disabled": True if scenario == NO_BROWSER else None,
                                   "has_page": scenario != NO_BROWSER})
                events.append({"event": "after_step", "name": step})
            # A failing soft assertion raises before the plug-ins hear of the end.
            if scenario != SOFT_FAILING:
                events.append({"event": "after_scenario", "name": scenario})
        events.append({"event": "after_feature", "name": feature})
    events.append({"event": "after_all"})
    return events


def write(path, text):
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text(text, encoding="utf-8")


@pytest.fixture(scope="module")
def behave_run(tmp_path_factory):
    root = tmp_path_factory.mktemp("behave_run")
    project, site = root / "project", root / "site"
    write(project / ".env", "PROJECT_GREETING=hola\nSHARED=from-file\nHEADLESS=true\n")
    write(project / "features" / ".env", "ELSEWHERE=1\n")
    write(project / "features" / "environment.py", ENVIRONMENT_PY)
    write(project / "features" / "steps" / "pedido_steps.py", STEPS_PY)
    write(project / "features" / "pedidos.feature", PEDIDOS_FEATURE)
    write(project / "features" / "configuracion.feature", CONFIGURACION_FEATURE)
    write(project / "pages" / "pedido.yaml", PEDIDO_PAGE)
    write(site / "recording.py", RECORDING_PY)
    write(site / "recording_plugin-1.0.dist-info" / "METADATA",
          "Metadata-Version: 2.1\nName: recording-plugin\nVersion: 1.0\n")
    write(site / "recording_plugin-1.0.dist-info" / "entry_points.txt", ENTRY_POINTS_TXT)

    record_file = root / "events.jsonl"
    env = {name: value for name, value in os.environ.items()
           if name not in ("PROJECT_GREETING", "ELSEWHERE", "HEADLESS", "BASE_URL")}
    env.update(SHARED="from-process", STEPHOOK_RECORD=str(record_file),
               PYTHONPATH=os.pathsep.join(filter(None, [str(site), os.environ.get("PYTHONPATH")])),
               PYTHONIOENCODING="utf-8")
    result_file = root / "result.json"
    completed = subprocess.run(
        [sys.executable, "-m", "behave", "--no-color", "-f", "json", "-o", str(result_file),
         "-f", "plain", "features/pedidos.feature", "features/configuracion.feature"],
        cwd=project, env=env, capture_output=True, text=True, encoding="utf-8", timeout=300)
    events = [json.loads(line) for line in record_file.read_text(encoding="utf-8").splitlines()]
    results = json.loads(result_file.read_text(encoding="utf-8"))
    return completed, events, results


def test_events_in_order(behave_run):
    completed, events, _ = behave_run
    assert events == expected_events(), completed.stdout + completed.stderr


def test_soft_assertion_fails_only_its_scenario(behave_run):
    completed, _, results = behave_run
    output = completed.stdout + completed.stderr
    statuses = {element["name"]: element["status"]
                for feature in results for element in feature["elements"] if element["type"] == "scenario"}
    # behave reports a scenario failed by its after_scenario hook as a hook error.
    assert set(statuses) == {name for scenarios in SCENARIOS.values() for name, _ in scenarios}
    assert statuses.pop(SOFT_FAILING) in ("failed", "hook_error"), output
    assert set(statuses.values()) == {"passed"}, output
    assert completed.returncode != 0
    assert "la etapa no coincide" in output


def test_tag_message_logged_once(behave_run):
    completed, _, _ = behave_run
    assert completed.stderr.count("🚫 Tag @no_browser detectado - navegador desactivado") == 1
