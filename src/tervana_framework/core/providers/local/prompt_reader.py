"""Reads the facts the local provider needs out of a healing prompt.

The prompt is Markdown in Spanish; values sit on their own lines after fixed labels, the failed
selector and the HTML inside fenced blocks, and rejected attempts in a numbered list.
"""

import re
from dataclasses import dataclass, field

_ACTION = re.compile(r"\n- \*\*Acción deseada:\*\* (.*)")
_STEP = re.compile(r"\n- \*\*Paso actual:\*\* (.*)")
_ELEMENT = re.compile(r"\n- \*\*Nombre del elemento en el POM:\*\* (.*)")
_SELECTOR_START = "## SELECTOR QUE FALLÓ\n\n```\n"
_SELECTOR_END = "\n```\n\n## INSTRUCCIONES CRÍTICAS"
_HTML_START = "## HTML ACTUAL DE LA PÁGINA\n\n```html\n"
_HTML_END = "\n```\n\n## RESPUESTA\n\n"
_REJECTED_HEADING = "SELECTORES YA INTENTADOS"
_REJECTED_LINE = re.compile(r"^  \d+\. `(.*)` → ❌ .*$", re.MULTILINE)


@dataclass
class PromptFacts:
    action: str = ""
    step_text: str = ""
    element_name: str = ""
    failed_selector: str = ""
    html: str = ""
    rejected: list[str] = field(default_factory=list)


def read_prompt(prompt: str) -> PromptFacts:
    facts = PromptFacts()
    html_at = prompt.find(_HTML_START)
    # Everything a value could be confused with lies after the HTML starts, so only the part
    # before it is searched for labels and rejected attempts.
    head = prompt if html_at < 0 else prompt[:html_at]
    facts.action = _first_group(_ACTION, head)
    facts.element_name = _first_group(_ELEMENT, head)
    facts.step_text = _first_group(_STEP, head)
    facts.failed_selector = _between(head, _SELECTOR_START, _SELECTOR_END)
    if _REJECTED_HEADING in head:
        section = head[head.index(_REJECTED_HEADING):]
        facts.rejected = [match.group(1) for match in _REJECTED_LINE.finditer(section)]
    if html_at >= 0:
        body_start = html_at + len(_HTML_START)
        body_end = prompt.rfind(_HTML_END)
        facts.html = prompt[body_start:body_end] if body_end >= body_start else prompt[body_start:]
    return facts


def _first_group(pattern: re.Pattern, text: str) -> str:
    match = pattern.search(text)
    return match.group(1).strip() if match else ""


def _between(text: str, start: str, end: str) -> str:
    begin = text.find(start)
    if begin < 0:
        return ""
    begin += len(start)
    finish = text.find(end, begin)
    return (text[begin:finish] if finish >= 0 else text[begin:]).strip()
