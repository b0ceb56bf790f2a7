"""The scripts that read elements in the page: one element's fingerprint, every candidate's, and
the unique selectors of one candidate.

Each script does its work in one round trip and hands back one JSON string (the browser's own
serialiser is far cheaper than Playwright's for a few hundred nested objects). The same
`describe` reads a found element and every candidate, so a remembered fingerprint and a live
candidate are always described alike.
"""

from ..shared.test_ids import TEST_ID_ATTRIBUTES

TEXT_CAP = 200        # characters of visible text, label and row text kept
NEIGHBOUR_CAP = 60    # characters of each neighbour's text
NEIGHBOURS = 3        # neighbour texts kept, nearest first
ANCESTRY_DEPTH = 4    # ancestors described, nearest first
CONTAINER_DEPTH = 8   # ancestors searched for the repeating row, card or list item
CANDIDATE_CAP = 3000  # most candidates read from one page
# Where the last scan leaves its candidates, so the selectors of one need no second scan.
_SCANNED = "Symbol.for('tervana.memory.candidates')"

DESCRIBE_SOURCE = r"""
const TEST_IDS = %(test_ids)s;
const INTERACTIVE = 'a[href],button,summary,input:not([type=hidden]),select,textarea,[role=button],'
  + '[role=link],[role=checkbox],[role=radio],[role=switch],[role=menuitem],[role=tab],[role=option],'
  + '[role=textbox],[role=combobox],[role=searchbox],[role=listbox],[contenteditable=""],[contenteditable=true]';
const TEXT_TYPES = ['', 'text', 'email', 'password', 'search', 'tel', 'url', 'number', 'date',
  'datetime-local', 'month', 'time', 'week'];
// Only the start of a long text is kept, so only its start is tidied.
const cap = (s, n) => String(s || '').slice(0, 4 * n + 100).replace(/\s+/g, ' ').trim().slice(0, n);
// Candidates share ancestors: what is read of an ancestor is read once per script run.
const cached = (map, key, make) => {
  let value = map.get(key);
  if (value === undefined) { value = make(); map.set(key, value); }
  return value;
};
const INDEXES = new Map(), TAG_COUNTS = new Map(), PATHS = new Map(), CLIPS = new Map(), SIBLINGS = new Map(),
  ROW_TEXTS = new Map(), NEIGHBOUR_TEXTS = new Map(), LIKENESS = new Map();
// Its index among its parent's children of its tag. One pass over the parent's children answers
// for all of them: rows of a long table are read in turn, and each alone would walk its elders.
const sameTagIndex = (e) => {
  if (!INDEXES.has(e)) {
    const counts = new Map();
    for (const s of e.parentElement ? e.parentElement.children : [e]) {
      const seen = counts.get(s.tagName) || 0;
      INDEXES.set(s, seen);
      counts.set(s.tagName, seen + 1);
    }
    for (const s of e.parentElement ? e.parentElement.children : [e]) TAG_COUNTS.set(s, counts.get(s.tagName));
  }
  return INDEXES.get(e);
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
const wrapperClipped = (node) => cached(CLIPS, node, () => clippedAway(node, false)
  || (!!node.parentElement && node.parentElement !== document.body && wrapperClipped(node.parentElement)));
const screenReaderOnly = (el) => el !== document.body && (clippedAway(el, true)
  || (!!el.parentElement && el.parentElement !== document.body && wrapperClipped(el.parentElement)));
const isVisible = (el) => (el.checkVisibility
  ? el.checkVisibility({checkOpacity: true, checkVisibilityCSS: true}) : el.getClientRects().length > 0)
  && !screenReaderOnly(el);
// Zebra and state classes say where a row is, not what it is: row1/row2 and odd/even are alike.
const plainClass = (c) => c.replace(/\d+/g, '').replace(/^(odd|even)$/, '');
const likeness = (e) => cached(LIKENESS, e, () => e.tagName + ' ' + Array.from(e.classList).map(plainClass).join(' '));
// Per child of `parent`: [its index among its look-alike siblings, how many look-alikes it has].
const siblingsOf = (parent) => cached(SIBLINGS, parent, () => {
  const counts = new Map(), found = new Map();
  for (const c of parent.children) {
    const key = likeness(c), seen = counts.get(key) || 0;
    counts.set(key, seen + 1);
    found.set(c, [seen, key]);
  }
  for (const [c, [index, key]] of found) found.set(c, [index, counts.get(key) - 1]);
  return found;
});
// Whether a look-alike sibling of `node`, the nearest one either side, holds an element of the
// same tag as `el`: a row among rows holds another row's button, a cell among cells seldom another
// cell's. (The first row's look-alike before it may be the grid's heading row.)
const holdsLookAlike = (node, el) => {
  const key = likeness(node);
  for (const step of ['previousElementSibling', 'nextElementSibling']) {
    for (let s = node[step]; s; s = s[step]) {
      if (likeness(s) !== key) continue;
      if (s.getElementsByTagName(el.tagName).length > 0) return true;
      break;
    }
  }
  return false;
};
const CELLS = new Set(['TD', 'TH']);  // cells repeat across a row; the row is what repeats down
// Whether the ancestor shows more than the element: an item of a row's own list of actions
// ("Edit", "Delete") says nothing the element does not, the row it sits in does.
const showsMore = (node, el) => node.childElementCount > 1 || cap(node.textContent, 400) !== cap(el.textContent, 400);
// The nearest ancestor that repeats among its siblings with look-alikes of the element (a table
// row, a card, a list item) and shows more than it, the element's index among those rows, and how
// many levels above the element it is.
const container = (el) => {
  let node = el.parentElement;
  for (let depth = 0; node && node !== document.body && depth < %(container_depth)d; depth++, node = node.parentElement) {
    if (!node.parentElement) break;
    const [index, alike] = siblingsOf(node.parentElement).get(node);
    if (alike && !CELLS.has(node.tagName) && holdsLookAlike(node, el) && showsMore(node, el)) {
      return [node, index, depth + 1];
    }
  }
  return [null, -1, 0];
};
// Texts beside the element, nearest first: its own siblings', then its ancestors' siblings'.
const neighbours = (el) => {
  const texts = [];
  let node = el;
  for (let depth = 0; node && node !== document.body && depth < 3 && texts.length < %(neighbours)d; depth++) {
    for (const s of [node.previousElementSibling, node.nextElementSibling]) {
      const t = s && !['SCRIPT', 'STYLE', 'TEMPLATE'].includes(s.tagName)
        ? cached(NEIGHBOUR_TEXTS, s, () => cap(s.textContent, %(neighbour_cap)d)) : '';
      if (t && texts.length < %(neighbours)d) texts.push(t);
    }
    node = node.parentElement;
  }
  return texts;
};
const hasSameTagSibling = (e) => {
  sameTagIndex(e);
  return TAG_COUNTS.get(e) > 1;
};
const xpathOf = (el) => cached(PATHS, el, () => {
  const tag = el.tagName.toLowerCase();
  const step = hasSameTagSibling(el) ? `${tag}[${sameTagIndex(el) + 1}]` : tag;
  return (el.parentElement ? xpathOf(el.parentElement) : '') + '/' + step;
});
const describe = (el, visible) => {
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
    ancestry.push({tag: a.tagName.toLowerCase(), id: a.getAttribute('id') || '',
                   classes: Array.from(a.classList).slice(0, 6), index: sameTagIndex(a)});
    if (a === document.body) break;
  }
  const testIds = {};
  for (const n of TEST_IDS) if (el.hasAttribute(n)) testIds[n] = attr(n);
  const role = attr('role').toLowerCase();
  const buttonLike = tag === 'button' || (tag === 'input' && ['button', 'submit', 'reset'].includes(type));
  const rect = el.getBoundingClientRect();
  const [row, rowIndex, rowDepth] = container(el);
  return {
    tag, id: attr('id'), name: attr('name'), type, role,
    classes: Array.from(el.classList).slice(0, 12), test_ids: testIds,
    aria_label: attr('aria-label'), placeholder: attr('placeholder'), title: attr('title'),
    alt: attr('alt'), value: buttonLike ? cap(el.value, 100) : '', href: cap(attr('href'), 200),
    text: cap(el.innerText, %(text_cap)d), label: cap(labels.join(' '), %(text_cap)d),
    ancestry, index: sameTagIndex(el),
    box: [Math.round(rect.left + scrollX), Math.round(rect.top + scrollY), Math.round(rect.width),
          Math.round(rect.height)],
    neighbours: neighbours(el), row_text: row ? cached(ROW_TEXTS, row, () => cap(row.innerText, %(text_cap)d)) : '',
    row_index: rowIndex,
    row_depth: rowDepth,
    xpath: xpathOf(el),
    editable: el.isContentEditable || tag === 'textarea' || (tag === 'input' && TEXT_TYPES.includes(type))
      || ['textbox', 'searchbox'].includes(role),
    disabled: !!el.disabled || attr('aria-disabled') === 'true',
    readonly: !!el.readOnly || attr('aria-readonly') === 'true',
    interactive_inside: el.querySelectorAll(INTERACTIVE).length,
    visible: visible === undefined ? isVisible(el) : visible,
  };
};
""" % {"test_ids": list(TEST_ID_ATTRIBUTES), "depth": ANCESTRY_DEPTH, "text_cap": TEXT_CAP,
       "container_depth": CONTAINER_DEPTH, "neighbours": NEIGHBOURS, "neighbour_cap": NEIGHBOUR_CAP}

