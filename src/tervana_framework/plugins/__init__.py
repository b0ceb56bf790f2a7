"""Plug-ins: objects that receive the run's events next to the framework's own hooks.

A plug-in is any object with some of the event methods below. Installed packages offer them
through the entry-point group `tervana_framework.plugins` (naming a class, which is
instantiated, or an object); code can add more with `PluginManager.register`.
"""

import logging
from importlib.metadata import entry_points

ENTRY_POINT_GROUP = "tervana_framework.plugins"
EVENTS = ("before_all", "after_all", "before_feature", "after_feature",
          "before_scenario", "after_scenario", "before_step", "after_step")

logger = logging.getLogger(__name__)


class PluginManager:
    def __init__(self):
        self.plugins: list = []
        self._discover()

    def register(self, plugin) -> None:
        self.plugins.append(plugin)

    def dispatch(self, event: str, *args) -> None:
        """Pass the event to every plug-in that handles it, in registration order.
        A failing plug-in is reported and does not stop the others."""
        for plugin in list(self.plugins):
            handler = getattr(plugin, event, None)
            if not callable(handler):
                continue
            try:
                handler(*args)
            except Exception as error:  # one plug-in must not break the run
                _report(f"Plugin {plugin_name(plugin)} failed in {event}: "
                        f"{type(error).__name__}: {error}")

    def before_all(self, context):
        self.dispatch("before_all", context)

    def after_all(self, context):
        self.dispatch("after_all", context)

    def before_feature(self, context, feature):
        self.dispatch("before_feature", context, feature)

    def after_feature(self, context, feature):
        self.dispatch("after_feature", context, feature)

    def before_scenario(self, context, scenario):
        self.dispatch("before_scenario", context, scenario)

    def after_scenario(self, context, scenario):
        self.dispatch("after_scenario", context, scenario)

    def before_step(self, context, step):
        self.dispatch("before_step", context, step)

    def after_step(self, context, step):
        self.dispatch("after_step", context, step)

    def _discover(self) -> None:
        for entry in entry_points(group=ENTRY_POINT_GROUP):
            try:
                loaded = entry.load()
                self.register(loaded() if isinstance(loaded, type) else loaded)
            except Exception as error:
                _report(f"Plugin {entry.name} ({entry.value}) could not be loaded: "
                        f"{type(error).__name__}: {error}")


def plugin_name(plugin) -> str:
    return getattr(plugin, "name", None) or type(plugin).__name__


def _report(message: str) -> None:
    # Printed as well as logged: behave shows stdout even when no logging is configured.
    print(f"⚠️ {message}")
    logger.warning(message)
