// The object inspector: the component chooser (chooser.js), the filter that
// finds rows by name, and a row per property. A row whose editor offers a
// list of values has a drop-down of them, and a double click on its value
// sets the next one, as the platform's inspector does; the others take
// typed text. A row whose value differs among the selected components
// shows none; what is typed there sets every one.
//
// Keys, as the platform's inspector has them: Up and Down go from a value
// box to the next row's (Ctrl+Home and Ctrl+End to the first and last);
// on a row's name (a click on it puts the focus there) Up, Down, Home and
// End move among the names, a letter goes to the next row whose name
// starts with it, and Enter or F2 goes to the row's value. A value box
// keeps its own undo of what was typed since it took the focus: the
// browser's would go on to texts the row never had, which leaving the row
// would then set.
// The split between names and values is dragged (splitters.js) and kept
// for the session.
//
// With the form itself selected the rows are the form's: its Name, which
// renames it (and its class) as one step, and its own properties as its
// file holds them, read-only.

import { byId, h, reconcile } from './dom.js';
import { drawn, S, subscribe } from './state.js';
import { command } from './connection.js';
import { theSelection } from './surface.js';
import { makeSplitter } from './splitters.js';
import { renderChooser, wireChooser } from './chooser.js';

// The rows' selection key while they are the form's.
const FORM_KEY = '\u0000form';

const formSelected = () => S.form?.selected === true;

export function subscribeInspector() {
  subscribe(['components', 'selection', 'form', 'inspector', 'lastSet'], renderInspector);
}

function renderInspector() {
  renderChooser();
  const last = drawn.inspector;
  if (last && last.inspector === S.inspector && last.lastSet === S.lastSet && last.selection === S.selection
    && last.formSelected === formSelected()) return;
  drawn.inspector = { inspector: S.inspector, lastSet: S.lastSet, selection: S.selection, formSelected: formSelected() };
  const rows = S.inspector;
  const lastSet = S.lastSet && S.selection.length === 1
    && S.lastSet.component.toLowerCase() === S.selection[0].toLowerCase() ? S.lastSet : null;
  const body = byId('inspector-rows');

  const existing = new Map([...body.querySelectorAll('tr[data-prop]')].map((tr) => [tr.dataset.rowKey, tr]));
  const selectionKey = formSelected() ? FORM_KEY : S.selection.join('\n');
  const wanted = [];
  // A form file may hold a property twice: each row has a key of its own.
  const taken = new Set();
  for (const row of rows) {
    let rowKey = row.name;
    for (let n = 1; taken.has(rowKey); n++) rowKey = `${row.name}#${n}`;
    taken.add(rowKey);
    const warning = lastSet && lastSet.property.toLowerCase() === row.name.toLowerCase() ? lastSet.value : null;
    const key = JSON.stringify({ row, warning, selectionKey });
    let tr = existing.get(rowKey);
    if (!tr || tr.dataset.key !== key) tr = updateRow(tr, row, warning, key, selectionKey, rowKey);
    wanted.push(tr);
    if (tr.warningRow) wanted.push(tr.warningRow);
  }
  // Reordered in place, so the row being edited keeps its focus.
  reconcile(body, wanted);
  filterRows();
}

// The rows whose name holds the filter's text (letter case ignored), the
// others hidden; the filter stays as the rows change.
function filterRows() {
  const text = byId('inspector-filter').value.trim().toLowerCase();
  let shown = 0;
  for (const tr of byId('inspector-rows').querySelectorAll('tr[data-prop]')) {
    const hide = !!text && !tr.dataset.prop.toLowerCase().includes(text);
    tr.hidden = hide;
    if (tr.warningRow) tr.warningRow.hidden = hide;
    if (!hide) shown++;
  }
  const rows = S?.inspector ?? [];
  const empty = byId('inspector-empty');
  empty.hidden = rows.length > 0 && shown > 0;
  empty.textContent = rows.length ? 'No property matches.' : 'Select a component to see its properties.';
  byId('inspector-grid-box').hidden = rows.length === 0;
}

// Where the focus goes back to in the designer once a message box closes
// (layers.js, above the views: main.js hands it in).
let setDesignerFocus = () => {};