# For `locator.evaluate`: the fingerprint of the one element.
FINGERPRINT_JS = "(el) => {%s\nreturn describe(el);\n}" % DESCRIBE_SOURCE

# For `page.evaluate(FIND_AND_DESCRIBE_JS, css)`: the first element a CSS selector matches, described
# as JSON, in one round trip; null when nothing matches yet, 'unreadable' when the browser's
# own CSS cannot read the selector.
FIND_AND_DESCRIBE_JS = """(css) => {%s
let el;
try { el = document.querySelector(css); } catch (e) { return 'unreadable'; }
return el ? JSON.stringify(describe(el)) : null;
}""" % DESCRIBE_SOURCE

# For `page.evaluate(KNOWN_LOOK_JS, [original, replacement, describe])`: the look at an element
# known to be broken, in one round trip. 'original' when the page-object selector finds an
# element again; else the replacement's first element, described as JSON when `describe` ('{}'
# when not); null when neither is there yet. 'unreadable' when the browser's own CSS cannot
# answer for Playwright's: a selector it cannot read, or an open shadow root on the page, where
# Playwright's CSS would also look for the page-object selector.
KNOWN_LOOK_JS = """([original, replacement, describeIt]) => {%s
let back, el;
try {
  back = document.querySelector(original);
  if (!back) el = document.querySelector(replacement);
} catch (e) { return 'unreadable'; }
if (back) return 'original';
if (!el) return null;
for (const e of document.querySelectorAll('*')) if (e.shadowRoot) return 'unreadable';
return describeIt ? JSON.stringify(describe(el)) : '{}';
}""" % DESCRIBE_SOURCE

