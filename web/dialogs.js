// Dialogs of the packages: the forms that the designer shows, drawn from the
// control model, and the input they take (focus, keys, the drop-down lists,
// a text box's caret and selection, the clipboard, and the page's own Tab
// stops for what the mouse presses and the model gives no focus).

import { byId, h } from './dom.js';
import { beginRequest, drawn, endRequest, S, subscribe } from './state.js';
import { input, queueTail } from './connection.js';
import { applyFont, applyLook, buildControl, controlId, findControl, nameFor } from './controls.js';

export const formViews = new Map();   // form id -> view

export function subscribeDialogs() { subscribe(['dialogs'], renderForms); }

function renderForms() {
  if (drawn.dialogs === S.dialogs) return;
  drawn.dialogs = S.dialogs;
  const layer = byId('form-layer');
  const forms = S.dialogs || [];
  const ids = new Set(forms.map((f) => f.id));
  for (const [id, view] of formViews) {
    if (!ids.has(id)) { view.layer.remove(); formViews.delete(id); }
  }
  forms.forEach((form, i) => {
    let view = formViews.get(form.id);
    if (!view) {
      view = createFormView(form);
      formViews.set(form.id, view);
    }
    updateFormView(view, form, i === forms.length - 1, forms[0]);
    if (layer.children[i] !== view.layer) layer.insertBefore(view.layer, layer.children[i] ?? null);
  });
  fitLabelCaptions(false);
}

// The page's pixel font draws some captions a pixel or two wider than the
// model's text metric that sized their labels ("Available" takes 44 px in a
// 42 px label); such a caption is drawn that much tighter, so that it shows
// whole within the label's bounds rather than running past them. `all`
// fits again the labels already fitted (a font has loaded since).
export function fitLabelCaptions(all) {
  for (const el of byId('form-layer').querySelectorAll(`.zv-label:not(.wrap):not(.multiline)${all ? '' : ':not([data-fitted])'}`)) {
    el.style.letterSpacing = '';
    const over = el.scrollWidth - el.clientWidth;
    if (over > 0) el.style.letterSpacing = `${-over / el.textContent.length}px`;
    el.dataset.fitted = '';
  }
}

export function topForm() {
  const forms = S?.dialogs || [];
  return forms.length ? forms[forms.length - 1] : null;
}

function createFormView(form) {
  const titleId = `form-${form.id}-title`;
  const view = { id: form.id, form, controls: new Map(), popup: null, rows: new Map(), caretBackward: new Set() };
  view.titleText = h('h2', { class: 'title-bar-text', id: titleId });
  view.titleControls = h('div', { class: 'title-bar-controls' });
  view.titleBar = h('div', { class: 'title-bar' }, view.titleText, view.titleControls);
  view.client = h('div', { class: 'zv-client' });
  view.window = h('div', {
    class: 'window zv-form', role: 'dialog', 'aria-modal': 'true', 'aria-labelledby': titleId, tabIndex: -1,
    dataset: { form: form.id, formClass: form.class },
  }, view.titleBar, view.client);
  view.window.addEventListener('keydown', (e) => onFormKey(e, view));
  // A press outside the controls that take the browser focus leaves the
  // focus where the model has it.
  view.window.addEventListener('mousedown', (e) => {
    view.pageStop = null;
    if (!e.target.closest('select, input[type=text], .zv-richedit')) e.preventDefault();
  });
  view.window.addEventListener('focusin', (e) => onFormFocusIn(e, view));
  view.layer = h('div', { class: 'modal-layer' }, view.window);
  // What the controls' own events do in their dialog: controls.js draws
  // them and knows no dialog.
  view.chooseRow = (name, row) => chooseRow(view, name, row);
  view.copySelection = (name, key) => copySelection(view, name, key);
  view.showCaret = (field) => showCaret(view, field);
  view.togglePopup = (name) => togglePopup(view, name);
  return view;
}

