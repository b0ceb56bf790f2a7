"""Benchmarks of the healing manager's hot paths, with pytest-benchmark:

    .venv/bin/python -m pip install pytest-benchmark
    .venv/bin/python -m pytest benchmarks --benchmark-only

A repeated failure of a known selector on the same address should cost one
read of the page's url and one dict lookup; the prompt for a page capped at
15000 characters of HTML is built once per AI call. The memory benchmark
reports how much the heap grows over many cache hits (it should not).
"""
import tracemalloc

import pytest

from tervana_framework.core.selfmend import SelfHealingManager

HTML = "<div class='row'><button id='save'>Guardar</button></div>" * 270  # ~15000 chars


class Page:
    url = "https://shop.example/checkout"


@pytest.fixture
def manager():
    healer = SelfHealingManager()
    healer.enabled = True
    healer._cache["#old|" + Page.url] = "#new"
    return healer


def test_cache_hit(benchmark, manager):
    page = Page()
    result = benchmark(manager.attempt_heal, page, "#old", "save_button", "click")
    assert result == "#new"


def test_first_prompt(benchmark, manager):
    prompt = benchmark(
        manager._build_prompt, "#old", "save_button", "hacer click en el elemento",
        "hago click en Guardar", "Compra", "Checkout", Page.url, "Checkout", HTML,
    )
    assert HTML in prompt


def test_selector_form(benchmark, manager):
    assert benchmark(manager._is_valid_selector, "div.card > button[data-testid='save']:nth-child(2)")


def test_cache_hits_do_not_grow_the_heap(benchmark, manager):
    page = Page()

    def many_hits():
        for _ in range(10_000):
            manager.attempt_heal(page, "#old", "save_button", "click")

    many_hits()  # warm up caches of the interpreter itself
    tracemalloc.start()
    before = tracemalloc.get_traced_memory()[0]
    benchmark.pedantic(many_hits, rounds=3)
    grown = tracemalloc.get_traced_memory()[0] - before
    tracemalloc.stop()
    benchmark.extra_info["heap_growth_bytes"] = grown
    print(f"heap growth over 30000 cache hits: {grown} bytes")
