// The component tree: the form at the root ("Name: Class"), its components
// under it ("Name: Class"), under each component its collection properties
// with their items' texts, and the objects that the designer only carries
// (another IDE's controls, an image list) where the file has them: between
// the components, nested in their parents, greyed and marked as not
// installed. A click selects (an item or a collection selects its
// component, the form's row the form itself), Ctrl+click adds or takes
// away, the keyboard moves as in any tree (ARIA tree and treeitems, the
// focus on the tree and the current row its active descendant), Delete
// deletes the selection. A carried object's row is shown as chosen only in
// the tree: it selects nothing on the host, and its name is never sent. The
// selection is the host's: the tree marks it and follows it wherever it was
// made.
//
// Rows are of one height, so only those in view and a screen's margin
// either side (and the keyboard's) are in the document, placed over a
// spacer of the whole tree's height. Where a row is is arithmetic over the
// components, plus the rows of the few places that add rows: the components
// expanded and the carried objects between components. Nothing here walks
// the whole form but the filter.

import { byId, h } from './dom.js';
import { drawn, S, subscribe } from './state.js';
import { command } from './connection.js';
import { bitmapNode } from './pictures.js';
import { carriedLabel, carriedModel, carriedText } from './carried.js';
import {
  componentIndex, deleteSelection, isSelected, selectForm, selectNames, setSurfaceCursor, updateSurfaceCursor,
} from './surface.js';
import { makeSplitter } from './splitters.js';

const ROW_H = 18;
const INDENT = 14;

let rootOpen = true;
const opened = new Map();      // lower-case names of the components expanded -> {index, cls} last seen
const shut = new Set();        // "name\nproperty" of the collections collapsed
const shutCarried = new Set(); // keys of the carried objects collapsed (they start open)
let cursor = { kind: 'form' }; // the row the keyboard is on, by what it shows
let shownCarried = null;       // the key of the carried object chosen in the tree, which the host never hears of
let model = null;              // the rows as last laid out (layout())
let filterText = '';
let filtered = null;           // { components, text, indices } when filtering
const rowEls = new Map();      // row key -> its element in the document
let drawnRows = null;          // what drawRows last drew

const lower = (name) => String(name).toLowerCase();

function collectionsOf(c) { return Array.isArray(c?.collections) ? c.collections : []; }

function collectionRows(c) {
  let n = 0;
  for (const col of collectionsOf(c)) n += 1 + (shut.has(`${lower(c.name)}\n${lower(col.property)}`) ? 0 : (col.items?.length ?? 0));
  return n;
}

// The carried objects directly inside a component.
function carriedIn(c) { return carriedModel().inComponent.get(lower(c.name)) ?? []; }

