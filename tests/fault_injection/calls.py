"""The public calls of both modules, each on fresh objects, for the sweeps
that make allocations fail and for the leak tests.

A Trial is one call ready to run: what to call, what it may keep hold of
(restored afterwards, so reference counts can be compared with the ones
before the call) and how to read the state it leaves."""
import copy
import gc
import logging
import os
import sys
from dataclasses import dataclass, field
from pathlib import Path
from typing import Any, Callable

import pytest

sys.path.insert(0, str(Path(__file__).resolve().parent.parent))

from page_fixtures_healing import LocatorDouble, PageDouble, ScriptedProvider  # noqa: E402
from stephook_doubles import Journal, Named, import_fresh_stephook, sibling_modules  # noqa: E402
from tervana_framework.core.selfmend import SelfHealingManager  # noqa: E402

SHOP = "https://shop.example/checkout"
SALESFORCE = "https://acme.lightning.force.com/lightning/r/Account/001/view"
CLICK = "hacer click en el elemento"


def text(value):
    """A str object of its own, so its reference count is this test's alone."""
    return value.encode().decode()


def _shared_singleton(obj):
    """None, the bools and the small ints are the whole interpreter's: from
    3.12 their counts never move, before that any reference anywhere moves
    them, so they say nothing about the call."""
    return obj is None or type(obj) is bool or (type(obj) is int and -5 <= obj <= 256)


@dataclass
class Trial:
    func: Callable
    args: tuple = ()
    kwargs: dict = field(default_factory=dict)
    # Objects whose reference counts must be the same after the call.
    watched: list = field(default_factory=list)
    # Objects whose instance attributes the call may change: put back after it.
    restore: list = field(default_factory=list)
    # Failures inside may be absorbed: the state may then differ, and the
    # answer be one that `neutral` accepts.
    absorbs: bool = False
    neutral: Callable[[Any], bool] = lambda answer: answer is None
    observe: Callable[[], Any] = lambda: None
    # Environment variables set for the call.
    environment: dict = field(default_factory=dict)
    # Exceptions the doubles raise: their tracebacks hold the call's frames.
    raises: tuple = ()

    def __post_init__(self):
        self._saved = [(obj, dict(vars(obj)), _contents(vars(obj))) for obj in self.restore]
        self._saved_environment = {name: os.environ.get(name) for name in self.environment}
        os.environ.update(self.environment)

    def run(self, call, judge):
        """call(func, args, kwargs) -> outcome, judged by judge(outcome) while
        the outcome is alive; then everything is put back. Returns the
        verdict and the watched objects whose reference counts changed."""
        watched = [obj for obj in self.watched if not _shared_singleton(obj)]
        before = [sys.getrefcount(obj) for obj in watched]
        verdict = judge(call(self.func, self.args, self.kwargs))
        self.put_back()
        gc.collect(0)
        after = [sys.getrefcount(obj) for obj in watched]
        changed = [f"{type(obj).__name__} {b}->{a}" for obj, b, a in zip(watched, before, after) if a != b]
        return verdict, changed

    def put_back(self):
        """The restored objects get their attributes back, and the lists
        and dicts among them their contents, in the same objects."""
        for error in self.raises:
            error.with_traceback(None)
        for name, value in self._saved_environment.items():
            if value is None:
                os.environ.pop(name, None)
            else:
                os.environ[name] = value
        for obj, attributes, contents in self._saved:
            vars(obj).clear()
            vars(obj).update(attributes)
            for name, content in _contents(contents).items():
                container = attributes[name]
                container.clear()
                if isinstance(container, dict):
                    container.update(content)
                else:
                    container.extend(content)


def _contents(attributes):
    """Deep copies of the list and dict attributes (their texts shared)."""
    return {name: copy.deepcopy(value) for name, value in attributes.items() if type(value) in (list, dict)}


# ---- SelfHealingManager ------------------------------------------------

def fresh_manager(**settings):
    manager = SelfHealingManager()
    manager.enabled = True
    for name, value in settings.items():
        setattr(manager, name, value)
    return manager


def request_texts(failed="#buy"):
    return (text(failed), text("buy_button"), text(CLICK), text("Cuando hago click en Comprar"),
            text("Compra rápida"), text("Checkout"))


def filled_log(manager):
    for number, success in enumerate((True, False, True)):
        manager._register_healing(text(f"#old-{number}"), text(f"#new-{number}"), text("field"),
                                  text(CLICK), text("step"), text("scenario"), text("feature"),
                                  text(SHOP), success)
    for entry in manager.healing_log:
        entry["timestamp"] = text("2026-12-18T10:00:00")  # the same in every call
    return manager


