"""Healed selectors written back into real page-object files, and the same change as a patch."""

import json
import subprocess
import sys
import textwrap

import pytest
import yaml

from tervana_framework.core.shared.healing_events import HEALED, NO_SUGGESTION, REFUSED, HealingEvent
from tervana_framework.core.reporting.page_object_patch import (SelectorChange, changes_from_events, render_patch,
                                                      write_back)

LOGIN_YAML = textwrap.dedent("""\
    # Login page of the shop.
    page: login
    url: /login.html
    elements:
        username: '#username'     # single-quoted, indented by four
        # The button was renamed by the site.
        login_button: "#btn-login"   # double-quoted
        notice: div.notice
        footer: "footer"
        search: {selector: "#q", heal: true}   # the mapping form
        menu:
            selector: nav.menu
""")
LOGIN_JSON = '{\n  "page": "login",\n  "url": "/login.html",\n  "elements": {"username": "#username",\n' \
             '     "login_button" : "#btn-login", "notice": "div.notice", "search": {"heal": true, "selector": "#q"}}\n}\n'

# (file, text, key, old token, new selector, new token): everything else stays byte for byte.
CASES = [
    ("login.yaml", LOGIN_YAML, "login_button", '"#btn-login"', "#login-submit", '"#login-submit"'),
    ("login.yaml", LOGIN_YAML, "username", "'#username'", "input[name='user']", "'input[name=''user'']'"),
    ("login.yaml", LOGIN_YAML, "notice", "div.notice", "p.notice >> nth=1", "p.notice >> nth=1"),
    ("login.yaml", LOGIN_YAML, "notice", "div.notice", "#notice", '"#notice"'),  # '#' would start a comment
    ("login.yaml", LOGIN_YAML, "login_button", '"#btn-login"', 'button:has-text("Entrar")',
     '"button:has-text(\\"Entrar\\")"'),
    ("login.json", LOGIN_JSON, "login_button", '"#btn-login"', 'button:has-text("Iniciar sesión")',
     '"button:has-text(\\"Iniciar sesión\\")"'),
    ("login.json", LOGIN_JSON, "notice", '"div.notice"', "#notice", '"#notice"'),
    ("login.yaml", LOGIN_YAML, "search", '"#q"', "#search", '"#search"'),
    ("login.yaml", LOGIN_YAML, "menu", "nav.menu", "nav.main-menu", "nav.main-menu"),
    ("login.json", LOGIN_JSON, "search", '"#q"', "#search", '"#search"'),
]


def event(key="login_button", old="#btn-login", new="#login-submit", outcome=HEALED, passed=True,
          file="pages/login.yaml", scenario="Entro"):
    return HealingEvent(element=f"login.{key}", original_selector=old, outcome=outcome, healed_selector=new,
                        page_object_file=file, page_object_key=key, scenario=scenario, feature="Acceso",
                        scenario_passed=passed)


def elements_of(path):
    text = path.read_text(encoding="utf-8")
    return (json.loads(text) if path.suffix == ".json" else yaml.safe_load(text))["elements"]


@pytest.mark.parametrize("name, text, key, old_token, new, new_token", CASES)
def test_write_back_changes_only_the_selector(tmp_path, name, text, key, old_token, new, new_token):
    path = tmp_path / "pages" / name
    path.parent.mkdir()
    path.write_text(text, encoding="utf-8")
    before = elements_of(path)
    mapping = isinstance(before[key], dict)  # {selector: ..., heal: ...}
    change = SelectorChange(f"pages/{name}", key, before[key]["selector"] if mapping else before[key], new)
    write_back([change], tmp_path)
    assert change.status == "written", change.note
    assert path.read_text(encoding="utf-8") == text.replace(old_token, new_token, 1)
    assert elements_of(path) == {**before, key: {**before[key], "selector": new} if mapping else new}


def test_the_patch_applies_with_git_and_equals_the_write_back(tmp_path):
    for folder in ("patched", "written"):
        (tmp_path / folder / "pages").mkdir(parents=True)
        (tmp_path / folder / "pages" / "login.yaml").write_text(LOGIN_YAML, encoding="utf-8")
        (tmp_path / folder / "pages" / "login.json").write_text(LOGIN_JSON, encoding="utf-8")
    changes = lambda: [SelectorChange("pages/login.yaml", "login_button", "#btn-login", "#login-submit"),  # noqa: E731
                       SelectorChange("pages/login.yaml", "footer", "footer", "footer.main"),
                       SelectorChange("pages/login.json", "notice", "div.notice", "#notice")]
    patch = render_patch(changes(), tmp_path / "patched")
    assert patch.startswith("--- a/pages/login.yaml\n+++ b/pages/login.yaml\n")
    assert (tmp_path / "patched" / "pages" / "login.yaml").read_text(encoding="utf-8") == LOGIN_YAML  # untouched
    (tmp_path / "run.patch").write_text(patch, encoding="utf-8")
    subprocess.run(["git", "apply", "--unsafe-paths", str(tmp_path / "run.patch")], cwd=tmp_path / "patched",
                   check=True, capture_output=True)
    write_back(changes(), tmp_path / "written")
    for name in ("login.yaml", "login.json"):
        assert ((tmp_path / "patched" / "pages" / name).read_text(encoding="utf-8")
                == (tmp_path / "written" / "pages" / name).read_text(encoding="utf-8"))


