"""Reading one page-object file safely: a size limit, libyaml's loader when it is there, no alias
that names a list or mapping (an alias bomb), no key given twice, and the line of each element.

Every problem is a ValueError whose text gives the line where there is one; page_objects puts
the file's name in front.
"""

import json
from dataclasses import dataclass, field

import yaml

# Far larger than any page object; a larger file is a mistake, and parsing it would stall the run.
MAX_BYTES = 4 * 1024 * 1024
_BaseLoader = getattr(yaml, "CSafeLoader", yaml.SafeLoader)  # libyaml's parser when installed


@dataclass
class Parsed:
    data: object
    lines: dict = field(default_factory=dict)  # element name -> line of its entry

    def line(self, name: str) -> str:
        number = self.lines.get(name)
        return f", line {number}" if number else ""


class _Checks:
    def construct_mapping(self, node, deep=False):
        _no_key_twice(node)
        return super().construct_mapping(node, deep=deep)


class _FastLoader(_Checks, _BaseLoader):
    pass


class _PlainLoader(_Checks, yaml.SafeLoader):
    pass


def parse_yaml(text: str) -> Parsed:
    if "*" in text:
        _no_collection_aliases(text)
    try:
        return _parsed_with(_FastLoader, text)
    except yaml.YAMLError:
        if _BaseLoader is yaml.SafeLoader:  # no libyaml: that was already the plain loader
            raise
        return _parsed_with(_PlainLoader, text)  # raises again, with PyYAML's clearer words


def _parsed_with(loader_class, text: str) -> Parsed:
    loader = loader_class(text)
    try:
        node = loader.get_single_node()
        data = loader.construct_document(node) if node is not None else None
    finally:
        loader.dispose()
    return Parsed(data, _element_lines(node))


def parse_json(text: str) -> Parsed:
    data = json.loads(text, object_pairs_hook=lambda pairs: _json_object(text, pairs))
    elements = data.get("elements") if isinstance(data, dict) else None
    lines = {name: _json_line(text, name) for name in elements} if isinstance(elements, dict) else {}
    return Parsed(data, lines)


def check_size(size: int) -> None:
    if size > MAX_BYTES:
        raise ValueError(f"{size} bytes, more than a page object may have ({MAX_BYTES} bytes)")


def _no_key_twice(node) -> None:
    seen: dict[str, int] = {}
    for key_node, _ in node.value:
        if not isinstance(key_node, yaml.ScalarNode) or key_node.value == "<<":
            continue
        line = key_node.start_mark.line + 1
        if key_node.value in seen:
            raise ValueError(f"line {line}: '{key_node.value}' is given twice (first on line {seen[key_node.value]})")
        seen[key_node.value] = line


def _no_collection_aliases(text: str) -> None:
    """An alias may repeat a selector; one that repeats a list or mapping could grow without end."""
    collections = set()
    for event in _events(text):
        if isinstance(event, (yaml.SequenceStartEvent, yaml.MappingStartEvent)) and event.anchor:
            collections.add(event.anchor)
        elif isinstance(event, yaml.AliasEvent) and event.anchor in collections:
            raise ValueError(f"line {event.start_mark.line + 1}: the alias '*{event.anchor}' repeats a list or "
                             "mapping; only a selector may be repeated")


def _events(text: str):
    try:
        yield from yaml.parse(text, Loader=_BaseLoader)
    except yaml.YAMLError:
        return  # the loader says what is wrong, with clearer words


def _element_lines(root) -> dict:
    if not isinstance(root, yaml.MappingNode):
        return {}
    for key_node, value_node in root.value:
        if isinstance(key_node, yaml.ScalarNode) and key_node.value == "elements" \
                and isinstance(value_node, yaml.MappingNode):
            return {key.value: key.start_mark.line + 1 for key, _ in value_node.value
                    if isinstance(key, yaml.ScalarNode)}
    return {}


def _json_object(text: str, pairs: list) -> dict:
    seen = {}
    for key, value in pairs:
        if key in seen:
            raise ValueError(f"line {_json_line(text, key)}: '{key}' is given twice")
        seen[key] = value
    return seen


def _json_line(text: str, name: str) -> int | None:
    # The decoder gives no positions: the first place the quoted name appears.
    found = text.find(json.dumps(name, ensure_ascii=False))
    return text.count("\n", 0, found) + 1 if found >= 0 else None
