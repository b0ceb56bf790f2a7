"""What the element memory costs a run, in headless Chromium (a script, not a test):

    .venv/bin/python benchmarks/element_memory_cost.py

- `locate` of a found element with a fingerprint to record (its one `evaluate` and store write)
  against `locate` without memory, interleaved on the same page; and the fingerprint
  function's own time inside the page;
- writing one fingerprint to the SQLite store;
- one memory healing's candidate scan on a page of a few hundred controls.
"""

import os
import shutil
import statistics
import tempfile
import time
from pathlib import Path

from playwright.sync_api import sync_playwright

from tervana_framework.core.healing.element_locator import ElementLocator
from tervana_framework.core.element_memory import ElementMemory, Fingerprint, SqliteStore
from tervana_framework.core.element_memory.fingerprint import FINGERPRINT_JS, candidates_on
from tervana_framework.core.healing.page_objects import PageObject, PageObjects

ROUNDS = 300
ROW = ('<tr><td><label for="qty{i}">Quantity {i}</label><input id="qty{i}" name="qty{i}"></td>'
       '<td><button class="btn del" data-testid="delete-{i}">Delete</button></td><td>Item {i}</td></tr>')
PAGE = f"<form id='cart'><table>{''.join(ROW.format(i=i) for i in range(150))}</table></form>"
PAGES = PageObjects({"cart": PageObject("cart", elements={"delete": "[data-testid='delete-75']"})})
IN_PAGE = """() => { const el = document.querySelector("[data-testid='delete-75']"); const f = %s;
  const start = performance.now(); for (let i = 0; i < 1000; i++) f(el); return (performance.now() - start) / 1000; }"""


def timed(work) -> float:
    start = time.perf_counter()
    work()
    return (time.perf_counter() - start) * 1000


def main() -> None:
    executable = os.getenv("BROWSER_EXECUTABLE") or shutil.which("chromium")
    with tempfile.TemporaryDirectory() as folder, sync_playwright() as playwright:
        browser = playwright.chromium.launch(executable_path=executable, headless=True)
        page = browser.new_page()
        page.set_content(PAGE)
        memory = ElementMemory.open(Path(folder) / "healing.sqlite")
        plain = ElementLocator(page, PAGES, timeout_ms=1000)
        remembering = ElementLocator(page, PAGES, timeout_ms=1000, memory=memory)
        without, recording = [], []
        for _ in range(ROUNDS):  # interleaved, so both see the same browser state
            without.append(timed(lambda: plain.locate("cart.delete", "click")))
            memory._recorded.clear()  # as at the first sight of the element in a run
            recording.append(timed(lambda: remembering.locate("cart.delete", "click")))
        in_page = page.evaluate(IN_PAGE % FINGERPRINT_JS)
        scans = [timed(lambda: candidates_on(page, "button")) for _ in range(20)]
        memory.close()
        browser.close()
        store = SqliteStore.open(Path(folder) / "writes.sqlite")
        sample = Fingerprint(tag="button", text="Delete", classes=["btn", "del"])
        writes = [timed(lambda i=i: store.save_fingerprint(f"cart.e{i}", "https://x.example/", sample))
                  for i in range(ROUNDS)]
        store.close()
    median = statistics.median
    print(f"locate, no memory                     median {median(without):.2f} ms")
    print(f"locate, recording its fingerprint     median {median(recording):.2f} ms "
          f"(+{median(recording) - median(without):.2f} ms, once per element and address per run)")
    print(f"fingerprint function inside the page  {in_page * 1000:.1f} us")
    print(f"fingerprint write to SQLite           median {median(writes):.3f} ms")
    print(f"candidate scan (300 controls)         median {median(scans):.1f} ms (only when healing)")

if __name__ == "__main__":
    main()
