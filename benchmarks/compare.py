"""Times each hot path of the compiled modules against the same behaviour
written in plain Python (python_twins.py), interleaved in one process, and
prints the speed-up of each (Python time / build time) and the worst.

    .venv/bin/python benchmarks/compare.py            # timings
    .venv/bin/python benchmarks/compare.py --memory   # heap and RSS flatness

Every pair is first checked to give the same result, so the figures compare
the same work. Medians of interleaved rounds; each sample runs long enough
(about 20 ms) for the clock to be exact.
"""
import argparse
import contextlib
import gc
import logging
import os
import resource
import statistics
import sys
import time
import tracemalloc
from pathlib import Path

sys.path.insert(0, str(Path(__file__).parent))

import python_twins  # noqa: E402
from tervana_framework import stephook  # noqa: E402
from tervana_framework.core import selfmend  # noqa: E402

HTML = "<div class='row'><button id='save'>Guardar</button></div>" * 270  # about 15,000 chars
URL = "https://shop.example/checkout"
FENCED_REPLY = "```css\nform#checkout > button[data-testid='save']:nth-child(2)\n```"
SELECTOR = "div.card > button[data-testid='save']:nth-child(2)"
STEP_TEXT = "el usuario espero que aparezca el mensaje de confirmación"
CONTEXT = dict(failed_selector="#old-save", element_name="save_button",
               action_context="hacer click en el elemento", step_text="hago click en Guardar",
               scenario_name="Compra con tarjeta", feature_name="Checkout", page_url=URL,
               page_title="Checkout", html_content=HTML)
REJECTED = [{"selector": f"#try-{i}", "reason": "0 elementos encontrados en la página"}
            for i in range(3)]


# ---- stand-ins for the page, the provider and behave's objects ------------

class Locator:
    def __init__(self, page, selector, index=None):
        self.page, self.selector, self.index = page, selector, index

    def count(self):
        return self.page.matches.get(self.selector, 0)

    def nth(self, index):
        return Locator(self.page, self.selector, index)

    def is_visible(self):
        return True


class Page:
    url = URL

    def __init__(self, matches):
        self.matches = matches

    def title(self):
        return "Checkout"

    def evaluate(self, script):
        return HTML if "innerHTML" in script else ""

    def locator(self, selector):
        return Locator(self, selector)


class Provider:
    def __init__(self, replies):
        self.replies = replies
        self.calls = 0

    def generate(self, prompt, temperature):
        reply = self.replies[self.calls % len(self.replies)]
        self.calls += 1
        return reply


class Named:
    def __init__(self, name):
        self.name = name


class ElementLocator:
    def set_healing_context(self, step_text, scenario_name, feature_name, action_context):
        self.context = (step_text, scenario_name, feature_name, action_context)


class Plugins:
    def before_step(self, context, step):
        pass

    def after_step(self, context, step):
        pass


class Context:
    def __init__(self):
        self.element_locator = ElementLocator()
        self.scenario = Named("Compra con tarjeta")
        self.feature = Named("Checkout")


def no_soft_assertions(context, step):
    pass


def log_entries(count):
    return [{"timestamp": "2026-01-01T10:00:00.123456", "feature": "Checkout",
             "scenario": "Compra", "step": "hago click", "element_name": "save",
             "action": "click", "original_selector": f"#old-{i}",
             "suggested_selector": f"#new-{i}", "page_url": URL, "success": i % 3 != 0}
            for i in range(count)]


def managers(kind):
    """A fresh, enabled manager of each implementation."""
    manager = kind()
    manager.enabled = True
    manager.log_suggestions = True
    return manager


# ---- the operations: (name, setup(kind) -> zero-argument callable) --------

def op_infer(module):
    return lambda: module._infer_action_from_step(STEP_TEXT)


def op_valid(kind):
    manager = managers(kind)
    return lambda: manager._is_valid_selector(SELECTOR)


def op_clean(kind):
    manager = managers(kind)
    manager._provider = Provider([FENCED_REPLY])
    return lambda: manager._call_gemini("prompt")


