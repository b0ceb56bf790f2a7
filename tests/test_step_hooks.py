"""before_step and after_step: the healing context, the call orders and
the ostrel step hooks."""
import types

import pytest

from stephook_doubles import Named, hooks  # noqa: F401  (fixture)


class Locator:
    def __init__(self, journal, failure=None):
        self.journal, self.failure = journal, failure

    def set_healing_context(self, **kwargs):
        self.journal.record("set_healing_context", kwargs)
        if self.failure is not None:
            raise self.failure


class Exploding:
    """Truthy; reading its name raises."""
    @property
    def name(self):
        raise LookupError("no name")


class Ostrel:
    def __init__(self, journal, failure=None):
        self.journal, self.failure = journal, failure

    def after_step(self, context, step):
        self.journal.record("ostrel.after_step", (context, step))
        if self.failure is not None:
            raise self.failure


def test_before_step_hands_the_healing_context_first(hooks):
    context = types.SimpleNamespace(element_locator=Locator(hooks.journal),
                                    scenario=Named("Alta de cliente"), feature=Named("Clientes"))
    step = Named("hago click en el botón Guardar")
    assert hooks.module.before_step(context, step) is None
    assert hooks.journal.names == ["set_healing_context", "PluginManager()", "plugins.before_step"]
    kwargs = hooks.journal.entries[0][1]
    assert list(kwargs.items()) == [
        ("step_text", "hago click en el botón Guardar"),
        ("scenario_name", "Alta de cliente"),
        ("feature_name", "Clientes"),
        ("action_context", "hacer click en el elemento"),
    ]
    assert hooks.journal.entries[2][1] == (context, step)


class InstanceLocator:
    """Its set_healing_context lives on the instance, not the class."""
    def __init__(self, journal):
        self.set_healing_context = lambda **kwargs: journal.record("set_healing_context", kwargs)


class DynamicLocator:
    """Answers set_healing_context from __getattr__, noting the look-up."""
    def __init__(self, journal):
        self.journal = journal

    def __getattr__(self, name):
        self.journal.record(f"look up {name}")
        return lambda **kwargs: self.journal.record("set_healing_context", kwargs)


class ShadowedLocator(Locator):
    """A class method, shadowed by an instance attribute."""
    def __init__(self, journal):
        super().__init__(journal)
        self.set_healing_context = lambda **kwargs: journal.record("instance method", kwargs)


class NotedStep:
    def __init__(self, journal, name):
        self.journal, self._name = journal, name

    @property
    def name(self):
        self.journal.record("step.name")
        return self._name


@pytest.mark.parametrize("locator_class, expected", [
    (Locator, ["step.name", "step.name", "set_healing_context"]),
    (InstanceLocator, ["step.name", "step.name", "set_healing_context"]),
    (ShadowedLocator, ["step.name", "step.name", "instance method"]),
    (DynamicLocator,
     ["step.name", "look up set_healing_context", "step.name", "set_healing_context"]),
])
def test_the_locator_method_is_found_as_python_finds_it(hooks, locator_class, expected):
    # The method is read before the step text it is called with.
    context = types.SimpleNamespace(element_locator=locator_class(hooks.journal))
    hooks.module.before_step(context, NotedStep(hooks.journal, "hago click en Guardar"))
    assert hooks.journal.names[:len(expected)] == expected
    assert hooks.journal.entries[len(expected) - 1][1]["step_text"] == "hago click en Guardar"


@pytest.mark.parametrize("scenario, feature, names", [
    ("absent", "absent", ("", "")),
    (None, None, ("", "")),
    (Named("S"), None, ("S", "")),
    (None, Named("F"), ("", "F")),
    (Named(""), Named("F"), ("", "F")),
    (Exploding(), Named("F"), ("", "")),   # the failure ends the reading
    (Named("S"), Exploding(), ("S", "")),  # a name read before it is kept
])
def test_running_names(hooks, scenario, feature, names):
    context = types.SimpleNamespace(element_locator=Locator(hooks.journal))
    if scenario != "absent":
        context.scenario = scenario
    if feature != "absent":
        context.feature = feature
    hooks.module.before_step(context, Named("espero"))
    kwargs = hooks.journal.entries[0][1]
    assert (kwargs["scenario_name"], kwargs["feature_name"]) == names
    assert hooks.journal.names[-1] == "plugins.before_step"


def test_without_locator_nothing_is_inferred(hooks, monkeypatch):
    monkeypatch.setattr(hooks.module, "_infer_action_from_step",
                        lambda text: hooks.journal.record("infer", (text,)))
    step = Named(None)  # would be refused by the real inference
    hooks.module.before_step(types.SimpleNamespace(), step)
    assert hooks.journal.names == ["PluginManager()", "plugins.before_step"]


