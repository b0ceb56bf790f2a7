"""`python -m tervana_framework`: the framework's command line.

A subcommand is one function that adds its parser to the subparsers and sets the parser's
`handler` default, a function of the parsed arguments returning the exit status; `subcommand`
registers it:

    @subcommand
    def add_run(subparsers):
        parser = subparsers.add_parser("run", help="...")
        parser.set_defaults(handler=lambda args: ...)

A subcommand that sets the default `pass_through=True` receives the arguments it does not know
itself in `args.passed_on`, in their order (`run` hands them to behave).
"""

import argparse
import sys
from collections.abc import Callable
from pathlib import Path

_ADDERS: list[Callable] = []


def subcommand(add: Callable) -> Callable:
    _ADDERS.append(add)
    return add


def main(argv: list[str] | None = None) -> int:
    parser = argparse.ArgumentParser(prog="python -m tervana_framework",
                                     description="Tools around tervana_framework's behave runs.")
    subparsers = parser.add_subparsers(dest="command", required=True, metavar="COMMAND")
    for add in _ADDERS:
        add(subparsers)
    args, unknown = parser.parse_known_args(argv)
    if unknown and not getattr(args, "pass_through", False):
        parser.error(f"unrecognized arguments: {' '.join(unknown)}")
    args.passed_on = unknown
    return int(args.handler(args) or 0)


@subcommand
def add_run(subparsers) -> None:
    from .runner import add_run_parser
    add_run_parser(subparsers)


@subcommand
def add_memory(subparsers) -> None:
    from .memory_cli import add_memory_parser
    add_memory_parser(subparsers)


@subcommand
def add_report(subparsers) -> None:
    report = subparsers.add_parser("report", help="work with healing reports")
    actions = report.add_subparsers(dest="report_command", required=True, metavar="ACTION")
    merge = actions.add_parser(
        "merge", help="merge the healing reports of several runs or shards into one",
        description="Merges the JSON healing reports found in each DIR (every run's file, or a "
                    "report file itself) into one HTML and JSON report in --out.")
    merge.add_argument("sources", nargs="+", type=Path, metavar="DIR", help="report folder or report file")
    merge.add_argument("--out", required=True, type=Path, metavar="DIR", help="folder of the merged report")
    merge.add_argument("--root", default=Path("."), type=Path, metavar="DIR",
                       help="project folder the page-object paths are relative to (default: .)")
    merge.set_defaults(handler=_merge)


def _merge(args) -> int:
    from .core.reporting.healing_report import merge_folders
    try:
        path = merge_folders(args.sources, args.out, args.root)
    except (OSError, ValueError) as error:  # a malformed report is a ValueError naming its file
        print(f"error: {_one_line(error)}", file=sys.stderr)
        return 2
    print(f"Merged self-healing report: {path.resolve()}")
    return 0


def _one_line(error: Exception) -> str:
    from .core.reporting.safe_text import visible
    return visible(" ".join(str(error).split()))
