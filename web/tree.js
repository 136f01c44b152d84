// The component tree: the form at the root, its components under it ("Name:
// Class"), and under each component its collection properties with their
// items' texts. A click selects (an item or a collection selects its
// component), Ctrl+click adds or takes away, the keyboard moves as in any
// tree (ARIA tree and treeitems, the focus on the tree and the current row
// its active descendant), Delete deletes the selection. The selection is the
// host's: the tree marks it and follows it wherever it was made.
//
// Rows are of one height, so only those in view and a screen's margin
// either side (and the keyboard's) are in the document, placed over a
// spacer of the whole tree's height. Where a row is is arithmetic over the
// components, plus the rows of the few that are expanded: nothing here
// walks the whole form but the filter.

import { byId, h } from './dom.js';
import { drawn, S } from './state.js';
import { command } from './connection.js';
import { bitmapNode } from './pictures.js';
import { componentIndex, deleteSelection, isSelected, selectNames, setSurfaceCursor, updateSurfaceCursor } from './surface.js';
import { makeSplitter } from './splitters.js';

const ROW_H = 18;
const INDENT = 14;

let rootOpen = true;
const opened = new Map();      // lower-case names of the components expanded -> {index, cls} last seen
const shut = new Set();        // "name\nproperty" of the collections collapsed
let cursor = { kind: 'form' }; // the row the keyboard is on, by what it shows
let model = null;              // the rows as last laid out (layout())
let filterText = '';
let filtered = null;           // { components, text, indices } when filtering
const rowEls = new Map();      // row key -> its element in the document
let drawnRows = null;          // what drawRows last drew

const lower = (name) => String(name).toLowerCase();

function collectionsOf(c) { return Array.isArray(c?.collections) ? c.collections : []; }

// The rows a component adds below itself when expanded.
function extraRows(c) {
  let n = 0;
  for (const col of collectionsOf(c)) n += 1 + (shut.has(`${lower(c.name)}\n${lower(col.property)}`) ? 0 : (col.items?.length ?? 0));
  return n;
}

// The components the tree lists: all of them, or those whose "Name: Class"
// holds the filter's text (letter case ignored).
function listed() {
  if (!filterText) return null;
  if (!filtered || filtered.components !== S.components || filtered.text !== filterText) {
    const indices = [];
    S.components.forEach((c, i) => { if (`${c.name}: ${c.class}`.toLowerCase().includes(filterText)) indices.push(i); });
    filtered = { components: S.components, text: filterText, indices };
  }
  return filtered.indices;
}

// The tree's shape: how many components are listed, and for each expanded
// one its place in the list and the rows before it that expansions add.
function layout() {
  const list = listed();
  const count = list ? list.length : S.components.length;
  const posOf = (i) => {
    if (!list) return i;
    let lo = 0;
    let hi = list.length - 1;
    while (lo <= hi) {
      const mid = (lo + hi) >> 1;
      if (list[mid] === i) return mid;
      if (list[mid] < i) lo = mid + 1; else hi = mid - 1;
    }
    return -1;
  };
  const segs = [];
  for (const [name, seen] of [...opened]) {
    let i = componentIndex(name);
    if (i < 0) {
      // Renamed: the component where it was, of its class, stays open.
      opened.delete(name);
      const c = S.components[seen.index];
      if (!c || c.class !== seen.cls || opened.has(lower(c.name))) continue;
      i = seen.index;
      opened.set(lower(c.name), seen);
    }
    seen.index = i;
    const p = posOf(i);
    const extra = extraRows(S.components[i]);
    if (p >= 0 && extra > 0) segs.push({ p, i, extra });
  }
  segs.sort((a, b) => a.p - b.p);
  let before = 0;
  for (const s of segs) { s.before = before; before += s.extra; }
  const total = 1 + (rootOpen ? count + before : 0);
  model = { list, count, segs, total, posOf };
  return model;
}

const componentAtPos = (p) => (model.list ? model.list[p] : p);

// The row number of a component at list place p.
function rowOfPos(p) {
  let lo = 0;
  let hi = model.segs.length - 1;
  let added = 0;
  while (lo <= hi) {
    const mid = (lo + hi) >> 1;
    if (model.segs[mid].p < p) { added = model.segs[mid].before + model.segs[mid].extra; lo = mid + 1; } else hi = mid - 1;
  }
  return 1 + p + added;
}