# Visible (or, when asked, also hidden) elements that could stand in for a remembered one, in page order: those of the
# remembered tag, and of a fitting kind the interactive ones, web components that name a role or
# a label, and (for a remembered text) the elements that show text of their own. An element and the ancestors
# that show the same text in the same box are one candidate: each carries the position of the
# outermost of them as its `group`.
_CANDIDATES = r"""
const SKIP = new Set(['HTML', 'HEAD', 'BODY', 'SCRIPT', 'STYLE', 'NOSCRIPT', 'TEMPLATE', 'META', 'LINK']);
const TEXT_TAGS = 'div,span,p,section,footer,header,article,aside,main,nav,h1,h2,h3,h4,h5,h6,li,td,th,dd,dt,'
  + 'label,legend,caption,figcaption,strong,em,b,small,time,output,pre,code,blockquote';
const ownText = (el) => {
  for (const n of el.childNodes) if (n.nodeType === 3 && n.data.trim()) return true;
  return false;
};
const sameBox = (a, b) => a.every((v, i) => Math.abs(v - b[i]) <= 2);
// The kinds `matching.kind_of` tells apart, read here so that candidates of another kind are
// never described: a field, a control, or a text.
const CLICK_INPUTS = ['button', 'submit', 'reset', 'image', 'checkbox', 'radio'];
const FIELD_ROLES = ['textbox', 'searchbox', 'combobox', 'listbox', 'spinbutton'];
const CONTROL_ROLES = ['button', 'link', 'checkbox', 'radio', 'switch', 'menuitem', 'tab', 'option'];
const kindOf = (el) => {
  const tag = el.tagName.toLowerCase(), role = (el.getAttribute('role') || '').toLowerCase();
  const type = (el.getAttribute('type') || '').toLowerCase();
  if (FIELD_ROLES.includes(role) || el.isContentEditable || tag === 'select' || tag === 'textarea'
      || (tag === 'input' && !CLICK_INPUTS.includes(type))) return 'field';
  if (['a', 'button', 'summary', 'option', 'input'].includes(tag) || CONTROL_ROLES.includes(role)
      || (tag.includes('-') && (role || el.hasAttribute('aria-label')))) return 'control';
  return 'text';
};
// A chooser drawn as a combobox (not typed into) opens on a click, as the link it replaced did.
const chooser = (el) => (el.getAttribute('role') || '').toLowerCase() === 'combobox' && !el.isContentEditable
  && !['input', 'select', 'textarea'].includes(el.tagName.toLowerCase());
const fits = (wanted, el) => {
  if (!wanted) return true;
  const found = kindOf(el);
  return found === wanted || (wanted === 'text' && found === 'control') || (wanted === 'control' && chooser(el));
};
const candidates = (tag, kind, hidden) => {
  const texts = kind === 'text';
  const queries = [INTERACTIVE, '[role],[aria-label]'];
  if (tag) queries.push(CSS.escape(tag));
  if (texts) queries.push(TEXT_TAGS);
  const found = [], position = new Map();
  for (const el of document.querySelectorAll(queries.join(','))) {
    if (SKIP.has(el.tagName)) continue;
    const own = el.tagName.toLowerCase() === tag || el.matches(INTERACTIVE);
    if (!own && !(el.tagName.includes('-') && (el.hasAttribute('role') || el.hasAttribute('aria-label')))
        && !(texts && el.matches(TEXT_TAGS) && ownText(el))) continue;
    if (el.tagName.toLowerCase() !== tag && !fits(kind, el)) continue;
    const shown = isVisible(el);
    if (!shown && !hidden) continue;
    const d = describe(el, shown);
    d.group = found.length;
    for (let a = el.parentElement, depth = 0; a && depth < 4; a = a.parentElement, depth++) {
      const outer = position.get(a);
      if (outer === undefined) continue;
      const o = found[outer][1];
      if (o.text === d.text && sameBox(o.box, d.box)) d.group = o.group;
      break;
    }
    position.set(el, found.length);
    found.push([el, d]);
    if (found.length >= %(cap)d) break;
  }
  return found;
};
""" % {"cap": CANDIDATE_CAP}

