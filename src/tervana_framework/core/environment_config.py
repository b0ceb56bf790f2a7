"""What the behave hooks do for the framework at each point of a run.

Run: settings, logger, page objects, the healing manager and the browser session (Chromium is
launched at the first scenario that needs it). Scenario: a browser context, its page and an
element locator, unless the scenario runs without a browser. End: every browser resource
closed, also after failures and interrupts, and the healing report written.
"""

import atexit
import logging
import sys

from .running.browser_session import BrowserSession
from .healing.element_locator import ElementLocator
from .element_memory import ElementMemory
from .shared.healing_events import HealingJournal
from .running.nested_steps import keep_healing_context_across_nested_steps
from .healing.page_objects import PageObjects
from .reporting.run_report import RunReport
from .running.run_results import add_results_reporter
from .selfmend import SelfHealingManager
from .shared.settings import Settings, apply_user_data
from .running.start_checks import check_ai_provider, check_env_file, check_folders
from .running.step_log_capture import keep_step_log_capture

LOGGER_NAME = "tervana_framework"


def setup_framework_context(context) -> None:
    add_results_reporter(getattr(context, "config", None))  # in a process of a parallel run
    # Everything that can stop the run is checked before a manager or a browser is made.
    notes = []
    apply_user_data(getattr(getattr(context, "config", None), "userdata", None), notes)
    settings = Settings.from_env(notes)
    context.settings = settings
    context.logger = _logger(settings.log_level, getattr(context, "config", None))
    for note in notes:
        context.logger.warning(note)
    check_env_file(context.logger)
    check_folders(settings)
    context.page_objects = PageObjects.load(settings.page_objects_dir)
    session = BrowserSession(settings)  # finds the browser now
    context.healer = SelfHealingManager()  # after .env and -D: it reads its settings now
    check_ai_provider(context.healer, context.logger)
    context.healed_selectors = {}
    context.healing_journal = HealingJournal()
    context.run_report = RunReport(settings, context.healing_journal)
    context.element_memory = ElementMemory.open(settings.healing_store, context.logger,
                                                settings.healing_store_max_age_days) \
        if getattr(context.healer, "enabled", False) else None
    keep_healing_context_across_nested_steps(context)
    context.browser_session = session
    atexit.register(session.close)  # safety net for runs that never reach after_all
    state = "enabled" if getattr(context.healer, "enabled", False) else "disabled"
    context.logger.info("Framework ready: %d page object(s), self-healing %s",
                        len(context.page_objects.pages), state)


def setup_scenario_context(context, scenario) -> None:
    keep_step_log_capture(context)
    if getattr(context, "browser_disabled", False) or _inherits_no_browser(scenario):
        context.browser_disabled = True
        context.page = None
        return
    scenario_browser = context.browser_session.new_scenario_browser()
    # A cleanup, not after_scenario: behave runs cleanups after every after_scenario hook and on
    # every path, last registered first, so the project's own hooks and the fixtures set up after
    # this one still have the page.
    context.add_cleanup(scenario_browser.close)
    context.scenario_browser = scenario_browser
    context.browser_context = scenario_browser.context
    context.page = scenario_browser.page
    context.run_report.scenario_started(context, scenario, scenario_browser.context)
    # Also as a cleanup: an after_scenario step that fails first (failed soft assertions) keeps
    # auto_after_scenario from running, and the scenario's healings must still learn it failed.
    context.add_cleanup(lambda: _finish_healings(context, scenario, _status(scenario) == "passed"))
    context.element_locator = ElementLocator(
        scenario_browser.page, context.page_objects, healer=context.healer,
        timeout_ms=context.settings.selector_timeout_ms, base_url=context.settings.base_url,
        healed=context.healed_selectors, logger=context.logger,
        journal=context.healing_journal, screenshot=context.run_report.element_screenshot,
        memory=getattr(context, "element_memory", None))


def auto_before_feature(context, feature) -> None:
    context.logger.info("Feature: %s", feature.name)


def auto_after_feature(context, feature) -> None:
    context.logger.info("Feature '%s' finished: %s", feature.name, _status(feature))


def auto_after_scenario(context, scenario) -> None:
    try:
        lost = _browser_connection_lost(context, scenario)
        context.logger.info("Scenario '%s' finished: %s", scenario.name, _status(scenario))
        _finish_healings(context, scenario, _status(scenario) == "passed" and lost is None)
        if getattr(context, "run_report", None) is not None:  # the page stays open until the cleanups
            context.run_report.scenario_finished(context, scenario)
        if lost is not None:
            raise lost
    finally:
        # The hooks only ever set this flag; it must not outlive its scenario.
        context.browser_disabled = False


def auto_after_all(context) -> None:
    path = None
    try:
        healer = getattr(context, "healer", None)
        if healer is not None:
            path = context.run_report.finish(healer).resolve()
            # behave captures after_all's output and shows it only when the hook fails.
            print(f"Self-healing report: {path}", file=sys.__stdout__ or sys.stdout, flush=True)
            context.logger.info("Self-healing report: %s", path)
    finally:
        if getattr(context, "element_memory", None) is not None:
            context.element_memory.close()
        session = getattr(context, "browser_session", None)
        if session is not None:
            session.close()
    if getattr(context, "run_report", None) is not None:
        context.run_report.raise_if_strict(path)  # strict mode fails the run once all is closed


def _finish_healings(context, scenario, passed: bool) -> None:
    """Marks the scenario's healings with its result and tells the memory; the first call counts."""
    journal = getattr(context, "healing_journal", None)
    if journal is None:
        return
    finished = journal.scenario_finished(_feature_name(scenario), scenario.name, passed)
    if getattr(context, "element_memory", None) is not None:
        context.element_memory.scenario_finished(finished)


def _logger(level: str, behave_config) -> logging.Logger:
    # No handler of our own: records go to behave's log capture (--logging-level), shown with a
    # failing scenario. With that capture off, behave's own logging set-up (what its default
    # before_all does, which these hooks replace) puts them on the console at --logging-level.
    if behave_config is not None and not getattr(behave_config, "capture_log", True):
        behave_config.setup_logging()
    logger = logging.getLogger(LOGGER_NAME)
    logger.setLevel(level)
    return logger


def _browser_connection_lost(context, scenario):
    if getattr(context, "scenario_browser", None) is None:
        return None
    # A failed scenario may have failed because the connection went: its browser is asked.
    return context.browser_session.connection_lost(probe=_status(scenario) != "passed")


def _inherits_no_browser(scenario) -> bool:
    # behave's effective_tags adds the Feature's and the Rule's tags to the scenario's own.
    tags = getattr(scenario, "effective_tags", None) or ()
    return any(str(tag).lower() == "no_browser" for tag in tags)


def _feature_name(scenario) -> str:
    feature = getattr(scenario, "feature", None)
    return str(getattr(feature, "name", "") or "")


def _status(item) -> str:
    status = getattr(item, "status", "")
    return getattr(status, "name", str(status))
