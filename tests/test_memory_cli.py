"""`python -m tervana_framework memory ...` on a real store of each backend, and the pruning a run
does at its start with SELF_HEALING_STORE_MAX_AGE_DAYS."""

import json
import subprocess
import sys
from datetime import datetime, timedelta, timezone
from urllib.parse import urlsplit

import pytest

from tervana_framework.cli import main
from tervana_framework.core.element_memory import Fingerprint, open_store
from tervana_framework.core.element_memory import postgres_store, sqlite_store

from behave_runs import PACKAGE_PYTHONPATH, run_behave, write_project
from postgres_server import fresh_database

BUTTON = Fingerprint(tag="button", id="close-acct", text="Delete account")


def _ago(days):
    return (datetime.now(timezone.utc) - timedelta(days=days)).isoformat(timespec="seconds")


@pytest.fixture(params=["sqlite", "postgres"])
def location(request, tmp_path, monkeypatch):
    """A store holding a healing used lately, one not used for 40 days, and their fingerprints."""
    location = str(tmp_path / "healing.sqlite") if request.param == "sqlite" else fresh_database()
    store = open_store(location)
    for days_ago, element, healed in [(40, "account.delete_account", "#close-acct"), (1, "login.user", "#username")]:
        for module in (sqlite_store, postgres_store):
            monkeypatch.setattr(module, "now", lambda days=days_ago: _ago(days))
        store.save_healing(element, "/account", "#old", healed, BUTTON)
        store.save_fingerprint(element, "/account", BUTTON)
    store.count_replay("login.user", "/account", "#old")
    store.close()
    monkeypatch.undo()
    return location


def memory(capsys, *args):
    status = main(["memory", *args])
    out, err = capsys.readouterr()
    return status, out, err


def test_list_shows_each_healing_with_its_use_and_state(capsys, location):
    status, out, err = memory(capsys, "list", "--store", location)
    assert status == 0, err
    header, columns, *rows = out.splitlines()
    assert header.endswith(": 2 healing(s)")
    assert columns.split() == ["key", "page", "original", "->", "healed", "last", "used", "replays", "state"]
    assert [row.split()[:5] + row.split()[-2:] for row in rows] == [
        ["account.delete_account", "/account", "#old", "->", "#close-acct", "0", "active"],
        ["login.user", "/account", "#old", "->", "#username", "1", "active"]]


def test_forget_prune_and_export_change_and_show_the_store(capsys, location):
    assert memory(capsys, "forget", "nobody.knows", "--store", location)[0] == 1
    status, out, _ = memory(capsys, "prune", "--older-than", "30", "--store", location)
    assert status == 0 and "Pruned 1 healing(s) and 1 fingerprint(s)" in out
    status, out, _ = memory(capsys, "export", "--json", "--store", location)
    exported = json.loads(out)
    assert [(h["element"], h["replay_count"]) for h in exported["healings"]] == [("login.user", 1)]
    assert exported["fingerprints"][0]["fingerprint"]["text"] == "Delete account"
    status, out, _ = memory(capsys, "forget", "login.user", "--store", location)
    assert status == 0 and "Forgot 1 healing(s) of login.user" in out
    status, out, _ = memory(capsys, "export", "--store", location)
    assert json.loads(out)["healings"] == json.loads(out)["fingerprints"] == []


def test_a_postgres_password_never_shows(capsys):
    location = fresh_database()
    password = urlsplit(location).password
    outputs = [memory(capsys, verb, "--store", location) for verb in ("list", "export")]
    outputs.append(memory(capsys, "list", "--store", location.replace(password, password + "-wrong")))
    assert [status for status, _, _ in outputs] == [0, 0, 2]
    assert all(password not in out + err and "***" in out + err for _, out, err in outputs)


def test_the_store_of_the_settings_is_used_and_a_missing_file_is_not_made(tmp_path):
    missing = tmp_path / "nothing-here.sqlite"
    result = subprocess.run([sys.executable, "-m", "tervana_framework", "memory", "list"], cwd=tmp_path,
                            env={"PYTHONPATH": PACKAGE_PYTHONPATH, "SELF_HEALING_STORE": str(missing)},
                            capture_output=True, text=True, timeout=60)
    assert (result.returncode, result.stderr.strip()) == (1, f"No element memory at {missing}")
    assert not missing.exists()


PROJECT = {
    "features/environment.py": "from tervana_framework.stephook import *  # noqa: F401,F403\n",
    "features/nothing.feature": "Feature: Nothing\n  @no_browser\n  Scenario: Nothing\n    Given nothing\n",
    "features/steps/steps.py": "from behave import given\n\n\n@given('nothing')\ndef nothing(context):\n    pass\n",
}


def test_a_run_prunes_what_is_older_than_the_max_age_at_its_start(tmp_path, location):
    project = write_project(tmp_path / "project", PROJECT)
    result = run_behave(project, {"SELF_HEALING_ENABLED": "true", "AI_PROVIDER": "local", "SELF_HEALING_STORE": location,
                                  "SELF_HEALING_STORE_MAX_AGE_DAYS": "30", "REPORT_DIR": str(tmp_path / "r")})
    assert result.returncode == 0, result.output
    store = open_store(location)
    try:
        assert [h.element for h in store.healings()] == ["login.user"]
    finally:
        store.close()
