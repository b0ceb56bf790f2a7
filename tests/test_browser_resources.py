"""Browser resources of a real behave run through the framework's hooks."""

import json

from behave_runs import LOCATOR_STEPS, run_behave, write_project

ENVIRONMENT = """
import json, os
from tervana_framework import stephook
from tervana_framework.stephook import *  # noqa: F401,F403


def _record(**fields):
    with open(os.environ["RESOURCE_LOG"], "a", encoding="utf-8") as log:
        log.write(json.dumps(fields) + "\\n")


def before_scenario(context, scenario):
    def check_page_closed():  # registered first, so behave runs it after the framework's cleanups
        page = getattr(context, "page", None)
        _record(scenario=scenario.name, page=page is not None, closed=page.is_closed() if page else None)
    context.add_cleanup(check_page_closed)
    stephook.before_scenario(context, scenario)


def after_all(context):
    browser = context.browser_session.browser
    stephook.after_all(context)
    _record(scenario="run", page=browser is not None, closed=not browser.is_connected())
"""
STEPS = LOCATOR_STEPS + """
@step('compruebo que la página se llama "{title}"')
def title_is(context, title):
    context.soft_assert(context.page.title() == title, f"title is {context.page.title()!r}")

@step('no hay navegador')
def no_browser(context):
    assert context.page is None
    assert not hasattr(context, "element_locator")
"""
FEATURE = """# language: es
Característica: Recursos del navegador
  Escenario: Falla un paso
    Dado abro "home"
    Cuando hago click en "missing_button"

  Escenario: Falla una comprobación blanda
    Dado abro "home"
    Entonces compruebo que la página se llama "Otra"

  @no_browser
  Escenario: Sin navegador
    Entonces no hay navegador

  Escenario: Todo bien después de los fallos
    Dado abro "home"
    Cuando hago click en "ok_button"
"""


def test_every_browser_resource_is_closed_even_after_failures(tmp_path):
    site = tmp_path / "site"
    write_project(tmp_path, {
        "site/home.html": "<title>Inicio</title><button id='ok'>OK</button>",
        "project/pages/home.yaml": "page: home\nurl: /home.html\nelements:\n"
                                   "  missing_button: '#gone'\n  ok_button: '#ok'\n",
        "project/.env": "SELF_HEALING_ENABLED=false\nSELECTOR_TIMEOUT_MS=1000\n",
        "project/features/environment.py": ENVIRONMENT,
        "project/features/steps/steps.py": STEPS,
        "project/features/resources.feature": FEATURE,
    })
    log = tmp_path / "resources.jsonl"
    result = run_behave(tmp_path / "project", {"RESOURCE_LOG": str(log), "BASE_URL": site.as_uri(),
                                               "REPORT_DIR": str(tmp_path / "reports")})
    assert result.returncode != 0
    assert "'home.missing_button' not found with selector '#gone'" in result.output
    assert "title is 'Inicio'" in result.output
    records = {entry.pop("scenario"): entry for entry in map(json.loads, log.read_text().splitlines())}
    closed = {"page": True, "closed": True}
    assert records == {
        "Falla un paso": closed,
        "Falla una comprobación blanda": closed,
        "Sin navegador": {"page": False, "closed": None},
        "Todo bien después de los fallos": closed,
        "run": {"page": True, "closed": True},
    }
    # The scenarios after the failures, with and without a browser, still pass.
    assert "2 scenarios passed, 1 failed, 1 hook_error" in result.output