export function wireInspector(wiring) {
  ({ setDesignerFocus } = wiring);
  wireChooser();
  const filter = byId('inspector-filter');
  filter.addEventListener('input', filterRows);
  filter.addEventListener('keydown', (e) => {
    if (e.key === 'Escape' && filter.value) { e.preventDefault(); filter.value = ''; filterRows(); }
    if (e.key === 'Enter') {
      e.preventDefault();
      byId('inspector-rows').querySelector('tr[data-prop]:not([hidden]) input')?.focus();
    }
  });
  const box = byId('inspector-grid-box');
  const head = byId('inspector-names-head');
  const grid = box.querySelector('.inspector-grid');
  makeSplitter(byId('split-names'), {
    name: 'names',
    vertical: true,
    size: () => head.getBoundingClientRect().width,
    limits: () => ({ min: 40, max: grid.clientWidth - 40 }),
    apply: (px) => {
      box.style.setProperty('--names-width', `${px}px`);
      box.style.setProperty('--names-left', `${px + grid.clientLeft}px`);
    },
  });
}

function propId(name) { return `prop-${name.replace(/[^A-Za-z0-9_-]/g, '_')}`; }

function updateRow(tr, row, warning, key, selectionKey, rowKey) {
  const id = propId(rowKey);
  if (!tr) {
    const input = h('input', {
      type: 'text', id, spellcheck: 'false', autocomplete: 'off',
      onkeydown: (e) => onValueKey(e, tr),
      onbeforeinput: (e) => {
        // The browser's own undo (its menu's, say) runs ours instead.
        if (e.inputType === 'historyUndo' || e.inputType === 'historyRedo') {
          e.preventDefault();
          stepHistory(tr, e.inputType === 'historyUndo' ? -1 : 1);
        }
      },
      oninput: (e) => { recordEdit(tr, e.inputType); tr.draft = input.value === tr.baseValue ? null : input.value; },
      onblur: () => { tr.classList.remove('selected-row'); tr.history = null; if (tr.isConnected) commitValue(tr, { leaving: true }); },
      onfocus: () => { tr.classList.add('selected-row'); startHistory(tr); },
      ondblclick: () => cycleValue(tr),
    });
    const name = h('th', {
      scope: 'row', title: row.name, tabIndex: -1,
      onkeydown: (e) => onNameKey(e, tr),
      onfocus: () => tr.classList.add('selected-row'),
      onblur: () => tr.classList.remove('selected-row'),
    }, h('label', {
      for: id,
      // The name takes the focus itself, as the platform's names column
      // does; the label still names the value box.
      onclick: (e) => { e.preventDefault(); name.focus(); },
    }, row.name));
    tr = h('tr', { dataset: { prop: row.name, rowKey } }, name, h('td', {}, h('div', { class: 'value-cell' }, input)));
    tr.input = input;
    tr.nameCell = name;
    tr.draft = null;
    tr.history = null;
  }
  const { input } = tr;
  const sameSelection = tr.dataset.selection === selectionKey;
  // What the user typed and has not set (or the editor refused) stays in the
  // row while it shows the same property of the same components.
  if (!sameSelection || tr.baseValue !== row.value) tr.draft = null;
  if (tr.draft === null || tr.committing) {
    if (!tr.committing && input.value !== row.value) {
      input.value = row.value;
      // Nothing typed, and the row's value changed: that is where an undo stops.
      if (tr.history) startHistory(tr);
    }
  } else {
    input.value = tr.draft;
  }
  tr.baseValue = row.value;
  // The version that showed this row's selection, which a set names.
  if (!sameSelection) tr.selectionVersion = S.version;
  input.title = row.mixed ? 'The selected components differ' : row.value;
  tr.classList.toggle('mixed', row.mixed === true);
  tr.row = row;
  tr.dataset.selection = selectionKey;
  input.readOnly = row.readOnly;
  input.setAttribute('aria-readonly', row.readOnly ? 'true' : 'false');

  const cell = tr.querySelector('.value-cell');
  updateValueList(tr, cell, row);
  let ellipsis = cell.querySelector('button.ellipsis');
  const wantsDialog = row.attributes.includes('dialog');
  if (wantsDialog && !ellipsis) {
    ellipsis = h('button', {
      type: 'button', class: 'ellipsis', 'aria-label': `Edit ${row.name}`, title: `Edit ${row.name}`,
      onclick: () => command('edit', { component: S.selection[0], property: tr.row.name }),
    }, '…');
    cell.append(ellipsis);
  } else if (!wantsDialog && ellipsis) {
    ellipsis.remove();
  }

  if (warning !== null) {
    const warnId = `${id}-readback`;
    tr.warningRow = h('tr', { class: 'readback', dataset: { readback: row.name } },
      h('td', { colspan: '2', id: warnId }, `Read back as “${warning}”`));
    input.setAttribute('aria-describedby', warnId);
  } else {
    tr.warningRow = null;
    input.removeAttribute('aria-describedby');
  }
  tr.dataset.key = key;
  return tr;
}

