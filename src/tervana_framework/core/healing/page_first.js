// The live page's candidates for the page-first cold path, described for scoring in Python:
// `pageFirst.candidates(containers)` lists the elements in page order, `pageFirst.describe(el, index)`
// describes one (index maps the candidates to their positions), `pageFirst.behindModal(el)` says
// whether an open modal dialog keeps it from input. Read-only: the page is not changed.
// Runs after the element memory's describe script, whose screenReaderOnly and TEST_IDS it uses.
const pageFirst = (() => {
  const CAP = 4000;
  const CONTROL = 'a[href],button,summary,input:not([type=hidden]),select,textarea,[role],[onclick],'
    + '[contenteditable=""],[contenteditable=true],[aria-label]';
  const OWN_TEXT_TAGS = new Set(['SCRIPT', 'STYLE', 'NOSCRIPT', 'TEMPLATE', 'HTML', 'HEAD', 'BODY',
    'META', 'LINK', 'BR', 'HR', 'svg', 'path']);
  const LANDMARKS = new Set(['nav', 'header', 'footer', 'aside', 'form', 'main', 'table', 'thead',
    'fieldset', 'dialog', 'menu']);
  const CLICK_ROLES = new Set(['button', 'link', 'tab', 'menuitem', 'checkbox', 'radio', 'switch',
    'option', 'menuitemcheckbox', 'menuitemradio', 'treeitem']);
  const FIELD_ROLES = new Set(['textbox', 'searchbox']);
  const SELECT_ROLES = new Set(['listbox', 'combobox']);
  const TEXT_TYPES = new Set(['', 'text', 'email', 'password', 'search', 'tel', 'url', 'number',
    'date', 'datetime-local', 'month', 'time', 'week']);
  // Cells repeat within their row, lists within their page: neither is the row or card.
  const CELLS_AND_LISTS = new Set(['TD', 'TH', 'TBODY', 'THEAD', 'TABLE', 'UL', 'OL']);
  const cap = (s, n) => String(s || '').replace(/\s+/g, ' ').trim().slice(0, n);
  const attr = (el, n) => el.getAttribute(n) || '';

  // Visible as Playwright sees it (a box, not hidden by CSS; a transparent element counts) and
  // not clipped away for screen readers only.
  const visible = (el) => {
    if (el.checkVisibility && !el.checkVisibility({checkVisibilityCSS: true})) return false;
    const box = el.getBoundingClientRect();
    return box.width > 1 && box.height > 1 && !screenReaderOnly(el);
  };
  // A page's title kept for screen readers only (an h1 clipped to a pixel) is still its title, for a
  // name that says title or heading; it is read, never clicked.
  const hiddenTitle = (el) => headingLevel(el) === 1 && screenReaderOnly(el)
    && (!el.checkVisibility || el.checkVisibility({checkVisibilityCSS: true}));
  const ownText = (el) => {
    for (const node of el.childNodes) if (node.nodeType === 3 && node.data.trim()) return true;
    return false;
  };
  const kindOf = (el) => {
    const tag = el.tagName.toLowerCase(), type = attr(el, 'type').toLowerCase();
    const role = attr(el, 'role').toLowerCase();
    if (tag === 'input' && (type === 'checkbox' || type === 'radio') || role === 'checkbox'
        || role === 'radio' || role === 'switch') return 'check';
    // A label drawn as the box of the checkbox or radio it hides is what one ticks.
    if (tag === 'label' && Array.from(el.querySelectorAll('input[type=checkbox],input[type=radio]'))
      .some((box) => !visible(box))) return 'check';
    if (tag === 'select' || SELECT_ROLES.has(role)) return 'select';
    if (tag === 'textarea' || (tag === 'input' && TEXT_TYPES.has(type)) || el.isContentEditable
        || FIELD_ROLES.has(role)) return 'fill';
    if (tag === 'a' && el.hasAttribute('href') || role === 'link') return 'link';
    if (tag === 'a' && (attr(el, 'aria-label') || titleOf(el))) return 'click';  // an anchor used as a named button
    if (tag === 'button' || tag === 'summary' || tag === 'input' || CLICK_ROLES.has(role)
        || el.hasAttribute('onclick')) return 'click';
    // A web component that names itself (<jp-button aria-label="Upload">) is a control.
    if (tag.includes('-') && (attr(el, 'aria-label') || role)) return 'click';
    return '';
  };
  // Drawn with a pointer where its parent is not: a scripted control with no role or href (a
  // framework's tab, an icon anchor, a column heading that sorts), clickable all the same.
  const pointer = (el) => getComputedStyle(el).cursor === 'pointer'
    && !(el.parentElement && getComputedStyle(el.parentElement).cursor === 'pointer');
  // A tooltip's text names an icon control as a title would.
  const titleOf = (el) => attr(el, 'title') || attr(el, 'data-title') || attr(el, 'data-original-title')
    || attr(el, 'data-bs-original-title');
  const headingLevel = (el) => {
    const m = /^H([1-6])$/.exec(el.tagName);
    if (m) return Number(m[1]);
    return attr(el, 'role') === 'heading' ? Number(attr(el, 'aria-level')) || 2 : 0;
  };
  // The nearest ancestor that repeats among its siblings: a row, card or list item. A block that
  // shows no more than the element is a part of one (a grid's column holding just its "Restock"
  // button), not the item; a list item or table row is one whatever it shows.
  const itemOf = (el) => {
    const own = cap(el.textContent, 300);
    let node = el.parentElement;
    for (let depth = 0; node && node !== document.body && depth < 8; depth++, node = node.parentElement) {
      const parent = node.parentElement;
      if (!parent) break;
      const listed = node.tagName === 'TR' || node.tagName === 'LI';
      const alike = Array.from(parent.children).filter((s) => s.tagName === node.tagName
        && (listed || s.className === node.className));
      const more = listed || node.childElementCount > 1 || cap(node.textContent, 300) !== own;
      if (alike.length >= 2 && more && !CELLS_AND_LISTS.has(node.tagName))
        return {node, index: alike.indexOf(node), count: alike.length};
    }
    return null;
  };
  // The heading, legend or label just before the element in its part of the page.
  const headingBefore = (el) => {
    let node = el;
    for (let depth = 0; node && node !== document.body && depth < 5; depth++, node = node.parentElement) {
      for (let s = node.previousElementSibling, n = 0; s && n < 6; s = s.previousElementSibling, n++) {
        if (/^(H[1-6]|LEGEND|DT|LABEL|CAPTION)$/.test(s.tagName) || attr(s, 'role') === 'heading') return cap(s.innerText, 80);
        const inner = s.querySelector && s.querySelector('h1,h2,h3,h4,h5,h6,legend,[role=heading]');
        if (inner && s.children.length <= 3) return cap(inner.innerText, 80);
      }
    }
    return '';
  };
  // Inside the site's sidebar: an aside, a complementary region, or a block named sidebar or side nav.
  const SIDEBAR = /(^|[\s_-])(sidebar|side|sidenav|sidenavbar)([\s_-]|$)/i;
  const inSidebar = (el) => {
    for (let a = el.parentElement; a && a !== document.body; a = a.parentElement) {
      if (a.tagName === 'ASIDE' || attr(a, 'role') === 'complementary') return true;
      if (SIDEBAR.test(attr(a, 'id')) || SIDEBAR.test(attr(a, 'class'))) return true;
    }
    return false;
  };
  const regionWords = (el) => {
    const words = [];
    for (let a = el.parentElement; a && a !== document.body; a = a.parentElement) {
      const tag = a.tagName.toLowerCase();
      if (LANDMARKS.has(tag)) words.push(tag);
      words.push(a.getAttribute('id') || '', String(a.className && a.className.baseVal === undefined ? a.className : ''),
                 attr(a, 'aria-label'), attr(a, 'role'));
    }
    return cap(words.filter(Boolean).join(' '), 400);
  };

  // A scripted widget drawn in place of a native control it hides (a searchable select after its
  // hidden <select>) is labelled by that control's label, which the page still points at the
  // hidden one: the labels of the hidden control just before the widget or an ancestor of it.
  const STAND_IN_DEPTH = 3;
  const standsFor = (el) => {
    for (let node = el, depth = 0; node && node !== document.body && depth <= STAND_IN_DEPTH;
         depth++, node = node.parentElement) {
      const before = node.previousElementSibling;
      if (before && /^(SELECT|INPUT|TEXTAREA)$/.test(before.tagName) && before.labels && !visible(before))
        return Array.from(before.labels);
    }
    return [];
  };

  // The modal dialogs on show (marked aria-modal, or opened with showModal): they take the page's
  // clicks and keys, so an element outside them cannot be acted on.
  const openModals = () => Array.from(document.querySelectorAll('[aria-modal=true], dialog:modal'))
    .filter((d) => !d.checkVisibility || d.checkVisibility({checkVisibilityCSS: true}));
  const behindModal = (el) => {
    const modals = openModals();
    return modals.length > 0 && !modals.some((d) => d.contains(el));
  };

  // containers: for a text to read, the blocks that hold texts (a list, a bar, a panel) too.
  const candidates = (containers) => {
    const found = [];
    // With a modal dialog on show, a control to act on is one of the dialog's.
    const modals = containers ? [] : openModals();
    for (const el of document.body.querySelectorAll('*')) {
      if (OWN_TEXT_TAGS.has(el.tagName)) continue;
      if (modals.length && !modals.some((d) => d.contains(el))) continue;
      const block = containers && (el.getAttribute('id') || el.classList.length) && el.innerText && el.innerText.trim();
      if (!kindOf(el) && !headingLevel(el) && !ownText(el) && !el.matches(CONTROL) && !block && !pointer(el)) continue;
      if (!visible(el) && !hiddenTitle(el)) continue;
      found.push(el);
      if (found.length >= CAP) break;
    }
    return found;
  };

  const describe = (el, index) => {
    const tag = el.tagName.toLowerCase();
    const item = itemOf(el);
    let owner = -1;
    for (let a = el.parentElement; a; a = a.parentElement) if (index.has(a)) { owner = index.get(a); break; }
    const testIds = TEST_IDS.map((n) => attr(el, n)).filter(Boolean);
    const labels = [];
    if (el.labels) for (const l of el.labels) labels.push(l.innerText);
    for (const id of attr(el, 'aria-labelledby').split(/\s+/).filter(Boolean)) {
      const t = document.getElementById(id);
      if (t) labels.push(t.innerText);
    }
    for (const l of standsFor(el)) labels.push(l.innerText);
    const buttonLike = tag === 'button' || (tag === 'input' && ['button', 'submit', 'reset'].includes(attr(el, 'type')));
    return {
      tag, kind: kindOf(el), heading: headingLevel(el), role: attr(el, 'role').toLowerCase(),
      type: attr(el, 'type').toLowerCase(), id: attr(el, 'id'), name: attr(el, 'name'),
      classes: Array.from(el.classList).slice(0, 8).join(' '), test_id: testIds.join(' '),
      aria_label: attr(el, 'aria-label'), title: titleOf(el), placeholder: attr(el, 'placeholder'),
      alt: attr(el, 'alt'), value: buttonLike ? cap(el.value, 80) : '', href: cap(attr(el, 'href'), 120),
      text: cap(el.innerText, 150), label: cap(labels.join(' '), 150),
      before: headingBefore(el), region: regionWords(el),
      item: item ? cap(item.node.innerText, 300) : '', item_tag: item ? item.node.tagName.toLowerCase() : '',
      item_parent: item ? item.node.parentElement.tagName.toLowerCase() : '',
      item_index: item ? item.index : -1, owner,
      pointer: !kindOf(el) && pointer(el),
      block: !kindOf(el) && !headingLevel(el) && !ownText(el), sidebar: inSidebar(el), hidden_title: hiddenTitle(el),
      // Its item's marks (li.active > a), and whether it is the value a chooser shows: its selected one.
      parent_marks: el.parentElement ? cap(attr(el.parentElement, 'id') + ' ' + attr(el.parentElement, 'class'), 200) : '',
      chosen: !!(el.parentElement && el.parentElement.closest('[role=combobox]')),
      current: !!attr(el, 'aria-current') && attr(el, 'aria-current') !== 'false' || attr(el, 'aria-selected') === 'true',
    };
  };
  return {candidates, describe, behindModal};
})();