// What row r shows.
function rowAt(r) {
  if (r <= 0) return { kind: 'form', level: 1 };
  let k = r - 1;
  for (const s of model.segs) {
    if (k <= s.p + s.before) break;
    if (k <= s.p + s.before + s.extra) {
      // Inside the rows under component s.i.
      let off = k - (s.p + s.before) - 1;
      const c = S.components[s.i];
      const cols = collectionsOf(c);
      for (let ci = 0; ci < cols.length; ci++) {
        if (off === 0) return { kind: 'collection', i: s.i, ci, level: 3 };
        off--;
        const items = shut.has(`${lower(c.name)}\n${lower(cols[ci].property)}`) ? 0 : (cols[ci].items?.length ?? 0);
        if (off < items) return { kind: 'item', i: s.i, ci, ii: off, level: 4 };
        off -= items;
      }
    }
  }
  let p = k;
  for (const s of model.segs) { if (s.p + s.before + s.extra < k) p = k - s.before - s.extra; else break; }
  return { kind: 'component', i: componentAtPos(p), p, level: 2 };
}

// The row of a cursor (by names), or -1 when it shows no more.
function rowOf(target) {
  if (target.kind === 'form') return 0;
  if (!rootOpen) return -1;
  const i = componentIndex(target.name);
  if (i < 0) return -1;
  const p = model.posOf(i);
  if (p < 0) return -1;
  const base = rowOfPos(p);
  if (target.kind === 'component') return base;
  if (!opened.has(lower(S.components[i].name))) return -1;
  const c = S.components[i];
  let r = base;
  for (const col of collectionsOf(c)) {
    r++;
    const collapsed = shut.has(`${lower(c.name)}\n${lower(col.property)}`);
    if (lower(col.property) === lower(target.property)) {
      if (target.kind === 'collection') return r;
      const n = collapsed ? 0 : (col.items?.length ?? 0);
      return target.item < n ? r + 1 + target.item : -1;
    }
    if (!collapsed) r += col.items?.length ?? 0;
  }
  return -1;
}

// A row's cursor: what it shows, by names, so that it survives changes.
function targetOf(row) {
  if (row.kind === 'form') return { kind: 'form' };
  const c = S.components[row.i];
  if (row.kind === 'component') return { kind: 'component', name: c.name };
  const property = collectionsOf(c)[row.ci].property;
  if (row.kind === 'collection') return { kind: 'collection', name: c.name, property };
  return { kind: 'item', name: c.name, property, item: row.ii };
}

function rowKey(row) {
  if (row.kind === 'form') return 'form';
  const c = S.components[row.i];
  if (row.kind === 'component') return `c:${c.name}`;
  if (row.kind === 'collection') return `c:${c.name}:${row.ci}`;
  return `c:${c.name}:${row.ci}:${row.ii}`;
}

function expandable(row) {
  if (row.kind === 'form') return S.components.length > 0;
  const c = S.components[row.i];
  if (row.kind === 'component') return collectionsOf(c).length > 0;
  if (row.kind === 'collection') return (collectionsOf(c)[row.ci].items?.length ?? 0) > 0;
  return false;
}

function expanded(row) {
  if (row.kind === 'form') return rootOpen;
  const c = S.components[row.i];
  if (row.kind === 'component') return opened.has(lower(c.name));
  if (row.kind === 'collection') return !shut.has(`${lower(c.name)}\n${lower(collectionsOf(c)[row.ci].property)}`);
  return false;
}

function setExpanded(row, on) {
  if (!expandable(row) || expanded(row) === on) return;
  if (row.kind === 'form') rootOpen = on;
  else {
    const c = S.components[row.i];
    if (row.kind === 'component') {
      if (on) opened.set(lower(c.name), { index: row.i, cls: c.class }); else opened.delete(lower(c.name));
    }
    if (row.kind === 'collection') {
      const key = `${lower(c.name)}\n${lower(collectionsOf(c)[row.ci].property)}`;
      if (on) shut.delete(key); else shut.add(key);
    }
  }
  const keep = targetOf(row);
  layout();
  // A collapse that hid the cursor takes it to the row collapsed.
  if (rowOf(cursor) < 0) cursor = keep;
  drawRows(true);
}

