// The form surface: the components placed on the form, their selection, the
// keyboard's place among them, and scrolling to it.
//
// The icons flow in rows of cells of one size, so the place of component i
// is arithmetic: a spacer gives the surface the whole form's height, and
// only the cells in view and a screen's margin either side (and the
// keyboard's) are in the document, drawn on scroll, resize and change, and
// reused when they leave. A click finds its component by the cell under the
// pointer.

import { byId, h, reconcile } from './dom.js';
import { drawn, S } from './state.js';
import { command } from './connection.js';
import { bitmapNode } from './pictures.js';
import { openContextMenu } from './contextmenu.js';

// The surface's padding and the gaps between cells, as app.css has them.
const PAD = 16;
const GAP_X = 16;
const GAP_Y = 12;

let surfaceCursor = null;    // the component the keyboard is on

export function setSurfaceCursor(name) { surfaceCursor = name; }

let indexed = null;           // the components that `index` was made from
let index = new Map();        // lower-case name -> place among them
let selectedFrom = null;      // the selection that `selected` was made from
let selected = new Set();     // lower-case names selected

// The place of a component on the form by its name, or -1.
export function componentIndex(name) {
  if (!S || name === null || name === undefined) return -1;
  if (indexed !== S.components) {
    indexed = S.components;
    index = new Map(S.components.map((c, i) => [c.name.toLowerCase(), i]));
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

// The first selected component in the form's order.
function firstSelected() {
  let first = -1;
  for (const name of S.selection) {
    const i = componentIndex(name);
    if (i >= 0 && (first < 0 || i < first)) first = i;
  }
  return first < 0 ? undefined : S.components[first].name;
}

const cells = new Map();      // name -> its cell in the document
const pool = [];              // cells out of the document, kept for reuse
let spacer = null;
let probe = null;             // a hidden cell that gives the cells' size
let layout = null;            // { cellW, cellH, cols, count }
let shown = null;             // what drawCells last drew

function parts(surface) {
  if (!spacer?.isConnected) {
    spacer = h('div', { class: 'surface-spacer', 'aria-hidden': 'true' });
    probe = h('div', { class: 'component surface-probe', 'aria-hidden': 'true' },
      h('div', { class: 'frame' }, h('div', { class: 'icon' })), h('span', { class: 'name' }, 'M'));
    surface.prepend(spacer, probe);
    new ResizeObserver(() => { if (S) { layoutSurface(); drawCells(); } }).observe(probe);
  }
}

// The columns that fit the surface's width and the spacer's size for them
// (again when the spacer brought or took away the scroll bar).
function layoutSurface() {
  const surface = byId('surface');
  parts(surface);
  const count = S.components.length;
  const cellW = probe.offsetWidth;
  const cellH = probe.offsetHeight;
  let width = surface.clientWidth;
  let cols = 1;
  for (let pass = 0; pass < 3; pass++) {
    cols = Math.max(1, Math.floor((width - 2 * PAD + GAP_X) / (cellW + GAP_X)));
    const rows = Math.ceil(count / cols);
    spacer.style.height = count ? `${2 * PAD + rows * cellH + (rows - 1) * GAP_Y}px` : '0';
    spacer.style.width = count ? `${2 * PAD + Math.min(cols, count) * (cellW + GAP_X) - GAP_X}px` : '0';
    if (surface.clientWidth === width) break;
    width = surface.clientWidth;
  }
  layout = { cellW, cellH, cols, count };
  shown = null;
}

function cellLeft(i) { return PAD + (i % layout.cols) * (layout.cellW + GAP_X); }
function cellTop(i) { return PAD + Math.floor(i / layout.cols) * (layout.cellH + GAP_Y); }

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
  el.zvAt = -1;
  cells.set(c.name, el);
  return el;
}

function dropCell(name, el, reuse) {
  cells.delete(name);
  el.remove();
  el.classList.remove('current');
  if (reuse && pool.length < 400) pool.push(el);
}

// The cells in view and a screen either side, and the keyboard's.
function drawCells() {
  if (!layout) return;
  const surface = byId('surface');
  const count = S.components.length;
  const rowH = layout.cellH + GAP_Y;
  const view = surface.clientHeight;
  const firstRow = Math.max(0, Math.floor((surface.scrollTop - view - PAD) / rowH));
  const lastRow = Math.floor((surface.scrollTop + 2 * view - PAD) / rowH);
  const from = Math.min(count, firstRow * layout.cols);
  const to = Math.min(count, (lastRow + 1) * layout.cols);
  const at = componentIndex(surfaceCursor);
  if (shown && shown.from === from && shown.to === to && shown.at === at
    && shown.components === S.components && shown.selection === S.selection) return;
  shown = { from, to, at, components: S.components, selection: S.selection };

  for (const [name, el] of cells) {
    const i = componentIndex(name);
    if ((i < from || i >= to) && i !== at) dropCell(name, el, true);
  }
  const wanted = [];
  const draw = (i) => {
    const c = S.components[i];
    const el = cells.get(c.name) ?? takeCell(c);
    if (el.zvAt !== i) {
      el.zvAt = i;
      el.style.left = `${cellLeft(i)}px`;
      el.style.top = `${cellTop(i)}px`;
      el.setAttribute('aria-posinset', String(i + 1));
    }
    el.setAttribute('aria-setsize', String(count));
    const sel = isSelected(c.name) ? 'true' : 'false';
    if (el.getAttribute('aria-selected') !== sel) el.setAttribute('aria-selected', sel);
    el.classList.toggle('current', i === at);
    wanted.push(el);
  };
  if (at >= 0 && at < from) draw(at);
  for (let i = from; i < to; i++) draw(i);
  if (at >= to) draw(at);
  const note = surface.querySelector('p.note');
  reconcile(surface, [spacer, probe, ...wanted, ...(note ? [note] : [])]);
}

export function renderSurface() {
  const surface = byId('surface');
  const selectionChanged = S.selection !== drawn.surface?.selection;
  const first = firstSelected();
  // While selections that the page sent are under way, a state shows one
  // the keyboard has already left: the cursor stays where the keys put it.
  if (selectionChanged && first && !selecting && !isSelected(surfaceCursor ?? '')) surfaceCursor = first;
  const at = componentIndex(surfaceCursor);
  surfaceCursor = at >= 0 ? S.components[at].name : first ?? S.components[0]?.name ?? null;
  if (!selectionChanged && S.components === drawn.surface.components) { updateSurfaceCursor(); return; }
  const componentsChanged = S.components !== drawn.surface?.components;
  drawn.surface = { components: S.components, selection: S.selection };

  surface.setAttribute('role', S.components.length ? 'listbox' : 'group');
  surface.classList.toggle('multi', S.selection.length > 1);
  if (componentsChanged) {
    // Kept by name while their component is the same, so a click's target
    // survives the state that the click brings.
    for (const [name, el] of cells) {
      const c = S.components[componentIndex(name)];
      if (!c || c.name !== name || c.class !== el.dataset.class || String(c.bitmap) !== el.dataset.bitmap) dropCell(name, el, false);
    }
    const note = surface.querySelector('p.note');
    if (S.components.length) note?.remove();
    else if (!note) surface.append(h('p', { class: 'note' }, 'Choose a class on the palette to place a component.'));
    layoutSurface();
  }
  if (!layout) layoutSurface();
  updateSurfaceCursor();
}

let scrolledTo = null;        // the component the form last scrolled to

// Scrolls the least that shows the whole of component i.
function scrollToCell(i) {
  const surface = byId('surface');
  const left = cellLeft(i);
  const top = cellTop(i);
  if (top < surface.scrollTop) surface.scrollTop = top;
  else if (top + layout.cellH > surface.scrollTop + surface.clientHeight) surface.scrollTop = top + layout.cellH - surface.clientHeight;
  if (left < surface.scrollLeft) surface.scrollLeft = left;
  else if (left + layout.cellW > surface.scrollLeft + surface.clientWidth) surface.scrollLeft = left + layout.cellW - surface.clientWidth;
}

// The keyboard's place on the form, moved without redrawing the components
// (a redraw between the two clicks of a double click would lose it). The
// form scrolls to show it whenever it moves, however it moved: a click, a
// key, the inspector's component list, a placement or another client.
export function updateSurfaceCursor() {
  if (!S || !layout) return;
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

// Draws what scrolling or a new size brought into view.
export function wireSurface() {
  const surface = byId('surface');
  surface.addEventListener('scroll', () => { if (S && layout) drawCells(); });
  new ResizeObserver(() => { if (S && layout) { layoutSurface(); drawCells(); } }).observe(surface);
}

// The component whose cell is under the pointer, or null (a key's event:
// the cell it targets).
function componentAt(e) {
  if (typeof e.clientX !== 'number' || !layout) return e.target?.closest?.('[data-component]')?.dataset.component ?? null;
  const surface = byId('surface');
  const box = surface.getBoundingClientRect();
  const vx = e.clientX - box.left - surface.clientLeft;
  const vy = e.clientY - box.top - surface.clientTop;
  if (vx < 0 || vy < 0 || vx >= surface.clientWidth || vy >= surface.clientHeight) return null;
  const x = vx + surface.scrollLeft - PAD;
  const y = vy + surface.scrollTop - PAD;
  if (x < 0 || y < 0) return null;
  const col = Math.floor(x / (layout.cellW + GAP_X));
  const row = Math.floor(y / (layout.cellH + GAP_Y));
  if (col >= layout.cols || x - col * (layout.cellW + GAP_X) >= layout.cellW || y - row * (layout.cellH + GAP_Y) >= layout.cellH) return null;
  const i = row * layout.cols + col;
  return i < S.components.length ? S.components[i].name : null;
}
let selecting = 0;            // select commands sent and not answered yet
let sentSelection = [];      // the selection the last of them asks for

// The selection that the next input works on: the one last sent while it is
// under way, else the host's. Keys and clicks faster than the host's answers
// build on each other this way, and none is lost.
function currentSelection() {
  return selecting ? sentSelection : S.selection;
}

export async function selectNames(names) {
  selecting++;
  sentSelection = names;
  try {
    return await command('select', { names });
  } finally {
    selecting--;
  }
}

export function onSurfaceClick(e) {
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
    selectNames(rest.length === selection.length ? [...selection, name] : rest);
  } else if (selection.length !== 1 || !selected) {
    selectNames([name]);
  } else {
    updateSurfaceCursor();
  }
}

export function onSurfaceDblClick(e) {
  const name = componentAt(e);
  if (name) command('dblclick', { component: name });
}

export async function onSurfaceContextMenu(e) {
  e.preventDefault();
  const name = e.type === 'keydown' ? surfaceCursor : componentAt(e);
  if (!name) return;
  surfaceCursor = name;
  if (!isSelected(name)) await selectNames([name]);
  let x = e.clientX;
  let y = e.clientY;
  if (!x && !y) {
    const box = byId(`component-${name}`)?.getBoundingClientRect();
    if (box) { x = box.left + box.width / 2; y = box.top + box.height / 2; }
  }
  openContextMenu(x, y);
}

export function deleteSelection() {
  const names = [...currentSelection()];
  for (const name of names) command('delete', { component: name });
}

export function onSurfaceKey(e) {
  const count = S.components.length;
  const at = componentIndex(surfaceCursor);
  if (e.key === 'ContextMenu' || (e.key === 'F10' && e.shiftKey)) { onSurfaceContextMenu(e); return; }
  if (e.key === 'Delete') { e.preventDefault(); deleteSelection(); return; }
  if (e.key === 'Enter' && surfaceCursor) { e.preventDefault(); command('dblclick', { component: surfaceCursor }); return; }
  if (e.key === ' ' && surfaceCursor) {
    e.preventDefault();
    if (e.ctrlKey) onSurfaceClick({ target: byId(`component-${surfaceCursor}`), ctrlKey: true });
    else selectNames([surfaceCursor]);
    return;
  }
  if (e.key === 'Escape' && currentSelection().length) { e.preventDefault(); selectNames([]); return; }
  const moves = { ArrowRight: 1, ArrowDown: 1, ArrowLeft: -1, ArrowUp: -1, Home: -Infinity, End: Infinity };
  if (!(e.key in moves) || !count) return;
  e.preventDefault();
  const step = moves[e.key];
  const to = Math.min(count - 1, Math.max(0, step === Infinity ? count - 1 : step === -Infinity ? 0 : at + step));
  surfaceCursor = S.components[to].name;
  updateSurfaceCursor();
  if (!e.ctrlKey) selectNames([surfaceCursor]);
}
