"""Healing as the framework meets it: a broken selector on a page in headless
Chromium, a scripted AI provider, and Playwright acting on what comes back."""
import pytest
from playwright.sync_api import Error as PlaywrightError

from page_fixtures_healing import (  # noqa: F401  (fixtures)
    ScriptedProvider,
    live_page,
    manager,
)

ORDER_URL = "https://app.example/orders/new"
ORDER_HTML = """<html><head><title>Nuevo pedido</title></head><body>
<form onsubmit="return false">
  <button id="submit-order-v2" onclick="document.querySelector('#done').textContent='enviado'">
    Enviar pedido</button>
</form>
<p id="done"></p>
</body></html>"""

TWIN_HTML = """<html><head><title>Pago</title></head><body>
<button class="pay" style="display:none" onclick="document.title='hidden'">Pagar</button>
<button class="pay" onclick="document.title='visible'">Pagar</button>
</body></html>"""

SALESFORCE_URL = "https://acme.lightning.force.com/lightning/r/Account/001/view"
SALESFORCE_HTML = """<html><head><title>Cuenta | Salesforce</title></head>
<body class="desktop">
  <button id="save" disabled>Guardar</button>
  <button name="SaveEdit" onclick="document.title='saved'">Guardar</button>
</body></html>"""


def serve(page, url, html):
    page.route(url, lambda route: route.fulfill(body=html, content_type="text/html"))
    page.goto(url)
    return page


def heal(manager, page, failed, element="submit_button", action="click"):
    return manager.attempt_heal(page, failed, element, action,
                                "Cuando envío el pedido", "Pedido nuevo", "Pedidos")


def test_changed_id_is_healed_and_remembered(manager, live_page, capsys, manager_records):
    page = serve(live_page, ORDER_URL, ORDER_HTML)
    manager._provider = provider = ScriptedProvider(["#submit-order-old", "#submit-order-v2"])

    healed = heal(manager, page, "#submit-order")

    assert healed == "#submit-order-v2"
    out = capsys.readouterr().out
    assert "\n🔧 SELF-HEALING ACTIVADO\n" in out
    assert "   Selector sugerido por IA:    #submit-order-v2\n" in out
    assert "   🔄 Resuelto en intento #2 de IA\n" in out
    assert [(e["suggested_selector"], e["success"]) for e in manager.healing_log] == [
        ("#submit-order-old", False), ("#submit-order-v2", True)]
    assert [e["status"] for e in manager.get_healing_report_entries()] == ["failed", "healed"]
    assert manager_records() == [
        ("WARNING", "SELF_HEALING: Selector '#submit-order-old' encontró 0 elementos. Rechazando.")]

    assert heal(manager, page, "#submit-order") == "#submit-order-v2"
    assert len(provider.prompts) == 2 and len(manager.healing_log) == 2
    assert capsys.readouterr().out == ""
    assert manager_records()[-1] == (
        "INFO", "SELF_HEALING: Usando selector cacheado: #submit-order-v2")

    page.click(healed)
    assert page.text_content("#done") == "enviado"


def test_hidden_twin_is_skipped(manager, live_page, capsys):
    page = serve(live_page, "https://app.example/pay", TWIN_HTML)
    manager._provider = ScriptedProvider([".pay"])

    healed = heal(manager, page, "#pay-button", "pay_button")

    assert healed == ".pay >> nth=1"
    assert "   ℹ️  Múltiples elementos, usando el #2 (visible)\n" in capsys.readouterr().out
    assert manager.healing_log[-1]["suggested_selector"] == healed
    page.click(healed)
    assert page.title() == "visible"


def test_salesforce_wants_an_enabled_single_match(manager, live_page, capsys,
                                                  manager_records):
    page = serve(live_page, SALESFORCE_URL, SALESFORCE_HTML)
    manager._provider = provider = ScriptedProvider(["#save", "button[name='SaveEdit']"])

    healed = heal(manager, page, "#save-record", "save_button")

    assert healed == "button[name='SaveEdit']"
    assert "- **¿Es Salesforce?**: Sí, aplicar reglas especiales" in provider.prompts[0]
    assert "   ❌ Rechazado: elemento encontrado pero no visible/interactuable\n" in \
        capsys.readouterr().out
    assert manager_records() == [
        ("WARNING", "SELF_HEALING (Salesforce): El selector encontró elemento pero NO es "
                    "interactuable (podría estar deshabilitado o hidden).")]
    assert manager._failed_suggestions == {f"#save-record|{SALESFORCE_URL}": ["#save"]}
    page.click(healed)
    assert page.title() == "saved"


class ClosingProvider(ScriptedProvider):
    """Answers after the page it was asked about has gone away."""

    def __init__(self, page, answers):
        super().__init__(answers)
        self.page = page

    def generate(self, prompt, temperature=0.1):
        self.page.close()
        return super().generate(prompt, temperature)


def test_page_closed_while_the_ai_thinks(manager, live_page, capsys, manager_records):
    page = serve(live_page, ORDER_URL, ORDER_HTML)
    manager.max_retries = 0
    manager._provider = ClosingProvider(page, ["#submit-order-v2"])

    assert heal(manager, page, "#submit-order") is None

    out = capsys.readouterr().out.splitlines()
    assert "   ❌ Rechazado: 0 elementos encontrados en la página" in out
    assert "     - '#submit-order-v2' → 0 elementos encontrados en la página" in out
    [(level, message)] = manager_records()
    assert level == "ERROR"
    assert message.startswith("SELF_HEALING: Error verificando selector '#submit-order-v2': ")
    assert "closed" in message
    assert [(e["suggested_selector"], e["success"], e["page_url"])
            for e in manager.healing_log] == [("#submit-order-v2", False, ORDER_URL)]
    assert manager._cache == {}


def test_page_closed_with_calls_left_reaches_the_caller(manager, live_page, capsys):
    page = serve(live_page, ORDER_URL, ORDER_HTML)
    manager._provider = ClosingProvider(page, ["#submit-order-v2"])

    # The next prompt needs the page's title, which a closed page cannot give.
    with pytest.raises(PlaywrightError, match="closed"):
        heal(manager, page, "#submit-order")

    assert manager._failed_suggestions == {f"#submit-order|{ORDER_URL}": ["#submit-order-v2"]}
    assert [e["success"] for e in manager.healing_log] == [False]


def test_page_closed_before_healing_reaches_the_caller(manager, live_page, manager_records):
    page = serve(live_page, ORDER_URL, ORDER_HTML)
    page.close()
    manager._provider = provider = ScriptedProvider(["#submit-order-v2"])

    with pytest.raises(PlaywrightError, match="closed"):
        heal(manager, page, "#submit-order")

    assert provider.prompts == [] and manager.healing_log == []
    assert manager_records() == [
        ("WARNING", "SELF_HEALING: Error capturando HTML: Page.evaluate: Target page, context "
                    "or browser has been closed")]