function updateFormView(view, form, topmost, bottom) {
  const previous = view.form;
  view.form = form;
  // Centred on the page; a dialog over another keeps its offset from it.
  view.window.style.translate = `${form.left + form.width / 2 - (bottom.left + bottom.width / 2)}px ${
    form.top + form.height / 2 - (bottom.top + bottom.height / 2)}px`;
  const frame = form.frame || { left: 3, top: 22, right: 3, bottom: 3 };
  const w = view.window;
  w.style.width = `${form.width}px`;
  w.style.height = `${form.height}px`;
  w.style.paddingLeft = `${frame.left}px`;
  w.style.paddingRight = `${frame.right}px`;
  w.style.paddingBottom = `${frame.bottom}px`;
  w.style.paddingTop = `${frame.bottom}px`;
  w.dataset.focused = form.focused ?? '';
  view.titleBar.style.height = `${Math.max(0, frame.top - frame.bottom)}px`;
  view.titleBar.classList.toggle('inactive', !topmost);
  view.titleText.textContent = form.caption;
  const icons = form.borderIcons || [];
  const iconsKey = icons.join(',');
  if (view.iconsKey !== iconsKey) {
    view.iconsKey = iconsKey;
    const buttons = [];
    if (icons.includes('help')) buttons.push(h('button', { type: 'button', 'aria-label': 'Help', tabIndex: -1, disabled: true }));
    if (icons.includes('systemMenu')) {
      buttons.push(h('button', {
        type: 'button', 'aria-label': 'Close', tabIndex: -1, dataset: { action: 'close' },
        onmousedown: (e) => e.preventDefault(),
        onclick: () => input(view.form, 'close'),
      }));
    }
    view.titleControls.replaceChildren(...buttons);
  }
  view.client.style.width = `${form.clientWidth}px`;
  view.client.style.height = `${form.clientHeight}px`;
  view.client.style.backgroundColor = form.color;
  applyFont(view.client, form.font);
  view.layer.inert = !topmost;

  // A form of the same dialogs part is the same object; a new one has its
  // controls compared one by one.
  if (!view.built || previous !== form) {
    syncControls(view, view.client, form.controls, '');
    view.built = true;
  }
  updateDefaultButton(view);
  if (view.pageStop && ((form.focused ?? null) !== view.pageStop.anchor
    || !pageStops(view).get(view.pageStop.anchor)?.includes(view.pageStop.name))) view.pageStop = null;
  if (view.popup && !controlEntry(view, view.popup.control)?.el.isConnected) closePopup(view);
}

// What a text box is drawn from but its text, its caret and the row of its
// list that the text is (which its list, when opened, reads from the
// model), or null for another control.
function textBoxShape(own) {
  if (own.kind !== 'combobox' || own.style === 'csDropDownList') return null;
  const { text, selStart, selLength, index, ...rest } = own;
  return JSON.stringify({ ...rest, caret: selStart !== undefined });
}

// Keeps the drawn controls of one parent in step with the model: a control
// is rebuilt only when its own data changed. A key in a text box changes
// only its text and caret (and the row its text is), which the drawn box
// takes in place while its list is closed: it keeps the browser's focus,
// which a new box would have to take again (and moving the focus brings
// the style of the whole page up to date first).
function syncControls(view, parent, controls, path) {
  const wanted = [];
  for (const c of controls || []) {
    const id = `${path}/${c.name}`;
    const { controls: children, ...own } = c;
    const key = JSON.stringify(own);
    let entry = view.controls.get(id);
    const shape = !entry || entry.key !== key ? textBoxShape(own) : null;
    if (entry && shape !== null && shape === entry.shape && view.popup?.control !== c.name) {
      entry.key = key;
      entry.control = c;
      const field = entry.el.querySelector('input[type=text]');
      if (field.value !== (c.text ?? '')) field.value = c.text ?? '';
      if (document.activeElement === field) showCaret(view, field);
    } else if (!entry || entry.key !== key) {
      const el = buildControl(view, c);
      if (entry) entry.el.replaceWith(el);
      entry = { el, key, control: c, id, shape };
      view.controls.set(id, entry);
    } else {
      entry.control = c;
    }
    if (c.kind === 'panel') syncControls(view, entry.el, children, id);
    wanted.push(entry.el);
  }
  const keep = new Set(wanted);
  for (const child of [...parent.children]) {
    if (child.classList.contains('zv-control') && !keep.has(child)) child.remove();
  }
  for (const [id, entry] of view.controls) {
    if (!entry.el.isConnected && !keep.has(entry.el) && id.startsWith(`${path}/`) && id.lastIndexOf('/') === path.length) view.controls.delete(id);
  }
  wanted.forEach((el, i) => {
    const children = [...parent.children].filter((e) => e.classList.contains('zv-control'));
    if (children[i] !== el) parent.insertBefore(el, children[i] ?? null);
  });
}

