"""The healing log, its summary and the entries for the HTML report."""
import datetime
import gc
import sys

import pytest

from tervana_framework.core.selfmend import SelfHealingManager

TEXTS = (
    "failed_selector",
    "suggested_selector",
    "element_name",
    "action_context",
    "step_text",
    "scenario_name",
    "feature_name",
    "page_url",
)


def record(manager, success, **overrides):
    values = {name: f"<{name}>" for name in TEXTS}
    values.update(overrides)
    manager._register_healing(**values, success=success)


@pytest.fixture
def manager():
    return SelfHealingManager()


def test_entry_keys_values_and_order(manager):
    before = datetime.datetime.now()
    assert manager._register_healing(*[f"<{n}>" for n in TEXTS], True) is None
    after = datetime.datetime.now()
    [entry] = manager.healing_log
    assert list(entry) == [
        "timestamp", "feature", "scenario", "step", "element_name", "action",
        "original_selector", "suggested_selector", "page_url", "success",
    ]
    assert entry["feature"] == "<feature_name>" and entry["scenario"] == "<scenario_name>"
    assert entry["step"] == "<step_text>" and entry["action"] == "<action_context>"
    assert entry["element_name"] == "<element_name>" and entry["page_url"] == "<page_url>"
    assert entry["original_selector"] == "<failed_selector>"
    assert entry["suggested_selector"] == "<suggested_selector>"
    assert entry["success"] is True
    stamp = datetime.datetime.fromisoformat(entry["timestamp"])
    assert stamp.tzinfo is None and before <= stamp <= after
    assert entry["timestamp"] == stamp.isoformat()


class Stamp(datetime.datetime):
    """A subclass: its own isoformat answers."""
    def isoformat(self, *args):
        return "stamp"


@pytest.mark.parametrize("moment", [
    datetime.datetime(7, 1, 2, 3, 4, 5),
    datetime.datetime(2026, 12, 31, 23, 59, 59, 1),
    datetime.datetime(999, 10, 9, 8, 7, 6, 999999, fold=1),
    datetime.datetime(2026, 1, 1, 0, 0, 0, 5, tzinfo=datetime.timezone.utc),
    Stamp(2026, 1, 1),
])
def test_timestamp_is_what_isoformat_gives(manager, monkeypatch, moment):
    class Clock(datetime.datetime):
        @classmethod
        def now(cls, tz=None):
            return moment
    monkeypatch.setattr(datetime, "datetime", Clock)
    record(manager, True)
    assert manager.healing_log[-1]["timestamp"] == moment.isoformat()


class Falsy:
    def __bool__(self):
        return False


@pytest.mark.parametrize(("success", "stored"), [(1, True), ("", False), ([0], True), (Falsy(), False), (None, False)])
def test_success_is_reduced_to_its_truth(manager, success, stored):
    record(manager, success)
    assert manager.healing_log[-1]["success"] is stored


@pytest.mark.parametrize("name", TEXTS)
@pytest.mark.parametrize("bad", [None, 1, type("Text", (str,), {})("x")])
def test_wrong_text_types_leave_the_log_unchanged(manager, name, bad):
    record(manager, True)
    with pytest.raises(TypeError, match=f"'{name}'"):
        record(manager, True, **{name: bad})
    assert len(manager.healing_log) == 1


def test_all_arguments_are_required(manager):
    with pytest.raises(TypeError, match="missing required argument 'success'"):
        manager._register_healing(*TEXTS)
    with pytest.raises(TypeError, match="at most 9"):
        manager._register_healing(*TEXTS, True, True)
    assert manager.healing_log == []


def test_failing_truth_test_records_nothing(manager):
    class Undecided:
        def __bool__(self):
            raise ValueError("undecided")

    with pytest.raises(ValueError, match="undecided"):
        record(manager, Undecided())
    assert manager.healing_log == []


def test_empty_summary(manager):
    assert manager.get_healing_summary() == {
        "total_attempts": 0, "successful": 0, "failed": 0, "success_rate": "N/A", "healings": [],
    }
    assert manager.get_healing_report_entries() == []


@pytest.mark.parametrize(
    ("outcomes", "rate"),
    [
        ([True, False, False], "33.3%"),
        ([True, True, False], "66.7%"),
        ([True, True, True], "100.0%"),
        ([False, False], "0.0%"),
        ([True] * 2 + [False] * 5, f"{2 / 7 * 100:.1f}%"),
    ],
)
def test_summary_totals_and_rate(manager, outcomes, rate):
    for success in outcomes:
        record(manager, success)
    summary = manager.get_healing_summary()
    assert list(summary) == ["total_attempts", "successful", "failed", "success_rate", "healings"]
    assert summary["total_attempts"] == len(outcomes)
    assert summary["successful"] == sum(outcomes)
    assert summary["failed"] == len(outcomes) - sum(outcomes)
    assert summary["success_rate"] == rate


