"""The framework inside a behave project as behave users know it: inherited tags, fixtures and
cleanups, output capture, nested steps and per-hook attributes, in real behave runs."""

import json

from behave_runs import LOCATOR_STEPS, run_behave, write_project

RECORDER = """
import json, os


def record(**fields):
    with open(os.environ["RUN_LOG"], "a", encoding="utf-8") as log:
        log.write(json.dumps(fields, ensure_ascii=False) + "\\n")
"""

PAGE_STEPS = LOCATOR_STEPS + """
from recorder import record


@step("anoto si hay navegador")
def note_browser(context):
    record(scenario=context.scenario.name, page=context.page is not None,
           locator=hasattr(context, "element_locator"), launched=context.browser_session.running)


@step("falla el paso")
def fail(context):
    assert False, "fallo a propósito"
"""

HOME_PAGE = "page: home\nurl: /home.html\nelements:\n  ok_button: '#ok'\n"
SITE = {"site/home.html": "<title>Inicio</title><button id='ok'>OK</button><p id='estado'>Nuevo</p>"}


def run_project(tmp_path, files, env=None, args=()):
    write_project(tmp_path, {**SITE, "project/recorder.py": RECORDER,
                             "project/features/steps/page_steps.py": PAGE_STEPS,
                             "project/pages/home.yaml": HOME_PAGE, **files})
    log = tmp_path / "run.jsonl"
    result = run_behave(tmp_path / "project", {"RUN_LOG": str(log), "BASE_URL": (tmp_path / "site").as_uri(),
                                               "REPORT_DIR": str(tmp_path / "reports"),
                                               "SELF_HEALING_ENABLED": "false", **(env or {})}, args=args)
    records = [json.loads(line) for line in log.read_text(encoding="utf-8").splitlines()] if log.exists() else []
    return result, records


STAR_IMPORT = "from tervana_framework.stephook import *  # noqa: F401,F403\n"


README_BEHAVE_INI = """[behave]
capture_stdout = false
capture_log = false
logging_level = INFO
"""


def test_no_browser_inherited_from_feature_and_rule(tmp_path):
    result, records = run_project(tmp_path, {
        "project/behave.ini": README_BEHAVE_INI,
        "project/features/environment.py": STAR_IMPORT,
        "project/features/a_feature.feature": """# language: es
@no_browser
Característica: Sin navegador en toda la característica
  Escenario: Primero sin navegador
    Entonces anoto si hay navegador
""",
        "project/features/b_rule.feature": """# language: es
Característica: Reglas
  @No_Browser
  Regla: Sin navegador en la regla
    Escenario: En la regla sin navegador
      Entonces anoto si hay navegador

  Regla: Con navegador
    Escenario: Fuera de la regla
      Entonces anoto si hay navegador

  Regla: Otra vez sin etiqueta
    Escenario: Después de la regla sin navegador
      Entonces anoto si hay navegador
"""})
    assert result.returncode == 0, result.output
    # The README's behave.ini puts the framework's log lines on the console as they happen.
    assert "LOG_INFO:tervana_framework: Scenario 'Fuera de la regla' finished: passed" in result.stderr
    with_browser = {"page": True, "locator": True, "launched": True}
    assert {entry.pop("scenario"): entry for entry in records} == {
        # The browser is started at the first scenario that needs one, never before.
        "Primero sin navegador": {"page": False, "locator": False, "launched": False},
        "En la regla sin navegador": {"page": False, "locator": False, "launched": False},
        "Fuera de la regla": with_browser,
        "Después de la regla sin navegador": with_browser,
    }


FIXTURE_ENVIRONMENT = """
from behave import fixture, use_fixture
from tervana_framework import stephook
from tervana_framework.stephook import *  # noqa: F401,F403
from recorder import record


@fixture
def title_on_teardown(context):
    yield
    record(scenario=context.scenario.name, who="fixture teardown", title=context.page.title())


def before_scenario(context, scenario):
    def page_state_after_cleanups():  # registered before the framework's: it runs after it
        page = getattr(context, "page", None)
        record(scenario=scenario.name, who="last cleanup", closed=page.is_closed() if page else None)
    context.add_cleanup(page_state_after_cleanups)
    stephook.before_scenario(context, scenario)
    use_fixture(title_on_teardown, context)


def after_scenario(context, scenario):
    stephook.after_scenario(context, scenario)
    if scenario.status == "failed":
        context.page.screenshot(path=os.environ["SCREENSHOT"])
    record(scenario=scenario.name, who="after_scenario", title=context.page.title())
    if "hook_error" in scenario.tags:
        raise RuntimeError("after_scenario del proyecto falla")
"""

FIXTURE_FEATURE = """# language: es
Característica: Página viva hasta el final
  Escenario: Pasa
    Dado abro "home"

  Escenario: Falla
    Dado abro "home"
    Entonces falla el paso
    Y hago click en "ok_button"

  @hook_error
  Escenario: Falla el hook del proyecto
    Dado abro "home"

  Escenario: Se salta
    Dado abro "home"
    Entonces me salto el resto
    Y falla el paso
"""

