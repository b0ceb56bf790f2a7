"""Times each hot path of the compiled modules against the same behaviour
written in plain Python (python_twins.py), interleaved in one process, and
prints the speed-up of each (Python time / build time) and the worst.

    .venv/bin/python benchmarks/compare.py            # timings
    .venv/bin/python benchmarks/compare.py --memory   # heap and RSS flatness
    .venv/bin/python benchmarks/compare.py --cython   # plus python_twins.py compiled with Cython
    .venv/bin/python benchmarks/compare.py --only _verify   # just the matching rows
    .venv/bin/python benchmarks/compare.py --floor    # four rows against the least work they must do

With --cython, python_twins.py is compiled unchanged with Cython (default
directives, and again with the usual speed directives; cython_twins.py) and
timed in the same rounds; the table adds the build's speed-up over the faster
Cython variant of each row. Without Cython installed, or when a variant does
not compile, the script says so and leaves that column out.

Every pair is first checked to give the same result, so the figures compare
the same work. Each sample runs long enough (about 20 ms) for the clock to be
exact and is timed on this thread's CPU clock, so time the scheduler gives to
other processes is not counted; pin the process to one core (taskset -c N)
on a shared machine. The speed-up of a row is the median of its per-round
ratios, shown with their lowest and highest.
"""
import argparse
import contextlib
import gc
import logging
import os
import re
import resource
import statistics
import sys
import time
import tracemalloc
from pathlib import Path

sys.path.insert(0, str(Path(__file__).parent))

import cython_twins  # noqa: E402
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


# The prompts are asked for with their keywords spelled out, as the healing
# loop asks for them: a call with **CONTEXT would time the unpacking of a
# dict, which a Python function binds for free and a C method does not.
def op_prompt(kind):
    manager = managers(kind)
    (failed_selector, element_name, action_context, step_text, scenario_name, feature_name,
     page_url, page_title, html_content) = CONTEXT.values()
    return lambda: manager._build_prompt(
        failed_selector=failed_selector, element_name=element_name,
        action_context=action_context, step_text=step_text, scenario_name=scenario_name,
        feature_name=feature_name, page_url=page_url, page_title=page_title,
        html_content=html_content)


def op_retry(kind):
    manager = managers(kind)
    (failed_selector, element_name, action_context, step_text, scenario_name, feature_name,
     page_url, page_title, html_content) = CONTEXT.values()
    return lambda: manager._build_retry_prompt(
        failed_selector=failed_selector, element_name=element_name,
        action_context=action_context, step_text=step_text, scenario_name=scenario_name,
        feature_name=feature_name, page_url=page_url, page_title=page_title,
        html_content=html_content, failed_attempts=REJECTED)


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


def manager_class(twins):
    return twins.SelfHealingManager


def hook_module(twins):
    return twins


BUILD = {manager_class: selfmend.SelfHealingManager, hook_module: stephook}
# (label, module) of the twin modules timed against the build, plain Python first;
# main() adds the Cython-compiled ones.
TWINS = [("plain Python", python_twins)]

# name, factory, what it takes from a module of twins, minimum speed-up wanted
OPERATIONS = [
    ("_infer_action_from_step", op_infer, hook_module, 1.5),
    ("_is_valid_selector", op_valid, manager_class, 3.0),
    ("_call_gemini answer cleaning", op_clean, manager_class, 2.0),
    ("_build_prompt, 15,000 chars", op_prompt, manager_class, 1.0),
    ("_build_retry_prompt, 3 rejected", op_retry, manager_class, 2.5),
    ("attempt_heal cache hit", op_cache_hit, manager_class, 1.2),
    ("get_healing_summary, 2,000", op_summary, manager_class, 2.0),
    ("get_healing_report_entries, 2,000", op_report, manager_class, 1.0),
    ("before_step + after_step", op_step_hooks, hook_module, 0.95),
    ("attempt_heal, healed at 1st call", op_heal_first, manager_class, 1.2),
    ("attempt_heal, fails after 3", op_heal_fails, manager_class, 1.2),
    ("_verify_selector, one match", op_verify, manager_class, 1.2),
    ("_register_healing", op_register, manager_class, 1.5),
    # Once per run, and every setting read through os.getenv as Python reads it.
    ("SelfHealingManager()", op_construct, manager_class, 0.75),
]


