"""Page objects that are malformed or hostile: each gives one error naming the file and line."""

import logging

import pytest

from tervana_framework.core.healing import page_object_files
from tervana_framework.core.healing.page_objects import PageObjectError, PageObjects
from tervana_framework.core.running.start_checks import check_env_file

BOMB = "a: &a ['x','x','x','x','x','x','x','x','x']\n" + "".join(
    f"{chr(98 + n)}: &{chr(98 + n)} [*{chr(97 + n)},*{chr(97 + n)},*{chr(97 + n)},*{chr(97 + n)},"
    f"*{chr(97 + n)},*{chr(97 + n)},*{chr(97 + n)},*{chr(97 + n)},*{chr(97 + n)}]\n" for n in range(8)) \
    + "elements:\n  user: *i\n"

BAD = [
    ("login.yaml", "elements:\n  user: '#a'\n  pass: '#p'\n  user: '#b'\n",
     "line 4: 'user' is given twice (first on line 2)"),
    ("login.yaml", "elements:\n  user: 123\n", "line 2: the selector of 'user' must be text, not int"),
    ("login.yaml", "elements:\n  user: [a, b]\n", "line 2: the selector of 'user' must be text, not list"),
    ("login.yaml", "elements:\n  user:\n", "line 2: the selector of 'user' must be text, not null"),
    ("login.yaml", "elements:\n  user: ''\n", "line 2: the selector of 'user' is empty"),
    ("login.yaml", "elements:\n  user: {selector: null}\n", "line 2: the selector of 'user' must be text, not null"),
    ("login.yaml", "elements:\n  ok: '#ok'\n  user.email: '#mail'\n", "line 3: the element name 'user.email' has a dot"),
    ("login.yaml", BOMB, "line 2: the alias '*a' repeats a list or mapping"),
    ("login.json", '{"elements": {"user": "#a",\n "user": "#b"}}', "line 1: 'user' is given twice"),
    ("login.json", '{"elements": {\n"user": null}}', "line 2: the selector of 'user' must be text, not null"),
]


@pytest.mark.parametrize("name, text, problem", BAD)
def test_a_bad_page_object_is_named_with_its_line(tmp_path, name, text, problem):
    (tmp_path / name).write_text(text, encoding="utf-8")
    with pytest.raises(PageObjectError) as raised:
        PageObjects.load(tmp_path)
    assert str(raised.value).startswith(f"{tmp_path / name}, {problem}"), str(raised.value)


def test_a_huge_page_object_is_refused_before_it_is_parsed(tmp_path, monkeypatch):
    monkeypatch.setattr(page_object_files, "MAX_BYTES", 1000)
    (tmp_path / "big.yaml").write_text("elements:\n" + "".join(f"  e{n}: '#e{n}'\n" for n in range(100)),
                                       encoding="utf-8")
    with pytest.raises(PageObjectError, match=r"big.yaml: \d+ bytes, more than a page object may have \(1000 bytes\)"):
        PageObjects.load(tmp_path)


def test_a_selector_may_be_repeated_by_an_alias(tmp_path):
    (tmp_path / "login.yaml").write_text("elements:\n  a: &s '#a'\n  b: *s\n", encoding="utf-8")
    assert PageObjects.load(tmp_path).page("login").elements == {"a": "#a", "b": "#a"}


def make_env(folder, kind):
    env = folder / ".env"
    if kind == "link to nothing":
        env.symlink_to(folder / "settings.env")
        return [f"{folder / 'settings.env'} is not a file, so no settings are read from it"]
    env.mkdir()
    if kind == "virtual environment":
        (env / "pyvenv.cfg").write_text("home = /usr\n", encoding="utf-8")
        return []
    return [f"{env} is not a file, so no settings are read from it"]


@pytest.mark.parametrize("kind", ["folder", "virtual environment", "link to nothing"])
def test_a_dot_env_that_is_not_a_file_is_said_unless_it_is_a_virtual_environment(tmp_path, caplog, kind):
    warnings = make_env(tmp_path, kind)
    caplog.set_level(logging.WARNING)
    check_env_file(logging.getLogger("test"), tmp_path)
    assert [r.getMessage() for r in caplog.records] == warnings