def test_summary_holds_the_log_itself(manager):
    summary = manager.get_healing_summary()
    assert summary["healings"] is manager.healing_log
    record(manager, True)
    assert len(summary["healings"]) == 1
    manager.clear_log()
    assert summary["healings"] == []
    assert manager.get_healing_summary() is not summary


def test_report_entries(manager):
    record(manager, True, failed_selector="#old", suggested_selector="button[name='go']")
    record(manager, False, failed_selector="#old", suggested_selector="#new")
    record(manager, False, failed_selector="#old", suggested_selector="#new")
    healed, failed, repeated = manager.get_healing_report_entries()
    assert list(healed) == ["type", "status", "message", "step", "scenario", "feature", "timestamp"]
    assert healed["type"] == failed["type"] == "self_healing"
    assert (healed["status"], failed["status"]) == ("healed", "failed")
    assert healed["message"] == (
        "🔧 Self-Healing activado: Se buscaba el localizador '#old' y la IA creó "
        "'button[name='go']' para avanzar."
    )
    assert failed["message"] == (
        "⚠️ Self-Healing intentado pero falló: Se buscaba '#old', la IA sugirió '#new' "
        "pero no se encontró el elemento."
    )
    for report, entry in zip((healed, failed, repeated), manager.healing_log):
        assert report["step"] == entry["step"] and report["scenario"] == entry["scenario"]
        assert report["feature"] == entry["feature"] and report["timestamp"] == entry["timestamp"]
    assert dict(repeated, timestamp=None) == dict(failed, timestamp=None)


def test_report_reads_foreign_entries_as_text(manager):
    manager.healing_log.append({
        "success": 0, "original_selector": 7, "suggested_selector": None,
        "step": "s", "scenario": "sc", "feature": "f", "timestamp": "t",
    })
    [report] = manager.get_healing_report_entries()
    assert report["status"] == "failed"
    assert "Se buscaba '7', la IA sugirió 'None'" in report["message"]


@pytest.mark.parametrize("missing", ["success", "original_selector", "suggested_selector", "step",
                                     "scenario", "feature", "timestamp"])
def test_incomplete_entries_raise_key_error(manager, missing):
    record(manager, True)
    del manager.healing_log[0][missing]
    with pytest.raises(KeyError, match=missing):
        manager.get_healing_report_entries()
    if missing == "success":
        with pytest.raises(KeyError, match="success"):
            manager.get_healing_summary()
    else:
        assert manager.get_healing_summary()["successful"] == 1


@pytest.mark.parametrize("method", ["get_healing_summary", "get_healing_report_entries"])
def test_readers_take_no_arguments(manager, method):
    with pytest.raises(TypeError):
        getattr(manager, method)(1)


def test_arguments_are_not_leaked(manager):
    texts = [f"text {n}" for n in TEXTS]
    flag = object()
    before = [sys.getrefcount(t) for t in texts] + [sys.getrefcount(flag)]
    for _ in range(500):
        manager._register_healing(*texts, flag)
        manager.get_healing_summary()
        manager.get_healing_report_entries()
        manager.clear_log()
    after = [sys.getrefcount(t) for t in texts] + [sys.getrefcount(flag)]
    assert after == before


def test_records_take_no_more_memory_than_in_python(manager):
    # Each dict as the same code in Python builds it: a dict display.
    record(manager, True)
    [entry] = manager.healing_log
    in_python = {
        "timestamp": entry["timestamp"], "feature": entry["feature"],
        "scenario": entry["scenario"], "step": entry["step"],
        "element_name": entry["element_name"], "action": entry["action"],
        "original_selector": entry["original_selector"],
        "suggested_selector": entry["suggested_selector"], "page_url": entry["page_url"],
        "success": entry["success"],
    }
    assert sys.getsizeof(entry) == sys.getsizeof(in_python)
    assert gc.is_tracked(entry) == gc.is_tracked(in_python)

    [report] = manager.get_healing_report_entries()
    in_python = {
        "type": report["type"], "status": report["status"], "message": report["message"],
        "step": report["step"], "scenario": report["scenario"], "feature": report["feature"],
        "timestamp": report["timestamp"],
    }
    assert sys.getsizeof(report) == sys.getsizeof(in_python)

    summary = manager.get_healing_summary()
    in_python = {
        "total_attempts": summary["total_attempts"], "successful": summary["successful"],
        "failed": summary["failed"], "success_rate": summary["success_rate"],
        "healings": summary["healings"],
    }
    assert sys.getsizeof(summary) == sys.getsizeof(in_python)
    # It holds the log, a container: the collector must see it.
    assert gc.is_tracked(summary) and gc.is_tracked(in_python)
