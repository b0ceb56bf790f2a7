"""Sharded and parallel behave runs: `python -m tervana_framework run`.

`--shard I/N` gives machine I of N its part of the feature files without any talk between the
machines: every machine sorts the same files, weighs each by its scenario count and deals them
out the same way, heaviest first, each to the lightest part so far (ties to the lowest part).
`--processes P` deals the shard's files once more over P local behave processes. Everything
else on the command line goes to behave unchanged; the exit status is behave's, non-zero when
any process failed.
"""

import argparse
import subprocess
import sys
from pathlib import Path

from behave.configuration import Configuration, setup_parser
from behave.parser import parse_file

_DEFAULT_PATH = "features"


def add_run_parser(subparsers) -> None:
    run = subparsers.add_parser(
        "run", allow_abbrev=False, help="run behave on a shard of the features, in parallel processes",
        description="Runs behave on the feature files of one shard, split over local processes. "
                    "Any other argument is behave's (paths, --tags, -f, -D, ...).")
    run.add_argument("--shard", type=_shard, default=(1, 1), metavar="I/N",
                     help="run the I-th of N balanced parts of the feature files (default: 1/1)")
    run.add_argument("--processes", type=_positive, default=1, metavar="P",
                     help="behave processes to run the shard's files in (default: 1)")
    run.set_defaults(handler=run_command, pass_through=True)


def run_command(args) -> int:
    options, paths = split_behave_args(args.passed_on)
    # Without paths on the command line, behave's own configuration (behave.ini) may name them.
    paths = paths or Configuration(command_args=options).paths or [_DEFAULT_PATH]
    index, count = args.shard
    weights = weighed_features(paths)
    files = deal(weights, count)[index - 1]
    if not files:
        print(f"Shard {index}/{count}: no feature files")
        return 0
    groups = [group for group in deal({path: weights[path] for path in files}, args.processes) if group]
    print(f"Shard {index}/{count}: {len(files)} feature file(s) in {len(groups)} behave process(es)",
          flush=True)
    return run_groups(groups, options)


def deal(weights: dict[str, int], parts: int) -> list[list[str]]:
    """The files in `parts` lists of about equal total weight, each list in path order."""
    totals, dealt = [0] * parts, [[] for _ in range(parts)]
    for path in sorted(weights, key=lambda path: (-weights[path], path)):
        lightest = min(range(parts), key=lambda part: (totals[part], part))
        totals[lightest] += weights[path]
        dealt[lightest].append(path)
    return [sorted(part) for part in dealt]


def weighed_features(paths: list[str]) -> dict[str, int]:
    found: dict[str, int] = {}
    for path in paths:
        folder = Path(path)
        if folder.is_dir():
            for feature in sorted(folder.rglob("*.feature")):
                found.setdefault(feature.as_posix(), 0)
        else:  # a feature file, a file:line location or an @file list: dealt as it is
            found.setdefault(path, 0)
    return {path: _weight(path) for path in found}


def run_groups(groups: list[list[str]], options: list[str]) -> int:
    command = [sys.executable, "-m", "behave", *options]
    if len(groups) == 1:
        return subprocess.run([*command, *groups[0]]).returncode
    # Each process writes to its own file so the outputs do not interleave; shown in order.
    processes = [subprocess.Popen([*command, *group], stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
                 for group in groups]
    statuses = []
    for number, process in enumerate(processes, 1):
        output, _ = process.communicate()
        print(f"==> behave process {number}/{len(processes)}", flush=True)
        sys.stdout.buffer.write(output)
        sys.stdout.flush()
        statuses.append(process.returncode)
    return next((status for status in statuses if status), 0)


def _weight(path: str) -> int:
    if not path.endswith(".feature"):
        return 1
    try:
        feature = parse_file(path)
    except Exception:  # behave reports a broken file itself; here it only needs a weight
        return 1
    return max(1, len(feature.walk_scenarios())) if feature else 1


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
