"""Page objects: named pages with a URL and named element selectors, kept in YAML or JSON.

    # pages/login.yaml
    page: login
    url: /login
    elements:
      username: "#user"
      login_button: "#btn-login"
      delete_account: {selector: "#delete", heal: false}   # never healed

Elements are referred to as "page.element", or as "element" alone when only one page has it,
so an element's name has no dot. A selector is non-empty text; a name given twice, a selector
that is a number, a list, null or empty, is an error that names the file and the line.
"""

import json
from dataclasses import dataclass, field
from pathlib import Path

import yaml

from .page_object_files import Parsed, check_size, parse_json, parse_yaml

_SUFFIXES = (".yaml", ".yml", ".json")


class PageObjectError(LookupError):
    """An element or page that the page objects do not define, or a malformed file."""


@dataclass
class PageObject:
    name: str
    url: str = ""
    elements: dict[str, str] = field(default_factory=dict)
    path: Path | None = None  # the file it was read from
    no_heal: set[str] = field(default_factory=set)  # elements whose selector is never healed


class PageObjects:
    def __init__(self, pages: dict[str, PageObject] | None = None, source: str = ""):
        self.pages = pages or {}
        self.source = source

    @classmethod
    def load(cls, folder: Path) -> "PageObjects":
        pages = {}
        files = sorted(p for p in Path(folder).glob("*") if p.suffix in _SUFFIXES) \
            if Path(folder).is_dir() else []
        for path in files:
            page = _read_page(path)
            if page.name in pages:
                raise PageObjectError(f"Page '{page.name}' is defined twice (again in {path})")
            pages[page.name] = page
        return cls(pages, str(folder))

    def page(self, page_name: str) -> PageObject:
        if page_name not in self.pages:
            raise PageObjectError(f"No page '{page_name}' in the page objects "
                                  f"({self.source or 'none loaded'}); known: {', '.join(self.pages) or 'none'}")
        return self.pages[page_name]

    def may_heal(self, key: str) -> bool:
        """Whether the element "page.element" may be healed (its page object can turn that off)."""
        page_name, _, element = key.rpartition(".")
        page = self.pages.get(page_name)
        return page is None or element not in page.no_heal

    def resolve(self, reference: str) -> tuple[str, str, str]:
        """(page name, element name, selector) for "page.element" or a unique "element"."""
        page_name, _, element = reference.rpartition(".")
        if page_name:
            page = self.page(page_name)
            if element not in page.elements:
                raise PageObjectError(f"Page '{page_name}' has no element '{element}'; "
                                      f"known: {', '.join(page.elements) or 'none'}")
            return page_name, element, page.elements[element]
        owners = [page for page in self.pages.values() if element in page.elements]
        if len(owners) != 1:
            where = ", ".join(page.name for page in owners)
            known = ", ".join(f"{page.name}.{name}" for page in self.pages.values() for name in page.elements)
            problem = f"is defined on several pages ({where}); write page.{element}" if owners \
                else f"is not defined in any page object ({self.source or 'none loaded'}); " \
                     f"known: {known or 'none'}"
            raise PageObjectError(f"Element '{element}' {problem}")
        return owners[0].name, element, owners[0].elements[element]


def _read_page(path: Path) -> PageObject:
    parsed = _parse(path)
    data = parsed.data
    if not isinstance(data, dict) or not isinstance(data.get("elements", {}), dict):
        raise PageObjectError(f"{path}: expected a mapping with 'page', 'url' and 'elements'")
    elements, no_heal = {}, set()
    for name, entry in (data.get("elements") or {}).items():
        where = f"{path}{parsed.line(str(name))}"
        _check_name(where, name)
        elements[name], heal = _element(where, name, entry)
        if not heal:
            no_heal.add(name)
    return PageObject(name=str(data.get("page") or path.stem), url=str(data.get("url") or ""),
                      elements=elements, path=path, no_heal=no_heal)


def _check_name(where: str, name) -> None:
    if not isinstance(name, str) or not name.strip():
        raise PageObjectError(f"{where}: an element's name must be text, not {name!r}")
    if "." in name:
        raise PageObjectError(f"{where}: the element name '{name}' has a dot, so no reference "
                              f"'page.element' could reach it; use '_' or '-' in its place")


def _element(where: str, name: str, entry) -> tuple[str, bool]:
    """(selector, may heal) of an entry: a plain selector, or {selector: ..., heal: false}."""
    if not isinstance(entry, dict):
        return _selector(where, name, entry), True
    unknown = set(entry) - {"selector", "heal"}
    selector, heal = entry.get("selector"), entry.get("heal", True)
    if unknown or "selector" not in entry or not isinstance(heal, bool):
        raise PageObjectError(f"{where}: element '{name}' must be a selector or a mapping with "
                              f"'selector' (text) and optionally 'heal' (true or false)")
    return _selector(where, name, selector), heal


def _selector(where: str, name: str, selector) -> str:
    if not isinstance(selector, str):
        kind = "null" if selector is None else type(selector).__name__
        raise PageObjectError(f"{where}: the selector of '{name}' must be text, not {kind} ({selector!r:.60}); "
                              f"put it in quotes")
    if not selector.strip():
        raise PageObjectError(f"{where}: the selector of '{name}' is empty")
    return selector


def _parse(path: Path) -> Parsed:
    """The file's data; a PageObjectError naming the file, and the line where there is one."""
    try:
        check_size(path.stat().st_size)
        raw = path.read_bytes()
    except ValueError as error:
        raise PageObjectError(f"{path}: {error}") from None
    except OSError as error:
        raise PageObjectError(f"{path} cannot be read: {error.strerror or error}") from None
    try:
        text = raw.decode("utf-8")
    except UnicodeDecodeError as error:
        line = raw[:error.start].count(b"\n") + 1
        raise PageObjectError(f"{path}, line {line}: not UTF-8 text ({error.reason})") from None
    try:
        return parse_json(text) if path.suffix == ".json" else parse_yaml(text)
    except json.JSONDecodeError as error:
        raise PageObjectError(f"{path}, line {error.lineno}: not valid JSON ({error.msg})") from None
    except yaml.YAMLError as error:
        raise PageObjectError(f"{path}{_yaml_place(error)}: not valid YAML ({_yaml_problem(error)})") from None
    except (ValueError, RecursionError) as error:
        raise PageObjectError(f"{path}, {error}" if str(error).startswith("line ")
                              else f"{path}: {error or 'nested too deeply'}") from None


def _yaml_place(error: yaml.YAMLError) -> str:
    mark = getattr(error, "problem_mark", None) or getattr(error, "context_mark", None)
    return f", line {mark.line + 1}" if mark else ""


def _yaml_problem(error: yaml.YAMLError) -> str:
    problem = getattr(error, "problem", None) or str(error).splitlines()[0]
    context, mark = getattr(error, "context", None), getattr(error, "context_mark", None)
    if context and mark and mark is not getattr(error, "problem_mark", None):
        return f"{problem}, {context} from line {mark.line + 1}"
    return f"{problem}, {context}" if context else problem
