import sys

import pytest

from tervana_framework.plugins import EVENTS, PluginManager

PLUGIN_MODULE = '''
calls = []

class Recorder:
    def __getattr__(self, event):
        if event.startswith(("before_", "after_")):
            return lambda *args: calls.append(("recorder", event, args))
        raise AttributeError(event)

class Broken:
    name = "broken-plugin"
    def before_all(self, context):
        raise RuntimeError("boom")
    def after_step(self, context, step):
        raise RuntimeError("boom")

broken = Broken()
'''
ENTRY_POINTS = """[tervana_framework.plugins]
recorder = sample_plugins:Recorder
broken = sample_plugins:broken
missing = sample_plugins:DoesNotExist
"""


@pytest.fixture
def installed_plugins(tmp_path, monkeypatch):
    """A distribution with three entry points, found through sys.path like an installed one."""
    (tmp_path / "sample_plugins.py").write_text(PLUGIN_MODULE, encoding="utf-8")
    dist_info = tmp_path / "sample_plugins-1.0.dist-info"
    dist_info.mkdir()
    (dist_info / "METADATA").write_text("Metadata-Version: 2.1\nName: sample-plugins\nVersion: 1.0\n")
    (dist_info / "entry_points.txt").write_text(ENTRY_POINTS)
    monkeypatch.syspath_prepend(str(tmp_path))
    yield
    sys.modules.pop("sample_plugins", None)


class CodePlugin:
    def __init__(self, calls):
        self.calls = calls

    def before_all(self, context):
        self.calls.append(("code", "before_all", (context,)))


def test_entry_points_are_discovered_and_a_bad_one_is_reported(installed_plugins, capsys):
    manager = PluginManager()
    import sample_plugins
    assert [type(plugin) for plugin in manager.plugins] == [sample_plugins.Recorder, sample_plugins.Broken]
    assert "Plugin missing (sample_plugins:DoesNotExist) could not be loaded" in capsys.readouterr().out


@pytest.mark.parametrize("event", EVENTS)
def test_every_event_reaches_each_plugin_in_order_despite_a_failing_one(installed_plugins, capsys, event):
    manager = PluginManager()
    import sample_plugins
    manager.register(CodePlugin(sample_plugins.calls))
    args = ("context",) if event.endswith("_all") else ("context", event.split("_")[1])
    getattr(manager, event)(*args)
    expected = [("recorder", event, args)] + ([("code", event, args)] if event == "before_all" else [])
    assert sample_plugins.calls == expected
    failed = event in ("before_all", "after_step")
    assert (f"Plugin broken-plugin failed in {event}: RuntimeError: boom" in capsys.readouterr().out) == failed
