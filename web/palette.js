// The component palette: a tab per page, a button per class, and before
// them the pointer.
//
// Placing as the platform's designer does: a click on a class button
// chooses the class (the button stays down, the pointer comes up) and the
// next click on the form places it there; with Shift held the choice stays
// for several placements, until Escape, the pointer button or another
// choice. A class button dragged onto the form places where it is dropped.
// A double click, and Enter or Space on a focused button, place in the next
// free slot at once. The host snaps a point down to the grid and moves the
// component on clear of the others' cells.

import { byId, h } from './dom.js';
import { drawn, S, subscribe } from './state.js';
import { setStatus, showHint } from './status.js';
import { command } from './connection.js';
import { bitmapNode } from './pictures.js';
import { formPointAt, setSurfaceCursor, setSurfacePlacing, updateSurfaceCursor } from './surface.js';

let activePage = null;

export function subscribePalette() { subscribe(['palette'], renderPalette); }

export function renderPalette() {
  const filter = byId('palette-filter').value.trim().toLowerCase();
  const pages = S.palette;
  const last = drawn.palette;
  if (last && last.palette === pages && last.filter === filter && last.activePage === activePage) return;
  if (!pages.some((p) => p.page === activePage)) activePage = pages.length ? pages[0].page : null;
  drawn.palette = { palette: pages, filter, activePage };

  const focusedClass = byId('palette-panel').contains(document.activeElement) ? document.activeElement.dataset.class : null;
  const tabs = byId('palette-tabs');
  const tabHadFocus = tabs.contains(document.activeElement);
  tabs.replaceChildren(...pages.map((p, i) => {
    const selected = !filter && p.page === activePage;
    return h('li', {
      role: 'tab', id: `palette-tab-${i}`, 'aria-selected': selected ? 'true' : 'false',
      'aria-controls': 'palette-panel', tabIndex: selected || (filter && i === 0) ? 0 : -1,
      dataset: { page: p.page },
      onclick: () => selectPage(p.page),
    }, h('span', {}, p.page));
  }));
  if (tabHadFocus) tabs.querySelector('[tabindex="0"]')?.focus();

  const panel = byId('palette-panel');
  let classes;
  if (filter) {
    classes = pages.flatMap((p) => p.classes.filter((c) => c.name.toLowerCase().includes(filter)
      || p.page.toLowerCase().includes(filter)).map((c) => ({ ...c, page: p.page })));
    panel.removeAttribute('aria-labelledby');
    panel.setAttribute('aria-label', `Classes matching ${filter}`);
  } else {
    const index = pages.findIndex((p) => p.page === activePage);
    classes = index >= 0 ? pages[index].classes.map((c) => ({ ...c, page: activePage })) : [];
    panel.removeAttribute('aria-label');
    if (index >= 0) panel.setAttribute('aria-labelledby', `palette-tab-${index}`);
    else panel.setAttribute('aria-label', 'No palette pages');
  }
  // One Tab stop: the button the arrow keys last went to, else the first.
  const current = classes.some((c) => c.name === rovingClass) ? rovingClass : classes[0]?.name ?? null;
  rovingClass = current;
  // A choice of a class no longer on the palette (uninstalled) is gone.
  if (chosen && !pages.some((p) => p.classes.some((c) => c.name === chosen.name))) choose(null);
  panel.replaceChildren(pointerButton(), ...classes.map((c) => h('button', {
    type: 'button', class: 'palette-button', 'aria-label': c.name, title: `${c.name} (${c.page})`,
    tabIndex: c.name === current ? 0 : -1, 'aria-pressed': chosen?.name === c.name ? 'true' : 'false',
    dataset: { class: c.name },
    // A click of the mouse chooses; the keyboard's (detail 0) places; the
    // second click of a double click is none, its dblclick places.
    onclick: (e) => {
      if (swallowClick) { swallowClick = false; return; }
      if (e.detail === 0) place(c.name);
      else if (e.detail === 1) choose(c.name, e.shiftKey);
    },
    ondblclick: () => { choose(null); place(c.name); },
    onpointerdown: (e) => startDrag(e, c.name),
    // The picture is no page drag: the button's own drag places.
    ondragstart: (e) => e.preventDefault(),
    onfocus: (e) => { setRoving(c.name); nameInStatus(e.currentTarget); },
    onblur: () => nameInStatus(hoveredButton()),
    onmouseenter: (e) => nameInStatus(e.currentTarget),
    onmouseleave: () => nameInStatus(focusedButton()),
  }, bitmapNode(c.bitmap))));
  if (!classes.length) panel.append(h('p', { class: 'note' }, filter ? 'No class matches.' : 'No package is installed.'));
  if (focusedClass) panel.querySelector(`[data-class="${CSS.escape(focusedClass)}"]`)?.focus();
  // A named button that this drawing took away says nothing any more.
  if (named && !named.isConnected) nameInStatus(focusedButton() ?? hoveredButton());
}

