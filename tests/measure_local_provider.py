"""Prints the local provider's share of broken-selector cases healed correctly at the first call.

    PYTHONPATH=src python tests/measure_local_provider.py
"""

import os
import shutil
import sys

from playwright.sync_api import sync_playwright

sys.path.insert(0, os.path.dirname(__file__))
from healing_cases import CASES, NO_MATCH, finds_expected, heal_like_manager  # noqa: E402
from tervana_framework.core.providers.local import LocalProvider  # noqa: E402


def first_call_right(page, case) -> bool:
    first = heal_like_manager(page, LocalProvider(), case).answers[0]
    if case.expected == NO_MATCH:
        return first == NO_MATCH
    return first != NO_MATCH and finds_expected(page, first, case.expected)


def main() -> None:
    executable = os.getenv("BROWSER_EXECUTABLE") or shutil.which("chromium")
    with sync_playwright() as playwright:
        browser = playwright.chromium.launch(executable_path=executable, headless=True)
        page = browser.new_page()
        right = []
        for case in CASES:
            page.set_content(case.html)
            ok = first_call_right(page, case)
            right.append(ok)
            print(f"{'ok  ' if ok else 'MISS'} {case.id}")
        browser.close()
    print(f"Healed correctly at the first call: {sum(right)}/{len(right)} ({100 * sum(right) / len(right):.0f}%)")


if __name__ == "__main__":
    main()