function controlEntry(view, name) {
  for (const entry of view.controls.values()) if (entry.control.name === name) return entry;
  return null;
}

// Windows draws the thick default border on the focused button, else on the
// form's default button.
function updateDefaultButton(view) {
  const focused = findControl(view.form.controls, view.form.focused);
  const focusedButton = focused && focused.kind === 'button' ? focused.name : null;
  for (const entry of view.controls.values()) {
    if (entry.control.kind !== 'button') continue;
    const isDefault = focusedButton ? entry.control.name === focusedButton : !!entry.control.default;
    entry.el.classList.toggle('default', isDefault);
  }
}

function togglePopup(view, name) {
  if (view.popup) { const open = view.popup.control; closePopup(view); if (open === name) return; }
  const entry = controlEntry(view, name);
  if (!entry) return;
  const c = entry.control;
  const popupId = `${controlId(view, c.name)}-list`;
  const cursor = Math.max(0, c.index);
  const popup = h('div', {
    class: 'zv-popup', role: 'listbox', id: popupId, 'aria-label': nameFor(view, c),
    onmousedown: (e) => {
      e.preventDefault();
      const row = e.target.closest('[role=option]');
      if (!row) return;
      closePopup(view);
      input(view.form, 'choose', { control: c.name, row: Number(row.dataset.row) });
    },
  }, (c.items || []).map((item, i) => h('div', {
    role: 'option', id: `${popupId}-${i}`, dataset: { row: i }, 'aria-selected': i === c.index ? 'true' : 'false',
    class: i === cursor ? 'cursor' : null,
  }, item || '\u00a0')));
  applyLook(popup, c, { background: false });
  popup.style.left = `${entry.el.offsetLeft}px`;
  popup.style.top = `${entry.el.offsetTop + c.height}px`;
  popup.style.width = `${c.width}px`;
  entry.el.parentElement.append(popup);
  entry.el.querySelector('input')?.setAttribute('aria-expanded', 'true');
  view.popup = { control: name, el: popup, cursor };
  if (view.form.focused !== name) input(view.form, 'focus', { control: name });
}

function closePopup(view) {
  if (!view.popup) return;
  view.popup.el.remove();
  controlEntry(view, view.popup.control)?.el.querySelector('input')?.setAttribute('aria-expanded', 'false');
  view.popup = null;
}

// Keys while a drop-down list is open; true when handled.
function onPopupKey(e, view) {
  const { popup } = view;
  const rows = [...popup.el.children];
  if (e.key === 'Escape' || (e.key === 'ArrowUp' && e.altKey)) { e.preventDefault(); closePopup(view); return true; }
  if (e.key === 'ArrowDown' || e.key === 'ArrowUp') {
    e.preventDefault();
    rows[popup.cursor]?.classList.remove('cursor');
    popup.cursor = Math.max(0, Math.min(rows.length - 1, popup.cursor + (e.key === 'ArrowDown' ? 1 : -1)));
    rows[popup.cursor]?.classList.add('cursor');
    rows[popup.cursor]?.scrollIntoView({ block: 'nearest' });
    return true;
  }
  if (e.key === 'Enter') {
    e.preventDefault();
    const { control, cursor } = popup;
    closePopup(view);
    if (rows.length) input(view.form, 'choose', { control, row: cursor });
    return true;
  }
  return false;
}

