"""The local provider: answers a healing prompt from the page HTML alone, without a model.

It keeps the visible elements that carry every word setting the wanted element apart, drops
containers of a better candidate, and names the best one with the most robust selector that is
unique in the HTML and passes the manager's form test. When nothing carries those words, or two
unrelated elements fit about equally well, it answers NO_MATCH: no repair beats a wrong one.
"""

from .html_tree import Element, label_texts, parse_html
from .prompt_reader import read_prompt
from .scoring import GENERATED_ID, score, target_from
from .selector_forms import count_matches, passes_form_test, selectors_for

NO_MATCH = "NO_MATCH"
_MIN_SCORE = 2.0
_MIN_LEAD = 0.75  # how far the best must lead the next unrelated candidate


class LocalProvider:
    """Deterministic provider for demos, tests and offline runs."""

    def __init__(self, model: str | None = None):
        self.model = model or "local-heuristic"

    def generate(self, prompt: str, temperature: float = 0.1) -> str:
        facts = read_prompt(prompt)
        if not facts.html.strip():
            return NO_MATCH
        elements = parse_html(facts.html)
        rejected = set(facts.rejected)
        ranked = _rank(elements, facts, rejected)
        if not ranked or ranked[0][0] < _MIN_SCORE or _ambiguous(ranked):
            return NO_MATCH
        return _unique_selector(ranked[0][1], elements, rejected) or NO_MATCH


def _rank(elements: list[Element], facts, rejected: set[str]) -> list[tuple[float, Element]]:
    target = target_from(facts.element_name, facts.failed_selector, facts.action, facts.step_text)
    if not target.required:
        return []  # nothing says which element is wanted
    labels = label_texts(elements)
    ranked = []
    for element in elements:
        if element.is_hidden() or _was_rejected(element, rejected):
            continue
        value = score(element, target, labels.get(element.index, ""))
        if value is not None:
            ranked.append((value, element))
    ranked = _innermost(ranked)
    ranked.sort(key=lambda item: (-item[0], item[1].index))
    return ranked


def _innermost(ranked: list[tuple[float, Element]]) -> list[tuple[float, Element]]:
    """A candidate that holds another candidate is its container, not the element."""
    holders = {id(ancestor) for _, element in ranked for ancestor in element.ancestors()}
    return [(value, element) for value, element in ranked if id(element) not in holders]


def _was_rejected(element: Element, rejected: set[str]) -> bool:
    return bool(rejected) and any(selector.css in rejected for selector in selectors_for(element, GENERATED_ID))


def _ambiguous(ranked: list[tuple[float, Element]]) -> bool:
    best_score, best = ranked[0]
    for other_score, other in ranked[1:]:
        if best_score - other_score >= _MIN_LEAD:
            return False
        if not _related(best, other):
            return True
    return False


def _related(one: Element, other: Element) -> bool:
    """An element and its wrapper or its inner span are one target, not two."""
    return one in other.ancestors() or other in one.ancestors()


def _unique_selector(element: Element, elements: list[Element], rejected: set[str]) -> str | None:
    for selector in selectors_for(element, GENERATED_ID):
        if selector.css in rejected or not passes_form_test(selector.css):
            continue
        if count_matches(selector, elements) == 1:
            return selector.css
    return None