function rowText(row) {
  if (row.kind === 'form') return S.form?.name ?? 'Form';
  const c = S.components[row.i];
  if (row.kind === 'component') return `${c.name}: ${c.class}`;
  const col = collectionsOf(c)[row.ci];
  if (row.kind === 'collection') return col.property;
  return String(col.items[row.ii]);
}

function setInfo(row) {
  if (row.kind === 'form') return [1, 1];
  if (row.kind === 'component') return [model.count, row.p + 1];
  const cols = collectionsOf(S.components[row.i]);
  if (row.kind === 'collection') return [cols.length, row.ci + 1];
  return [cols[row.ci].items.length, row.ii + 1];
}

function rowElement(row, r, key) {
  let el = rowEls.get(key);
  const text = rowText(row);
  const c = row.kind === 'form' ? null : S.components[row.i];
  const canExpand = expandable(row);
  const isOpen = canExpand && expanded(row);
  const [size, pos] = setInfo(row);
  const selectedState = row.kind === 'form' ? S.selection.length === 0
    : row.kind === 'component' ? isSelected(c.name) : null;
  const look = JSON.stringify([text, canExpand, isOpen, size, pos, row.kind === 'component' ? c.bitmap : null]);
  if (!el) {
    el = h('div', { role: 'treeitem', dataset: { key } });
    el.id = `tree-${key.replace(/[^A-Za-z0-9_:-]/g, (ch) => `_${ch.codePointAt(0).toString(16)}_`)}`;
    rowEls.set(key, el);
  }
  if (el.dataset.look !== look) {
    el.dataset.look = look;
    const toggle = canExpand
      ? h('span', { class: 'toggle', 'aria-hidden': 'true', dataset: { toggle: '' } })
      : h('span', { class: 'no-toggle', 'aria-hidden': 'true' });
    const icon = row.kind === 'component' ? bitmapNode(c.bitmap) : null;
    if (icon) icon.classList.replace('bitmap', 'tree-icon') || icon.classList.add('tree-icon');
    el.replaceChildren(toggle, ...(icon ? [icon] : []), h('span', { class: 'text' }, text));
    el.title = text;
    el.setAttribute('aria-level', String(row.level));
    el.setAttribute('aria-setsize', String(size));
    el.setAttribute('aria-posinset', String(pos));
    if (canExpand) el.setAttribute('aria-expanded', isOpen ? 'true' : 'false');
    else el.removeAttribute('aria-expanded');
    el.style.paddingLeft = `${2 + (row.level - 1) * INDENT}px`;
  }
  if (selectedState === null) el.removeAttribute('aria-selected');
  else el.setAttribute('aria-selected', selectedState ? 'true' : 'false');
  el.zvRow = r;
  el.style.top = `${r * ROW_H}px`;
  return el;
}

let spacer = null;

// The rows in view, a screen either side, and the cursor's.
function drawRows(force) {
  const tree = byId('tree');
  if (!spacer?.isConnected) {
    spacer = h('div', { class: 'tree-spacer', 'aria-hidden': 'true' });
    tree.prepend(spacer);
  }
  spacer.style.height = `${model.total * ROW_H}px`;
  const view = tree.clientHeight || 400;
  const first = Math.max(0, Math.floor((tree.scrollTop - view) / ROW_H));
  const last = Math.min(model.total - 1, Math.ceil((tree.scrollTop + 2 * view) / ROW_H));
  let at = rowOf(cursor);
  if (at < 0) { cursor = { kind: 'form' }; at = 0; }
  const key = { first, last, at, components: S.components, selection: S.selection, form: S.form, model };
  if (!force && drawnRows && Object.keys(key).every((k) => drawnRows[k] === key[k])) return;
  drawnRows = key;
  const wanted = new Map();
  const draw = (r) => {
    const row = rowAt(r);
    const k = rowKey(row);
    const el = rowElement(row, r, k);
    el.classList.toggle('cursor', r === at);
    wanted.set(k, el);
  };
  if (at < first) draw(at);
  for (let r = first; r <= last; r++) draw(r);
  if (at > last) draw(at);
  for (const [k, el] of rowEls) if (!wanted.has(k)) { el.remove(); rowEls.delete(k); }
  for (const el of wanted.values()) if (el.parentElement !== tree) tree.append(el);
  const current = [...wanted.values()].find((el) => el.zvRow === at);
  if (current) tree.setAttribute('aria-activedescendant', current.id);
  else tree.removeAttribute('aria-activedescendant');
}

