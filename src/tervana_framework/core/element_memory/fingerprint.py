"""An element's fingerprint: what identifies it on its page, taken with one `evaluate`.

The same JavaScript function reads one found element (`locator.evaluate`) and every candidate
of a page (`page.evaluate`), so a remembered fingerprint and a live candidate are always
described alike. Besides identity (tag, ids, names, texts, ancestry) it carries the few facts
the heal guard needs about the live element (editable, disabled, interactive descendants).
"""

from dataclasses import asdict, dataclass, field, fields

TEST_ID_ATTRIBUTES = ("data-testid", "data-test", "data-qa", "data-cy")
TEXT_CAP = 200       # characters of visible text and label kept
ANCESTRY_DEPTH = 4   # ancestors described, nearest first
CANDIDATE_CAP = 3000  # most candidates read from one page

# The body of a function of one element; shared by both scripts below.
_DESCRIBE = r"""
const TEST_IDS = %(test_ids)s;
const INTERACTIVE = 'a[href],button,input:not([type=hidden]),select,textarea,[role=button],'
  + '[role=link],[role=checkbox],[role=menuitem],[role=tab],[role=textbox],[role=combobox],'
  + '[contenteditable=""],[contenteditable=true]';
const TEXT_TYPES = ['', 'text', 'email', 'password', 'search', 'tel', 'url', 'number', 'date',
  'datetime-local', 'month', 'time', 'week'];
const cap = (s, n) => String(s || '').replace(/\s+/g, ' ').trim().slice(0, n);
const sameTagIndex = (e) => {
  let i = 0;
  for (let s = e.previousElementSibling; s; s = s.previousElementSibling) if (s.tagName === e.tagName) i++;
  return i;
};
// The screen-reader-only pattern (sr-only, visually-hidden) on the element or a wrapper:
// rendered, but a pixel or clipped away, not there for a user to see or click.
const clippedAway = (node, self) => {
  const box = node.getBoundingClientRect();
  const style = getComputedStyle(node);
  const clipped = style.clip === 'rect(0px, 0px, 0px, 0px)' || style.clipPath === 'inset(50%%)';
  const tiny = box.width <= 1 || box.height <= 1;  // a wrapper that small hides only what overflows it
  return (style.position === 'absolute' && clipped) || (tiny && (self || style.overflow === 'hidden'));
};
const screenReaderOnly = (el) => {
  for (let node = el; node && node !== document.body; node = node.parentElement) {
    if (clippedAway(node, node === el)) return true;
  }
  return false;
};
const describe = (el) => {
  const attr = (n) => el.getAttribute(n) || '';
  const tag = el.tagName.toLowerCase();
  const type = attr('type').toLowerCase();
  const labels = [];
  if (el.labels) for (const l of el.labels) labels.push(l.innerText);
  for (const id of attr('aria-labelledby').split(/\s+/).filter(Boolean)) {
    const t = document.getElementById(id);
    if (t) labels.push(t.innerText);
  }
  const ancestry = [];
  for (let a = el.parentElement; a && ancestry.length < %(depth)d; a = a.parentElement) {
    ancestry.push({tag: a.tagName.toLowerCase(), id: a.id || '',
                   classes: Array.from(a.classList).slice(0, 6), index: sameTagIndex(a)});
    if (a === document.body) break;
  }
  const testIds = {};
  for (const n of TEST_IDS) if (el.hasAttribute(n)) testIds[n] = attr(n);
  const role = attr('role').toLowerCase();
  const buttonLike = tag === 'button' || (tag === 'input' && ['button', 'submit', 'reset'].includes(type));
  return {
    tag, id: el.id || '', name: attr('name'), type, role,
    classes: Array.from(el.classList).slice(0, 12), test_ids: testIds,
    aria_label: attr('aria-label'), placeholder: attr('placeholder'), title: attr('title'),
    alt: attr('alt'), value: buttonLike ? cap(el.value, 100) : '',
    text: cap(el.innerText, %(text_cap)d), label: cap(labels.join(' '), %(text_cap)d),
    ancestry, index: sameTagIndex(el),
    editable: el.isContentEditable || tag === 'textarea' || (tag === 'input' && TEXT_TYPES.includes(type))
      || ['textbox', 'searchbox'].includes(role),
    disabled: !!el.disabled || attr('aria-disabled') === 'true',
    readonly: !!el.readOnly || attr('aria-readonly') === 'true',
    interactive_inside: el.querySelectorAll(INTERACTIVE).length,
    visible: (el.checkVisibility ? el.checkVisibility({checkOpacity: true, checkVisibilityCSS: true})
      : el.getClientRects().length > 0) && !screenReaderOnly(el),
  };
};
""" % {"test_ids": list(TEST_ID_ATTRIBUTES), "depth": ANCESTRY_DEPTH, "text_cap": TEXT_CAP}

# For `locator.evaluate`: the fingerprint of the one element.
FINGERPRINT_JS = "(el) => {%s\nreturn describe(el);\n}" % _DESCRIBE

