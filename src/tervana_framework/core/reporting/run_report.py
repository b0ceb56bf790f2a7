"""The report's part in a run: its files, its pictures and traces, the page-object patch and
the strict mode, from the run's start to its end.

environment_config calls in at four points: the run's set-up (RunReport), each scenario's
start and finish, and the run's end (finish, then raise_if_strict once everything is closed).
"""

from datetime import datetime
from pathlib import Path

from ..healing import manager_contract
from ..shared.healing_events import HealingJournal
from .healing_lines import print_healing_line
from .healing_report import RunFolder, build_report, new_run_id, render_html
from .page_object_patch import changes_from_events, render_patch, warn_skipped, write_back
from .report_artifacts import ElementScreenshots, FailureArtifacts
from ..shared.settings import Settings

_FAILED = {"failed", "error", "hook_error", "cleanup_error", "undefined", "pending"}


class HealingNeededError(AssertionError):
    """Strict mode: some step needed healing, so the run fails."""


class RunReport:
    def __init__(self, settings: Settings, journal: HealingJournal, run_id: str | None = None):
        self.settings = settings
        self.journal = journal
        self.folder = RunFolder(settings.report_dir, run_id or new_run_id())
        self.element_screenshot = ElementScreenshots(self.folder, settings.healed_element_screenshots)
        self.failure_artifacts = FailureArtifacts(self.folder, settings.screenshot_on_failure,
                                                  settings.trace_on_failure)
        self.report: dict | None = None
        journal.listeners.append(print_healing_line)

    @property
    def run_id(self) -> str:
        return self.folder.run_id

    def scenario_started(self, context, scenario, browser_context) -> None:
        """Call once the scenario's browser context exists and its closing is registered.

        behave runs cleanups last in, first out: the one added here runs before the page closes,
        also when an after_scenario hook failed before the framework's own ran.
        """
        self.failure_artifacts.scenario_started(browser_context)
        context.add_cleanup(self.scenario_finished, context, scenario)

    def scenario_finished(self, context, scenario) -> None:
        """Before the scenario's page closes; the first call counts."""
        feature = str(getattr(getattr(scenario, "feature", None), "name", "") or "")
        status = getattr(scenario.status, "name", str(scenario.status))
        self.failure_artifacts.scenario_finished(getattr(context, "page", None), feature, scenario.name,
                                                 status in _FAILED)

    def finish(self, healer, root: Path | str = ".") -> Path:
        """Builds the report, writes healed selectors back when asked, writes the files."""
        changes = changes_from_events(self.journal.events)
        patch = render_patch(changes, root)
        auto_update = bool(getattr(healer, "auto_update_pom", False))
        if auto_update:
            write_back(changes, root)
        warn_skipped(changes)
        summary = healer.get_healing_summary()
        provider = manager_contract.provider_of(healer)
        self.report = build_report(
            run_id=self.run_id, generated_at=datetime.now().isoformat(timespec="seconds"),
            events=self.journal.events, healing_log=summary.get("healings") or [],
            report_entries=healer.get_healing_report_entries(),
            usage=getattr(provider, "usage", None), ai_service=getattr(provider, "state", None),
            failures=self.failure_artifacts.failures, changes=changes, patch=patch,
            auto_update=auto_update, fail_on_heal=self.settings.fail_on_heal)
        return self.folder.write(self.report, render_html)

    def raise_if_strict(self, html_path: Path | None = None) -> None:
        if not self.settings.fail_on_heal or not self.report or not self.report["attempts"]:
            return
        lines = [f"  {a['page_object_file'] or a['element']}"
                 + (f" -> {a['page_object_key']}" if a["page_object_file"] else "")
                 + f": '{a['original_selector']}' ({a['outcome']}) in step '{a['step']}' of '{a['scenario']}'"
                 for a in self.report["attempts"]]
        where = f"\nReport: {html_path}" if html_path else ""
        raise HealingNeededError(
            f"SELF_HEALING_FAIL_ON_HEAL is on and {len(lines)} healing attempt(s) were needed:\n"
            + "\n".join(lines) + where)
