"""Everything the framework relies on in the healing manager beyond its public methods.

The manager (`core.selfmend.SelfHealingManager`) keeps its cache, its rejected suggestions,
its provider and its verification steps under underscore names. The element locator, its
healing sources and the run's start and report need a few of them; they use them only through
the functions here, so a change to the manager is answered in this one file. Each function
says which of the manager's names it relies on and what it assumes of them. A healer that is
not the manager (a test double, a subclass without some of these names) is tolerated where
the locator always tolerated it.
"""

from collections.abc import Callable


def cache_key(failed_selector: str, page_url: str) -> str:
    """The key of the manager's `_cache` and `_failed_suggestions`: "selector|page address"."""
    return f"{failed_selector}|{page_url}"


def forget_answer(healer, failed_selector: str, page_url: str) -> None:
    """The manager will not hand out its cached answer for this selector and page again.

    Relies on `_cache`, a dict of cache key -> selector that `attempt_heal` reads first."""
    getattr(healer, "_cache", {}).pop(cache_key(failed_selector, page_url), None)


def reject_suggestion(healer, failed_selector: str, page_url: str, rejected: str) -> None:
    """The manager neither returns `rejected` from its cache nor verifies it again here.

    Relies on `_failed_suggestions`, a dict of cache key -> list of selectors the manager
    skips when the AI proposes them again; the list holds selectors without an nth suffix,
    as the manager compares them."""
    forget_answer(healer, failed_selector, page_url)
    known = getattr(healer, "_failed_suggestions", {}).setdefault(cache_key(failed_selector, page_url), [])
    if rejected not in known:
        known.append(rejected)


def register_healing(healer, *, failed_selector: str, selector: str, element: str, action_context: str,
                     step_text: str, scenario_name: str, feature_name: str, page_url: str) -> list[dict]:
    """A verified healing made outside `attempt_heal`, in the manager's log like its own; returns
    the entries it appended.

    Relies on `_register_healing(...)`, which appends one record to `healing_log`."""
    return _logged_during(healer, failed_selector, element, lambda: healer._register_healing(
        failed_selector=failed_selector, suggested_selector=selector, element_name=element,
        action_context=action_context, step_text=step_text, scenario_name=scenario_name,
        feature_name=feature_name, page_url=page_url, success=True))[1]


def heal(healer, page, failed_selector: str, element: str, action_context: str, step_text: str,
         scenario_name: str, feature_name: str) -> tuple[str | None, list[dict]]:
    """(`attempt_heal`'s answer, the log entries it appended): every suggestion it tried on the
    page, in order; none for an answer from its cache or a provider that found nothing."""
    return _logged_during(healer, failed_selector, element, lambda: healer.attempt_heal(
        page, failed_selector, element, action_context, step_text, scenario_name, feature_name))


def _logged_during(healer, failed_selector: str, element: str,
                   call: Callable[[], object]) -> tuple[object, list[dict]]:
    """(what `call` returns, the entries for this selector and element it appended to the
    manager's `healing_log`).

    Relies on `healing_log`, a list the manager only appends to while it heals (`reset` puts a
    new one in its place). A manager shared by threads, or a provider that heals from inside
    a request, can log another request meanwhile: only this request's entries are kept."""
    log = getattr(healer, "healing_log", None)
    start = len(log) if isinstance(log, list) else 0
    result = call()
    after = getattr(healer, "healing_log", None)
    if not isinstance(after, list):
        return result, []
    appended = after[start:] if after is log else after
    return result, [entry for entry in appended if isinstance(entry, dict)
                    and entry.get("original_selector") == failed_selector and entry.get("element_name") == element]


def finds_one_element(healer, page, selector: str) -> bool:
    """Whether the manager accepts `selector` as it would accept an AI answer: well formed,
    and matching one element on the page without choosing among several.

    Relies on `_is_valid_selector(selector)`, `_verify_selector(page, selector)` and on
    `_verified_nth_index`, which `_verify_selector` leaves None when one element matched."""
    return bool(healer._is_valid_selector(selector) and healer._verify_selector(page, selector)
                and healer._verified_nth_index is None)


def well_formed(healer, selector: str) -> bool:
    """The manager's own test of an answer's form (`_is_valid_selector`); a healer without it
    takes every selector."""
    return bool(getattr(healer, "_is_valid_selector", lambda s: True)(selector))


def install_provider(healer, provider) -> None:
    """Hands the manager the AI provider it will ask (`_provider`, read by `_get_provider`)."""
    healer._provider = provider


def provider_of(healer):
    """The manager's AI provider once made (`_provider`), else None."""
    return getattr(healer, "_provider", None)
