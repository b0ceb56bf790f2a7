"""before_all and after_all: .env loading, call order, failures."""
import os
import sys
import types
from pathlib import Path

import dotenv
import pytest

from stephook_doubles import hooks  # noqa: F401  (fixture)


@pytest.fixture
def context():
    return types.SimpleNamespace()


@pytest.fixture
def workdir(tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    return tmp_path


def test_before_all_order(hooks, context, workdir):
    seen = {}
    hooks.module.setup_framework_context = lambda ctx: (
        seen.setdefault("flag_at_setup", hasattr(ctx, "_using_plugin_system")),
        hooks.journal.record("setup_framework_context", (ctx,)))
    assert hooks.module.before_all(context) is None
    assert hooks.journal.entries == [
        ("setup_framework_context", (context,)),
        ("PluginManager()", ()),
        ("plugins.before_all", (context,)),
    ]
    assert seen == {"flag_at_setup": False}
    assert context._using_plugin_system is True


def test_before_all_stops_at_failing_setup(hooks, context, workdir):
    hooks.journal.fail("setup_framework_context")
    with pytest.raises(RuntimeError):
        hooks.module.before_all(context)
    assert not hasattr(context, "_using_plugin_system")
    assert hooks.journal.names == ["setup_framework_context"]
    assert hooks.module._plugin_manager is None


def test_after_all_order_and_makes_manager_when_first(hooks, context):
    assert hooks.module.after_all(context) is None
    assert hooks.journal.entries == [
        ("PluginManager()", ()),
        ("plugins.after_all", (context,)),
        ("auto_after_all", (context,)),
    ]


def test_after_all_stops_at_failing_plugins(hooks, context):
    hooks.journal.fail("plugins.after_all", KeyError("x"))
    with pytest.raises(KeyError):
        hooks.module.after_all(context)
    assert "auto_after_all" not in hooks.journal.names


def test_env_file_in_working_directory_loaded_without_override(hooks, context, workdir, monkeypatch):
    monkeypatch.setenv("STEPHOOK_KEPT", "from-process")
    monkeypatch.delenv("STEPHOOK_LOADED", raising=False)
    (workdir / ".env").write_text("STEPHOOK_KEPT=from-file\nSTEPHOOK_LOADED=yes\n", encoding="utf-8")
    seen = {}
    hooks.module.setup_framework_context = lambda ctx: seen.update(
        loaded=os.environ.get("STEPHOOK_LOADED"))
    try:
        hooks.module.before_all(context)
        assert seen == {"loaded": "yes"}
        assert os.environ["STEPHOOK_KEPT"] == "from-process"
    finally:
        os.environ.pop("STEPHOOK_LOADED", None)


def test_env_file_elsewhere_not_loaded(hooks, context, workdir, monkeypatch):
    monkeypatch.delenv("STEPHOOK_ELSEWHERE", raising=False)
    (workdir / "features").mkdir()
    (workdir / "features" / ".env").write_text("STEPHOOK_ELSEWHERE=1\n", encoding="utf-8")
    hooks.module.before_all(context)
    assert "STEPHOOK_ELSEWHERE" not in os.environ


def test_load_dotenv_gets_a_path_and_no_override(hooks, context, workdir, monkeypatch):
    calls = []
    monkeypatch.setattr(dotenv, "load_dotenv", lambda *a, **k: calls.append((a, k)))
    hooks.module.before_all(context)
    assert calls == []  # no .env here
    (workdir / ".env").write_text("", encoding="utf-8")
    hooks.module.before_all(context)
    assert calls == [((Path(workdir) / ".env",), {"override": False})]
    assert type(calls[0][0][0]) is type(Path(workdir))


@pytest.mark.parametrize("break_it", ["dotenv missing", "load_dotenv missing", "pathlib missing",
                                      "load_dotenv raises ImportError"])
def test_import_error_in_env_block_is_silent(hooks, context, workdir, monkeypatch, capsys, break_it):
    (workdir / ".env").write_text("", encoding="utf-8")
    if break_it == "dotenv missing":
        monkeypatch.setitem(sys.modules, "dotenv", None)
    elif break_it == "load_dotenv missing":
        monkeypatch.delattr(dotenv, "load_dotenv")
    elif break_it == "pathlib missing":
        monkeypatch.setitem(sys.modules, "pathlib", None)
    else:
        def load_dotenv(*args, **kwargs):
            raise ModuleNotFoundError("inner")
        monkeypatch.setattr(dotenv, "load_dotenv", load_dotenv)
    hooks.module.before_all(context)
    assert hooks.journal.names == ["setup_framework_context", "PluginManager()", "plugins.before_all"]
    assert capsys.readouterr() == ("", "")


def test_other_errors_in_env_block_propagate(hooks, context, workdir, monkeypatch):
    (workdir / ".env").write_text("", encoding="utf-8")

    def load_dotenv(*args, **kwargs):
        raise PermissionError("unreadable")
    monkeypatch.setattr(dotenv, "load_dotenv", load_dotenv)
    with pytest.raises(PermissionError) as raised:
        hooks.module.before_all(context)
    assert str(raised.value) == "unreadable"
    assert raised.value.__notes__ == [f"while loading the settings file {workdir / '.env'}"]
    assert hooks.journal.names == []


def test_a_dotenv_that_is_not_utf8_propagates_naming_the_file(hooks, context, workdir):
    (workdir / ".env").write_bytes(b"A=\xff\n")
    with pytest.raises(UnicodeDecodeError) as raised:
        hooks.module.before_all(context)
    assert (raised.value.encoding, raised.value.start) == ("utf-8", 2)
    assert raised.value.reason == f"invalid start byte in {workdir / '.env'}, which must be UTF-8 text"
    assert raised.value.__notes__ == [f"while loading the settings file {workdir / '.env'}"]
    assert hooks.journal.names == []


def test_working_directory_read_through_namespace_os(hooks, context, workdir, tmp_path_factory, monkeypatch):
    other = tmp_path_factory.mktemp("other")
    (other / ".env").write_text("STEPHOOK_VIA_OS=1\n", encoding="utf-8")
    monkeypatch.delenv("STEPHOOK_VIA_OS", raising=False)
    monkeypatch.setattr(hooks.module, "os", types.SimpleNamespace(getcwd=lambda: str(other)))
    try:
        hooks.module.before_all(context)
        assert os.environ["STEPHOOK_VIA_OS"] == "1"
    finally:
        os.environ.pop("STEPHOOK_VIA_OS", None)