def test_inference_looked_up_in_the_namespace(hooks, monkeypatch):
    monkeypatch.setattr(hooks.module, "_infer_action_from_step", lambda text: f"<{text}>")
    hooks.module.before_step(types.SimpleNamespace(element_locator=Locator(hooks.journal)),
                             Named("leo"))
    assert hooks.journal.entries[0][1]["action_context"] == "<leo>"


def test_globals_rebound_or_deleted_between_calls(hooks, monkeypatch):
    context = types.SimpleNamespace(element_locator=Locator(hooks.journal))
    for label in ("first", "second"):
        monkeypatch.setattr(hooks.module, "_infer_action_from_step", lambda text, label=label: label)
        hooks.module.before_step(context, Named("leo"))
    seen = [kwargs["action_context"] for name, kwargs in hooks.journal.entries
            if name == "set_healing_context"]
    assert seen == ["first", "second"]
    monkeypatch.delattr(hooks.module, "_infer_action_from_step")
    with pytest.raises(NameError, match="name '_infer_action_from_step' is not defined"):
        hooks.module.before_step(context, Named("leo"))


@pytest.mark.parametrize("step, locator_failure, error", [
    (Named(None), None, TypeError),
    (Named(b"click"), None, TypeError),
    (Named("click"), ValueError("locator"), ValueError),
])
def test_before_step_failures_skip_plugins(hooks, step, locator_failure, error):
    context = types.SimpleNamespace(element_locator=Locator(hooks.journal, locator_failure))
    with pytest.raises(error):
        hooks.module.before_step(context, step)
    assert "plugins.before_step" not in hooks.journal.names


def test_after_step_order(hooks):
    context = types.SimpleNamespace(ostrel_enabled=True, ostrel_hooks=Ostrel(hooks.journal))
    step = Named("s")
    assert hooks.module.after_step(context, step) is None
    assert hooks.journal.entries == [
        ("after_step_soft_assertions", (context, step)),
        ("PluginManager()", ()),
        ("plugins.after_step", (context, step)),
        ("ostrel.after_step", (context, step)),
    ]


@pytest.mark.parametrize("failing, expected", [
    ("after_step_soft_assertions", ["after_step_soft_assertions"]),
    ("plugins.after_step", ["after_step_soft_assertions", "PluginManager()", "plugins.after_step"]),
])
def test_after_step_failures_stop_it(hooks, failing, expected):
    hooks.journal.fail(failing, AssertionError("soft"))
    context = types.SimpleNamespace(ostrel_enabled=True, ostrel_hooks=Ostrel(hooks.journal))
    with pytest.raises(AssertionError):
        hooks.module.after_step(context, Named("s"))
    assert hooks.journal.names == expected


@pytest.mark.parametrize("attributes", [
    {"ostrel_hooks": "ostrel"},
    {"ostrel_enabled": False, "ostrel_hooks": "ostrel"},
    {"ostrel_enabled": 0, "ostrel_hooks": "ostrel"},
    {"ostrel_enabled": True},
])
def test_ostrel_hooks_only_when_enabled_and_present(hooks, capsys, attributes):
    context = types.SimpleNamespace(**attributes)
    if attributes.get("ostrel_hooks") == "ostrel":
        context.ostrel_hooks = Ostrel(hooks.journal)
    hooks.module.after_step(context, Named("s"))
    assert "ostrel.after_step" not in hooks.journal.names
    assert capsys.readouterr() == ("", "")


@pytest.mark.parametrize("failure, line", [
    (RuntimeError("sin conexión"), "⚠️ Error en after_step Ostrel: sin conexión\n"),
    (ValueError(), "⚠️ Error en after_step Ostrel: \n"),
    (KeyError("k"), "⚠️ Error en after_step Ostrel: 'k'\n"),
])
def test_ostrel_failure_printed_not_raised(hooks, capsys, failure, line):
    context = types.SimpleNamespace(ostrel_enabled="yes", ostrel_hooks=Ostrel(hooks.journal, failure))
    assert hooks.module.after_step(context, Named("s")) is None
    assert capsys.readouterr() == (line, "")


def test_ostrel_interrupt_propagates(hooks):
    context = types.SimpleNamespace(ostrel_enabled=True,
                                    ostrel_hooks=Ostrel(hooks.journal, KeyboardInterrupt()))
    with pytest.raises(KeyboardInterrupt):
        hooks.module.after_step(context, Named("s"))