// The rows of the carried objects `entries` and, for those open, of what
// is inside them, in order: {kind: 'carried', e, level, size, pos}. `first`
// is where the first of them stands among its siblings, `siblings` how
// many there are.
function carriedRows(entries, first = 0, siblings = entries.length) {
  const cm = carriedModel();
  const rows = [];
  const add = (list, from, size) => list.forEach((e, k) => {
    rows.push({ kind: 'carried', e, level: 1 + (cm.list[e].depth ?? 1), size, pos: from + k + 1 });
    if (cm.children[e].length && !shutCarried.has(cm.keys[e])) add(cm.children[e], 0, cm.children[e].length);
  });
  add(entries, first, siblings);
  return rows;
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

// Whether a carried object or one inside it holds the filter's text.
function carriedMatches(e) {
  const cm = carriedModel();
  return carriedText(cm.list[e]).toLowerCase().includes(filterText) || cm.children[e].some(carriedMatches);
}

// The tree's shape: how many components are listed, and the places that
// add rows, in order of their slot: 2p before the component at list place
// p (carried objects between components), 2p + 1 after it (its rows when
// expanded). Each place knows its rows, the rows before it that places add
// (before) and the carried children of the form before it (topsBefore).
function layout() {
  const list = listed();
  const count = list ? list.length : S.components.length;
  const lowerBound = (i) => {
    let lo = 0;
    let hi = list.length;
    while (lo < hi) {
      const mid = (lo + hi) >> 1;
      if (list[mid] < i) lo = mid + 1; else hi = mid;
    }
    return lo;
  };
  const posOf = (i) => {
    if (!list) return i;
    const p = lowerBound(i);
    return list[p] === i ? p : -1;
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
    const c = S.components[i];
    const cols = collectionsOf(c);
    const inside = carriedIn(c);
    const colRows = collectionRows(c);
    const carried = carriedRows(inside, cols.length, cols.length + inside.length);
    if (p >= 0 && colRows + carried.length > 0) {
      segs.push({ slot: 2 * p + 1, kind: 'component', i, colRows, carried, extra: colRows + carried.length, tops: 0 });
    }
  }
  const cm = carriedModel();
  const tops = [];
  for (const { before, entries } of cm.groups) {
    const shown = filterText ? entries.filter(carriedMatches) : entries;
    if (!shown.length) continue;
    const at = Math.min(S.components.length, before);
    tops.push({ p: list ? lowerBound(at) : at, entries: shown });
  }
  // Groups that the filter brings to one place go as one.
  for (let k = 0; k < tops.length; k++) {
    const { p, entries } = tops[k];
    const last = segs.length && segs[segs.length - 1].kind === 'carried' && segs[segs.length - 1].slot === 2 * p
      ? segs[segs.length - 1] : null;
    if (last) last.entries.push(...entries);
    else segs.push({ slot: 2 * p, kind: 'carried', entries: [...entries] });
  }
  let topCount = 0;
  for (const s of segs) if (s.kind === 'carried') topCount += s.entries.length;
  segs.sort((a, b) => a.slot - b.slot);
  let before = 0;
  let topsBefore = 0;
  const carriedAt = new Map();   // entry -> { s, offset } of its row
  for (const s of segs) {
    if (s.kind === 'carried') {
      const p = (s.slot + 1) >> 1;
      s.carried = [];
      s.entries.forEach((e, k) => {
        // Among the form's children: the components before it and the
        // carried children of the form before it.
        const rows = carriedRows([e], p + topsBefore + k, count + topCount);
        s.carried.push(...rows);
      });
      s.colRows = 0;
      s.extra = s.carried.length;
      s.tops = s.entries.length;
    }
    s.before = before;
    s.topsBefore = topsBefore;
    before += s.extra;
    topsBefore += s.tops;
    s.carried.forEach((row, k) => carriedAt.set(row.e, { s, offset: s.colRows + k }));
  }
  const total = 1 + (rootOpen ? count + before : 0);
  model = { list, count, segs, total, posOf, carriedAt, topCount };
  return model;
}

const componentAtPos = (p) => (model.list ? model.list[p] : p);

// The last place that adds rows at or before slot, or null.
function segAtOrBefore(slot) {
  let lo = 0;
  let hi = model.segs.length - 1;
  let found = null;
  while (lo <= hi) {
    const mid = (lo + hi) >> 1;
    if (model.segs[mid].slot <= slot) { found = model.segs[mid]; lo = mid + 1; } else hi = mid - 1;
  }
  return found;
}

// The row number of a component at list place p.
function rowOfPos(p) {
  const s = segAtOrBefore(2 * p);
  return 1 + p + (s ? s.before + s.extra : 0);
}

// The first row of a place's rows.
const segStart = (s) => 1 + ((s.slot + 1) >> 1) + s.before;

// What row r shows.
function rowAt(r) {
  if (r <= 0) return { kind: 'form', level: 1 };
  let added = 0;
  for (const s of model.segs) {
    const start = segStart(s);
    if (r < start) break;
    if (r < start + s.extra) {
      const off = r - start;
      if (off >= s.colRows) return s.carried[off - s.colRows];
      // Inside the collections of component s.i.
      let k = off;
      const c = S.components[s.i];
      const cols = collectionsOf(c);
      for (let ci = 0; ci < cols.length; ci++) {
        if (k === 0) return { kind: 'collection', i: s.i, ci, level: 3 };
        k--;
        const items = shut.has(`${lower(c.name)}\n${lower(cols[ci].property)}`) ? 0 : (cols[ci].items?.length ?? 0);
        if (k < items) return { kind: 'item', i: s.i, ci, ii: k, level: 4 };
        k -= items;
      }
    }
    added = s.before + s.extra;
  }
  const p = r - 1 - added;
  return { kind: 'component', i: componentAtPos(p), p, level: 2 };
}

// The row of a cursor (by names), or -1 when it shows no more.
function rowOf(target) {
  if (target.kind === 'form') return 0;
  if (!rootOpen) return -1;
  if (target.kind === 'carried') {
    const e = carriedModel().byKey.get(target.key);
    const at = e === undefined ? undefined : model.carriedAt.get(e);
    return at ? segStart(at.s) + at.offset : -1;
  }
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
  if (row.kind === 'carried') return { kind: 'carried', key: carriedModel().keys[row.e] };
  const c = S.components[row.i];
  if (row.kind === 'component') return { kind: 'component', name: c.name };
  const property = collectionsOf(c)[row.ci].property;
  if (row.kind === 'collection') return { kind: 'collection', name: c.name, property };
  return { kind: 'item', name: c.name, property, item: row.ii };
}

function rowKey(row) {
  if (row.kind === 'form') return 'form';
  if (row.kind === 'carried') return `k:${carriedModel().keys[row.e]}`;
  const c = S.components[row.i];
  if (row.kind === 'component') return `c:${c.name}`;
  if (row.kind === 'collection') return `c:${c.name}:${row.ci}`;
  return `c:${c.name}:${row.ci}:${row.ii}`;
}

function expandable(row) {
  if (row.kind === 'form') return S.components.length > 0 || carriedModel().count > 0;
  if (row.kind === 'carried') return carriedModel().children[row.e].length > 0;
  const c = S.components[row.i];
  if (row.kind === 'component') return collectionsOf(c).length > 0 || carriedIn(c).length > 0;
  if (row.kind === 'collection') return (collectionsOf(c)[row.ci].items?.length ?? 0) > 0;
  return false;
}

function expanded(row) {
  if (row.kind === 'form') return rootOpen;
  if (row.kind === 'carried') return !shutCarried.has(carriedModel().keys[row.e]);
  const c = S.components[row.i];
  if (row.kind === 'component') return opened.has(lower(c.name));
  if (row.kind === 'collection') return !shut.has(`${lower(c.name)}\n${lower(collectionsOf(c)[row.ci].property)}`);
  return false;
}

function setExpanded(row, on) {
  if (!expandable(row) || expanded(row) === on) return;
  if (row.kind === 'form') rootOpen = on;
  else if (row.kind === 'carried') {
    const key = carriedModel().keys[row.e];
    if (on) shutCarried.delete(key); else shutCarried.add(key);
  } else {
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

function formText() {
  const name = S.form?.name ?? 'Form';
  return S.form?.class ? `${name}: ${S.form.class}` : name;
}

function rowText(row) {
  if (row.kind === 'form') return formText();
  if (row.kind === 'carried') return carriedText(carriedModel().list[row.e]);
  const c = S.components[row.i];
  if (row.kind === 'component') return `${c.name}: ${c.class}`;
  const col = collectionsOf(c)[row.ci];
  if (row.kind === 'collection') return col.property;
  return String(col.items[row.ii]);
}

// aria-setsize and aria-posinset: a component among the form's children
// (its components and the carried objects between them), a collection
// among its component's collections and carried objects.
function setInfo(row) {
  if (row.kind === 'form') return [1, 1];
  if (row.kind === 'carried') return [row.size, row.pos];
  if (row.kind === 'component') {
    const s = segAtOrBefore(2 * row.p);
    return [model.count + model.topCount, row.p + 1 + (s ? s.topsBefore + s.tops : 0)];
  }
  const c = S.components[row.i];
  const cols = collectionsOf(c);
  if (row.kind === 'collection') return [cols.length + carriedIn(c).length, row.ci + 1];
  return [cols[row.ci].items.length, row.ii + 1];
}

function rowElement(row, r, key) {
  let el = rowEls.get(key);
  const text = rowText(row);
  const c = row.kind === 'form' || row.kind === 'carried' ? null : S.components[row.i];
  const canExpand = expandable(row);
  const isOpen = canExpand && expanded(row);
  const [size, pos] = setInfo(row);
  const carried = row.kind === 'carried' ? carriedModel().list[row.e] : null;
  const selectedState = row.kind === 'form' ? S.form?.selected === true
    : row.kind === 'component' ? isSelected(c.name)
      : carried ? shownCarried === carriedModel().keys[row.e] : null;
  const look = JSON.stringify([text, canExpand, isOpen, size, pos, row.kind === 'component' ? c.bitmap : null,
    carried ? carriedLabel(carried) : null, row.level]);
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
    let icon = row.kind === 'component' ? bitmapNode(c.bitmap) : null;
    if (icon) icon.classList.replace('bitmap', 'tree-icon') || icon.classList.add('tree-icon');
    // The outline that the form shows of it, in small.
    if (carried) icon = h('span', { class: 'tree-icon carried-icon', 'aria-hidden': 'true' });
    el.replaceChildren(toggle, ...(icon ? [icon] : []), h('span', { class: 'text' }, text));
    // A carried object says what it is in its tooltip and its accessible
    // name; it cannot be chosen as a component.
    el.title = carried ? carriedLabel(carried) : text;
    if (carried) el.setAttribute('aria-label', carriedLabel(carried));
    else el.removeAttribute('aria-label');
    el.classList.toggle('carried', !!carried);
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

export function subscribeTree() { subscribe(['components', 'selection', 'form', 'carried'], renderTree); }

function renderTree() {
  const last = drawn.tree;
  if (last && last.components === S.components && last.selection === S.selection && last.form === S.form
    && last.carried === S.carried) return;
  const selectionChanged = !last || last.selection !== S.selection;
  const formChosen = S.form?.selected === true && !(last?.form?.selected === true);
  drawn.tree = { components: S.components, selection: S.selection, form: S.form, carried: S.carried };
  layout();
  // A carried object stays chosen only while nothing else is.
  if (shownCarried && (S.selection.length || S.form?.selected || !carriedModel().byKey.has(shownCarried))) {
    shownCarried = null;
  }
  // The cursor follows a selection made elsewhere (the form, the inspector's
  // list, another page) to its first component, or to the form's row when
  // the form was chosen; one the tree made keeps it.
  if ((selectionChanged || formChosen) && !sentSelection) {
    const cursorName = cursor.kind === 'form' || cursor.kind === 'carried' ? null : cursor.name;
    const first = firstSelected();
    if (first >= 0 && !(cursorName && isSelected(cursorName))) {
      cursor = { kind: 'component', name: S.components[first].name };
      if (!rootOpen) { rootOpen = true; layout(); }
      if (model.posOf(first) >= 0) scrollToRow(rowOf(cursor));
    } else if (formChosen) {
      cursor = { kind: 'form' };
      scrollToRow(0);
    }
  }
  const note = byId('tree').querySelector('p.note');
  if (model.list && model.list.length === 0 && !model.topCount && S.components.length) {
    if (!note) byId('tree').append(h('p', { class: 'note', 'aria-hidden': 'true' }, 'No component matches.'));
  } else note?.remove();
  drawRows(false);
}

// `form`: the form itself, whose selection holds no component; `change`:
// the few that a Ctrl+click adds or takes out, sent in place of a big
// selection's names.
async function select(names, { form = false, change = null } = {}) {
  sentSelection = names;
  try {
    await (form ? selectForm() : selectNames(names, false, change));
  } finally {
    if (sentSelection === names) sentSelection = null;
  }
}

function selectionNow() { return sentSelection ?? S.selection; }

// The row's component selected (Ctrl: added or taken away); the form's row
// selects the form. The form shows the component too. A carried object's
// row is chosen in the tree alone: the host's selection is emptied, so that
// nothing else seems to be what the row shows, and nothing names it.
function chooseRow(row, toggle) {
  if (row.kind === 'form') {
    if (!toggle) select([], { form: true });
    return;
  }
  if (row.kind === 'carried') {
    if (toggle) return;
    shownCarried = carriedModel().keys[row.e];
    drawRows(true);
    if (selectionNow().length || S.form?.selected) select([]);
    return;
  }
  shownCarried = null;
  const name = S.components[row.i].name;
  setSurfaceCursor(name);
  updateSurfaceCursor();
  const now = selectionNow();
  if (toggle) {
    const rest = now.filter((n) => lower(n) !== lower(name));
    const adds = rest.length === now.length;
    select(adds ? [...now, name] : rest, { change: adds ? { add: [name] } : { remove: [name] } });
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
  if (row.kind === 'carried') { setExpanded(row, !expanded(row)); return; }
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
    else if (row.kind === 'carried') moveCursor(carriedParentRow(row.e), { choose });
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
    // Nothing the designer carries is deleted from here.
    if (row.kind !== 'carried' && selectionNow().length) deleteSelection();
    return;
  }
  if (e.key === 'Escape' && selectionNow().length) { e.preventDefault(); select([]); return; }
  if ([...e.key].length === 1 && !e.ctrlKey && !e.altKey && !e.metaKey) { e.preventDefault(); findByLetter(e.key, row); }
}

// The row of what a carried object is in: another carried object, a
// component, or the form.
function carriedParentRow(e) {
  const o = carriedModel().list[e];
  if (Number.isInteger(o.parent) && o.parent >= 0) return rowOf({ kind: 'carried', key: carriedModel().keys[o.parent] });
  if (typeof o.component === 'string' && o.component) return rowOf({ kind: 'component', name: o.component });
  return 0;
}

// A letter goes to the next component whose name starts with it.
function findByLetter(letter, row) {
  if (!rootOpen || !model.count) return;
  const key = letter.toLowerCase();
  const from = row.kind === 'component' || row.i !== undefined ? model.posOf(row.i) : -1;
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
