// The form surface: the components placed on the form at their places, their
// selection, the keyboard's place among them, dragging them, the rubber
// band, and scrolling to the keyboard's place.
//
// A component's place (its "left" and "top") is the top-left corner of its
// cell of CELL_W x CELL_H, from the surface's padding edge. A spatial index
// (buckets of BUCKET px square by the place's corner) finds the cells in a
// rectangle without looking at the others, so only the cells in view and a
// screen's margin around it (and the keyboard's) are in the document, drawn
// on scroll, resize and change, and reused when they leave; a spacer gives
// the surface the size of the farthest place. A click finds its component
// by the cell under the pointer, the topmost (last in the form's order).
//
// While the palette has a class chosen, a click on the form places it at
// the point (palette.js) and a press starts no drag and no band.
//
// A drag shows its moves in the page as it goes (snapped to the grid) and
// sends one `move` when the button is released; until the host's answer is
// drawn the cells stay where the page put them, so they never jump back.
//
// Behind the cells, the objects that the designer only carries and that
// have bounds (another IDE's panels and buttons) are drawn as outlines at
// their places, so that the form's real layout shows: a dashed rectangle
// with the object's name. They take no input and are found through buckets
// of the area they cover, so that only those in view are in the document.

import { byId, h, reconcile } from './dom.js';
import { drawn, EVERY_STATE, S, subscribe } from './state.js';
import { command } from './connection.js';
import { bitmapNode } from './pictures.js';
import { carriedModel, carriedText } from './carried.js';

// The designer's surface constants (ide/Designer.h).
const GRID = 8;
const CELL_W = 80;
const CELL_H = 64;
const SLOT_LEFT = 16;
const SLOT_TOP = 16;
const SLOT_W = 96;
const SLOT_H = 72;
const SLOT_COLUMNS = 10;
const MAX_PLACE = 1 << 24;
// Room after the farthest cell, as before the first.
const END_MARGIN = 16;
const BUCKET = 256;
const BUCKET_ROW = 1 << 17;   // > MAX_PLACE / BUCKET + 1
// Pointer travel that makes a press a drag.
const DRAG_START = 4;
// The most cells in the document at once (a pile of components in view).
const MOST_CELLS = 1500;
// More new cells than this in the margin around the view (the view jumped:
// the keyboard's place, a placement, a scroll bar dragged far) wait until
// the frame that shows the view is painted.
const MOST_NEW_CELLS = 128;
// The most outlines in the document at once, and how many buckets an
// outline is filed under at most (a larger one is looked at every time).
const MOST_OUTLINES = 1500;
const OUTLINE_BUCKETS = 64;

let surfaceCursor = null;    // the component the keyboard is on

export function setSurfaceCursor(name) { surfaceCursor = name; }

let indexed = null;           // the components that `index` was made from
let index = new Map();        // lower-case name -> place among them
let keys = [];                // their lower-case names, in their order
let selectedFrom = null;      // the selection that `selected` was made from
let selected = new Set();     // lower-case names selected

// The entries of `now` that are not those of `before` (a change that
// replaced a few in place: a move, a rename), or null when the list is
// another (entries inserted or removed, many changed, a whole new state).
const FEW = 64;

function replacedEntries(before, now) {
  if (!before || before.length !== now.length) return null;
  const changed = [];
  for (let i = 0; i < now.length; i++) {
    if (before[i] !== now[i] && changed.push(i) > FEW) return null;
  }
  return changed;
}

// How `now` is `before` with one run of entries replaced by another (a
// placement, a paste, a deletion, their undo): {start, removed, added},
// the entries before and after the run being the same objects; or null
// when the run is long or the lists are others.
const SPLICED = 4096;

function splicedEntries(before, now) {
  if (!before) return null;
  const both = Math.min(before.length, now.length);
  let start = 0;
  while (start < both && before[start] === now[start]) start++;
  let after = 0;
  while (after < both - start && before[before.length - 1 - after] === now[now.length - 1 - after]) after++;
  const removed = before.length - start - after;
  const added = now.length - start - after;
  return removed <= SPLICED && added <= SPLICED ? { start, removed, added } : null;
}

// The place of a component on the form by its name, or -1. A change of a
// few entries updates the index; one that inserts or removes some moves the
// places of those after them, and nothing else is looked at again.
export function componentIndex(name) {
  if (!S || name === null || name === undefined) return -1;
  if (indexed !== S.components) {
    const now = S.components;
    const changed = replacedEntries(indexed, now);
    const splice = changed ? null : splicedEntries(indexed, now);
    if (changed) {
      for (const i of changed) if (index.get(keys[i]) === i) index.delete(keys[i]);
      for (const i of changed) {
        keys[i] = now[i].name.toLowerCase();
        index.set(keys[i], i);
      }
    } else if (splice) {
      const { start, removed, added } = splice;
      for (let i = start; i < start + removed; i++) if (index.get(keys[i]) === i) index.delete(keys[i]);
      keys.splice(start, removed, ...now.slice(start, start + added).map((c) => c.name.toLowerCase()));
      if (removed !== added) for (let i = start + added; i < keys.length; i++) index.set(keys[i], i);
      for (let i = start; i < start + added; i++) index.set(keys[i], i);
    } else {
      keys = now.map((c) => c.name.toLowerCase());
      index = new Map(keys.map((k, i) => [k, i]));
    }
    indexed = now;
  }
  return index.get(String(name).toLowerCase()) ?? -1;
}