function scrollToRow(r) {
  const tree = byId('tree');
  const top = r * ROW_H;
  if (top < tree.scrollTop) tree.scrollTop = top;
  else if (top + ROW_H > tree.scrollTop + tree.clientHeight) tree.scrollTop = top + ROW_H - tree.clientHeight;
}

function firstSelected() {
  let first = -1;
  for (const name of S.selection) {
    const i = componentIndex(name);
    if (i >= 0 && (first < 0 || i < first)) first = i;
  }
  return first;
}

let sentSelection = null;      // the selection the tree last asked for, while under way

export function renderTree() {
  const last = drawn.tree;
  if (last && last.components === S.components && last.selection === S.selection && last.form === S.form) return;
  const selectionChanged = !last || last.selection !== S.selection;
  drawn.tree = { components: S.components, selection: S.selection, form: S.form };
  layout();
  // The cursor follows a selection made elsewhere (the form, the inspector's
  // list, another page) to its first component; one the tree made keeps it.
  if (selectionChanged && !sentSelection) {
    const cursorName = cursor.kind === 'form' ? null : cursor.name;
    const first = firstSelected();
    if (first >= 0 && !(cursorName && isSelected(cursorName))) {
      cursor = { kind: 'component', name: S.components[first].name };
      if (!rootOpen) { rootOpen = true; layout(); }
      if (model.posOf(first) >= 0) scrollToRow(rowOf(cursor));
    }
  }
  const note = byId('tree').querySelector('p.note');
  if (model.list && model.list.length === 0 && S.components.length) {
    if (!note) byId('tree').append(h('p', { class: 'note', 'aria-hidden': 'true' }, 'No component matches.'));
  } else note?.remove();
  drawRows(false);
}

async function select(names, change = null) {
  sentSelection = names;
  try {
    await selectNames(names, false, change);
  } finally {
    if (sentSelection === names) sentSelection = null;
  }
}

function selectionNow() { return sentSelection ?? S.selection; }

// The row's component selected (Ctrl: added or taken away); the form's row
// selects none. The form shows the component too.
function chooseRow(row, toggle) {
  if (row.kind === 'form') {
    if (!toggle) select([]);
    return;
  }
  const name = S.components[row.i].name;
  setSurfaceCursor(name);
  updateSurfaceCursor();
  const now = selectionNow();
  if (toggle) {
    const rest = now.filter((n) => lower(n) !== lower(name));
    const adds = rest.length === now.length;
    select(adds ? [...now, name] : rest, adds ? { add: [name] } : { remove: [name] });
  } else if (now.length !== 1 || lower(now[0]) !== lower(name)) {
    select([name]);
  }
}

function moveCursor(r, { choose = true, toggle = false } = {}) {
  const to = Math.max(0, Math.min(model.total - 1, r));
  const row = rowAt(to);
  cursor = targetOf(row);
  scrollToRow(to);
  drawRows(true);
  if (choose) chooseRow(row, toggle);
}

// A double click (or Enter): a component's default editor, a collection's
// or an item's property editor; the form's row opens or closes.
function activate(row) {
  if (row.kind === 'form') { setExpanded(row, !rootOpen); return; }
  const c = S.components[row.i];
  if (row.kind === 'component') command('dblclick', { component: c.name });
  else command('edit', { component: c.name, property: collectionsOf(c)[row.ci].property });
}

function rowFromEvent(e) {
  const el = e.target.closest?.('[role=treeitem]');
  if (!el || typeof el.zvRow !== 'number') return null;
  return { el, row: rowAt(el.zvRow), r: el.zvRow };
}