# Visible elements that could stand in for a remembered one: the interactive ones and those of
# its tag. Scripts, styles and the document's frame are never candidates.
_CANDIDATES = r"""
const SKIP = new Set(['HTML', 'HEAD', 'BODY', 'SCRIPT', 'STYLE', 'NOSCRIPT', 'TEMPLATE', 'META', 'LINK']);
const candidates = (tag) => {
  const found = [];
  for (const el of document.querySelectorAll(tag ? `${CSS.escape(tag)},${INTERACTIVE}` : INTERACTIVE)) {
    if (SKIP.has(el.tagName)) continue;
    const d = describe(el);
    if (!d.visible) continue;
    found.push([el, d]);
    if (found.length >= %d) break;
  }
  return found;
};
""" % CANDIDATE_CAP

# Selectors that match the element and nothing else, most robust first: a stable id, a test id,
# a naming attribute, classes, then a structural path from the nearest ancestor with a stable id.
_SELECTORS = r"""
const selectorsFor = (el) => {
  const attr = (n) => el.getAttribute(n) || '';
  const tag = el.tagName.toLowerCase();
  const plain = (v) => v && v.length <= 80 && !/["\\\n]/.test(v);
  const stableId = (id) => /^[A-Za-z][\w-]*$/.test(id) && !/\d{3,}/.test(id)
    && !/^(ember|ext-|react|mat-|ng-|j_id|yui|ui-id)/i.test(id);
  const unique = (sel) => {
    try { const m = document.querySelectorAll(sel); return m.length === 1 && m[0] === el; }
    catch (e) { return false; }
  };
  const forms = [];
  if (el.id && stableId(el.id)) forms.push('#' + el.id);
  for (const n of TEST_IDS) if (plain(attr(n))) forms.push(`[${n}="${attr(n)}"]`);
  for (const n of ['name', 'aria-label', 'placeholder', 'title', 'alt'])
    if (plain(attr(n))) forms.push(`${tag}[${n}="${attr(n)}"]`);
  const classes = Array.from(el.classList).filter((c) => /^[A-Za-z_][\w-]*$/.test(c) && !/\d{3,}/.test(c));
  if (classes.length) forms.push(tag + '.' + classes.slice(0, 3).join('.'));
  const steps = [];
  for (let e = el; e && e !== document.documentElement; e = e.parentElement) {
    if (e !== el && e.id && stableId(e.id)) { steps.unshift('#' + e.id); break; }
    if (e === document.body) { steps.unshift('body'); break; }
    steps.unshift(`${e.tagName.toLowerCase()}:nth-of-type(${sameTagIndex(e) + 1})`);
  }
  forms.push(steps.join(' > '));
  return forms.filter(unique);
};
"""

# For `page.evaluate(CANDIDATES_JS, tag)`: the candidates' fingerprints, in page order.
CANDIDATES_JS = "(tag) => {%s%s\nreturn candidates(tag).map(([el, d]) => d);\n}" % (_DESCRIBE, _CANDIDATES)
# For `page.evaluate(SELECTORS_JS, [tag, position])`: unique selectors of one of those candidates.
SELECTORS_JS = ("([tag, position]) => {%s%s%s\nconst found = candidates(tag)[position];\n"
                "return found ? selectorsFor(found[0]) : [];\n}") % (_DESCRIBE, _CANDIDATES, _SELECTORS)


@dataclass
class Ancestor:
    tag: str = ""
    id: str = ""
    classes: list[str] = field(default_factory=list)
    index: int = 0


@dataclass
class Fingerprint:
    tag: str = ""
    id: str = ""
    name: str = ""
    type: str = ""
    role: str = ""
    classes: list[str] = field(default_factory=list)
    test_ids: dict[str, str] = field(default_factory=dict)
    aria_label: str = ""
    placeholder: str = ""
    title: str = ""
    alt: str = ""
    value: str = ""
    text: str = ""
    label: str = ""
    ancestry: list[Ancestor] = field(default_factory=list)
    index: int = 0
    # Facts about the live element, for the heal guard.
    editable: bool = False
    disabled: bool = False
    readonly: bool = False
    interactive_inside: int = 0
    visible: bool = True

    @classmethod
    def from_dict(cls, data: dict) -> "Fingerprint":
        """From the script's result or a stored copy; unknown keys (a newer writer) are ignored."""
        known = {f.name for f in fields(cls)}
        values = {key: value for key, value in data.items() if key in known}
        values["ancestry"] = [Ancestor(**{k: v for k, v in a.items() if k in Ancestor.__dataclass_fields__})
                              for a in data.get("ancestry") or []]
        return cls(**values)

    def to_dict(self) -> dict:
        return asdict(self)


def fingerprint_of(locator, timeout: float | None = None) -> Fingerprint:
    """The fingerprint of the locator's first element: one round trip to the page, which waits
    up to `timeout` ms (Playwright's default when None) for the element to be attached."""
    return Fingerprint.from_dict(locator.first.evaluate(FINGERPRINT_JS, timeout=timeout))


def candidates_on(page, tag: str = "") -> list[Fingerprint]:
    """Visible candidates of the live page, in page order."""
    return [Fingerprint.from_dict(d) for d in page.evaluate(CANDIDATES_JS, tag)]


def unique_selectors(page, tag: str, position: int) -> list[str]:
    """Selectors that match the candidate at `position` of `candidates_on(page, tag)` alone."""
    return list(page.evaluate(SELECTORS_JS, [tag, position]))