export function isSelected(name) {
  if (selectedFrom !== S.selection) {
    selectedFrom = S.selection;
    selected = new Set(S.selection.map((n) => n.toLowerCase()));
  }
  return selected.has(name.toLowerCase());
}

// --- Places ----------------------------------------------------------------

// Places that the page shows before the host does: a drag under way, and
// moves sent and not drawn yet. Lower-case name -> { left, top, serial }.
const overrides = new Map();
let moveSerial = 0;

// The host's place of component i (a host without places: its slot).
function hostPlace(i, components = S.components) {
  const c = components[i];
  if (Number.isFinite(c.left) && Number.isFinite(c.top)) return { left: c.left, top: c.top };
  return { left: SLOT_LEFT + (i % SLOT_COLUMNS) * SLOT_W, top: SLOT_TOP + Math.floor(i / SLOT_COLUMNS) * SLOT_H };
}

// Where component i shows.
function placeAt(i) {
  return overrides.get(S.components[i].name.toLowerCase()) ?? hostPlace(i);
}

const clampPlace = (v) => Math.max(0, Math.min(MAX_PLACE, v));
const snap = (v) => Math.round(v / GRID) * GRID;

// The spatial index of the host's places: the components in buckets by
// their places, updated for the entries that a change replaced, inserted or
// removed, and made again when the list is another (overridden ones are
// looked at apart: there are few). Its entries are the components' objects,
// which keep their identity while they are unchanged, so an insertion or a
// removal moves nothing else. A host without places gives each component
// the slot of its place in the list, which a change moves for the others
// too: then it is made again.
let grid = null;              // { components, buckets, right, bottom, placed }

const bucketKey = ({ left, top }) => Math.floor(top / BUCKET) * BUCKET_ROW + Math.floor(left / BUCKET);
const hasPlace = (c) => Number.isFinite(c.left) && Number.isFinite(c.top);

function spatial() {
  if (grid?.components === S.components) return grid;
  const before = grid?.components;
  const now = S.components;
  let removed = null;
  let added = null;
  if (grid?.placed) {
    const changed = replacedEntries(before, now);
    const splice = changed ? null : splicedEntries(before, now);
    if (changed) {
      removed = changed.map((i) => before[i]);
      added = changed.map((i) => now[i]);
    } else if (splice) {
      removed = before.slice(splice.start, splice.start + splice.removed);
      added = now.slice(splice.start, splice.start + splice.added);
    }
  }
  if (added && added.every(hasPlace)) {
    const g = grid;
    // The farthest might come nearer when one at the far edge leaves it.
    let nearer = false;
    for (const c of removed) {
      const key = bucketKey(c);
      const bucket = g.buckets.get(key);
      bucket.splice(bucket.indexOf(c), 1);
      if (!bucket.length) g.buckets.delete(key);
      if (c.left + CELL_W === g.right || c.top + CELL_H === g.bottom) nearer = true;
    }
    g.components = now;
    for (const c of added) addToGrid(g, c, c);
    if (nearer) farthest(g);
    return g;
  }
  grid = { components: now, buckets: new Map(), right: 0, bottom: 0, placed: now.every(hasPlace) };
  for (let i = 0; i < now.length; i++) addToGrid(grid, now[i], hostPlace(i));
  return grid;
}

function addToGrid(g, c, p) {
  const key = bucketKey(p);
  const bucket = g.buckets.get(key);
  if (bucket) bucket.push(c); else g.buckets.set(key, [c]);
  g.right = Math.max(g.right, p.left + CELL_W);
  g.bottom = Math.max(g.bottom, p.top + CELL_H);
}

// The farthest right and bottom of the cells, from the buckets of the last
// column and of the last row alone.
function farthest(g) {
  let lastRow = -1;
  let lastColumn = -1;
  for (const key of g.buckets.keys()) {
    const row = Math.floor(key / BUCKET_ROW);
    lastRow = Math.max(lastRow, row);
    lastColumn = Math.max(lastColumn, key - row * BUCKET_ROW);
  }
  g.right = 0;
  g.bottom = 0;
  for (const [key, bucket] of g.buckets) {
    const row = Math.floor(key / BUCKET_ROW);
    if (row === lastRow) for (const c of bucket) g.bottom = Math.max(g.bottom, c.top + CELL_H);
    if (key - row * BUCKET_ROW === lastColumn) for (const c of bucket) g.right = Math.max(g.right, c.left + CELL_W);
  }
}

// The components whose cells meet the rectangle, in the form's order (the
// topmost last).
function componentsIn(x0, y0, x1, y1) {
  const { buckets } = spatial();
  const found = [];
  const meets = (p) => p.left < x1 && p.left + CELL_W > x0 && p.top < y1 && p.top + CELL_H > y0;
  const bx0 = Math.max(0, Math.floor((x0 - CELL_W) / BUCKET));
  const bx1 = Math.floor(x1 / BUCKET);
  const by0 = Math.max(0, Math.floor((y0 - CELL_H) / BUCKET));
  const by1 = Math.floor(y1 / BUCKET);
  for (let by = by0; by <= by1; by++) {
    for (let bx = bx0; bx <= bx1; bx++) {
      const bucket = buckets.get(by * BUCKET_ROW + bx);
      if (!bucket) continue;
      for (const c of bucket) {
        if (overrides.has(c.name.toLowerCase())) continue;
        const i = componentIndex(c.name);
        if (meets(hostPlace(i))) found.push(i);
      }
    }
  }
  for (const name of overrides.keys()) {
    const i = componentIndex(name);
    if (i >= 0 && meets(placeAt(i))) found.push(i);
  }
  return found.sort((a, b) => a - b);
}