# Selectors that match the element and nothing else, most robust first: a stable id, a test id,
# a naming attribute, classes, then a structural path from the nearest ancestor with a stable id.
SELECTORS_SOURCE = r"""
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
  if (attr('id') && stableId(attr('id'))) forms.push('#' + attr('id'));
  for (const n of TEST_IDS) if (plain(attr(n))) forms.push(`[${n}="${attr(n)}"]`);
  for (const n of ['name', 'aria-label', 'placeholder', 'title', 'alt'])
    if (plain(attr(n))) forms.push(`${tag}[${n}="${attr(n)}"]`);
  const classes = Array.from(el.classList).filter((c) => /^[A-Za-z_][\w-]*$/.test(c) && !/\d{3,}/.test(c));
  if (classes.length) forms.push(tag + '.' + classes.slice(0, 3).join('.'));
  const steps = [];
  for (let e = el; e && e !== document.documentElement; e = e.parentElement) {
    const eid = e.getAttribute('id');
    if (e !== el && eid && stableId(eid)) { steps.unshift('#' + eid); break; }
    if (e === document.body) { steps.unshift('body'); break; }
    steps.unshift(`${e.tagName.toLowerCase()}:nth-of-type(${sameTagIndex(e) + 1})`);
  }
  forms.push(steps.join(' > '));
  return forms.filter(unique);
};
"""

# A scan leaves out of its JSON the fields that hold their default, and its reader fills them
# back in: most of a few hundred candidates' fields are empty, and the text to hand over, parse
# and read halves. `lean` is [{field: default}, [fields whose default is empty]].
_LEAN = r"""
const leaned = (d, [same, empty]) => {
  for (const k in same) if (d[k] === same[k]) delete d[k];
  for (const k of empty) if (d[k] && Object.keys(d[k]).length === 0) delete d[k];
  return d;
};
"""

# For `page.evaluate(CANDIDATES_JS, [tag, kind, [lean, ancestor_lean], hidden])`: the candidates'
# fingerprints as one JSON string, in page order (with the hidden ones too when `hidden`), lean as
# above; the elements stay with the page for SELECTORS_JS.
CANDIDATES_JS = """([tag, kind, [lean, ancestorLean], hidden]) => {%s%s%s
const found = candidates(tag, kind, !!hidden);
window[%s] = found.map(([el]) => el);
return JSON.stringify(found.map(([el, d]) => {
  for (const a of d.ancestry) leaned(a, ancestorLean);
  return leaned(d, lean);
}));
}""" % (DESCRIBE_SOURCE, _CANDIDATES, _LEAN, _SCANNED)

# For `page.evaluate(SELECTORS_JS, position)`: unique selectors of one candidate of the last scan;
# null when that scan is gone or its element left the page.
SELECTORS_JS = """(position) => {%s%s
const scanned = window[%s];
const el = scanned && scanned[position];
return el && el.isConnected ? selectorsFor(el) : null;
}""" % (DESCRIBE_SOURCE, SELECTORS_SOURCE, _SCANNED)
