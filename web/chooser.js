// The object inspector's component chooser: a combobox whose text box shows
// what is selected ("Name: Class", the form's too) and whose drop-down lists
// the form and then every component in the form's order. Choosing a row
// selects that component (or the form) as a click on it does; typing goes
// to the first row whose text starts with what was typed (letter case
// ignored), as the platform's inspector does; the arrows, Page Up, Page
// Down, Home and End move over the whole list; Enter or a click chooses,
// Escape closes and puts the text back, Alt+Down or the button opens.
//
// The list is an ARIA listbox whose rows are of one height: only those in
// view and a view's margin either side (and the active row, which the text
// box names as its active descendant) are in the document, placed over a
// spacer of the whole list's height, and none while the list is closed. So
// nothing here holds a node per component, and a change redraws the text
// box and, while the list is open, the few rows shown.

import { byId, h } from './dom.js';
import { drawn, S } from './state.js';
import { componentIndex, selectForm, selectNames, setSurfaceCursor, updateSurfaceCursor } from './surface.js';

const ROW_H = 16;
// Rows a page of the list moves by when it has not been laid out.
const PAGE_ROWS = 12;

let open = false;
let active = null;           // the row the keys are on: { form: true }, or { name, index } of its component
let typed = false;           // the text box holds what the user typed, not the selection's text
let spacer = null;
const rowEls = new Map();    // row key -> its element while shown
let drawnRows = null;        // what drawRows last drew
let search = null;           // the last search, which a longer text goes on from

const formSelected = () => S.form?.selected === true;

function formText() {
  const name = S.form?.name ?? 'Form';
  return S.form?.class ? `${name}: ${S.form.class}` : name;
}

const rowCount = () => 1 + S.components.length;

function rowText(r) {
  if (r === 0) return formText();
  const c = S.components[r - 1];
  return `${c.name}: ${c.class}`;
}

const rowKey = (r) => (r === 0 ? 'form' : `c:${S.components[r - 1].name}`);

function targetOf(r) { return r === 0 ? { form: true } : { name: S.components[r - 1].name, index: r - 1 }; }

// The row of a target, or -1 when it is gone. A component renamed (none of
// its name, one where it was) is the one there now.
function rowOf(target) {
  if (!target) return -1;
  if (target.form) return 0;
  let i = componentIndex(target.name);
  if (i < 0 && target.index < S.components.length) {
    i = target.index;
    target.name = S.components[i].name;
  }
  if (i < 0) return -1;
  target.index = i;
  return i + 1;
}

// The row of what is selected: the form, the one component, or none.
function selectedRow() {
  if (formSelected()) return 0;
  if (S.selection.length !== 1) return -1;
  const i = componentIndex(S.selection[0]);
  return i < 0 ? -1 : i + 1;
}

// What the closed chooser shows.
function selectionText() {
  if (!S.selection.length && !formSelected()) return '(no component selected)';
  if (S.selection.length > 1) return `${S.selection.length} components selected`;
  const r = selectedRow();
  return r < 0 ? '' : rowText(r);
}

export function renderChooser() {
  const field = byId('inspector-component');
  const key = { components: S.components, selection: S.selection, form: S.form };
  const last = drawn.chooser;
  if (!last || Object.keys(key).some((k) => last[k] !== key[k])) {
    drawn.chooser = key;
    // The open list's text is the user's: the row the keys are on, or what
    // was typed. In the focused text box, the text is selected, so that
    // what is typed replaces it.
    if (!typed && !open && field.value !== selectionText()) {
      showText(field, selectionText());
      if (document.activeElement === field) field.select();
    }
    // A long name is cut in the text box: the whole of it on hovering.
    field.title = selectionText();
  }
  if (open) {
    if (rowOf(active) < 0) active = null;
    drawRows();
  }
}

function showText(field, text) {
  if (field.value !== text) field.value = text;
}

function list() { return byId('chooser-list'); }

function setOpen(on) {
  open = on;
  const field = byId('inspector-component');
  field.setAttribute('aria-expanded', on ? 'true' : 'false');
  byId('chooser-button').setAttribute('aria-expanded', on ? 'true' : 'false');
  list().hidden = !on;
  if (!on) {
    for (const el of rowEls.values()) el.remove();
    rowEls.clear();
    drawnRows = null;
    field.removeAttribute('aria-activedescendant');
  }
}