// The outlines' spatial index, made again when the carried objects change.
let outlineGrid = null;       // { model, buckets, wide, right, bottom }

function outlineIndex() {
  const model = carriedModel();
  if (outlineGrid?.model === model) return outlineGrid;
  const buckets = new Map();
  const wide = [];
  let right = 0;
  let bottom = 0;
  model.outlines.forEach((o, k) => {
    right = Math.max(right, o.left + o.width);
    bottom = Math.max(bottom, o.top + o.height);
    const bx0 = Math.floor(Math.max(0, o.left) / BUCKET);
    const bx1 = Math.floor(Math.max(0, o.left + o.width) / BUCKET);
    const by0 = Math.floor(Math.max(0, o.top) / BUCKET);
    const by1 = Math.floor(Math.max(0, o.top + o.height) / BUCKET);
    if ((bx1 - bx0 + 1) * (by1 - by0 + 1) > OUTLINE_BUCKETS) { wide.push(k); return; }
    for (let by = by0; by <= by1; by++) {
      for (let bx = bx0; bx <= bx1; bx++) {
        const key = by * BUCKET_ROW + bx;
        const bucket = buckets.get(key);
        if (bucket) bucket.push(k); else buckets.set(key, [k]);
      }
    }
  });
  outlineGrid = { model, buckets, wide, right, bottom };
  return outlineGrid;
}

// The outlines that meet the rectangle, in file order (a parent before
// what is inside it, which is drawn over it).
function outlinesIn(x0, y0, x1, y1) {
  const { model, buckets, wide } = outlineIndex();
  if (!model.outlines.length) return [];
  const found = new Set();
  const meets = (o) => o.left < x1 && o.left + o.width > x0 && o.top < y1 && o.top + o.height > y0;
  for (let by = Math.floor(Math.max(0, y0) / BUCKET); by <= Math.floor(Math.max(0, y1) / BUCKET); by++) {
    for (let bx = Math.floor(Math.max(0, x0) / BUCKET); bx <= Math.floor(Math.max(0, x1) / BUCKET); bx++) {
      for (const k of buckets.get(by * BUCKET_ROW + bx) ?? []) if (meets(model.outlines[k])) found.add(k);
    }
  }
  for (const k of wide) if (meets(model.outlines[k])) found.add(k);
  return [...found].sort((a, b) => a - b);
}

// The components in reading order of their places (rows from the top, each
// from the left), made when the keyboard first needs it after a change.
let reading = null;           // { components, order, rank }

function readingOrder() {
  if (reading?.components === S.components) return reading;
  const count = S.components.length;
  const tops = new Float64Array(count);
  const lefts = new Float64Array(count);
  const order = new Int32Array(count);
  for (let i = 0; i < count; i++) {
    const p = hostPlace(i);
    tops[i] = p.top;
    lefts[i] = p.left;
    order[i] = i;
  }
  order.sort((a, b) => tops[a] - tops[b] || lefts[a] - lefts[b] || a - b);
  const rank = new Int32Array(count);
  order.forEach((i, r) => { rank[i] = r; });
  reading = { components: S.components, order, rank };
  return reading;
}

// The first selected component in the form's order.
function firstSelected() {
  let first = -1;
  for (const name of S.selection) {
    const i = componentIndex(name);
    if (i >= 0 && (first < 0 || i < first)) first = i;
  }
  return first < 0 ? undefined : S.components[first].name;
}

// --- Drawing ---------------------------------------------------------------

const cells = new Map();      // name -> its cell in the document
const pool = [];              // cells out of the document, kept for reuse
const outlineEls = new Map(); // carried object's key -> its outline in the document
let outlineLayer = null;      // the outlines' layer, behind the cells
let spacer = null;
let band = null;              // the rubber band while one is drawn
let shown = null;             // what drawCells last drew

function parts(surface) {
  if (!spacer?.isConnected) {
    spacer = h('div', { class: 'surface-spacer', 'aria-hidden': 'true' });
    surface.prepend(spacer);
  }
  // Out of the accessibility tree: the form is a list of components, and
  // the component tree lists what the outlines show.
  if (!outlineLayer) outlineLayer = h('div', { class: 'carried-layer', 'aria-hidden': 'true' });
}

// The spacer reaches the farthest cell, of the host's places and the
// page's own.
function layoutSurface() {
  const surface = byId('surface');
  parts(surface);
  let { right, bottom } = spatial();
  for (const name of overrides.keys()) {
    const i = componentIndex(name);
    if (i < 0) continue;
    const p = placeAt(i);
    right = Math.max(right, p.left + CELL_W);
    bottom = Math.max(bottom, p.top + CELL_H);
  }
  const outlines = outlineIndex();
  right = Math.max(right, outlines.right);
  bottom = Math.max(bottom, outlines.bottom);
  const any = S.components.length || outlines.model.outlines.length;
  const width = any ? `${right + END_MARGIN}px` : '0';
  const height = any ? `${bottom + END_MARGIN}px` : '0';
  if (spacer.style.width !== width) spacer.style.width = width;
  if (spacer.style.height !== height) spacer.style.height = height;
  shown = null;
}

