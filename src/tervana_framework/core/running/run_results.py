"""One behave-style summary of a run made of several behave processes.

Each process of `run --processes P` is given `-D tervana_framework.results=FILE`; the hooks
then add ResultsReporter to behave's reporters, which counts what behave's own summary counts
(it is behave's summary reporter) and writes the counts to FILE at the end instead of printing
them. The runner adds the files up and prints the summary with behave's own reporter.
Every feature, rule and scenario is counted once, whichever processes saw it, with the status
that weighs most: a failure of any kind, then passed, skipped, untested (a process that runs
some scenarios of a file reports the others as skipped).
"""

import json
from collections import Counter
from pathlib import Path
from types import SimpleNamespace

from behave.reporter.summary import SummaryReporterV1

RESULTS_KEY = "tervana_framework.results"

_LIGHTEST_FIRST = ("untested", "skipped", "passed")  # any other status is a failure and weighs most


def add_results_reporter(behave_config) -> None:
    """In a process of a parallel run, the reporter that writes its results for the runner."""
    path = (getattr(behave_config, "userdata", None) or {}).get(RESULTS_KEY)
    if path and not any(isinstance(item, ResultsReporter) for item in behave_config.reporters):
        behave_config.reporters.append(ResultsReporter(behave_config, Path(path)))


class ResultsReporter(SummaryReporterV1):
    def __init__(self, config, path: Path):
        super().__init__(config)
        self.path = path
        self.features: dict[str, str] = {}
        self.rules: dict[str, str] = {}
        self.scenarios: dict[str, list] = {}  # location: [status, [its steps' statuses]]

    def process_feature(self, feature):
        super().process_feature(feature)
        self.features[str(feature.filename)] = feature.status.name

    def process_rule(self, rule):
        super().process_rule(rule)
        self.rules[str(rule.location)] = rule.status.name

    def process_scenario(self, scenario):
        super().process_scenario(scenario)
        self.scenarios[str(scenario.location)] = [scenario.status.name, [step.status.name for step in scenario]]

    def end(self):
        results = {"features": self.features, "rules": self.rules, "scenarios": self.scenarios,
                   "failed": [_named(item) for item in self.failed_scenarios],
                   "errored": [_named(item) for item in self.errored_scenarios]}
        self.path.write_text(json.dumps(results), encoding="utf-8")


def print_summary(result_files: list[Path], seconds: float, behave_config, stream) -> list[int]:
    """Prints the run's summary as behave does; returns the numbers of the processes (from 1)
    that left no results (they did not reach their end, or the project does not use the hooks)."""
    features, rules, scenarios = {}, {}, {}
    failed, errored, missing = [], [], []
    for number, path in enumerate(result_files, 1):
        try:
            results = json.loads(path.read_text(encoding="utf-8"))
        except (OSError, ValueError):
            missing.append(number)
            continue
        _combine(features, results["features"])
        _combine(rules, results["rules"])
        _combine(scenarios, results["scenarios"], status=lambda item: item[0])
        failed += results["failed"]
        errored += results["errored"]
    reporter = SummaryReporterV1(behave_config)
    reporter.stream = stream
    reporter.feature_summary.update(Counter(features.values()))
    reporter.rule_summary.update(Counter(rules.values()))
    reporter.scenario_summary.update(Counter(status for status, _ in scenarios.values()))
    reporter.step_summary.update(Counter(step for _, steps in scenarios.values() for step in steps))
    reporter._failed_scenarios = [SimpleNamespace(**item) for item in sorted(failed, key=_order)]
    reporter._errored_scenarios = [SimpleNamespace(**item) for item in sorted(errored, key=_order)]
    reporter.duration = seconds
    reporter.end()
    return missing


def _combine(items: dict, more: dict, status=lambda item: item) -> None:
    for name, item in more.items():
        items[name] = max(items.get(name, item), item, key=lambda each: _weight(status(each)))


def _weight(status: str) -> int:
    return _LIGHTEST_FIRST.index(status) if status in _LIGHTEST_FIRST else len(_LIGHTEST_FIRST)


def _named(scenario) -> dict:
    return {"location": str(scenario.location), "name": scenario.name}


def _order(item: dict):
    path, _, line = item["location"].rpartition(":")
    return (path, int(line)) if line.isdigit() else (item["location"], 0)
