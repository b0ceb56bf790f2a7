"""Pictures of healed elements, taken by the element locator right after a healing."""

import struct

import pytest

from tervana_framework.core.healing.element_locator import ElementLocator
from tervana_framework.core.reporting.healing_report import RunFolder
from tervana_framework.core.healing.page_objects import PageObject, PageObjects
from tervana_framework.core.reporting.report_artifacts import ElementScreenshots

PAGE = """
<button id="signin" style="width:120px;height:30px">Entrar</button>
<p id="hidden" style="display:none">oculto</p>
"""


class FixedHealer:
    def __init__(self, answer):
        self.answer = answer

    def attempt_heal(self, page, failed_selector, *context):
        return self.answer


def png_size(data: bytes) -> tuple[int, int]:
    assert data.startswith(b"\x89PNG")
    return struct.unpack(">II", data[16:24])


@pytest.mark.parametrize("answer, act, picture", [
    ("#signin", lambda locator: locator.click("login.button"), (120, 30)),
    ("#hidden", lambda locator: locator.text("login.button"), None),  # nothing to see: no picture, no error
], ids=["visible", "hidden"])
def test_a_healed_element_gets_its_picture(page, tmp_path, answer, act, picture):
    page.set_content(PAGE)
    pages = PageObjects({"login": PageObject("login", elements={"button": "#btn-login"}, path=tmp_path / "login.yaml")})
    locator = ElementLocator(page, pages, healer=FixedHealer(answer), timeout_ms=200,
                             screenshot=ElementScreenshots(RunFolder(tmp_path, "run")))
    act(locator)
    (event,) = locator.journal.events
    if picture is None:
        assert event.screenshot == ""
    else:
        assert event.screenshot == "run/elements/login-button.png"
        assert png_size((tmp_path / event.screenshot).read_bytes()) == picture
