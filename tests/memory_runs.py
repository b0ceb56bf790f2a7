"""A test run of the locator with an element memory, as the memory tests in the browser make
them: its own healing manager (a scripted AI provider), journal and memory on a shared store."""

from tervana_framework.core.healing.element_locator import ElementLocator
from tervana_framework.core.element_memory import ElementMemory
from tervana_framework.core.shared.healing_events import HealingJournal
from tervana_framework.core.selfmend import SelfHealingManager

from page_fixtures_healing import ScriptedProvider


class Run:
    opened: list["Run"] = []  # for the fixtures to close what a failed test left open

    # Time enough for a first look on a busy machine (the suite runs in parallel).
    def __init__(self, page, pages, store, answers=(), timeout_ms=1500, base_url=""):
        self.healer = SelfHealingManager()
        self.healer.enabled = True
        self.healer._provider = self.provider = ScriptedProvider(answers)
        self.journal = HealingJournal()
        self.memory = ElementMemory.open(store)
        Run.opened.append(self)
        self.locator = ElementLocator(page, pages, healer=self.healer, timeout_ms=timeout_ms, base_url=base_url,
                                      journal=self.journal, memory=self.memory)
        self.locator.set_healing_context("I delete my account", "Close account", "Account")

    def finish(self, passed=True):
        self.memory.scenario_finished(self.journal.scenario_finished("Account", "Close account", passed))
        self.memory.close()

    def outcomes(self):
        return [(e.outcome, e.source, e.healed_selector) for e in self.journal.events]


def close_unfinished() -> None:
    for run in Run.opened:
        if run.memory is not None:
            run.memory.close()
    Run.opened.clear()