// Opens the list on the selection's row (or the first).
function openList() {
  if (!S || open) return;
  setOpen(true);
  sizeList();
  const r = selectedRow();
  active = targetOf(r < 0 ? 0 : r);
  scrollToRow(rowOf(active), true);
  drawRows();
}

// Closes the list; the text box shows the selection again.
function closeList() {
  if (open) setOpen(false);
  typed = false;
  search = null;
  if (S) showText(byId('inspector-component'), selectionText());
}

function scrollToRow(r, center = false) {
  if (r < 0) return;
  const box = list();
  const height = box.clientHeight || PAGE_ROWS * ROW_H;
  const top = r * ROW_H;
  // Centred, whole rows above it.
  if (center) box.scrollTop = Math.max(0, top - Math.floor((Math.floor(height / ROW_H) - 1) / 2) * ROW_H);
  else if (top < box.scrollTop) box.scrollTop = top;
  else if (top + ROW_H > box.scrollTop + height) box.scrollTop = top + ROW_H - height;
}

// The list's height: the whole list's rows.
function sizeList() {
  if (!spacer?.isConnected) {
    spacer = h('div', { class: 'chooser-spacer', 'aria-hidden': 'true' });
    list().prepend(spacer);
  }
  const height = `${rowCount() * ROW_H}px`;
  if (spacer.style.height !== height) spacer.style.height = height;
}

// The rows in view, a view either side, and the active one.
function drawRows() {
  const box = list();
  sizeList();
  const total = rowCount();
  const at = rowOf(active);
  const view = box.clientHeight || PAGE_ROWS * ROW_H;
  const first = Math.max(0, Math.floor((box.scrollTop - view) / ROW_H));
  const last = Math.min(total - 1, Math.ceil((box.scrollTop + 2 * view) / ROW_H));
  const key = { first, last, at, components: S.components, form: S.form };
  if (drawnRows && Object.keys(key).every((k) => drawnRows[k] === key[k])) return;
  drawnRows = key;
  const wanted = new Map();
  const draw = (r) => {
    const k = rowKey(r);
    let el = rowEls.get(k);
    if (!el) {
      el = h('div', { role: 'option' });
      el.id = r === 0 ? 'chooser-form' : `chooser-c-${S.components[r - 1].name}`;
      rowEls.set(k, el);
    }
    const text = rowText(r);
    if (el.textContent !== text) { el.textContent = text; el.title = text; }
    if (el.zvRow !== r) {
      el.zvRow = r;
      el.style.top = `${r * ROW_H}px`;
      el.setAttribute('aria-posinset', String(r + 1));
    }
    el.setAttribute('aria-setsize', String(total));
    el.setAttribute('aria-selected', r === at ? 'true' : 'false');
    wanted.set(k, el);
  };
  if (at >= 0 && at < first) draw(at);
  for (let r = first; r <= last; r++) draw(r);
  if (at > last) draw(at);
  for (const [k, el] of rowEls) if (!wanted.has(k)) { el.remove(); rowEls.delete(k); }
  for (const el of wanted.values()) if (el.parentElement !== box) box.append(el);
  const field = byId('inspector-component');
  if (at >= 0) field.setAttribute('aria-activedescendant', rowEls.get(rowKey(at)).id);
  else field.removeAttribute('aria-activedescendant');
}

// The keys' row moved to r: shown, and its text in the text box.
function moveTo(r) {
  const to = Math.max(0, Math.min(rowCount() - 1, r));
  active = targetOf(to);
  typed = false;
  search = null;
  const field = byId('inspector-component');
  showText(field, rowText(to));
  field.select();
  scrollToRow(to);
  drawRows();
}

// The first row whose text starts with `text` (letter case ignored), or
// -1. A text that goes on from the last one searched starts where that one
// was found: no row before it can start with the longer text.
function findRow(text) {
  const t = text.toLowerCase();
  const startsWith = (r) => {
    if (r === 0) return formText().toLowerCase().startsWith(t);
    const { name } = S.components[r - 1];
    return name.length >= t.length ? name.slice(0, t.length).toLowerCase() === t : rowText(r).toLowerCase().startsWith(t);
  };
  let from = 0;
  if (search && search.components === S.components && search.form === S.form && t.startsWith(search.text)) {
    if (search.row < 0) return -1;
    from = search.row;
  }
  const total = rowCount();
  let found = -1;
  for (let r = from; r < total; r++) if (startsWith(r)) { found = r; break; }
  search = { components: S.components, form: S.form, text: t, row: found };
  return found;
}

