"""The page scan in headless Chromium: each candidate it reads, in its lean JSON, is the
fingerprint the one-element read (`locator.evaluate`, Playwright's own serialiser) gives."""

import pytest

from tervana_framework.core.element_memory import Fingerprint, fingerprint_of
from tervana_framework.core.element_memory.fingerprint import Ancestor, scan

ROWS = "".join(
    f'<tr class="{"odd" if i % 2 else "even"}"><td>Item {i}</td>'
    f'<td><label for="qty{i}">Quantity</label><input id="qty{i}" name="qty{i}" value="{i}"></td>'
    f'<td><button class="btn del" data-testid="delete-{i}"{" disabled" if i == 3 else ""}>Delete</button></td></tr>'
    for i in range(1, 6))
PAGE = f"""<header id="top"><a href="/home" title="Home">Home</a>
<nav aria-label="Main"><ul><li><a href="/a">A</a></li><li><a href="/b" aria-current="page">B</a></li></ul></nav></header>
<main><h1>Cart</h1><p>Your items, <strong>five</strong> of them.</p>
<form id="cart"><table>{ROWS}</table>
<input type="search" placeholder="Find" readonly><textarea aria-label="Note"></textarea>
<select name="country"><option>Spain</option></select><div contenteditable="true">Draft</div>
<my-toggle role="switch" aria-label="Gift wrap"></my-toggle><summary>More</summary>
<input type="submit" value="Pay now"><span role="button" tabindex="0">Help</span></form>
<footer><img alt="Logo" src="data:,"><small>2026</small></footer></main>"""


@pytest.mark.parametrize("tag, kind", [("", ""), ("button", "control"), ("input", "field"), ("p", "text")])
def test_every_scanned_candidate_is_the_fingerprint_of_the_element_itself(page, tag, kind):
    page.set_content(PAGE)
    scanned = scan(page, tag, kind)
    assert scanned
    for candidate in scanned:
        found = candidate.fingerprint
        assert found.group is not None
        alone = fingerprint_of(page.locator(f"xpath={found.xpath}"), timeout=2000)
        found.group = None
        assert found == alone


def test_a_fingerprint_read_back_gets_fresh_defaults_and_ignores_what_it_does_not_know():
    first, second = Fingerprint.from_dict({"tag": "a", "ancestry": [{"tag": "li", "newer": 1}]}), Fingerprint.from_dict({})
    assert first == Fingerprint(tag="a", ancestry=[Ancestor(tag="li")])
    first.classes.append("x"), first.test_ids.update(x="1"), first.ancestry[0].classes.append("x")
    assert second == Fingerprint() and Fingerprint.from_dict({"ancestry": [{}]}).ancestry == [Ancestor()]