// The button the status bar names, as its tooltip does: the one the mouse
// or the keyboard last went to, while either is still on it.
let named = null;

function nameInStatus(button) {
  named = button;
  showHint(button ? button.title : null);
}

function focusedButton() {
  const el = document.activeElement;
  return el?.matches('#palette-panel button.palette-button') ? el : null;
}

function hoveredButton() { return byId('palette-panel').querySelector('button.palette-button:hover'); }

// --- Choosing a class --------------------------------------------------------

let chosen = null;            // {name, sticky}: the class a click on the form places

// The arrow: down while no class is chosen; a click chooses none.
function pointerButton() {
  const svg = document.createElementNS('http://www.w3.org/2000/svg', 'svg');
  svg.setAttribute('viewBox', '0 0 12 16');
  svg.setAttribute('class', 'pointer-arrow');
  svg.setAttribute('aria-hidden', 'true');
  const arrow = document.createElementNS('http://www.w3.org/2000/svg', 'path');
  arrow.setAttribute('d', 'M1 1 L1 13 L4 10 L6.5 15 L8.5 14 L6 9 L10 9 Z');
  svg.append(arrow);
  return h('button', {
    type: 'button', class: 'palette-pointer', 'aria-label': 'Pointer', title: 'Pointer (no class chosen)',
    tabIndex: -1, 'aria-pressed': chosen ? 'false' : 'true', onclick: () => cancelChoice(),
  }, svg);
}

// The buttons' pressed states and the status bar, for the choice as it is.
function choose(name, sticky = false) {
  chosen = name ? { name, sticky } : null;
  const panel = byId('palette-panel');
  for (const b of panel.querySelectorAll('button.palette-button')) {
    b.setAttribute('aria-pressed', chosen?.name === b.dataset.class ? 'true' : 'false');
  }
  panel.querySelector('button.palette-pointer')?.setAttribute('aria-pressed', chosen ? 'false' : 'true');
  setSurfacePlacing(!!chosen);
  if (chosen) setStatus(choiceText());
}

// What a click on the form will do, while a class is chosen.
function choiceText() {
  return `Click on the form to place ${chosen.name}${chosen.sticky ? ', as many as you like' : ''}; `
    + 'Escape or the pointer cancels';
}

// Escape, the pointer button: the choice given up; false when there was none.
export function cancelChoice() {
  if (!chosen) return false;
  choose(null);
  setStatus('Ready');
  return true;
}

// A click on the form (in place coordinates): the chosen class placed
// there; false when none is chosen.
export function placeChosenAt(point) {
  if (!chosen) return false;
  const { name, sticky } = chosen;
  if (!sticky) choose(null);
  place(name, point);
  return true;
}

// --- Dragging a class onto the form --------------------------------------------

const DRAG_START = 4;         // pointer travel that makes a press a drag
let drag = null;              // {name, x, y, pointerId, moved}
let swallowClick = false;     // the click that ends a drag on its own button

function startDrag(e, name) {
  if (e.button !== 0 || drag) return;
  drag = { name, x: e.clientX, y: e.clientY, pointerId: e.pointerId, moved: false };
  window.addEventListener('pointermove', onDragMove);
  window.addEventListener('pointerup', onDragEnd);
  window.addEventListener('pointercancel', onDragEnd);
}

function onDragMove(e) {
  if (!drag || e.pointerId !== drag.pointerId) return;
  if (!drag.moved && Math.hypot(e.clientX - drag.x, e.clientY - drag.y) >= DRAG_START) {
    drag.moved = true;
    document.body.classList.add('palette-dragging');
  }
}