function takeCell(c) {
  let el = pool.pop();
  if (!el) {
    el = h('div', { role: 'option', class: 'component' },
      h('div', { class: 'frame' }, h('div', { class: 'icon' })), h('span', { class: 'name' }));
  }
  el.id = `component-${c.name}`;
  el.title = `${c.name}: ${c.class}`;
  el.dataset.component = c.name;
  el.dataset.class = c.class;
  if (el.dataset.bitmap !== String(c.bitmap)) {
    el.dataset.bitmap = String(c.bitmap);
    el.querySelector('.icon').replaceChildren(bitmapNode(c.bitmap));
  }
  el.lastChild.textContent = c.name;
  el.zvLeft = el.zvTop = null;
  cells.set(c.name, el);
  return el;
}

function dropCell(name, el, reuse) {
  cells.delete(name);
  el.remove();
  el.classList.remove('current', 'dragged');
  if (reuse && pool.length < 400) pool.push(el);
}

// The cells in view and a screen around it, and the keyboard's.
function drawCells() {
  if (!S || !spacer) return;
  const surface = byId('surface');
  const view = { x: surface.scrollLeft, y: surface.scrollTop, w: surface.clientWidth, h: surface.clientHeight };
  const at = componentIndex(surfaceCursor);
  if (shown && shown.x === view.x && shown.y === view.y && shown.w === view.w && shown.h === view.h && shown.at === at
    && shown.components === S.components && shown.selection === S.selection && shown.carried === S.carried) return;
  shown = { ...view, at, components: S.components, selection: S.selection, carried: S.carried };
  drawOutlines(view);

  let found = componentsIn(view.x - view.w, view.y - view.h, view.x + 2 * view.w, view.y + 2 * view.h);
  // A pile in view: the topmost ones.
  if (found.length > MOST_CELLS) found = found.slice(found.length - MOST_CELLS);
  let fresh = 0;
  for (const i of found) if (!cells.has(S.components[i].name)) fresh++;
  if (fresh > MOST_NEW_CELLS) {
    // The view's own now, and those drawn already; the rest after the paint.
    const inView = (i) => {
      const p = placeAt(i);
      return p.left < view.x + view.w && p.left + CELL_W > view.x && p.top < view.y + view.h && p.top + CELL_H > view.y;
    };
    found = found.filter((i) => cells.has(S.components[i].name) || inView(i));
    drawMarginLater();
  }
  if (at >= 0 && !found.includes(at)) found.push(at);
  found.sort((a, b) => a - b);
  const wanted = new Set(found.map((i) => S.components[i].name));
  for (const [name, el] of cells) if (!wanted.has(name)) dropCell(name, el, true);

  const count = S.components.length;
  const nodes = found.map((i) => {
    const c = S.components[i];
    const el = cells.get(c.name) ?? takeCell(c);
    const { left, top } = placeAt(i);
    if (el.zvLeft !== left || el.zvTop !== top) {
      el.zvLeft = left;
      el.zvTop = top;
      el.style.left = `${left}px`;
      el.style.top = `${top}px`;
    }
    const pos = String(i + 1);
    if (el.getAttribute('aria-posinset') !== pos) el.setAttribute('aria-posinset', pos);
    el.setAttribute('aria-setsize', String(count));
    const sel = isSelected(c.name) ? 'true' : 'false';
    if (el.getAttribute('aria-selected') !== sel) el.setAttribute('aria-selected', sel);
    el.classList.toggle('current', i === at);
    el.classList.toggle('dragged', overrides.has(c.name.toLowerCase()) && gesture?.kind === 'drag');
    return el;
  });
  const note = surface.querySelector('p.note');
  const layer = outlineEls.size ? [outlineLayer] : [];
  reconcile(surface, [spacer, ...layer, ...nodes, ...(band ? [band] : []), ...(note ? [note] : [])]);
}

let marginDue = false;

// The cells around the view, once the frame that shows it is painted: a
// task queued from an animation frame's callback runs after that frame's
// rendering.
function drawMarginLater() {
  if (marginDue) return;
  marginDue = true;
  requestAnimationFrame(() => setTimeout(() => {
    marginDue = false;
    shown = null;
    drawCells();
  }));
}

// The outlines in view and a screen around it.
function drawOutlines(view) {
  const model = carriedModel();
  let found = outlinesIn(view.x - view.w, view.y - view.h, view.x + 2 * view.w, view.y + 2 * view.h);
  if (found.length > MOST_OUTLINES) found = found.slice(0, MOST_OUTLINES);
  const wanted = new Map();
  for (const k of found) {
    const o = model.outlines[k];
    const entry = model.list[o.i];
    const key = model.keys[o.i];
    const look = `${o.left},${o.top},${o.width},${o.height},${carriedText(entry)}`;
    let el = outlineEls.get(key);
    if (!el) el = h('div', { class: 'carried-outline' }, h('span', { class: 'carried-name' }));
    if (el.dataset.look !== look) {
      el.dataset.look = look;
      el.dataset.carried = entry.path;
      Object.assign(el.style, { left: `${o.left}px`, top: `${o.top}px`, width: `${o.width}px`, height: `${o.height}px` });
      el.firstChild.textContent = carriedText(entry);
    }
    wanted.set(key, el);
  }
  for (const [key, el] of outlineEls) if (!wanted.has(key)) el.remove();
  outlineEls.clear();
  for (const [key, el] of wanted) outlineEls.set(key, el);
  reconcile(outlineLayer, [...wanted.values()]);
}