// The drop-down of a value-list row: a <select> drawn as the drop-down
// button, which the keyboard opens as any list (Alt+Down, or F4 and
// Alt+Down in the text box).
function updateValueList(tr, cell, row) {
  const values = !row.readOnly && Array.isArray(row.values) && row.values.length ? row.values : null;
  let select = tr.valueList;
  if (!values) {
    if (select) { select.remove(); tr.valueList = null; }
    return;
  }
  const key = JSON.stringify(values);
  if (!select) {
    select = h('select', {
      class: 'values', 'aria-label': `${row.name} values`, title: `Choose ${row.name}`,
      onchange: () => { if (select.value !== tr.baseValue || tr.draft !== null) setValue(tr, select.value, { leaving: true }); },
    });
    tr.valueList = select;
    tr.input.after(select);
  }
  if (select.dataset.values !== key) {
    select.dataset.values = key;
    select.replaceChildren(...values.map((v) => new Option(v, v)));
  }
  const at = values.indexOf(row.value);
  select.selectedIndex = at;
}

// A double click on a value-list row sets the value after the shown one.
function cycleValue(tr) {
  const values = tr.valueList ? tr.row.values : null;
  if (!values || tr.input.readOnly) return;
  const at = values.indexOf(tr.baseValue);
  tr.draft = null;
  setValue(tr, values[(at + 1) % values.length], { leaving: false });
}

function openValueList(tr) {
  const select = tr.valueList;
  if (!select) return;
  select.focus();
  try { select.showPicker(); } catch { /* the focused list still takes its keys */ }
}

// The rows that the filter shows, in order.
const shownRows = () => [...byId('inspector-rows').querySelectorAll('tr[data-prop]:not([hidden])')];

// The row `by` rows from tr among those shown (stopping at either end), or
// the first (-Infinity) or last (Infinity).
function rowFrom(tr, by) {
  const rows = shownRows();
  if (!rows.length) return null;
  if (by === -Infinity) return rows[0];
  if (by === Infinity) return rows[rows.length - 1];
  const at = rows.indexOf(tr);
  return rows[Math.max(0, Math.min(rows.length - 1, (at < 0 ? 0 : at) + by))];
}

// Leaving the row sets what was typed there (its blur), as moving the
// platform's row cursor does.
function focusValue(tr) {
  if (!tr) return;
  tr.input.focus();
  tr.input.select();
}

// Moves among the names with the keys, or to the row's value.
function onNameKey(e, tr) {
  if (e.ctrlKey || e.altKey || e.metaKey) return;
  const moves = { ArrowUp: -1, ArrowDown: 1, Home: -Infinity, End: Infinity };
  if (e.key in moves && !e.shiftKey) {
    e.preventDefault();
    rowFrom(tr, moves[e.key])?.nameCell.focus();
    return;
  }
  if (e.key === 'Enter' || e.key === 'F2') {
    e.preventDefault();
    focusValue(tr);
    return;
  }
  if ([...e.key].length === 1 && e.key.trim()) {
    e.preventDefault();
    const rows = shownRows();
    const at = rows.indexOf(tr);
    const key = e.key.toLowerCase();
    // The next one after this row, from the top again after the last.
    for (let i = 1; i <= rows.length; i++) {
      const next = rows[(at + i) % rows.length];
      if (next.dataset.prop.toLowerCase().startsWith(key)) { next.nameCell.focus(); return; }
    }
  }
}

// The value box's own undo history: the texts it held since it took the
// focus (or since its value was last set or put back), a run of typed
// characters as one step.
function startHistory(tr) {
  const { input } = tr;
  tr.history = { states: [{ value: input.value, start: 0, end: input.value.length }], at: 0, typing: false };
}

function recordEdit(tr, inputType) {
  const history = tr.history;
  if (!history) return;
  const { input } = tr;
  const state = { value: input.value, start: input.selectionStart, end: input.selectionEnd };
  const typing = inputType === 'insertText';
  history.states.length = history.at + 1;
  if (typing && history.typing) {
    history.states[history.at] = state;
  } else {
    history.states.push(state);
    history.at++;
  }
  history.typing = typing;
}

function stepHistory(tr, by) {
  const history = tr.history;
  if (!history) return;
  const to = history.at + by;
  if (to < 0 || to >= history.states.length) return;
  history.at = to;
  history.typing = false;
  const { input } = tr;
  const state = history.states[to];
  input.value = state.value;
  input.setSelectionRange(state.start, state.end);
  tr.draft = input.value === tr.baseValue ? null : input.value;
}