function onTyped() {
  if (!S) return;
  const field = byId('inspector-component');
  if (!open) openList();
  typed = true;
  const text = field.value;
  if (!text) {
    search = null;
    const r = selectedRow();
    active = r < 0 ? null : targetOf(r);
  } else {
    const r = findRow(text);
    active = r < 0 ? null : targetOf(r);
  }
  scrollToRow(rowOf(active), true);
  drawRows();
}

// Chooses row r: the form, or its component, selected as a click on it
// selects it, and the form scrolled to it.
function choose(r) {
  if (r < 0 || r >= rowCount()) return;
  const target = targetOf(r);
  if (open) setOpen(false);
  typed = false;
  search = null;
  showText(byId('inspector-component'), rowText(r));
  if (!target.form) {
    setSurfaceCursor(target.name);
    updateSurfaceCursor();
  }
  if (selectedRow() === r) return;
  // A choice that the host refuses leaves the selection as it was, and the
  // text shows it again.
  (target.form ? selectForm() : selectNames([target.name])).then(() => {
    if (S && !typed && !open) showText(byId('inspector-component'), selectionText());
  });
}

function pageRows() {
  const height = list().clientHeight;
  return height ? Math.max(1, Math.floor(height / ROW_H) - 1) : PAGE_ROWS;
}

function onKey(e) {
  if (!S) return;
  const field = byId('inspector-component');
  if (e.altKey && e.key === 'ArrowDown') {
    e.preventDefault();
    openList();
    return;
  }
  // Enter, and Alt+Up as in the platform's drop-down lists, choose the
  // active row; with none, the list closes. What is typed next replaces the
  // text.
  if (e.key === 'Enter' || (e.altKey && e.key === 'ArrowUp')) {
    if (e.key !== 'Enter' && !open) return;
    e.preventDefault();
    const r = rowOf(active);
    if (open && r >= 0) choose(r);
    else closeList();
    field.select();
    return;
  }
  if (e.key === 'F4' && !e.ctrlKey && !e.shiftKey && !e.altKey) {
    e.preventDefault();
    if (open) closeList(); else openList();
    return;
  }
  if (e.key === 'Escape') {
    if (!open && !typed) return;
    e.preventDefault();
    closeList();
    field.select();
    return;
  }
  if (e.ctrlKey || e.metaKey || e.altKey) return;
  const from = rowOf(active);
  // From no row (nothing starts with the text typed) the keys start at the top.
  const step = (by) => (from < 0 ? 0 : from + by);
  const moves = {
    ArrowDown: step(1), ArrowUp: step(-1), PageDown: step(pageRows()), PageUp: step(-pageRows()),
  };
  // Home and End are the text's until the list is open.
  if (open) Object.assign(moves, { Home: 0, End: rowCount() - 1 });
  if (!(e.key in moves)) return;
  e.preventDefault();
  if (open) moveTo(moves[e.key]); else openList();
}

function rowOfEvent(e) {
  const el = e.target.closest?.('[role=option]');
  return el && typeof el.zvRow === 'number' ? el.zvRow : -1;
}

export function wireChooser() {
  const field = byId('inspector-component');
  const box = list();
  field.addEventListener('keydown', onKey);
  field.addEventListener('input', onTyped);
  // Whatever was typed and not chosen goes when the focus leaves.
  field.addEventListener('blur', () => { if (S) closeList(); });
  // The selection's text whole, so that typing replaces it.
  field.addEventListener('focus', () => { if (!typed) field.select(); });
  const button = byId('chooser-button');
  button.addEventListener('mousedown', (e) => e.preventDefault());
  button.addEventListener('click', () => {
    if (!S) return;
    if (open) closeList(); else openList();
    field.focus();
  });
  // The text box keeps the focus while the list is used with the mouse.
  box.addEventListener('mousedown', (e) => e.preventDefault());
  box.addEventListener('click', (e) => { const r = rowOfEvent(e); if (r >= 0) choose(r); });
  box.addEventListener('mousemove', (e) => {
    const r = rowOfEvent(e);
    if (r < 0 || r === rowOf(active)) return;
    active = targetOf(r);
    drawRows();
  });
  box.addEventListener('scroll', () => { if (open && S) drawRows(); });
}