// The page's places changed: the spacer and the cells again.
function redraw() {
  layoutSurface();
  drawCells();
}

// The components, their selection and the carried objects' outlines, and
// on every state the keyboard's place, which the page may have moved since
// the last without drawing it (a press that keeps the selection).
export function subscribeSurface() { subscribe(EVERY_STATE, renderSurface); }

function renderSurface() {
  const surface = byId('surface');
  const selectionChanged = S.selection !== drawn.surface?.selection;
  const first = firstSelected();
  // While selections that the page sent are under way, a state shows one
  // the keyboard has already left: the cursor stays where the keys put it.
  if (selectionChanged && first && !selecting && !isSelected(surfaceCursor ?? '')) surfaceCursor = first;
  const at = componentIndex(surfaceCursor);
  surfaceCursor = at >= 0 ? S.components[at].name : first ?? S.components[0]?.name ?? null;
  const carriedChanged = S.carried !== drawn.surface?.carried;
  if (!selectionChanged && !carriedChanged && S.components === drawn.surface.components) { updateSurfaceCursor(); return; }
  const componentsChanged = S.components !== drawn.surface?.components;
  drawn.surface = { components: S.components, selection: S.selection, carried: S.carried };

  surface.setAttribute('role', S.components.length ? 'listbox' : 'group');
  if (S.components.length) surface.setAttribute('aria-multiselectable', 'true');
  else surface.removeAttribute('aria-multiselectable');
  surface.classList.toggle('multi', S.selection.length > 1);
  if (componentsChanged) {
    // Kept by name while their component is the same, so a click's target
    // survives the state that the click brings.
    for (const [name, el] of cells) {
      const c = S.components[componentIndex(name)];
      if (!c || c.name !== name || c.class !== el.dataset.class || String(c.bitmap) !== el.dataset.bitmap) dropCell(name, el, false);
    }
    for (const name of overrides.keys()) if (componentIndex(name) < 0) overrides.delete(name);
    layoutSurface();
  }
  if (componentsChanged || carriedChanged) {
    const note = surface.querySelector('p.note');
    if (S.components.length || carriedModel().outlines.length) note?.remove();
    else if (!note) surface.append(h('p', { class: 'note' }, 'Choose a class on the palette to place a component.'));
    if (!componentsChanged) layoutSurface();
  }
  if (!spacer) layoutSurface();
  updateSurfaceCursor();
}

let scrolledTo = null;        // the component the form last scrolled to

// Scrolls the least that shows the whole of component i.
function scrollToCell(i) {
  const surface = byId('surface');
  const { left, top } = placeAt(i);
  if (top < surface.scrollTop) surface.scrollTop = top;
  else if (top + CELL_H > surface.scrollTop + surface.clientHeight) surface.scrollTop = top + CELL_H - surface.clientHeight;
  if (left < surface.scrollLeft) surface.scrollLeft = left;
  else if (left + CELL_W > surface.scrollLeft + surface.clientWidth) surface.scrollLeft = left + CELL_W - surface.clientWidth;
}

// The keyboard's place on the form, moved without redrawing the components
// (a redraw between the two clicks of a double click would lose it). The
// form scrolls to show it whenever it moves, however it moved: a click, a
// key, the inspector's component list, a placement or another client.
export function updateSurfaceCursor() {
  if (!S || !spacer) return;
  const surface = byId('surface');
  const at = componentIndex(surfaceCursor);
  if (at >= 0) surfaceCursor = S.components[at].name;
  if (at >= 0 && scrolledTo !== surfaceCursor) scrollToCell(at);
  drawCells();
  const current = at >= 0 ? cells.get(surfaceCursor) : null;
  if (current) surface.setAttribute('aria-activedescendant', current.id);
  else surface.removeAttribute('aria-activedescendant');
  scrolledTo = current ? surfaceCursor : null;
}

// The context menu, whose commands work on what the form shows (contextmenu.js,
// editing.js): main.js hands in what opens it at a point of the page. The
// palette's placing: a click on the form places the class chosen there
// (placeAt answers false when none is), Escape gives the choice up.
let openContextMenu = () => {};
let placing = { placeAt: () => false, cancel: () => false };
let placingOn = false;        // a class is chosen: a press on the form is no drag

// The form shows that a click places (its cursor).
export function setSurfacePlacing(on) {
  placingOn = on;
  byId('surface').classList.toggle('placing', on);
}

