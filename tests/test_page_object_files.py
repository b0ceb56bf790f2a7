"""A page-object file that cannot be read or parsed is named with its line."""

import json

import pytest

from tervana_framework.core.healing.page_objects import PageObjectError, PageObjects


TRAILING_COMMA = '{"page": "home",\n "elements": {"user": "#u",}\n}'


def json_message(text):
    """The json module's own words for what is wrong (they differ between Python versions)."""
    try:
        json.loads(text)
    except json.JSONDecodeError as error:
        return error.msg
    raise AssertionError("valid JSON")


@pytest.mark.parametrize("name, content, problem", [
    ("login.yaml", "page: login\nelements:\n  user: '#user\n  password: \"#pw\"\n",
     "line 5: not valid YAML (found unexpected end of stream, while scanning a quoted scalar from line 3)"),
    ("login.yaml", "page: login\n elements: [\n", "line 2: not valid YAML (mapping values are not allowed here)"),
    ("login.yml", "page: login\nelements:\n\tuser: '#user'\n",
     "line 3: not valid YAML (found character '\\t' that cannot start any token, while scanning for the next token)"),
    ("home.json", TRAILING_COMMA, f"line 2: not valid JSON ({json_message(TRAILING_COMMA)})"),
    ("home.json", b'{"page": "home",\n "url": "/caf\xe9"}', "line 2: not UTF-8 text (invalid continuation byte)"),
], ids=["yaml-quote", "yaml-indent", "yaml-tab", "json-comma", "not-utf8"])
def test_a_file_that_cannot_be_parsed_is_named_with_its_line(tmp_path, name, content, problem):
    (tmp_path / "fine.yaml").write_text("page: fine\nelements:\n  ok: '#ok'\n", encoding="utf-8")
    path = tmp_path / name
    path.write_bytes(content if isinstance(content, bytes) else content.encode())
    with pytest.raises(PageObjectError) as raised:
        PageObjects.load(tmp_path)
    assert str(raised.value) == f"{path}, {problem}"


def test_a_file_that_cannot_be_read_is_named(tmp_path):
    (tmp_path / "login.yaml").mkdir()
    with pytest.raises(PageObjectError, match=f"^{tmp_path / 'login.yaml'} cannot be read: Is a directory$"):
        PageObjects.load(tmp_path)
