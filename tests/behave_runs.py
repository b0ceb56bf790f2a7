"""Runs behave in a subprocess on a project folder, with this checkout's package importable."""

import os
import subprocess
import sys
from pathlib import Path

import tervana_framework

SRC = Path(__file__).resolve().parent.parent / "src"
# The checkout's sources go first on the path of the Python processes the
# tests start, unless the package under test is an installed wheel.
PACKAGE_PYTHONPATH = str(SRC) if Path(tervana_framework.__file__).resolve().is_relative_to(SRC) else ""

# Step definitions that drive the element locator, for projects written by the tests.
LOCATOR_STEPS = """
from behave import step

@step('abro "{page}"')
def open_page(context, page):
    context.element_locator.open(page)

@step('hago click en "{element}"')
def click(context, element):
    context.element_locator.click(element)
"""

# Steps that note each scenario's location in the file RUN_LOG names, and one that fails.
NOTE_STEPS = """
import os
from behave import step


@step("anoto el escenario")
def note(context):
    with open(os.environ["RUN_LOG"], "a", encoding="utf-8") as log:
        log.write(f"{context.scenario.location}\\n")


@step("falla")
def fail(context):
    assert False, "falla a propósito"
"""


def write_project(root: Path, files: dict[str, str]) -> Path:
    for name, text in files.items():
        path = root / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text, encoding="utf-8")
    return root


def run_behave(project: Path, env: dict[str, str] | None = None, timeout: int = 180, args=()):
    environment = dict(os.environ)
    environment["PYTHONPATH"] = os.pathsep.join(filter(None, [PACKAGE_PYTHONPATH, environment.get("PYTHONPATH")]))
    environment.update(env or {})
    result = subprocess.run([sys.executable, "-m", "behave", "--no-color", *args], cwd=project, env=environment,
                            capture_output=True, text=True, timeout=timeout)
    result.output = result.stdout + result.stderr
    return result