// Draws what scrolling or a new size brought into view; the mouse's drags.
export function wireSurface({ contextMenu, place }) {
  openContextMenu = contextMenu;
  placing = place;
  const surface = byId('surface');
  surface.addEventListener('scroll', () => { if (S && spacer) { drawCells(); if (gesture) trackGesture(); } });
  new ResizeObserver(() => { if (S && spacer) { shown = null; drawCells(); } }).observe(surface);
  surface.addEventListener('pointerdown', onPointerDown);
  surface.addEventListener('pointermove', onPointerMove);
  surface.addEventListener('pointerup', onPointerUp);
  surface.addEventListener('pointercancel', () => endGesture(false));
  surface.addEventListener('lostpointercapture', () => { if (gesture) endGesture(false); });
}

// The point of a mouse event on the form, in place coordinates; null off
// the form's view (on a scroll bar).
function formPoint(e, inside = true) {
  const surface = byId('surface');
  const box = surface.getBoundingClientRect();
  const vx = e.clientX - box.left - surface.clientLeft;
  const vy = e.clientY - box.top - surface.clientTop;
  if (inside && (vx < 0 || vy < 0 || vx >= surface.clientWidth || vy >= surface.clientHeight)) return null;
  return { x: vx + surface.scrollLeft, y: vy + surface.scrollTop };
}

// The point of the form under a pointer event (a drop from the palette), or
// null off the form's view.
export function formPointAt(e) { return S && spacer ? formPoint(e) : null; }

// The component whose cell is under the pointer, or null (a key's event:
// the cell it targets).
function componentAt(e) {
  if (typeof e.clientX !== 'number' || !spacer) return e.target?.closest?.('[data-component]')?.dataset.component ?? null;
  const p = formPoint(e);
  if (!p) return null;
  const found = componentsIn(p.x, p.y, p.x + 1, p.y + 1);
  return found.length ? S.components[found[found.length - 1]].name : null;
}

let selecting = 0;            // select commands sent and not answered yet
let sentSelection = [];      // the selection the last of them asks for

// The selection that the next input works on: the one last sent while it is
// under way, else the host's. Keys and clicks faster than the host's answers
// build on each other this way, and none is lost.
export function currentSelection() {
  return selecting ? sentSelection : S.selection;
}

// The selection as the host holds it, named by the version of the state
// that shows it, for a command that works on it: what the requests before
// it selected, since it is made when the command goes out. The host
// refuses it when the selection changed after that version, so a command
// never reaches components that the page did not show selected, and
// however many there are the request stays small.
export const theSelection = () => ({ selection: S.version });

// `all`: every component, sent as the host's Select All (a form's names can
// be more than a request may carry). `change` ({add, remove}): the names
// that make `names` from the selection before, sent instead of `names`
// when those are many.
const NAMES_SENT = 1000;

export async function selectNames(names, all = false, change = null) {
  selecting++;
  sentSelection = names;
  const args = all ? { all: true } : change && names.length > NAMES_SENT ? () => ({ ...theSelection(), ...change }) : { names };
  try {
    return await command('select', args);
  } finally {
    selecting--;
  }
}

// The form itself, whose selection holds no component.
export async function selectForm() {
  selecting++;
  sentSelection = [];
  try {
    return await command('select', { form: true });
  } finally {
    selecting--;
  }
}

export function selectAll() {
  if (S.components.length) selectNames(S.components.map((c) => c.name), true);
}

// --- Moves -----------------------------------------------------------------

// More moves than this go as the selection's move by so much: their list
// could be more than a request may carry.
const MOVES_BY_NAME = 4000;

// Sends the components to their places as one move; they show there from
// now on. `by` ({dx, dy}) when they are the selection, all moved by as much.
async function sendMoves(moves, by = null) {
  if (!moves.length) return;
  const serial = ++moveSerial;
  for (const m of moves) overrides.set(m.component.toLowerCase(), { left: m.left, top: m.top, serial });
  redraw();
  try {
    await command('move', by && moves.length > MOVES_BY_NAME ? () => ({ ...by, ...theSelection() }) : { moves });
  } finally {
    for (const m of moves) {
      const key = m.component.toLowerCase();
      if (overrides.get(key)?.serial === serial) overrides.delete(key);
    }
    redraw();
  }
}

// The move of a group by (dx, dy), held inside the form's bounds as a whole.
function groupMoves(group, dx, dy) {
  let minLeft = MAX_PLACE;
  let minTop = MAX_PLACE;
  let maxLeft = 0;
  let maxTop = 0;
  for (const g of group) {
    minLeft = Math.min(minLeft, g.left);
    minTop = Math.min(minTop, g.top);
    maxLeft = Math.max(maxLeft, g.left);
    maxTop = Math.max(maxTop, g.top);
  }
  dx = Math.max(-minLeft, Math.min(MAX_PLACE - maxLeft, dx));
  dy = Math.max(-minTop, Math.min(MAX_PLACE - maxTop, dy));
  return { dx, dy, moves: group.map((g) => ({ component: g.name, left: g.left + dx, top: g.top + dy })) };
}

// The selection as a group with the places it shows at.
function selectionGroup(names) {
  const group = [];
  for (const name of names) {
    const i = componentIndex(name);
    if (i >= 0) group.push({ name: S.components[i].name, ...placeAt(i) });
  }
  return group;
}

// The selection moved by whole grid steps (Ctrl+arrow keys).
function nudgeSelection(dx, dy) {
  const group = selectionGroup(currentSelection());
  if (!group.length) return;
  const { dx: x, dy: y, moves } = groupMoves(group, dx, dy);
  if (x || y) sendMoves(moves, { dx: x, dy: y });
}

