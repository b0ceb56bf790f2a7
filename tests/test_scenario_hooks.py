"""before_feature, after_feature, before_scenario, after_scenario: call
orders, failures, the no_browser tag and the geolocation permission."""
import platform
import types

import pytest

from stephook_doubles import Named, hooks  # noqa: F401  (fixture)

TAG_MESSAGE = "🚫 Tag @no_browser detectado - navegador desactivado"


class Logger:
    def __init__(self):
        self.messages = []

    def info(self, message):
        self.messages.append(message)


class BrowserContext:
    def __init__(self, journal, failure=None):
        self.journal, self.failure = journal, failure

    def grant_permissions(self, permissions):
        self.journal.record("grant_permissions", (permissions,))
        if self.failure is not None:
            raise self.failure


@pytest.fixture
def windows(monkeypatch):
    monkeypatch.setattr(platform, "system", lambda: "Windows")


def page_for(journal, failure=None):
    return types.SimpleNamespace(context=BrowserContext(journal, failure))


@pytest.mark.parametrize("hook, expected", [
    ("before_feature", ["auto_before_feature", "PluginManager()", "plugins.before_feature"]),
    ("after_feature", ["PluginManager()", "plugins.after_feature", "auto_after_feature"]),
    ("before_scenario", ["setup_scenario_context", "before_scenario_soft_assertions",
                         "PluginManager()", "plugins.before_scenario"]),
    ("after_scenario", ["after_scenario_soft_assertions", "PluginManager()",
                        "plugins.after_scenario", "auto_after_scenario"]),
])
def test_call_order(hooks, hook, expected):
    context, item = types.SimpleNamespace(), Named("x")
    assert getattr(hooks.module, hook)(context, item) is None
    assert hooks.journal.names == expected
    assert all(args == (context, item) for name, args in hooks.journal.entries if args)


@pytest.mark.parametrize("hook, failing, expected", [
    ("before_feature", "auto_before_feature", ["auto_before_feature"]),
    ("after_feature", "plugins.after_feature", ["PluginManager()", "plugins.after_feature"]),
    ("before_scenario", "setup_scenario_context", ["setup_scenario_context"]),
    ("before_scenario", "before_scenario_soft_assertions",
     ["setup_scenario_context", "before_scenario_soft_assertions"]),
    ("after_scenario", "after_scenario_soft_assertions", ["after_scenario_soft_assertions"]),
    ("after_scenario", "plugins.after_scenario",
     ["after_scenario_soft_assertions", "PluginManager()", "plugins.after_scenario"]),
])
def test_failure_stops_the_hook(hooks, hook, failing, expected):
    hooks.journal.fail(failing)
    with pytest.raises(RuntimeError, match=failing):
        getattr(hooks.module, hook)(types.SimpleNamespace(), Named("x"))
    assert hooks.journal.names == expected


def test_failing_scenario_setup_grants_nothing(hooks, windows, monkeypatch):
    monkeypatch.setenv("GEOLOCATION_ENABLED", "true")
    hooks.journal.fail("setup_scenario_context")
    with pytest.raises(RuntimeError):
        hooks.module.before_scenario(types.SimpleNamespace(page=page_for(hooks.journal)), Named("s"))
    assert hooks.journal.names == ["setup_scenario_context"]


@pytest.mark.parametrize("tags", [
    ["no_browser"], ["NO_BROWSER"], ["No_Browser"], ["smoke", "no_browser", "no_browser"],
    ("wip", "nO_bRoWsEr"),
])
def test_no_browser_tag(hooks, tags):
    flags = []
    hooks.module.setup_scenario_context = lambda ctx, sc: flags.append(ctx.browser_disabled)
    context = types.SimpleNamespace(logger=Logger())
    hooks.module.before_scenario(context, Named("s", tags=tags))
    assert context.browser_disabled is True
    assert flags == [True]
    assert context.logger.messages == [TAG_MESSAGE]


@pytest.mark.parametrize("tags", [[], ["no_browser_mobile"], ["nobrowser"], ["no-browser"],
                                  ["@no_browser"], [" no_browser"], ["browser"]])
def test_look_alike_tags_change_nothing(hooks, tags):
    context = types.SimpleNamespace(logger=Logger())
    hooks.module.before_scenario(context, Named("s", tags=tags))
    assert not hasattr(context, "browser_disabled")
    assert context.logger.messages == []


@pytest.mark.parametrize("preset", [False, "kept"])
def test_untagged_scenario_leaves_flag_as_found(hooks, preset):
    context = types.SimpleNamespace(browser_disabled=preset)
    hooks.module.before_scenario(context, Named("s", tags=["smoke"]))
    assert context.browser_disabled == preset