def manager_trial(manager, method, *args, extra=(), **options):
    watched = [manager, *args, *extra, *vars(manager).values()]
    return Trial(getattr(manager, method), args, watched=watched, restore=[manager],
                 observe=lambda: manager_state(manager), **options)


def manager_state(manager):
    return copy.deepcopy({name: value for name, value in vars(manager).items() if name != "_provider"})


def construct(**environment):
    return lambda: Trial(SelfHealingManager, environment=environment)


def attempt_heal(answers, matches=(True,), url=SHOP, cached=None, page_error=None,
                 capture_error=None, failed="#buy", **settings):
    """attempt_heal on a page double whose selectors find `matches`, with
    a provider that gives `answers`; `page_error` and `capture_error` are
    exception classes the page's locator or its evaluate raise."""
    def make():
        manager = fresh_manager(**settings)
        manager._provider = provider = ScriptedProvider([text(a) for a in answers])
        errors = (page_error and page_error("page closed"), capture_error and capture_error("no body"))
        page = PageDouble(url=text(url), locator=LocatorDouble(list(matches)),
                          locator_error=errors[0], body_class=errors[1] or "")
        texts = (failed, *request_texts()[1:]) if isinstance(failed, bytes) else request_texts(failed)
        if cached is not None:
            manager._cache[f"{texts[0]}|{url}"] = text(cached)
        # A verification that fails counts as a rejection: a later answer may win.
        return manager_trial(manager, "attempt_heal", page, *texts, absorbs=True,
                             neutral=lambda answer: answer is None or unchained(answer) in answers,
                             extra=(provider, page.locator_double),
                             raises=tuple(error for error in errors if error))
    return make


def unchained(selector):
    return selector.split(" >> nth=")[0]


def read_log(method, missing=None):
    def make():
        manager = filled_log(fresh_manager())
        if missing is not None:
            del manager.healing_log[1][missing]
        return manager_trial(manager, method)
    return make


def reset(method):
    def make():
        manager = filled_log(fresh_manager())
        manager._cache[text("#a|u")] = text("#b")
        manager._failed_suggestions[text("#a|u")] = [text("#c")]
        return manager_trial(manager, method)
    return make


def no_provider():
    """The first healing loads the provider module; with no service
    configured its factory refuses and healing switches itself off."""
    def make():
        manager = fresh_manager()
        page = PageDouble(url=text(SHOP))
        return manager_trial(manager, "attempt_heal", page, *request_texts(), absorbs=True)
    return make


MANAGER_CALLS = {
    "SelfHealingManager constructor": construct(SELF_HEALING_ENABLED="true", SELF_HEALING_MAX_RETRIES="3",
                                                SELF_HEALING_CONFIDENCE_THRESHOLD="0.5"),
    "attempt_heal healed at once": attempt_heal(["#buy-now"]),
    "attempt_heal second answer, second match": attempt_heal(["#gone", ".pay"], matches=(False, True)),
    "attempt_heal gave up": attempt_heal(["#nope", "#nope", "div["], matches=(), max_retries=2),
    "attempt_heal no answer": attempt_heal(["NO_MATCH"]),
    "attempt_heal salesforce page": attempt_heal(["button[title='Save']"], url=SALESFORCE),
    "attempt_heal cached": attempt_heal([], cached="#buy-now"),
    "attempt_heal disabled": attempt_heal([], enabled=False),
    "attempt_heal no provider": no_provider(),
    "get_healing_summary": read_log("get_healing_summary"),
    "get_healing_report_entries": read_log("get_healing_report_entries"),
    "clear_cache": reset("clear_cache"),
    "clear_log": reset("clear_log"),
    # Error paths, passed on or absorbed.
    "SelfHealingManager bad setting": construct(SELF_HEALING_MAX_RETRIES="abc"),
    "attempt_heal page fails": attempt_heal(["#buy-now"], page_error=RuntimeError),
    "attempt_heal capture fails": attempt_heal(["#buy-now"], capture_error=RuntimeError),
    "attempt_heal provider fails": attempt_heal([]),
    "attempt_heal wrong argument type": attempt_heal(["#buy-now"], failed=b"#buy"),
    "get_healing_report_entries incomplete entry": read_log("get_healing_report_entries", missing="step"),
}


# ---- stephook --------------------------------------------------------

class Context:
    """What behave's context offers the hooks."""


class Locator:
    def set_healing_context(self, **healing_context):
        self.healing_context = healing_context


class Logger:
    def info(self, message):
        self.message = message