def install_hook_stand_ins():
    """Both step-hook implementations call the same plug-in manager and
    soft-assertion stand-ins."""
    plugins = Plugins()
    for module in (stephook, *(twins for _, twins in TWINS)):
        module.__dict__["_plugin_manager"] = plugins
        module.__dict__["after_step_soft_assertions"] = no_soft_assertions


def check_same(name, build, python, label):
    ours, theirs = build(), python()
    if name.startswith("SelfHealingManager"):
        ours, theirs = vars(ours), vars(theirs)
    if name.startswith("get_healing_summary"):
        ours, theirs = dict(ours, healings=None), dict(theirs, healings=None)
    if ours != theirs:
        raise SystemExit(f"{name}: the build and {label} disagree:\n{ours!r}\n{theirs!r}")


def per_call(function, loops):
    start = time.thread_time_ns()
    for _ in range(loops):
        function()
    return (time.thread_time_ns() - start) / loops


def calibrate(function):
    loops = 1
    while per_call(function, loops) * loops < 20e6:
        loops *= 2
    return loops


def measure(rounds):
    """Rows of (name, build ns, [ns of each twin in TWINS], wanted, [plain
    Python's time over the build's in each round])."""
    results = []
    for name, factory, pick, wanted in OPERATIONS:
        build = factory(BUILD[pick])
        twins = [factory(pick(module)) for _, module in TWINS]
        for (label, _), twin in zip(TWINS, twins):
            check_same(name, build, twin, label)
        loops = calibrate(twins[0])
        build_times, twin_times = [], [[] for _ in twins]
        for _ in range(rounds):
            build_times.append(per_call(build, loops))
            for times, twin in zip(twin_times, twins):
                times.append(per_call(twin, loops))
        ratios = [python / ours for python, ours in zip(twin_times[0], build_times)]
        results.append((name, statistics.median(build_times),
                        [statistics.median(times) for times in twin_times], wanted, ratios))
    return results


def show(value_ns):
    return f"{value_ns / 1000:.2f} us" if value_ns < 1e6 else f"{value_ns / 1e6:.2f} ms"


def print_table(results):
    """Python's and each twin's time, the build's, its speed-up over Python
    (the median of the per-round ratios, then their range) against the
    target and, with Cython, over the faster Cython variant."""
    compiled = len(TWINS) > 1
    labels = [label for label, _ in TWINS]
    print(f"Python {sys.version.split()[0]}, thread CPU time, medians of "
          f"{len(results[0][4])} interleaved rounds")
    heading = "".join(f" {label:>12} |" for label in labels)
    print(f"| {'operation':38} |{heading} {'this build':>12} | speed-up |   min-max   | target |"
          + (" over Cython |" if compiled else ""))
    print(f"|{'-' * 40}|" + f"{'-' * 14}|" * (len(labels) + 1) + "----------|-------------|"
          "--------|" + ("-------------|" if compiled else ""))
    over_python, over_cython = [], []
    for name, build_ns, twin_ns, wanted, ratios in results:
        ratio = statistics.median(ratios)
        over_python.append((ratio / wanted, ratio, wanted, name))
        times = "".join(f" {show(ns):>12} |" for ns in twin_ns)
        line = (f"| {name:38} |{times} {show(build_ns):>12} | x{ratio:7.2f} | "
                f"{min(ratios):5.2f}-{max(ratios):<5.2f} | >= {wanted:<4}|")
        if compiled:
            cython_ratio = min(twin_ns[1:]) / build_ns
            over_cython.append((cython_ratio, name))
            line += f"      x{cython_ratio:5.2f} |"
        print(line + ("" if ratio >= wanted else "  (below target)"))
    _, ratio, wanted, name = min(over_python)
    print(f"worst against its target: {name}: x{ratio:.2f} (target {wanted})")
    print(f"lowest speed-up over Python: x{min(row[1] for row in over_python):.2f}")
    if compiled:
        ratio, name = min(over_cython)
        print(f"lowest speed-up over Cython: {name}: x{ratio:.2f}")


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


def marked(name):
    return f"\ue000{name}\ue001"


def prompt_pieces():
    """The first prompt as the pieces a bare join would put together: the
    build's fixed texts with CONTEXT's values between them."""
    text = selfmend.SelfHealingManager()._build_prompt(**{name: marked(name) for name in CONTEXT})
    return [CONTEXT[piece[1:-1]] if piece.startswith("\ue000") else piece
            for piece in re.split("(\ue000\\w+\ue001)", text)]