def test_only_healings_whose_scenario_passed_become_changes():
    events = [
        event(),
        event(key="username", old="#user", new="#username", passed=False),         # scenario failed
        event(key="notice", outcome=REFUSED, new="#other"),                          # refused by the guard
        event(key="footer", outcome=NO_SUGGESTION, new=None),
        event(key="elsewhere", file=""),                                             # not from a file
        event(key="notice", old="#notice-old", new="#notice-1", scenario="Primero"),
        event(key="notice", old="#notice-1", new="#notice-2", scenario="Segundo"),   # healed again later
    ]
    assert [(c.file, c.key, c.old, c.new, c.scenario) for c in changes_from_events(events)] == [
        ("pages/login.yaml", "login_button", "#btn-login", "#login-submit", "Entro"),
        ("pages/login.yaml", "notice", "#notice-old", "#notice-2", "Segundo"),
    ]


@pytest.mark.parametrize("current, status", [("#login-submit", "unchanged"), ("#edited-by-hand", "skipped")])
def test_a_file_changed_meanwhile_is_left_alone(tmp_path, current, status):
    path = tmp_path / "login.yaml"
    text = LOGIN_YAML.replace("#btn-login", current)
    path.write_text(text, encoding="utf-8")
    change = SelectorChange("login.yaml", "login_button", "#btn-login", "#login-submit")
    write_back([change], tmp_path)
    assert change.status == status
    assert path.read_text(encoding="utf-8") == text


@pytest.mark.parametrize("text, key", [(LOGIN_YAML, "missing"), ("page: x\nelements: [a, b]\n", "a"),
                                       ("{not yaml: [", "a")])
def test_an_element_that_cannot_be_found_is_skipped(tmp_path, text, key):
    (tmp_path / "x.yaml").write_text(text, encoding="utf-8")
    change = SelectorChange("x.yaml", key, "#a", "#b")
    write_back([change], tmp_path)
    assert change.status == "skipped" and change.note
    assert (tmp_path / "x.yaml").read_text(encoding="utf-8") == text


def test_an_element_that_cannot_be_found_leaves_the_files_other_changes_alone(tmp_path):
    (tmp_path / "login.yaml").write_text(LOGIN_YAML, encoding="utf-8")
    missing = SelectorChange("login.yaml", "missing", "#a", "#b")
    button = SelectorChange("login.yaml", "login_button", "#btn-login", "#login-submit")
    write_back([missing, button], tmp_path)
    assert (missing.status, missing.note) == ("skipped", "no element 'missing' under 'elements'")
    assert (button.status, button.note) == ("written", "")
    assert (tmp_path / "login.yaml").read_text(encoding="utf-8") == LOGIN_YAML.replace("#btn-login", "#login-submit")


WRITER = """
import sys
from pathlib import Path
from tervana_framework.core.reporting.page_object_patch import SelectorChange, write_back
root, key, start = Path(sys.argv[1]), sys.argv[2], Path(sys.argv[3])
while not start.exists():
    pass
for round in range(5):
    old = f"#{key}" if round == 0 else f"#{key}-{round - 1}"
    change = SelectorChange("pages/many.yaml", key, old, f"#{key}-{round}")
    write_back([change], root)
    assert change.status == "written", change.note
"""


def test_parallel_processes_never_lose_each_others_rewrites(tmp_path):
    keys = [f"field{i}" for i in range(8)]
    (tmp_path / "pages").mkdir()
    page = tmp_path / "pages" / "many.yaml"
    page.write_text("page: many\nelements:\n" + "".join(f'  {key}: "#{key}"  # {key}\n' for key in keys),
                    encoding="utf-8")
    start = tmp_path / "start"
    writers = [subprocess.Popen([sys.executable, "-c", WRITER, str(tmp_path), key, str(start)]) for key in keys]
    start.touch()
    assert [writer.wait(timeout=120) for writer in writers] == [0] * len(keys)
    assert yaml.safe_load(page.read_text(encoding="utf-8"))["elements"] == {key: f"#{key}-4" for key in keys}
    assert page.read_text(encoding="utf-8").count("#") == 2 * len(keys)  # every comment kept
    assert sorted(p.name for p in page.parent.iterdir()) == ["many.yaml"]  # no lock or temporary file left
