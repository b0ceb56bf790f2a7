"""`python -m tervana_framework memory ...`: see, forget and prune what the element memory holds.

    memory list                        every stored healing: key, page, original -> healed,
                                       last used, replays, state
    memory forget KEY [--page PAGE]    drops the element's healings and fingerprints ("page.element")
    memory prune --older-than DAYS     drops healings not used (healed or replayed) for DAYS days,
                                       and fingerprints not recorded for as long
    memory export --json               everything, as JSON on standard output

The store is `--store`, else SELF_HEALING_STORE as a run reads it (the project's .env included);
a PostgreSQL address is shown with its password masked. Exit status: 0 done, 1 nothing to act
on (no store there, nothing stored for KEY), 2 an unusable store or setting.
"""

import argparse
import json
import sys
from dataclasses import asdict
from pathlib import Path

from .core.element_memory import StoreError, open_store
from .core.shared.masking import masked_url
from .core.shared.settings import is_postgres_url
from .core.element_memory.store import now

_COLUMNS = ("key", "page", "original -> healed", "last used", "replays", "state")


def add_memory_parser(subparsers) -> None:
    store = argparse.ArgumentParser(add_help=False)
    store.add_argument("--store", metavar="LOCATION",
                       help="SQLite file or postgresql:// URL (default: SELF_HEALING_STORE)")
    memory = subparsers.add_parser("memory", help="see, forget and prune the element memory")
    verbs = memory.add_subparsers(dest="memory_command", required=True, metavar="ACTION")
    verbs.add_parser("list", parents=[store], help="list the stored healings").set_defaults(handler=_list)
    forget = verbs.add_parser("forget", parents=[store], help="forget an element's healings and fingerprints")
    forget.add_argument("key", metavar="KEY", help="the page-object element, page.element")
    forget.add_argument("--page", metavar="PAGE", help="only at this page address, as `memory list` shows it")
    forget.set_defaults(handler=_forget)
    prune = verbs.add_parser("prune", parents=[store], help="drop what has not been used for a while")
    prune.add_argument("--older-than", required=True, type=_days, metavar="DAYS",
                       help="days since the last use (a number, 0 or more)")
    prune.set_defaults(handler=_prune)
    export = verbs.add_parser("export", parents=[store], help="write the whole memory as JSON")
    export.add_argument("--json", action="store_true", help="JSON on standard output (the only format)")
    export.set_defaults(handler=_export)


def _days(text: str) -> float:
    try:
        days = float(text)
    except ValueError:
        days = -1.0
    if not days >= 0:  # also refuses nan
        raise argparse.ArgumentTypeError(f"{text!r} is not a number of days, 0 or more")
    return days


def _list(args) -> int:
    return _with_store(args, _print_healings)


def _forget(args) -> int:
    def forget(store, shown):
        count = store.forget(args.key, args.page)
        where = f" at {args.page}" if args.page else ""
        if not count:
            print(f"Nothing stored for {args.key}{where} in {shown}", file=sys.stderr)
            return 1
        print(f"Forgot {count} healing(s) of {args.key}{where} in {shown}")
        return 0
    return _with_store(args, forget)


def _prune(args) -> int:
    def prune(store, shown):
        healings, fingerprints = store.prune(now(args.older_than))
        print(f"Pruned {healings} healing(s) and {fingerprints} fingerprint(s) unused for "
              f"{args.older_than:g} day(s) from {shown}")
        return 0
    return _with_store(args, prune)


def _export(args) -> int:
    def export(store, shown):
        document = {"store": shown,
                    "healings": [asdict(healing) for healing in store.healings()],
                    "fingerprints": [asdict(entry) for entry in store.fingerprints()]}
        json.dump(document, sys.stdout, indent=2, ensure_ascii=False)
        print()
        return 0
    return _with_store(args, export)


def _print_healings(store, shown) -> int:
    healings = store.healings()
    print(f"Element memory {shown}: {len(healings)} healing(s)")
    rows = [(h.element, h.url, f"{h.original_selector} -> {h.healed_selector}",
             max(h.healed_at, h.last_replayed_at), str(h.replay_count), h.status) for h in healings]
    if rows:
        widths = [max(len(row[i]) for row in rows + [_COLUMNS]) for i in range(len(_COLUMNS))]
        for row in [_COLUMNS] + rows:
            print("  ".join(cell.ljust(width) for cell, width in zip(row, widths)).rstrip())
    return 0


def _with_store(args, work) -> int:
    location = args.store if args.store else _configured_store()
    if location is None:
        return 2
    if not str(location).strip():
        print("error: no element memory: SELF_HEALING_STORE is set but empty", file=sys.stderr)
        return 2
    shown = masked_url(str(location)) if is_postgres_url(str(location)) else str(location)
    if not is_postgres_url(str(location)) and not Path(location).is_file():
        print(f"No element memory at {shown}", file=sys.stderr)  # and none is made by looking
        return 1
    try:
        store = open_store(location)
    except StoreError as error:
        print(f"error: element memory unusable: {error}", file=sys.stderr)
        return 2
    try:
        return work(store, shown)
    except StoreError as error:
        print(f"error: element memory unusable: {error}", file=sys.stderr)
        return 2
    finally:
        store.close()


def _configured_store():
    """SELF_HEALING_STORE as a run reads it: the process environment, then the project's .env."""
    from .core.shared.settings import Settings, SettingsError, load_env_file
    try:
        load_env_file(Path(".env"))
        store = Settings.from_env().healing_store
    except SettingsError as error:
        print(f"error: {error}", file=sys.stderr)
        return None
    return "" if store is None else store

