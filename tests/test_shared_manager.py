"""One manager shared by several threads: each request sees only its own
verification, and a provider may heal again from inside a request."""
import sys
import threading

import pytest

from tervana_framework.core.selfmend import SelfHealingManager

THREADS = 8
HEALS_PER_THREAD = 60
# Two matches, the first hidden: verification picks the second.
SEVERAL = "button.save"
# One visible match: no index is chosen.
SINGLE = "#save"


class Locator:
    def __init__(self, page, selector, index=None):
        self.page, self.selector, self.index = page, selector, index

    def count(self):
        return self.page.matches.get(self.selector, 0)

    def nth(self, index):
        return Locator(self.page, self.selector, index)

    def is_visible(self):
        return self.index != 0 if self.selector == SEVERAL else True


class Page:
    url = "https://shop.example/checkout"
    matches = {SEVERAL: 2, SINGLE: 1}

    def title(self):
        return "Checkout"

    def evaluate(self, script):
        return "<main><button>Guardar</button></main>"

    def locator(self, selector):
        return Locator(self, selector)


class Provider:
    """Answers from the failed selector named in the prompt."""

    def generate(self, prompt, temperature):
        return SEVERAL if "#gone-several" in prompt else SINGLE


@pytest.fixture
def manager():
    healer = SelfHealingManager()
    healer.enabled = True
    healer.log_suggestions = False
    healer._provider = Provider()
    return healer


@pytest.fixture
def tiny_switch_interval():
    before = sys.getswitchinterval()
    sys.setswitchinterval(1e-6)
    yield
    sys.setswitchinterval(before)


def test_threads_sharing_a_manager_never_mix_requests(manager, tiny_switch_interval, capsys):
    expected = {"several": f"{SEVERAL} >> nth=1", "single": SINGLE}
    wrong = []

    def heal_many(number):
        page = Page()
        for i in range(HEALS_PER_THREAD):
            kind = "several" if (number + i) % 2 else "single"
            failed = f"#gone-{kind}-{number}-{i}"
            got = manager.attempt_heal(page, failed, "save_button", "click")
            if got != expected[kind] or manager._cache[f"{failed}|{Page.url}"] != got:
                wrong.append((failed, got))

    threads = [threading.Thread(target=heal_many, args=(n,)) for n in range(THREADS)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join(60)
    assert not any(thread.is_alive() for thread in threads)
    capsys.readouterr()
    assert wrong == []
    assert len(manager.healing_log) == THREADS * HEALS_PER_THREAD


def test_provider_may_heal_again_from_inside_a_request(manager, capsys):
    inner = []

    class HealingProvider:
        def generate(self, prompt, temperature):
            if "#gone-single" in prompt and not inner:
                inner.append(manager.attempt_heal(Page(), "#gone-several-inner", "save", "click"))
            return SEVERAL if "#gone-several" in prompt else SINGLE

    manager._provider = HealingProvider()
    outcome = []
    worker = threading.Thread(
        target=lambda: outcome.append(manager.attempt_heal(Page(), "#gone-single", "save", "click"))
    )
    worker.start()
    worker.join(30)
    assert not worker.is_alive(), "a nested attempt_heal on the same thread must not wait"
    capsys.readouterr()
    assert inner == [f"{SEVERAL} >> nth=1"]
    assert outcome == [SINGLE]