SKIP_STEP = """
from behave import step


@step("me salto el resto")
def skip_rest(context):
    context.scenario.skip("no hace falta")
"""


def test_page_outlives_project_hooks_and_fixtures_and_closes_on_every_path(tmp_path):
    screenshot = tmp_path / "failure.png"
    result, records = run_project(tmp_path, {
        "project/features/environment.py": "import os\n" + FIXTURE_ENVIRONMENT,
        "project/features/steps/skip_steps.py": SKIP_STEP,
        "project/features/page.feature": FIXTURE_FEATURE,
    }, env={"SCREENSHOT": str(screenshot)})
    assert result.returncode != 0
    assert "fallo a propósito" in result.output and "after_scenario del proyecto falla" in result.output
    assert "TargetClosedError" not in result.output, result.output
    expected = []
    for scenario in ("Pasa", "Falla", "Falla el hook del proyecto", "Se salta"):
        expected += [{"scenario": scenario, "who": "after_scenario", "title": "Inicio"},
                     {"scenario": scenario, "who": "fixture teardown", "title": "Inicio"},
                     {"scenario": scenario, "who": "last cleanup", "closed": True}]
    assert records == expected
    assert screenshot.read_bytes().startswith(b"\x89PNG")


HEALING_ENVIRONMENT = """
from tervana_framework import stephook
from tervana_framework.stephook import *  # noqa: F401,F403


def after_all(context): stephook.after_all(context)
after_all.capture = False
"""

HEALING_PAGE = "page: pedido\nurl: /pedido.html\nelements:\n" \
               "  guardar: '#guardar-antiguo'\n  enviar: '#enviar-antiguo'\n  estado: '#estado'\n  borrar: '#borrar-todo'\n"

HEALING_STEPS = """
from behave import step


@step("espero el estado")
def wait_for_state(context):
    context.element_locator.wait_for("pedido.estado")


@step("guardo después de esperar el estado")
def save_after_nested(context):
    context.execute_steps("Dado espero el estado")
    context.element_locator.click("pedido.guardar")


@step("guardo después de un paso anidado que falla")
def save_after_failing_nested(context):
    try:
        context.execute_steps("Dado falla el paso")
    except AssertionError:
        pass
    context.element_locator.click("pedido.enviar")


@step("borro el pedido")
def delete(context):
    context.element_locator.click("pedido.borrar")
"""

HEALING_FEATURE = """# language: es
Característica: Curaciones
  Escenario: Curación tras pasos anidados
    Dado abro "pedido"
    Cuando guardo después de esperar el estado

  Escenario: Curación tras un paso anidado que falla
    Dado abro "pedido"
    Cuando guardo después de un paso anidado que falla

  Escenario: Curación que no encuentra nada
    Dado abro "pedido"
    Cuando borro el pedido
"""


def test_healing_output_goes_through_behave_capture_and_nested_steps_keep_the_outer_step(tmp_path):
    reports = tmp_path / "reports"
    result, _ = run_project(tmp_path, {
        "site/pedido.html": "<button id='guardar'>Guardar</button><button id='enviar'>Enviar</button><p id='estado'>Nuevo</p>",
        "project/pages/pedido.yaml": HEALING_PAGE,
        "project/features/environment.py": HEALING_ENVIRONMENT,
        "project/features/steps/healing_steps.py": HEALING_STEPS,
        "project/features/healing.feature": HEALING_FEATURE,
    }, env={"SELF_HEALING_ENABLED": "true", "AI_PROVIDER": "local", "SELECTOR_TIMEOUT_MS": "1000",
            "HEADLESS": "on"})
    output = result.output
    # before_all is not captured: its warnings still reach stderr, once.
    assert result.stderr.count("HEADLESS is 'on': read as true; write true or false\n") == 1, result.stderr
    assert result.returncode != 0 and "2 scenarios passed, 1 failed" in output, output

    # Only the failing scenario's narration and log lines are shown, inside its captured output.
    before, _, captured = output.partition("CAPTURED STDOUT: scenario")
    assert "IA no pudo sugerir un selector" in captured and "IA no pudo sugerir" not in before
    assert "CAPTURED LOG:" in before
    assert output.count("Scenario 'Curación que no encuentra nada' finished") == 1
    assert "Scenario 'Curación tras pasos anidados' finished" not in output
    assert "SELF-HEALING ACTIVADO" not in output  # the passing scenarios' banners stay captured

    # after_all.capture = False on the project's wrapper lets the report's line through.
    (run_report,) = reports.glob("healing_report-*.html")
    assert f"Self-healing report: {run_report}" in output

    healings = json.loads((reports / "healing_report.json").read_text(encoding="utf-8"))["healings"]
    healed = {(entry["scenario"], entry["step"]) for entry in healings if entry["success"]}
    assert healed == {("Curación tras pasos anidados", "guardo después de esperar el estado"),
                      ("Curación tras un paso anidado que falla",
                       "guardo después de un paso anidado que falla")}