// --- The mouse: drags and the rubber band ------------------------------------

let gesture = null;           // the press under way
let swallowClick = false;     // the click that ends a drag (or a cancelled one) is none

function onPointerDown(e) {
  swallowClick = false;
  if (e.button !== 0 || gesture || !S || !spacer || placingOn) return;
  const start = formPoint(e);
  if (!start) return;
  const name = componentAt(e);
  const surface = byId('surface');
  gesture = {
    kind: name ? 'drag' : 'band', name, start, last: e, pointerId: e.pointerId, moved: false,
    adding: e.ctrlKey || e.shiftKey || e.metaKey,
  };
  surface.setPointerCapture(e.pointerId);
}

function onPointerMove(e) {
  if (!gesture || e.pointerId !== gesture.pointerId) return;
  gesture.last = e;
  trackGesture();
  if (gesture.moved) autoScroll();
}

// A drag or a band at the edge of the view (or past it) scrolls the form
// that way, faster the farther out, for as long as the pointer stays there.
const EDGE = 24;
let scrolling = 0;

function autoScroll() {
  if (scrolling) return;
  const step = () => {
    scrolling = 0;
    if (!gesture?.moved) return;
    const surface = byId('surface');
    const box = surface.getBoundingClientRect();
    const x = gesture.last.clientX - box.left - surface.clientLeft;
    const y = gesture.last.clientY - box.top - surface.clientTop;
    const speed = (v, size) => (v < EDGE ? -Math.min(32, EDGE - v) : v > size - EDGE ? Math.min(32, v - size + EDGE) : 0);
    const dx = speed(x, surface.clientWidth);
    const dy = speed(y, surface.clientHeight);
    if (!dx && !dy) return;
    const { scrollLeft, scrollTop } = surface;
    surface.scrollLeft += dx;
    surface.scrollTop += dy;
    if (surface.scrollLeft !== scrollLeft || surface.scrollTop !== scrollTop) scrolling = requestAnimationFrame(step);
  };
  scrolling = requestAnimationFrame(step);
}

// The gesture's state for where the pointer is now.
function trackGesture() {
  const g = gesture;
  const p = formPoint(g.last, false);
  if (!g.moved) {
    if (Math.hypot(p.x - g.start.x, p.y - g.start.y) < DRAG_START) return;
    g.moved = true;
    if (g.kind === 'drag') beginDrag(g);
    else g.base = g.adding ? [...currentSelection()] : [];
  }
  if (g.kind === 'drag') {
    const grabbed = g.group.find((m) => m.name === g.grabbed) ?? g.group[0];
    const dx = clampPlace(snap(grabbed.left + p.x - g.start.x)) - grabbed.left;
    const dy = clampPlace(snap(grabbed.top + p.y - g.start.y)) - grabbed.top;
    const moved = groupMoves(g.group, dx, dy);
    g.moves = moved.moves;
    for (const m of moved.moves) overrides.set(m.component.toLowerCase(), { left: m.left, top: m.top, serial: 0 });
    redraw();
  } else {
    const x0 = Math.max(0, Math.min(g.start.x, p.x));
    const y0 = Math.max(0, Math.min(g.start.y, p.y));
    g.rect = { x0, y0, x1: Math.max(g.start.x, p.x), y1: Math.max(g.start.y, p.y) };
    if (!band) band = h('div', { class: 'rubber-band', 'aria-hidden': 'true' });
    Object.assign(band.style, { left: `${x0}px`, top: `${y0}px`, width: `${g.rect.x1 - x0}px`, height: `${g.rect.y1 - y0}px` });
    if (!band.isConnected) { shown = null; drawCells(); }
  }
}

// The components that a drag takes: the selection when the one pressed is
// in it, else the one pressed (added to the selection with Ctrl).
function beginDrag(g) {
  const selection = currentSelection();
  const key = g.name.toLowerCase();
  let names = selection;
  if (!selection.some((n) => n.toLowerCase() === key)) {
    names = g.adding ? [...selection, g.name] : [g.name];
    selectNames(names, false, g.adding ? { add: [g.name] } : null);
  }
  surfaceCursor = g.name;
  g.grabbed = g.name;
  g.group = selectionGroup(names);
}

function onPointerUp(e) {
  if (!gesture || e.pointerId !== gesture.pointerId) return;
  gesture.last = e;
  if (gesture.moved) trackGesture();
  endGesture(true);
}

// Ends the press: a drag's move sent, a band's selection made, or (not
// `done`) everything as it was.
function endGesture(done) {
  const g = gesture;
  if (!g) return;
  gesture = null;
  const surface = byId('surface');
  if (surface.hasPointerCapture(g.pointerId)) surface.releasePointerCapture(g.pointerId);
  if (!g.moved) return;
  swallowClick = true;
  if (g.kind === 'drag') {
    for (const m of g.group) overrides.delete(m.name.toLowerCase());
    const moves = done ? (g.moves ?? []).filter((m, i) => m.left !== g.group[i].left || m.top !== g.group[i].top) : [];
    // The group is the selection, all moved by as much as the first.
    if (moves.length) sendMoves(g.moves, { dx: g.moves[0].left - g.group[0].left, dy: g.moves[0].top - g.group[0].top });
    else redraw();
    return;
  }
  band?.remove();
  band = null;
  if (!done || !g.rect) return;
  const { x0, y0, x1, y1 } = g.rect;
  const hit = componentsIn(x0, y0, x1, y1).map((i) => S.components[i].name);
  const names = [...g.base];
  const has = new Set(names.map((n) => n.toLowerCase()));
  const added = [];
  for (const n of hit) if (!has.has(n.toLowerCase())) { names.push(n); added.push(n); }
  if (hit.length) surfaceCursor = hit[0];
  selectNames(names, false, g.base.length ? { add: added } : null);
}