function onKey(e) {
  if (!S || !model) return;
  const at = Math.max(0, rowOf(cursor));
  const row = rowAt(at);
  const page = Math.max(1, Math.floor(byId('tree').clientHeight / ROW_H) - 1);
  const choose = !e.ctrlKey;
  const moves = { ArrowDown: at + 1, ArrowUp: at - 1, Home: 0, End: model.total - 1, PageDown: at + page, PageUp: at - page };
  if (e.key in moves) { e.preventDefault(); moveCursor(moves[e.key], { choose }); return; }
  if (e.key === 'ArrowRight') {
    e.preventDefault();
    if (expandable(row) && !expanded(row)) setExpanded(row, true);
    else if (expandable(row)) moveCursor(at + 1, { choose });
    return;
  }
  if (e.key === 'ArrowLeft') {
    e.preventDefault();
    if (expandable(row) && expanded(row)) { setExpanded(row, false); return; }
    if (row.kind === 'component') moveCursor(0, { choose });
    else if (row.kind === 'collection') moveCursor(rowOf({ kind: 'component', name: S.components[row.i].name }), { choose });
    else if (row.kind === 'item') {
      const c = S.components[row.i];
      moveCursor(rowOf({ kind: 'collection', name: c.name, property: collectionsOf(c)[row.ci].property }), { choose });
    }
    return;
  }
  if (e.key === ' ') { e.preventDefault(); chooseRow(row, e.ctrlKey); return; }
  if (e.key === 'Enter') { e.preventDefault(); activate(row); return; }
  if (e.key === 'Delete') {
    e.preventDefault();
    if (selectionNow().length) deleteSelection();
    return;
  }
  if (e.key === 'Escape' && selectionNow().length) { e.preventDefault(); select([]); return; }
  if ([...e.key].length === 1 && !e.ctrlKey && !e.altKey && !e.metaKey) { e.preventDefault(); findByLetter(e.key, row); }
}

// A letter goes to the next component whose name starts with it.
function findByLetter(letter, row) {
  if (!rootOpen || !model.count) return;
  const key = letter.toLowerCase();
  const from = row.kind === 'form' ? -1 : model.posOf(row.i);
  for (let step = 1; step <= model.count; step++) {
    const p = (from + step) % model.count;
    const c = S.components[componentAtPos(p)];
    if (c.name.toLowerCase().startsWith(key)) { moveCursor(rowOfPos(p)); return; }
  }
}

export function wireTree() {
  const tree = byId('tree');
  tree.addEventListener('scroll', () => { if (S && model) drawRows(false); });
  new ResizeObserver(() => { if (S && model) drawRows(true); }).observe(tree);
  tree.addEventListener('mousedown', (e) => {
    const hit = rowFromEvent(e);
    if (!hit) return;
    if (e.target.closest('[data-toggle]')) {
      e.preventDefault();
      tree.focus({ preventScroll: true });
      cursor = targetOf(hit.row);
      setExpanded(hit.row, !expanded(hit.row));
      return;
    }
  });
  tree.addEventListener('click', (e) => {
    const hit = rowFromEvent(e);
    if (!hit || e.target.closest('[data-toggle]') || e.detail > 1) return;
    moveCursor(hit.r, { toggle: e.ctrlKey || e.shiftKey || e.metaKey });
  });
  tree.addEventListener('dblclick', (e) => {
    const hit = rowFromEvent(e);
    if (!hit || e.target.closest('[data-toggle]')) return;
    activate(hit.row);
  });
  tree.addEventListener('keydown', onKey);

  const filter = byId('tree-filter');
  const refilter = () => {
    filterText = filter.value.trim().toLowerCase();
    if (!S) return;
    drawn.tree = null;
    renderTree();
  };
  filter.addEventListener('input', refilter);
  filter.addEventListener('keydown', (e) => {
    if (e.key === 'Escape' && filter.value) { e.preventDefault(); filter.value = ''; refilter(); }
    if (e.key === 'Enter') { e.preventDefault(); tree.focus(); }
  });

  const workspace = byId('workspace');
  const column = byId('side-column');
  makeSplitter(byId('split-side'), {
    name: 'side',
    vertical: true,
    size: () => column.getBoundingClientRect().width,
    limits: () => ({ min: 160, max: workspace.clientWidth - 200 }),
    apply: (px) => workspace.style.setProperty('--side-width', `${px}px`),
  });
  const treeWindow = byId('tree-window');
  makeSplitter(byId('split-tree'), {
    name: 'tree',
    vertical: false,
    size: () => treeWindow.getBoundingClientRect().height,
    limits: () => ({ min: 70, max: column.clientHeight - 140 }),
    apply: (px) => column.style.setProperty('--tree-height', `${px}px`),
  });
}