def op_prompt(kind):
    manager = managers(kind)
    return lambda: manager._build_prompt(**CONTEXT)


def op_retry(kind):
    manager = managers(kind)
    return lambda: manager._build_retry_prompt(**CONTEXT, failed_attempts=REJECTED)


def op_cache_hit(kind):
    manager = managers(kind)
    manager._cache[f"#old|{URL}"] = "#new"
    page = Page({})
    return lambda: manager.attempt_heal(page, "#old", "save_button", "click")


def op_summary(kind):
    manager = managers(kind)
    manager.healing_log = log_entries(2000)
    return manager.get_healing_summary


def op_report(kind):
    manager = managers(kind)
    manager.healing_log = log_entries(2000)
    return manager.get_healing_report_entries


def op_step_hooks(module):
    context, step = Context(), Named("hago click en el botón Guardar")
    before, after = module.before_step, module.after_step

    def both():
        before(context, step)
        after(context, step)
    return both


def full_loop(kind, replies, matches):
    manager = managers(kind)
    manager._provider = Provider(replies)
    page = Page(matches)

    def heal():
        result = manager.attempt_heal(page, "#old-save", "save_button", "click",
                                      "hago click en Guardar", "Compra", "Checkout")
        manager.clear_cache()
        manager.clear_log()
        return result
    return heal


def op_heal_first(kind):
    return full_loop(kind, ["#save"], {"#save": 1})


def op_heal_fails(kind):
    return full_loop(kind, ["#gone-1", "#gone-2", "#gone-3"], {})


def op_verify(kind):
    manager = managers(kind)
    page = Page({"#save": 1})
    return lambda: manager._verify_selector(page, "#save")


def op_register(kind):
    manager = managers(kind)

    def register():
        manager._register_healing(failed_selector="#old", suggested_selector="#new",
                                  element_name="save", action_context="click", step_text="paso",
                                  scenario_name="Compra", feature_name="Checkout", page_url=URL,
                                  success=True)
        manager.healing_log.clear()
    return register


def op_construct(kind):
    return kind


MANAGERS = (selfmend.SelfHealingManager, python_twins.SelfHealingManager)
HOOKS = (stephook, python_twins)

# name, factory, (build, python), minimum speed-up wanted
OPERATIONS = [
    ("_infer_action_from_step", op_infer, HOOKS, 1.5),
    ("_is_valid_selector", op_valid, MANAGERS, 3.0),
    ("_call_gemini answer cleaning", op_clean, MANAGERS, 2.0),
    ("_build_prompt, 15,000 chars", op_prompt, MANAGERS, 1.0),
    ("_build_retry_prompt, 3 rejected", op_retry, MANAGERS, 2.5),
    ("attempt_heal cache hit", op_cache_hit, MANAGERS, 1.2),
    ("get_healing_summary, 2,000", op_summary, MANAGERS, 2.0),
    ("get_healing_report_entries, 2,000", op_report, MANAGERS, 1.0),
    ("before_step + after_step", op_step_hooks, HOOKS, 0.95),
    ("attempt_heal, healed at 1st call", op_heal_first, MANAGERS, 1.2),
    ("attempt_heal, fails after 3", op_heal_fails, MANAGERS, 1.2),
    ("_verify_selector, one match", op_verify, MANAGERS, 1.2),
    ("_register_healing", op_register, MANAGERS, 1.5),
    ("SelfHealingManager()", op_construct, MANAGERS, 1.2),
]


def install_hook_stand_ins():
    """Both step-hook implementations call the same plug-in manager and
    soft-assertion stand-ins."""
    plugins = Plugins()
    for module in HOOKS:
        module.__dict__["_plugin_manager"] = plugins
        module.__dict__["after_step_soft_assertions"] = no_soft_assertions


def check_same(name, build, python):
    ours, theirs = build(), python()
    if name.startswith("SelfHealingManager"):
        ours, theirs = vars(ours), vars(theirs)
    if name.startswith("get_healing_summary"):
        ours, theirs = dict(ours, healings=None), dict(theirs, healings=None)
    if ours != theirs:
        raise SystemExit(f"{name}: the two implementations disagree:\n{ours!r}\n{theirs!r}")