class OstrelHooks:
    def __init__(self, error=None):
        self.error = error  # an exception class

    def after_step(self, context, step):
        if self.error is not None:
            raise self.error("ostrel")


_hook_state = {}


def stephook_module(fresh=False):
    """One stephook module over stand-ins for the whole process (its plug-in
    manager already made), or a fresh one."""
    if fresh or "module" not in _hook_state:
        journal = Journal()
        module = import_fresh_stephook(pytest.MonkeyPatch(), sibling_modules(journal))
        if fresh:
            return module, journal
        module._get_plugin_manager()
        _hook_state.update(module=module, journal=journal)
    journal = _hook_state["journal"]
    journal.entries.clear()
    journal.failures.clear()
    return _hook_state["module"], journal


def context_for_hooks():
    context = Context()
    context.logger = Logger()
    context.element_locator = Locator()
    context.scenario = Named(text("Compra rápida"))
    context.feature = Named(text("Checkout"))
    context.ostrel_enabled = True
    context.ostrel_hooks = OstrelHooks()
    return context


def hook(name, subject=None, failing=None, ostrel_error=None, missing_argument=False):
    """The hook `name` called with a context (and the feature, scenario or
    step); `failing` names a stand-in that raises."""
    def make():
        module, journal = stephook_module()
        if failing is not None:
            journal.fail(failing)
        context = context_for_hooks()
        context.ostrel_hooks.error = ostrel_error
        args = (context,) if subject is None or missing_argument else (context, subject())
        watched = [context, *args[1:], *vars(context).values()]
        restore = [context, context.element_locator, context.logger, journal]
        # before_step leaves a name it cannot read empty.
        return Trial(getattr(module, name), args, watched=watched, restore=restore,
                     observe=lambda: hook_state(journal, context),
                     absorbs=name == "before_step")
    return make


def hook_state(journal, context):
    plain = {name: value for name, value in vars(context).items() if isinstance(value, (bool, str))}
    return journal.names, plain, getattr(context.element_locator, "healing_context", None)


def feature():
    return Named(text("Checkout"), tags=[text("Smoke")])


def scenario():
    return Named(text("Compra rápida"), tags=[text("NO_BROWSER"), text("smoke")])


def step():
    return Named(text("Cuando hago click en el botón Guardar"))


def plugin_manager_first_use():
    module, journal = stephook_module(fresh=True)
    return Trial(module._get_plugin_manager, restore=[journal], observe=lambda: journal.names)


def infer_action():
    module, _ = stephook_module()
    return Trial(module._infer_action_from_step, (text("Y escribo 'ana' en el campo Usuario"),))


HOOK_CALLS = {
    "before_all": hook("before_all"),
    "after_all": hook("after_all"),
    "before_feature": hook("before_feature", feature),
    "after_feature": hook("after_feature", feature),
    "before_scenario": hook("before_scenario", scenario),
    "after_scenario": hook("after_scenario", scenario),
    "before_step": hook("before_step", step),
    "after_step": hook("after_step", step),
    "after_step ostrel error": hook("after_step", step, ostrel_error=RuntimeError),
    "_get_plugin_manager first use": plugin_manager_first_use,
    "_infer_action_from_step": infer_action,
    # Error paths: a stand-in of the framework fails and the hook passes it on.
    "before_all setup fails": hook("before_all", failing="setup_framework_context"),
    "before_scenario plug-in fails": hook("before_scenario", scenario, failing="plugins.before_scenario"),
    "after_step soft assertions fail": hook("after_step", step, failing="after_step_soft_assertions"),
    "before_step missing argument": hook("before_step", step, missing_argument=True),
}

CALLS = {**MANAGER_CALLS, **HOOK_CALLS}


class _Discard:
    """sys.stdout for the sweeps: the manager's narration is not kept."""
    def write(self, data):
        return len(data)

    def flush(self):
        pass


class _FormattingHandler(logging.Handler):
    """Formats every record as a real handler would, and drops it."""
    def emit(self, record):
        self.format(record)


def quiet_process(directory):
    """Runs the calls in `directory` with a .env file, no manager settings
    and no AI service from the environment, and output that is formatted
    but not kept."""
    os.chdir(directory)
    Path(".env").write_text("TERVANA_SWEEP_MARKER=1\n", encoding="utf-8")
    for name in list(os.environ):
        if name.startswith(("SELF_HEALING_", "AI_", "GEMINI", "OPENAI", "ANTHROPIC", "AZURE", "OLLAMA")):
            del os.environ[name]
    logging.raiseExceptions = False
    logging.getLogger().addHandler(_FormattingHandler())
    sys.stdout = _Discard()