function onDragEnd(e) {
  if (!drag || e.pointerId !== drag.pointerId) return;
  const { name, moved } = drag;
  drag = null;
  window.removeEventListener('pointermove', onDragMove);
  window.removeEventListener('pointerup', onDragEnd);
  window.removeEventListener('pointercancel', onDragEnd);
  document.body.classList.remove('palette-dragging');
  if (!moved) return;
  // Released on its own button, the drag would click it.
  swallowClick = e.target?.closest?.('button.palette-button')?.dataset.class === name;
  const point = e.type === 'pointerup' ? formPointAt(e) : null;
  if (point) place(name, point);
}

let rovingClass = null;       // the class button that is the panel's Tab stop

function setRoving(name) {
  rovingClass = name;
  for (const b of byId('palette-panel').querySelectorAll('button.palette-button')) b.tabIndex = b.dataset.class === name ? 0 : -1;
}

// The panel's Tab stop, for the focus shortcut and the Find box's Enter.
export function focusPalette() {
  const panel = byId('palette-panel');
  const button = panel.querySelector('button.palette-button[tabindex="0"]') ?? panel.querySelector('button.palette-button');
  if (button) button.focus();
  else byId('palette-tabs').querySelector('[tabindex="0"]')?.focus();
}

// Arrow keys, Home and End move among the panel's buttons, in the rows
// they wrap to; Enter and Space press the button (a placement).
export function onPaletteKey(e) {
  const buttons = [...byId('palette-panel').querySelectorAll('button.palette-button')];
  const at = buttons.indexOf(e.target);
  if (at < 0 || e.ctrlKey || e.altKey || e.metaKey) return;
  let to = -1;
  if (e.key === 'ArrowRight') to = Math.min(buttons.length - 1, at + 1);
  else if (e.key === 'ArrowLeft') to = Math.max(0, at - 1);
  else if (e.key === 'Home') to = 0;
  else if (e.key === 'End') to = buttons.length - 1;
  else if (e.key === 'ArrowDown' || e.key === 'ArrowUp') {
    // The nearest button in the next row down or up.
    const here = buttons[at].getBoundingClientRect();
    const down = e.key === 'ArrowDown';
    let best = -1;
    let bestScore = Infinity;
    buttons.forEach((b, i) => {
      const box = b.getBoundingClientRect();
      const dy = down ? box.top - here.bottom : here.top - box.bottom;
      if (dy < -1) return;
      const score = dy * 1000 + Math.abs(box.left - here.left);
      if (score < bestScore) { bestScore = score; best = i; }
    });
    to = best;
  }
  if (to < 0) { if (e.key.startsWith('Arrow')) e.preventDefault(); return; }
  e.preventDefault();
  setRoving(buttons[to].dataset.class);
  buttons[to].focus();
}

function selectPage(page) {
  if (byId('palette-filter').value) byId('palette-filter').value = '';
  activePage = page;
  renderPalette();
}

export function onTabKey(e) {
  const tabs = [...byId('palette-tabs').children];
  const at = tabs.indexOf(e.target.closest('[role=tab]'));
  if (at < 0) return;
  let to = -1;
  if (e.key === 'ArrowRight') to = (at + 1) % tabs.length;
  else if (e.key === 'ArrowLeft') to = (at - 1 + tabs.length) % tabs.length;
  else if (e.key === 'Home') to = 0;
  else if (e.key === 'End') to = tabs.length - 1;
  else if (e.key === 'Enter' || e.key === ' ') to = at;
  if (to < 0) return;
  e.preventDefault();
  selectPage(tabs[to].dataset.page);
  byId('palette-tabs').children[to]?.focus();
}

// At the point (in place coordinates), else in the next free slot.
async function place(className, point = null) {
  const at = point ? { left: Math.round(point.x), top: Math.round(point.y) } : {};
  const answer = await command('place', { class: className, ...at });
  if (answer && !answer.exception) {
    nameInStatus(null);
    // Still chosen (Shift): the status bar goes on saying what a click does.
    setStatus(`Placed ${answer.name || className}${chosen ? `. ${choiceText()}` : ''}`);
    if (answer.name) setSurfaceCursor(answer.name);
    updateSurfaceCursor();
  }
}

// Whole device pixels per bitmap pixel, at any zoom.
export function updateBitmapScale() {
  const ratio = window.devicePixelRatio || 1;
  const scale = Math.max(1, Math.round(ratio));
  document.documentElement.style.setProperty('--bmp', `${(24 * scale) / ratio}px`);
  matchMedia(`(resolution: ${ratio}dppx)`).addEventListener('change', updateBitmapScale, { once: true });
}
