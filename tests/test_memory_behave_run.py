"""Real behave runs sharing one element-memory file: the first run heals with the AI, the next
ones (two behave processes at once) replay the stored healing without asking it."""

import json
import os
import subprocess
import sys

import pytest

from tervana_framework.core.element_memory import open_store

from behave_runs import PACKAGE_PYTHONPATH, write_project
from postgres_server import fresh_database

PROJECT = {
    "features/environment.py": "from tervana_framework.stephook import *  # noqa: F401,F403\n",
    "features/account.feature": """\
Feature: Account
  Scenario: Close the account
    When I open the account page
    And I click "account.delete_account"
    Then the page title is "account gone"
""",
    "features/steps/steps.py": '''\
from behave import then, when

PAGE = """<section><h2>Account</h2>
<button id="close-account" onclick="document.title='account gone'">Delete account</button>
<button id="delete-address" onclick="document.title='address gone'">Delete address</button></section>"""


@when("I open the account page")
def open_page(context):
    context.page.set_content(PAGE)


@when('I click "{name}"')
def click(context, name):
    context.element_locator.click(name)


@then('the page title is "{title}"')
def title_is(context, title):
    assert context.page.title() == title, context.page.title()
''',
    "pages/account.yaml": "page: account\nelements:\n  delete_account: '#delete-account'\n",
}


def behave(project, store, report):
    env = {name: value for name, value in os.environ.items() if not name.startswith("SELF_HEALING_")}
    env.update({"PYTHONPATH": PACKAGE_PYTHONPATH, "SELF_HEALING_ENABLED": "true", "AI_PROVIDER": "local",
                "SELF_HEALING_STORE": str(store), "SELECTOR_TIMEOUT_MS": "1000", "REPORT_DIR": str(report)})
    return subprocess.Popen([sys.executable, "-m", "behave", "--no-color"], cwd=project, text=True, env=env,
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT)


def finished(process):
    output, _ = process.communicate(timeout=180)
    assert process.returncode == 0, output
    return output


def attempts(report):
    data = json.loads((report / "healing_report.json").read_text(encoding="utf-8"))
    return [(a["source"], a["outcome"], a["healed_selector"], len(a["suggestions"])) for a in data["attempts"]]


STORES = {"sqlite": lambda tmp_path: tmp_path / "memory" / "healing.sqlite",
          "postgres": lambda tmp_path: fresh_database()}


@pytest.mark.parametrize("backend", sorted(STORES))
def test_a_healing_is_made_once_and_replayed_by_later_parallel_runs(tmp_path, backend):
    project = write_project(tmp_path / "project", PROJECT)
    store = STORES[backend](tmp_path)
    finished(behave(project, store, tmp_path / "r0"))
    assert attempts(tmp_path / "r0") == [("page", "healed", "#close-account", 1)]

    later = [behave(project, store, tmp_path / f"r{i}") for i in (1, 2)]
    for i, _ in enumerate(map(finished, later), start=1):
        assert attempts(tmp_path / f"r{i}") == [("replay", "healed", "#close-account", 1)]
    memory = open_store(store)
    stored = memory.healing("account.delete_account", "about:blank", "#delete-account")
    memory.close()
    assert (stored.healed_selector, stored.status, stored.replay_count) == ("#close-account", "active", 2)


def test_a_damaged_memory_file_costs_one_warning_and_not_the_run(tmp_path):
    project = write_project(tmp_path / "project", PROJECT)
    store = tmp_path / "healing.sqlite"
    store.write_bytes(b"this is not SQLite " * 100)
    output = finished(behave(project, store, tmp_path / "report"))
    assert output.count("Element memory unavailable, the run goes on without it:") == 1, output
    assert attempts(tmp_path / "report") == [("page", "healed", "#close-account", 1)]
    assert store.read_bytes() == b"this is not SQLite " * 100