// Escape during a drag puts the components back.
function cancelGesture() {
  if (!gesture) return false;
  endGesture(false);
  return true;
}

// --- Clicks and keys ---------------------------------------------------------

export function onSurfaceClick(e) {
  if (swallowClick) { swallowClick = false; return; }
  // The second click of a double click that placed is none.
  if (placedByClick && e.detail > 1) return;
  placedByClick = false;
  if (placingOn && typeof e.clientX === 'number') {
    const p = formPoint(e);
    if (p && placing.placeAt(p)) { placedByClick = true; return; }
  }
  const name = componentAt(e);
  if (!name) {
    if (!e.ctrlKey && !e.shiftKey && currentSelection().length) selectNames([]);
    return;
  }
  surfaceCursor = name;
  const selection = currentSelection();
  const selected = selection.some((n) => n.toLowerCase() === name.toLowerCase());
  if (e.ctrlKey || e.shiftKey || e.metaKey) {
    const rest = selection.filter((n) => n.toLowerCase() !== name.toLowerCase());
    const adds = rest.length === selection.length;
    selectNames(adds ? [...selection, name] : rest, false, adds ? { add: [name] } : { remove: [name] });
  } else if (selection.length !== 1 || !selected) {
    selectNames([name]);
  } else {
    updateSurfaceCursor();
  }
}

let placedByClick = false;    // the last click placed a chosen class

export function onSurfaceDblClick(e) {
  if (placedByClick) return;
  const name = componentAt(e);
  if (name) command('dblclick', { component: name });
}

export async function onSurfaceContextMenu(e) {
  e.preventDefault();
  const name = e.type === 'keydown' ? surfaceCursor : componentAt(e);
  if (name) {
    surfaceCursor = name;
    if (!isSelected(name)) await selectNames([name]);
  } else if (e.type !== 'keydown' && currentSelection().length) {
    await selectNames([]);
  }
  let x = e.clientX;
  let y = e.clientY;
  if (!x && !y) {
    const box = (name ? byId(`component-${name}`) : byId('surface'))?.getBoundingClientRect();
    if (box) { x = box.left + Math.min(box.width / 2, 40); y = box.top + Math.min(box.height / 2, 32); }
  }
  openContextMenu(x, y);
}

// One command, so that one undo brings every one of them back.
export function deleteSelection() {
  if (currentSelection().length) command('delete', theSelection);
}

const NUDGES = { ArrowRight: [GRID, 0], ArrowLeft: [-GRID, 0], ArrowDown: [0, GRID], ArrowUp: [0, -GRID] };

export function onSurfaceKey(e) {
  const count = S.components.length;
  if (e.key === 'Escape' && (cancelGesture() || placing.cancel())) { e.preventDefault(); return; }
  if (e.key === 'ContextMenu' || (e.key === 'F10' && e.shiftKey)) { onSurfaceContextMenu(e); return; }
  if (e.key === 'Delete') { e.preventDefault(); deleteSelection(); return; }
  if (e.key === 'Enter' && surfaceCursor) { e.preventDefault(); command('dblclick', { component: surfaceCursor }); return; }
  if (e.key === ' ' && surfaceCursor) {
    e.preventDefault();
    if (e.ctrlKey) onSurfaceClick({ target: byId(`component-${surfaceCursor}`), ctrlKey: true });
    else selectNames([surfaceCursor]);
    return;
  }
  if ((e.ctrlKey || e.metaKey) && !e.altKey && e.key.toLowerCase() === 'a') { e.preventDefault(); selectAll(); return; }
  if (e.key === 'Escape' && currentSelection().length) { e.preventDefault(); selectNames([]); return; }
  if ((e.ctrlKey || e.metaKey) && !e.altKey && e.key in NUDGES) {
    e.preventDefault();
    nudgeSelection(...NUDGES[e.key]);
    return;
  }
  const steps = { ArrowRight: 1, ArrowDown: 1, ArrowLeft: -1, ArrowUp: -1, Home: -Infinity, End: Infinity };
  if (!(e.key in steps) || !count || e.altKey) return;
  e.preventDefault();
  // In reading order of the places; Shift moves the keyboard alone.
  const { order, rank } = readingOrder();
  const at = componentIndex(surfaceCursor);
  const step = steps[e.key];
  const from = at >= 0 ? rank[at] : -1;
  const to = step === Infinity ? count - 1 : step === -Infinity ? 0 : Math.min(count - 1, Math.max(0, from + step));
  surfaceCursor = S.components[order[to]].name;
  updateSurfaceCursor();
  if (!e.shiftKey && !e.ctrlKey) selectNames([surfaceCursor]);
}