// The element that takes the browser focus for a control.
function focusTarget(view, name) {
  const entry = controlEntry(view, name);
  if (!entry || entry.el.hidden) return null;
  const { el, control } = entry;
  if (control.kind === 'radiogroup') {
    return el.querySelector('input[type=radio]:checked') ?? el.querySelector('input[type=radio]');
  }
  if (control.kind === 'combobox') return el.querySelector('input, select');
  return el;
}

let placingFocus = false;

// The model counts a text box's caret and selection in characters; the
// browser counts UTF-16 code units.
function unitsOf(text, chars) {
  let units = 0;
  let n = 0;
  for (const ch of text) {
    if (n++ >= chars) break;
    units += ch.length;
  }
  return units;
}

// A text box shows the model's caret and selection with the browser's own.
// The model names the selection, not its ends' roles: the caret is at the
// end the last Shift key moved.
function showCaret(view, field) {
  const name = field.closest('[data-control]')?.dataset.control;
  const c = name ? controlEntry(view, name)?.control : null;
  if (!c || c.selStart === undefined) {
    const end = field.value.length;
    field.setSelectionRange(end, end);
    return;
  }
  const start = unitsOf(field.value, c.selStart);
  const end = unitsOf(field.value, c.selStart + c.selLength);
  field.setSelectionRange(start, end, view.caretBackward.has(c.name) ? 'backward' : 'forward');
}

// Ctrl+C and Ctrl+X: the key to the model, which puts the selected text on
// its own clipboard (and for a cut deletes it), and that text on the
// browser's. The text is the model's selection once the inputs sent before
// the key are in, which the state drawn now may not show yet.
async function copySelection(view, name, key) {
  const before = queueTail;
  beginRequest();
  try {
    input(view.form, 'key', { control: name, key, shift: ['ctrl'] });
    await before;
    const form = (S.dialogs || []).find((f) => f.id === view.id);
    const c = form && findControl(form.controls, name);
    if (!c || !c.selLength) return;
    const text = [...(c.text ?? '')].slice(c.selStart, c.selStart + c.selLength).join('');
    await navigator.clipboard?.writeText(text).catch(() => {});
  } finally {
    endRequest();
  }
}

// Controls that the mouse presses but that the model gives no focus (speed
// buttons, pictures, labels drawn as links) are stops of the page's Tab
// order all the same: after the model's control nearest before them (on
// their left in the same band, else above them, else the last of the form),
// in reading order, while the model's focus stays on that control. Enter or
// Space presses one with the click that the mouse sends.
function pageStops(view) {
  const { form } = view;
  if (view.stopsOf === form) return view.stops;
  const stops = [];
  const anchors = [];
  const walk = (controls, dx, dy, on) => {
    for (const c of controls || []) {
      const live = on && c.visible !== false && c.enabled !== false;
      const box = { name: c.name, left: dx + c.left, top: dy + c.top, right: dx + c.left + c.width, bottom: dy + c.top + c.height };
      if (live && typeof c.tabOrder === 'number') anchors.push(box);
      if (live && (c.kind === 'speedbutton' || (c.kind === 'image' && c.picture) || (c.kind === 'label' && c.cursor === 'crHandPoint'))) stops.push(box);
      walk(c.controls, box.left, box.top, live);
    }
  };
  walk(form.controls, 0, 0, true);
  const reading = (a, b) => a.top - b.top || a.left - b.left;
  const last = [...anchors].sort(reading).pop() ?? null;
  const byAnchor = new Map();
  for (const stop of stops.sort(reading)) {
    const beside = anchors.filter((a) => a.top < stop.bottom && stop.top < a.bottom && a.right <= stop.left)
      .sort((a, b) => b.right - a.right)[0];
    const above = anchors.filter((a) => a.bottom <= stop.top)
      .sort((a, b) => b.bottom - a.bottom || Math.abs(a.left - stop.left) - Math.abs(b.left - stop.left))[0];
    const anchor = (beside ?? above ?? last)?.name ?? null;
    if (!byAnchor.has(anchor)) byAnchor.set(anchor, []);
    byAnchor.get(anchor).push(stop.name);
  }
  view.stopsOf = form;
  view.stops = byAnchor;
  return byAnchor;
}

