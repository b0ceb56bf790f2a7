"""The pieces a run is dealt out in, to shards and processes: whole feature files (`--split
file`) or scenarios (`--split scenario`).

A scenario is addressed as behave's `file:line`; a Scenario Outline goes by Examples table,
all rows of a table together (a table's rows often share set-up, and a row alone is an odd
piece of a report). Everything is ordered by path and line only, so every machine that sorts
the same files deals the same pieces.
"""

from dataclasses import dataclass
from pathlib import Path

from behave.model import ScenarioOutline
from behave.parser import parse_file


@dataclass(frozen=True)
class Unit:
    path: str
    lines: tuple[int, ...] = ()  # empty: the whole file (or a location given as it is)
    weight: int = 1

    @property
    def locations(self) -> list[str]:
        return [f"{self.path}:{line}" for line in self.lines] or [self.path]

    @property
    def order(self):
        return (self.path, self.lines)


def feature_paths(paths: list[str]) -> list[str]:
    """The feature files under the given folders, and every other path as it is."""
    found: dict[str, None] = {}
    for path in paths:
        folder = Path(path)
        if folder.is_dir():
            found.update(dict.fromkeys(feature.as_posix() for feature in sorted(folder.rglob("*.feature"))))
        else:  # a feature file, a file:line location or an @file list: dealt as it is
            found[path] = None
    return list(found)


def file_units(paths: list[str]) -> list[Unit]:
    return [Unit(path, weight=max(1, sum(map(len, _scenario_lines(path))))) for path in paths]


def scenario_units(paths: list[str]) -> list[Unit]:
    units = []
    for path in paths:
        groups = _scenario_lines(path)
        units += [Unit(path, tuple(lines), len(lines)) for lines in groups] if groups else [Unit(path)]
    return units


def deal(units: list[Unit], parts: int) -> list[list[Unit]]:
    """The units in `parts` lists of about equal total weight: heaviest first, each to the
    lightest list so far (ties to the lowest list); each list in path and line order."""
    totals, dealt = [0] * parts, [[] for _ in range(parts)]
    for unit in sorted(units, key=lambda unit: (-unit.weight, unit.order)):
        lightest = min(range(parts), key=lambda part: (totals[part], part))
        totals[lightest] += unit.weight
        dealt[lightest].append(unit)
    return [sorted(part, key=lambda unit: unit.order) for part in dealt]


def behave_locations(units: list[Unit]) -> list[str]:
    return [location for unit in units for location in unit.locations]


def _scenario_lines(path: str) -> list[list[int]]:
    """The lines behave runs the file's scenarios by: one list per scenario, or per Examples
    table of an outline (one line per row); empty for what is not a readable feature file."""
    if not path.endswith(".feature"):
        return []
    try:
        feature = parse_file(path)
    except Exception:  # behave reports a broken file itself; here it is one piece
        return []
    if not feature:
        return []
    groups = []
    for scenario in feature.walk_scenarios(with_outlines=True):
        if isinstance(scenario, ScenarioOutline):
            groups += [[row.line for row in examples.table.rows] for examples in scenario.examples
                       if examples.table is not None and examples.table.rows]
        elif not getattr(scenario, "_row", None):  # an outline's own rows come with the outline
            groups.append([scenario.line])
    return groups
