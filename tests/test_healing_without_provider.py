"""With no usable AI provider the healing manager warns once and the run goes on unhealed."""

import logging

import pytest

from tervana_framework.core.healing.element_locator import ElementLocator, ElementNotFoundError
from tervana_framework.core.healing.page_objects import PageObject, PageObjects
from tervana_framework.core.selfmend import SelfHealingManager

PAGE_OBJECTS = PageObjects({"home": PageObject("home", elements={"old": "#gone", "ok": "#ok"})})


@pytest.mark.parametrize("provider, reason", [
    ("watson", "Unknown AI_PROVIDER 'watson'"),
    ("gemini", "GEMINI_API_KEY"),
], ids=["unknown-name", "missing-key"])
def test_broken_selectors_fail_plainly_and_working_ones_still_work(page, monkeypatch, caplog, provider, reason):
    monkeypatch.setenv("SELF_HEALING_ENABLED", "true")
    monkeypatch.setenv("AI_PROVIDER", provider)
    monkeypatch.delenv("GEMINI_API_KEY", raising=False)
    page.set_content("<button id='ok' onclick=\"document.title='done'\">OK</button>")
    locator = ElementLocator(page, PAGE_OBJECTS, healer=SelfHealingManager(), timeout_ms=1000)
    with caplog.at_level(logging.WARNING):
        with pytest.raises(ElementNotFoundError, match="self-healing is off"):
            locator.click("old")
    warnings = [r.getMessage() for r in caplog.records if "No se pudo inicializar proveedor de IA" in r.getMessage()]
    assert len(warnings) == 1 and reason in warnings[0]
    locator.click("ok")
    assert page.title() == "done"
