"""Soft assertions: checks that record a failure and let the scenario go on.

Steps call `context.soft_assert(condition, message)` (or `context.soft_assertions.check`).
At the end of the scenario every recorded failure is reported together, and the scenario
fails: the after_scenario hook raises, which behave records as a hook error for that scenario
and turns into a failing run.
"""

from dataclasses import dataclass, field


@dataclass
class SoftFailure:
    message: str
    step: str = ""


@dataclass
class SoftAssertions:
    failures: list[SoftFailure] = field(default_factory=list)

    def check(self, condition, message: str = "soft assertion failed") -> bool:
        """Record a failure when `condition` is false; return the condition's truth."""
        if not condition:
            self.failures.append(SoftFailure(str(message)))
        return bool(condition)

    def note_step(self, step_name: str) -> None:
        """Attach the step's name to the failures recorded while it ran."""
        for failure in self.failures:
            if not failure.step:
                failure.step = step_name

    def summary(self, scenario_name: str) -> str:
        lines = [f"{len(self.failures)} soft assertion(s) failed in scenario '{scenario_name}':"]
        for failure in self.failures:
            where = f"[{failure.step}] " if failure.step else ""
            lines.append(f"  - {where}{failure.message}")
        return "\n".join(lines)


class SoftAssertionError(AssertionError):
    """Raised at the end of a scenario that recorded soft failures."""


def before_scenario_soft_assertions(context, scenario) -> None:
    collector = SoftAssertions()
    context.soft_assertions = collector
    context.soft_assert = collector.check


def after_step_soft_assertions(context, step) -> None:
    collector = getattr(context, "soft_assertions", None)
    if collector is not None:
        collector.note_step(step.name)


def after_scenario_soft_assertions(context, scenario) -> None:
    collector = getattr(context, "soft_assertions", None)
    if collector is None or not collector.failures:
        return
    report = collector.summary(scenario.name)
    logger = getattr(context, "logger", None)
    if logger is not None:
        logger.error(report)
    raise SoftAssertionError(report)
