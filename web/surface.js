// The form surface: the components placed on the form, their selection, the
// keyboard's place among them, and scrolling to it.

import { byId, h, reconcile } from './dom.js';
import { drawn, S } from './state.js';
import { command } from './connection.js';
import { bitmapNode } from './pictures.js';
import { openContextMenu } from './contextmenu.js';

let surfaceCursor = null;    // the component the keyboard is on

export function setSurfaceCursor(name) { surfaceCursor = name; }

export function isSelected(name) {
  return S.selection.some((n) => n.toLowerCase() === name.toLowerCase());
}

export function renderSurface() {
  const surface = byId('surface');
  const names = S.components.map((c) => c.name);
  const selectionChanged = S.selection !== drawn.surface?.selection;
  const firstSelected = names.find((n) => isSelected(n));
  // While selections that the page sent are under way, a state shows one
  // the keyboard has already left: the cursor stays where the keys put it.
  if (selectionChanged && firstSelected && !selecting && !isSelected(surfaceCursor ?? '')) surfaceCursor = firstSelected;
  if (!names.includes(surfaceCursor)) surfaceCursor = firstSelected ?? names[0] ?? null;
  if (!selectionChanged && S.components === drawn.surface.components) { updateSurfaceCursor(); return; }
  drawn.surface = { components: S.components, selection: S.selection };

  surface.setAttribute('role', names.length ? 'listbox' : 'group');
  surface.classList.toggle('multi', S.selection.length > 1);
  // Kept by name and updated in place, so a click's target survives the
  // state that the click brings.
  const existing = new Map([...surface.querySelectorAll('[data-component]')].map((el) => [el.dataset.component, el]));
  reconcile(surface, S.components.map((c) => {
    let el = existing.get(c.name);
    if (!el || el.dataset.class !== c.class || el.dataset.bitmap !== String(c.bitmap)) {
      el = h('div', {
        role: 'option', id: `component-${c.name}`, class: 'component', title: `${c.name}: ${c.class}`,
        dataset: { component: c.name, class: c.class, bitmap: String(c.bitmap) },
      },
      h('div', { class: 'frame' }, h('div', { class: 'icon' }, bitmapNode(c.bitmap))),
      h('span', { class: 'name' }, c.name));
    }
    el.setAttribute('aria-selected', isSelected(c.name) ? 'true' : 'false');
    return el;
  }));
  if (!names.length) surface.append(h('p', { class: 'note' }, 'Choose a class on the palette to place a component.'));
  updateSurfaceCursor();
}

let scrolledTo = null;        // the component the form last scrolled to

// The keyboard's place on the form, moved without redrawing the components
// (a redraw between the two clicks of a double click would lose it). The
// form scrolls to show it whenever it moves, however it moved: a click, a
// key, the inspector's component list, a placement or another client.
export function updateSurfaceCursor() {
  const surface = byId('surface');
  for (const el of surface.querySelectorAll('.component.current')) el.classList.remove('current');
  const current = surfaceCursor && byId(`component-${surfaceCursor}`);
  if (current) {
    current.classList.add('current');
    surface.setAttribute('aria-activedescendant', current.id);
    if (scrolledTo !== surfaceCursor) current.scrollIntoView({ block: 'nearest', inline: 'nearest' });
  } else {
    surface.removeAttribute('aria-activedescendant');
  }
  scrolledTo = current ? surfaceCursor : null;
}

function componentAt(target) {
  return target.closest?.('[data-component]')?.dataset.component ?? null;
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
  const name = componentAt(e.target);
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
  const name = componentAt(e.target);
  if (name) command('dblclick', { component: name });
}

export async function onSurfaceContextMenu(e) {
  e.preventDefault();
  const name = componentAt(e.target) ?? (e.type === 'keydown' ? surfaceCursor : null);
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
  const names = S.components.map((c) => c.name);
  const at = names.indexOf(surfaceCursor);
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
  if (!(e.key in moves) || !names.length) return;
  e.preventDefault();
  const step = moves[e.key];
  const to = Math.min(names.length - 1, Math.max(0, step === Infinity ? names.length - 1 : step === -Infinity ? 0 : at + step));
  surfaceCursor = names[to];
  updateSurfaceCursor();
  if (!e.ctrlKey) selectNames([surfaceCursor]);
}