def per_call(function, loops):
    start = time.perf_counter_ns()
    for _ in range(loops):
        function()
    return (time.perf_counter_ns() - start) / loops


def calibrate(function):
    loops = 1
    while per_call(function, loops) * loops < 20e6:
        loops *= 2
    return loops


def measure(rounds):
    results = []
    for name, factory, (build_kind, python_kind), wanted in OPERATIONS:
        build, python = factory(build_kind), factory(python_kind)
        check_same(name, build, python)
        loops = calibrate(python)
        build_times, python_times = [], []
        for _ in range(rounds):
            build_times.append(per_call(build, loops))
            python_times.append(per_call(python, loops))
        build_ns, python_ns = statistics.median(build_times), statistics.median(python_times)
        results.append((name, python_ns, build_ns, python_ns / build_ns, wanted))
    return results


def show(value_ns):
    return f"{value_ns / 1000:.2f} us" if value_ns < 1e6 else f"{value_ns / 1e6:.2f} ms"


def print_table(results):
    print(f"Python {sys.version.split()[0]}, medians of interleaved rounds")
    print(f"| {'operation':38} | {'plain Python':>12} | {'this build':>12} | speed-up | target |")
    print(f"|{'-' * 40}|{'-' * 14}|{'-' * 14}|----------|--------|")
    for name, python_ns, build_ns, ratio, wanted in results:
        mark = "" if ratio >= wanted else "  (below)"
        print(f"| {name:38} | {show(python_ns):>12} | {show(build_ns):>12} | x{ratio:7.2f} | "
              f">= {wanted:<4}|{mark}")
    worst = min(results, key=lambda row: row[3] / row[4])
    print(f"worst against its target: {worst[0]}: x{worst[3]:.2f} (target {worst[4]})")
    print(f"lowest speed-up: x{min(row[3] for row in results):.2f}")


def rss_kib():
    with open("/proc/self/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return resource.getrusage(resource.RUSAGE_SELF).ru_maxrss


def growth(function, batches, batch):
    """Heap (tracemalloc) and RSS growth from the end of the first batch to
    the end of the last: bounded interpreter caches fill in the first."""
    for _ in range(batch):
        function()
    gc.collect()
    tracemalloc.start()
    heap_before, rss_before = tracemalloc.get_traced_memory()[0], rss_kib()
    for _ in range(batches - 1):
        for _ in range(batch):
            function()
    gc.collect()
    heap_after, rss_after = tracemalloc.get_traced_memory()[0], rss_kib()
    tracemalloc.stop()
    return heap_after - heap_before, rss_after - rss_before


def memory():
    """The growth lines; the console lines of the loops go to the sink."""
    lines = []
    cache_hit = op_cache_hit(selfmend.SelfHealingManager)
    heap, rss = growth(cache_hit, 10, 100_000)
    lines.append(f"1,000,000 cache hits: heap {heap:+d} bytes, RSS {rss:+d} KiB")
    for name, factory in (("healed at 1st call", op_heal_first), ("fails after 3", op_heal_fails)):
        loop = factory(selfmend.SelfHealingManager)
        heap, rss = growth(loop, 10, 10_000)
        lines.append(f"100,000 full loops, {name}: heap {heap:+d} bytes, RSS {rss:+d} KiB")
    return lines


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--memory", action="store_true", help="check heap and RSS flatness")
    parser.add_argument("--rounds", type=int, default=9)
    options = parser.parse_args()
    install_hook_stand_ins()
    # Records of both implementations are made and handled, without the
    # last-resort handler's output.
    logging.getLogger().addHandler(logging.NullHandler())
    # Both implementations print the same console lines; they go nowhere.
    with open(os.devnull, "w") as sink, contextlib.redirect_stdout(sink):
        report = memory() if options.memory else None
        results = None if options.memory else measure(options.rounds)
    if report is not None:
        print("\n".join(report))
    else:
        print_table(results)


if __name__ == "__main__":
    main()