function showPageStop(view, name, anchor) {
  view.pageStop = { name, anchor };
  focusFormControl(view);
}

// Tab and Shift+Tab through the model's controls and the page's stops.
function tabKey(view, back) {
  const { form } = view;
  const at = view.pageStop;
  if (at) {
    const list = pageStops(view).get(at.anchor) ?? [];
    const next = list.indexOf(at.name) + (back ? -1 : 1);
    view.pageStop = null;
    if (next >= 0 && next < list.length) { showPageStop(view, list[next], at.anchor); return; }
    // Back before the first: the control that the model has focused.
    if (back) { focusFormControl(view); return; }
  } else if (!back) {
    const list = pageStops(view).get(form.focused ?? null) ?? [];
    if (list.length) { showPageStop(view, list[0], form.focused ?? null); return; }
  }
  const serial = ++tabSerial;
  input(form, 'key', { key: 'Tab', shift: back ? ['shift'] : [] }).then(() => {
    // Back onto a control with stops after it: the last of them.
    if (!back || serial !== tabSerial || view.pageStop || !formViews.has(view.id)) return;
    const anchor = view.form.focused ?? null;
    const list = pageStops(view).get(anchor) ?? [];
    if (list.length) showPageStop(view, list[list.length - 1], anchor);
  });
}
let tabSerial = 0;

export function focusFormControl(view) {
  const stop = view.pageStop ? controlEntry(view, view.pageStop.name)?.el : null;
  const target = (stop && !stop.disabled && !stop.hidden ? stop : null)
    || (view.form.focused && focusTarget(view, view.form.focused)) || view.window;
  if (document.activeElement === target) return;
  placingFocus = true;
  try {
    target.focus({ preventScroll: true });
    if (target.tagName === 'INPUT' && target.type === 'text') showCaret(view, target);
  } finally {
    placingFocus = false;
  }
}

// The browser moved the focus by itself (a click on a native select, a
// screen reader): tell the model, which decides where it really is.
function onFormFocusIn(e, view) {
  if (placingFocus) return;
  const name = e.target.closest('[data-control]')?.dataset.control;
  if (!name || name === view.form.focused) return;
  const c = controlEntry(view, name)?.control;
  if (!c || !c.enabled || !['listbox', 'combobox', 'radiogroup', 'button', 'richedit'].includes(c.kind)) return;
  input(view.form, 'focus', { control: name });
}

// The row of a list box or radio group that the next key moves from: the
// one last chosen while that choice is under way, else the model's.
function shownRow(view, c) {
  return view.rows.get(c.name)?.row ?? c.index;
}

function chooseRow(view, name, row) {
  const mark = { row };
  view.rows.set(name, mark);
  input(view.form, 'choose', { control: name, row }).finally(() => {
    if (view.rows.get(name) === mark) view.rows.delete(name);
  });
}

function isTextControl(c) {
  return (c.kind === 'combobox' && c.style !== 'csDropDownList') || (c.kind === 'richedit' && !c.readOnly);
}

