"""Sharded and parallel behave runs: `python -m tervana_framework run`.

`--shard I/N` gives machine I of N its part of the run without any talk between the machines:
every machine sorts the same pieces (whole feature files, or scenarios with `--split
scenario`, see run_units), weighs each by its scenario count and deals them out the same way,
heaviest first, each to the lightest part so far (ties to the lowest part). `--processes P`
deals the shard's pieces once more over P local behave processes, whose lines are shown as
they come (run_processes); the run ends with one summary of all of them (run_results) and one
report merged from theirs, kept with theirs in `REPORT_DIR/run-<id>/`. Everything else on the
command line goes to behave unchanged; the exit status is behave's, non-zero when any process
failed, 130 or 143 when the run was stopped by Ctrl-C or SIGTERM.
"""

import argparse
import sys
from collections import Counter

from behave.configuration import Configuration, setup_parser

from .run_processes import run_processes
from .run_units import Unit, deal, feature_paths, file_units, scenario_units

_DEFAULT_PATH = "features"


def add_run_parser(subparsers) -> None:
    run = subparsers.add_parser(
        "run", allow_abbrev=False, help="run behave on a shard of the features, in parallel processes",
        description="Runs behave on the feature files of one shard, split over local processes. "
                    "Any other argument is behave's (paths, --tags, -f, -D, ...).")
    run.add_argument("--shard", type=_shard, default=(1, 1), metavar="I/N",
                     help="run the I-th of N balanced parts of the features (default: 1/1)")
    run.add_argument("--processes", type=_positive, default=1, metavar="P",
                     help="behave processes to run the shard in (default: 1)")
    run.add_argument("--split", choices=("file", "scenario"), default="file",
                     help="deal whole feature files (default) or scenarios, an outline's Examples "
                          "table kept whole, to shards and processes")
    run.set_defaults(handler=run_command, pass_through=True)


def run_command(args) -> int:
    try:
        return _run(args)
    except KeyboardInterrupt:  # a Ctrl-C while no behave process runs: stopped, as behave is
        print("\nABORTED: By user.", file=sys.stderr)
        return 130


def _run(args) -> int:
    options, paths = split_behave_args(args.passed_on)
    config = Configuration(command_args=options)
    # Without paths on the command line, behave's own configuration (behave.ini) may name them.
    paths = paths or config.paths or [_DEFAULT_PATH]
    files = feature_paths(paths)
    if not files:
        print(f"ConfigError: No feature files in {', '.join(map(repr, paths))}", file=sys.stderr)
        return 1
    units = (scenario_units if args.split == "scenario" else file_units)(files)
    index, count = args.shard
    shard = deal(units, count)[index - 1]
    if not shard:
        print(f"Shard {index}/{count}: nothing to run")
        return 0
    groups = [group for group in deal(shard, args.processes) if group]
    print(f"Shard {index}/{count}: {_described(shard)} in {len(groups)} behave process(es)", flush=True)
    command = [sys.executable, "-m", "behave", *options]
    whole = Counter(unit.path for unit in units)
    if len(groups) == 1:
        return run_processes([command + behave_paths(groups[0], whole)], prefixed=False).exit_status
    from .parallel_run import run_in_parallel
    return run_in_parallel([behave_paths(group, whole) for group in groups], command, config)


def behave_paths(group: list[Unit], whole: Counter) -> list[str]:
    """The group's locations; a file whose every piece is in the group is named as a whole."""
    mine = Counter(unit.path for unit in group)
    paths = []
    for unit in group:
        if mine[unit.path] < whole[unit.path] or not unit.lines:
            paths += unit.locations
        elif unit.path not in paths:
            paths.append(unit.path)
    return paths


def _described(units: list[Unit]) -> str:
    files = len({unit.path for unit in units})
    pieces = sum(unit.weight for unit in units)
    return f"{files} feature file(s), {pieces} scenario(s)"


def split_behave_args(args: list[str]) -> tuple[list[str], list[str]]:
    """behave's options (with their values) and its positional paths, told apart by behave's parser."""
    option_actions = setup_parser()._option_string_actions
    options, paths = [], []
    tokens = iter(args)
    for token in tokens:
        if token == "--":
            paths += tokens
        elif token.startswith("-") and token != "-":
            options.append(token)
            action = option_actions.get(token)  # None for "--name=value", "-fjson", unknown ones
            if action is not None and action.nargs not in (0, "?", "*"):
                options += [value for value in [next(tokens, None)] if value is not None]
        else:
            paths.append(token)
    return options, paths


def _shard(text: str) -> tuple[int, int]:
    index, slash, count = text.partition("/")
    try:
        shard = int(index), int(count)
    except ValueError:
        shard = None
    if not slash or shard is None or not 1 <= shard[0] <= shard[1]:
        raise argparse.ArgumentTypeError(f"'{text}' is not I/N with 1 <= I <= N")
    return shard


def _positive(text: str) -> int:
    if not text.isdigit() or int(text) < 1:
        raise argparse.ArgumentTypeError(f"'{text}' is not a whole number of at least 1")
    return int(text)