function onValueKey(e, tr) {
  const { input } = tr;
  if ((e.key === 'ArrowDown' && e.altKey) || e.key === 'F4') {
    if (tr.valueList) { e.preventDefault(); openValueList(tr); }
    return;
  }
  const ctrl = e.ctrlKey || e.metaKey;
  if (ctrl && !e.altKey) {
    const key = e.key.toLowerCase();
    if (key === 'z' || key === 'y') {
      // Never the browser's undo, which goes back past the focus.
      e.preventDefault();
      stepHistory(tr, key === 'z' && !e.shiftKey ? -1 : 1);
      return;
    }
    if ((e.key === 'Home' || e.key === 'End') && !e.shiftKey) {
      e.preventDefault();
      focusValue(rowFrom(tr, e.key === 'Home' ? -Infinity : Infinity));
      return;
    }
  }
  if ((e.key === 'ArrowUp' || e.key === 'ArrowDown') && !ctrl && !e.altKey && !e.shiftKey) {
    e.preventDefault();
    const to = rowFrom(tr, e.key === 'ArrowUp' ? -1 : 1);
    if (to !== tr) focusValue(to);
    return;
  }
  if (e.key === 'Escape') {
    e.preventDefault();
    tr.draft = null;
    tr.refused = null;
    input.value = tr.baseValue;
    input.select();
    startHistory(tr);
    return;
  }
  if (e.key !== 'Enter' || input.readOnly) return;
  e.preventDefault();
  commitValue(tr, { leaving: false });
}

// Sets the row's typed value, on Enter and when the row loses the focus, as
// the platform's object inspector does. A value the editor refuses stays in
// the row for correction, and leaving the row again does not offer it twice.
function commitValue(tr, { leaving }) {
  const { input } = tr;
  if (input.readOnly || tr.committing) return;
  const value = input.value;
  if (value === tr.baseValue && tr.draft === null) return;
  if (leaving && (tr.draft === null || value === tr.refused)) return;
  setValue(tr, value, { leaving });
}

// Sets the value on every selected component: one command, one step to
// undo, naming the selection that the row shows (the host refuses it when
// that is no longer the selection). What the editor refuses stays in the
// row for correction; a request that the host refuses sets nothing, and
// the row shows the host's value again. The form's Name renames the form;
// a name it cannot take leaves the row showing the host's.
async function setValue(tr, value, { leaving }) {
  const { input } = tr;
  if (input.readOnly || tr.committing) return;
  if (tr.dataset.selection === FORM_KEY) {
    if (tr.row.name === 'Name') await renameForm(tr, value, { leaving });
    return;
  }
  if (!tr.dataset.selection) return;
  tr.committing = true;
  input.value = value;
  const shown = tr.dataset.selection;
  const drawnAt = tr.selectionVersion;
  let answer = null;
  try {
    // The newest version while it shows the row's selection still.
    const target = () => (S.selection.join('\n') === shown ? theSelection() : { selection: drawnAt });
    answer = await command('set', () => ({ ...target(), property: tr.row.name, value }));
  } finally {
    tr.committing = false;
  }
  if (!tr.isConnected) return;
  if (!answer) {
    tr.draft = null;
    tr.refused = null;
    input.value = tr.baseValue;
    if (tr.valueList) tr.valueList.selectedIndex = tr.row.values.indexOf(tr.baseValue);
    return;
  }
  if (answer.exception) {
    tr.draft = value;
    tr.refused = value;
    input.value = value;
    if (tr.valueList) tr.valueList.selectedIndex = tr.row.values.indexOf(tr.baseValue);
    // Back to the row once the message box is closed, to correct the value.
    setDesignerFocus(input);
    return;
  }
  tr.draft = null;
  tr.refused = null;
  input.value = tr.baseValue;
  if (!leaving && document.activeElement === input) {
    input.select();
    startHistory(tr);
  }
}

async function renameForm(tr, value, { leaving }) {
  const { input } = tr;
  tr.committing = true;
  input.value = value;
  let refused = false;
  try {
    const answer = await command('rename-form', { name: value });
    refused = !answer || !!answer.exception;
  } finally {
    tr.committing = false;
  }
  tr.draft = null;
  tr.refused = null;
  if (!tr.isConnected) return;
  input.value = tr.baseValue;
  if (refused) {
    // Back to the row once the message box is closed, to type another name.
    setDesignerFocus(input);
    return;
  }
  if (!leaving && document.activeElement === input) input.select();
}