function onFormKey(e, view) {
  if (e.isComposing || e.defaultPrevented) return;
  const form = view.form;
  if (view.popup && onPopupKey(e, view)) return;
  const name = e.target.closest?.('[data-control]')?.dataset.control ?? form.focused;
  const c = name ? findControl(form.controls, name) : null;
  const shift = [];
  if (e.shiftKey) shift.push('shift');
  if (e.key === 'Tab' && !e.altKey && !e.ctrlKey && !e.metaKey) {
    e.preventDefault();
    tabKey(view, e.shiftKey);
    return;
  }
  if (view.pageStop && view.pageStop.name === name && (e.key === 'Enter' || e.key === ' ')) {
    e.preventDefault();
    if (!e.repeat) input(form, 'click', { control: name });
    return;
  }

  // Keys go to the model's focused control (no "control" field): the model
  // may have moved its focus since the browser's last moved.
  if (e.key === 'Tab' || e.key === 'Enter' || e.key === 'Escape') {
    e.preventDefault();
    input(form, 'key', { key: e.key, shift });
    return;
  }
  if (e.altKey && !e.ctrlKey && !e.metaKey) {
    const m = /^(?:Key([A-Z])|Digit([0-9]))$/.exec(e.code);
    if (m) {
      e.preventDefault();
      input(form, 'key', { key: m[1] ?? m[2], shift: [...shift, 'alt'] });
      return;
    }
    if (e.key === 'ArrowDown' && c && c.kind === 'combobox' && c.style === 'csDropDown') {
      e.preventDefault();
      togglePopup(view, c.name);
    }
    return;
  }
  if (!c) return;
  if (isTextControl(c)) {
    // A text box whose model has a caret takes the caret's keys too; the
    // clipboard's keys come as the browser's copy, cut and paste events.
    const caret = c.selStart !== undefined;
    if (e.ctrlKey || e.metaKey) {
      const k = e.key.toLowerCase();
      if (caret && k === 'a' && !e.altKey) {
        e.preventDefault();
        view.caretBackward.delete(c.name);
        input(form, 'key', { control: c.name, key: 'A', shift: ['ctrl'] });
        return;
      }
      if (!['c', 'v', 'a', 'insert', ...(caret ? ['x'] : [])].includes(k)) e.preventDefault();
      return;
    }
    const caretKey = caret && { ArrowLeft: 'Left', ArrowRight: 'Right', Home: 'Home', End: 'End', Backspace: 'Backspace', Delete: 'Delete' }[e.key];
    if (caretKey) {
      e.preventDefault();
      if (e.shiftKey && (caretKey === 'Left' || caretKey === 'Home')) {
        if (!c.selLength) view.caretBackward.add(c.name);
      } else if (e.shiftKey && (caretKey === 'Right' || caretKey === 'End')) {
        if (!c.selLength) view.caretBackward.delete(c.name);
      } else {
        view.caretBackward.delete(c.name);
      }
      input(form, 'key', { control: c.name, key: caretKey, shift });
      return;
    }
    if (e.key === 'Backspace') { e.preventDefault(); input(form, 'char', { control: c.name, text: '\b' }); return; }
    if ([...e.key].length === 1) { e.preventDefault(); input(form, 'char', { control: c.name, text: e.key }); return; }
    if (e.key === 'F4' && c.kind === 'combobox' && c.style === 'csDropDown') { e.preventDefault(); togglePopup(view, c.name); return; }
    if (!['ArrowLeft', 'ArrowRight', 'Home', 'End', 'Shift', 'Control', 'Alt', 'Meta'].includes(e.key)) e.preventDefault();
    return;
  }
  if (c.kind === 'combobox') return; // a drop-down list: the browser's own select keys, reported on change
  if (e.key === ' ') { e.preventDefault(); input(form, 'key', { key: 'Space', shift }); return; }
  const step = { ArrowDown: 1, ArrowRight: 1, ArrowUp: -1, ArrowLeft: -1 }[e.key];
  if ((c.kind === 'listbox' || c.kind === 'radiogroup') && (step || e.key === 'Home' || e.key === 'End')) {
    e.preventDefault();
    const count = (c.items || []).length;
    if (!count) return;
    const index = shownRow(view, c);
    let row = e.key === 'Home' ? 0 : e.key === 'End' ? count - 1 : (index < 0 ? 0 : index + step);
    row = Math.max(0, Math.min(count - 1, row));
    if (row !== index) chooseRow(view, c.name, row);
  }
}