def test_tag_without_logger_or_scenario_without_tags(hooks):
    context = types.SimpleNamespace()
    hooks.module.before_scenario(context, Named("s", tags=["no_browser"]))
    assert context.browser_disabled is True
    untagged = types.SimpleNamespace()
    hooks.module.before_scenario(untagged, Named("s"))
    assert vars(untagged) == {}


def test_tag_lowered_by_its_own_method(hooks):
    class Tag(str):
        def lower(self):
            return "no_browser"
    context = types.SimpleNamespace()
    hooks.module.before_scenario(context, Named("s", tags=[Tag("anything")]))
    assert context.browser_disabled is True


@pytest.mark.parametrize("value, granted", [
    ("true", True), ("TRUE", True), ("True", True),
    (" true", False), ("true ", False), ("1", False), ("yes", False), ("false", False), (None, False),
])
def test_geolocation_on_windows(hooks, windows, monkeypatch, value, granted):
    if value is None:
        monkeypatch.delenv("GEOLOCATION_ENABLED", raising=False)
    else:
        monkeypatch.setenv("GEOLOCATION_ENABLED", value)
    hooks.module.before_scenario(types.SimpleNamespace(page=page_for(hooks.journal)), Named("s"))
    expected = ["setup_scenario_context", "before_scenario_soft_assertions",
                "PluginManager()", "plugins.before_scenario"]
    if granted:
        expected.insert(1, "grant_permissions")
        assert hooks.journal.entries[1] == ("grant_permissions", (["geolocation"],))
    assert hooks.journal.names == expected


@pytest.mark.parametrize("system", ["Linux", "Darwin", "windows", "Windows "])
def test_other_systems_do_not_read_the_variable(hooks, monkeypatch, system):
    monkeypatch.setattr(platform, "system", lambda: system)
    read = []
    monkeypatch.setattr(hooks.module, "os", types.SimpleNamespace(
        getenv=lambda *args: read.append(args) or "true"))
    hooks.module.before_scenario(types.SimpleNamespace(page=page_for(hooks.journal)), Named("s"))
    assert read == []
    assert "grant_permissions" not in hooks.journal.names


def test_windows_reads_the_variable_through_namespace_os(hooks, windows, monkeypatch):
    read = []
    monkeypatch.setattr(hooks.module, "os", types.SimpleNamespace(
        getenv=lambda *args: read.append(args) or "TRUE"))
    hooks.module.before_scenario(types.SimpleNamespace(page=page_for(hooks.journal)), Named("s"))
    assert read == [("GEOLOCATION_ENABLED", "false")]
    assert "grant_permissions" in hooks.journal.names


@pytest.mark.parametrize("context", [
    types.SimpleNamespace(), types.SimpleNamespace(page=None), types.SimpleNamespace(page=0),
])
def test_no_page_no_grant(hooks, windows, monkeypatch, context):
    monkeypatch.setenv("GEOLOCATION_ENABLED", "true")
    hooks.module.before_scenario(context, Named("s"))
    assert hooks.journal.names[-1] == "plugins.before_scenario"


@pytest.mark.parametrize("page", ["raising grant", "page without context"])
def test_failed_grant_is_silent(hooks, windows, monkeypatch, capsys, page):
    monkeypatch.setenv("GEOLOCATION_ENABLED", "true")
    if page == "raising grant":
        page = page_for(hooks.journal, PermissionError("denied"))
    else:
        page = types.SimpleNamespace()
    hooks.module.before_scenario(types.SimpleNamespace(page=page), Named("s"))
    assert hooks.journal.names[-3:] == [
        "before_scenario_soft_assertions", "PluginManager()", "plugins.before_scenario"]
    assert capsys.readouterr() == ("", "")


def test_grant_interrupt_is_not_swallowed(hooks, windows, monkeypatch):
    monkeypatch.setenv("GEOLOCATION_ENABLED", "true")
    page = page_for(hooks.journal, KeyboardInterrupt())
    with pytest.raises(KeyboardInterrupt):
        hooks.module.before_scenario(types.SimpleNamespace(page=page), Named("s"))
    assert "before_scenario_soft_assertions" not in hooks.journal.names


def test_geolocation_granted_on_a_real_page(hooks, windows, monkeypatch, page):
    monkeypatch.setenv("GEOLOCATION_ENABLED", "true")
    page.route("https://shop.example.test/", lambda route: route.fulfill(
        status=200, content_type="text/html", body="<p>tienda</p>"))
    page.goto("https://shop.example.test/")
    query = "async () => (await navigator.permissions.query({name: 'geolocation'})).state"
    assert page.evaluate(query) == "prompt"
    hooks.module.before_scenario(types.SimpleNamespace(page=page), Named("s"))
    assert page.evaluate(query) == "granted"