REPORT_KEYS = ("type", "status", "message", "step", "scenario", "feature", "timestamp",
               "success", "original_selector", "suggested_selector")


def report_texts():
    """The fixed texts of the report entries, taken from the build: the
    type, the two statuses and each message's three pieces."""
    manager = selfmend.SelfHealingManager()
    manager.healing_log = [dict(log_entries(1)[0], success=success,
                                original_selector=marked("o"), suggested_selector=marked("s"))
                           for success in (True, False)]
    healed, failed = manager.get_healing_report_entries()
    pieces = [tuple(re.split("\ue000\\w\ue001", entry["message"])) for entry in (healed, failed)]
    return (healed["type"], healed["status"], failed["status"], *pieces[0], *pieces[1])


def floor_rows(floor):
    """(name, build, plain Python, least work) for the rows whose time is
    mostly calls into Python code or copying; the same inputs as their rows."""
    manager = managers(selfmend.SelfHealingManager)
    page = Page({"#save": 1})
    context, step = Context(), Named("hago click en el botón Guardar")
    action = stephook._infer_action_from_step(step.name)
    plugins = stephook.__dict__["_plugin_manager"]
    pieces = prompt_pieces()
    log, texts = log_entries(2000), report_texts()
    return [
        ("_verify_selector, one match", op_verify(selfmend.SelfHealingManager),
         op_verify(python_twins.SelfHealingManager),
         lambda: floor.verify_one_match(manager, page, "#save")),
        ("before_step + after_step", op_step_hooks(stephook), op_step_hooks(python_twins),
         lambda: floor.step_hooks(context, step, action, plugins, no_soft_assertions)),
        ("_build_prompt, 15,000 chars", op_prompt(selfmend.SelfHealingManager),
         op_prompt(python_twins.SelfHealingManager), lambda: "".join(pieces)),
        ("get_healing_report_entries, 2,000", op_report(selfmend.SelfHealingManager),
         op_report(python_twins.SelfHealingManager),
         lambda: floor.report_entries(log, REPORT_KEYS + ("step", "scenario", "feature",
                                                           "timestamp"), texts)),
    ]


def print_floors(floor, rounds):
    print(f"Python {sys.version.split()[0]}, thread CPU time, medians of interleaved rounds")
    print(f"| {'operation':34} | plain Python | this build |  least work | build over it |")
    print(f"|{'-' * 36}|--------------|------------|-------------|---------------|")
    for name, build, python, calls in floor_rows(floor):
        if build() != calls():
            raise SystemExit(f"{name}: the build and its least work disagree")
        loops = calibrate(python)
        times = [[], [], []]
        for _ in range(rounds):
            for samples, function in zip(times, (python, build, calls)):
                samples.append(per_call(function, loops))
        python_ns, build_ns, floor_ns = (statistics.median(samples) for samples in times)
        print(f"| {name:34} | {show(python_ns):>12} | {show(build_ns):>10} | "
              f"{show(floor_ns):>11} | {(build_ns - floor_ns) / floor_ns:>+12.0%} |")
    print("least work: only the calls into the stand-ins' Python code, the bare join of the "
          "prompt's pieces, the report's dicts built in C (call_floor.py)")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--memory", action="store_true", help="check heap and RSS flatness")
    parser.add_argument("--cython", action="store_true",
                        help="also time python_twins.py compiled with Cython")
    parser.add_argument("--rounds", type=int, default=9)
    parser.add_argument("--only", metavar="TEXT",
                        help="time only the operations whose name contains TEXT")
    parser.add_argument("--floor", action="store_true",
                        help="time the rows bound by calls into Python code or by copying "
                             "against the least work they must do")
    options = parser.parse_args()
    if options.floor:
        import call_floor
        floor, note = call_floor.build()
        print(note)
        if floor is None:
            raise SystemExit(1)
        install_hook_stand_ins()
        logging.getLogger().addHandler(logging.NullHandler())
        print_floors(floor, options.rounds)
        return
    if options.only:
        OPERATIONS[:] = [row for row in OPERATIONS if options.only in row[0]]
    if options.cython and not options.memory:
        compiled, note = cython_twins.build()
        print(note)
        TWINS.extend(compiled)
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
