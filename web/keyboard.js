// The designer's keys: the edit commands wherever the focus is outside a
// text box (a text box keeps Ctrl+Z, Ctrl+C and the others for its text),
// the shortcuts that take the focus to a part of the page from anywhere,
// and the Help box that lists every key. The surface's own keys (arrows,
// Enter, Delete) are in surface.js, the menu bar's in menus.js; SHORTCUTS
// lists them all, for the Help box.

import { byId, h } from './dom.js';
import { openPageDialog } from './messages.js';
import { copy, cut, duplicate, pasteFromKey, onPasteEvent, redo, undo } from './editing.js';
import { focusPalette } from './palette.js';
import { formTextShown, toggleFormText } from './formtext.js';

export const SHORTCUTS = [
  ['Form', [
    ['Arrow keys', 'Go to the next or previous component, in reading order, and select it'],
    ['Shift+Arrow keys', 'Go to the next or previous component without selecting it'],
    ['Home / End', 'Go to the first or last component'],
    ['Space', 'Select the component'],
    ['Ctrl+Space', 'Add the component to the selection, or take it out'],
    ['Ctrl+Arrow keys', 'Move the selected components by 8 pixels'],
    ['Ctrl+A', 'Select all the components'],
    ['Escape', 'Select none (during a drag: put the components back; with a class chosen: give it up)'],
    ['Enter', 'Run the component\'s editor (as a double click)'],
    ['Delete', 'Delete the selected components'],
    ['Shift+F10 / Menu key', 'The context menu'],
  ]],
  ['Edit', [
    ['Ctrl+Z', 'Undo'],
    ['Ctrl+Y / Ctrl+Shift+Z', 'Redo'],
    ['Ctrl+X', 'Cut the selected components to the clipboard'],
    ['Ctrl+C', 'Copy the selected components to the clipboard'],
    ['Ctrl+V', 'Paste components from the clipboard'],
    ['Ctrl+D', 'Duplicate the selected components'],
  ]],
  ['File', [
    ['Ctrl+N', 'New form (asks first about unsaved changes)'],
    ['Ctrl+O', 'Open a form (asks first about unsaved changes)'],
    ['Ctrl+S', 'Save'],
    ['Ctrl+Shift+S', 'Save As'],
  ]],
  ['Go to', [
    ['Ctrl+Alt+F', 'The palette\'s Find box'],
    ['Ctrl+Alt+P', 'The palette'],
    ['Ctrl+Alt+D', 'The form'],
    ['Ctrl+Alt+I', 'The object inspector'],
    ['Ctrl+Alt+S', 'The component tree'],
    ['F10 / Alt', 'The menu bar, and back'],
    ['Alt+F, Alt+E, Alt+V, Alt+P, Alt+H', 'Open the File, Edit, View, Packages or Help menu'],
  ]],
  ['Form as Text', [
    ['Alt+F12', 'Show the form as text, and back to the form (asking about edits not applied)'],
    ['Tab', 'Two spaces, in the text'],
  ]],
  ['Palette', [
    ['Arrow keys, Home, End', 'Go among the classes of the page'],
    ['Enter / Space', 'Place a component of the class in the next free slot'],
    ['Escape', 'Give up the class chosen by a click (the pointer again)'],
  ]],
  ['Component chooser (top of the object inspector)', [
    ['Typing', 'Go to the first component whose name starts with the text'],
    ['Alt+Down / F4, Down', 'Open the list of the form and its components'],
    ['Arrow keys, Page Up, Page Down, Home, End', 'Go through the open list'],
    ['Enter / Alt+Up', 'Select the component of the list'],
    ['Escape', 'Close the list, and show the selection again'],
  ]],
  ['Object inspector', [
    ['Enter / Tab', 'Set the typed value (leaving the row does too)'],
    ['Escape', 'Put the value back as it was; in the Find property box, clear it'],
    ['Up / Down', 'Go to the previous or next row\'s value (on a name: the previous or next name)'],
    ['Ctrl+Home / Ctrl+End', 'Go to the first or last row\'s value (on a name: Home / End)'],
    ['A letter, on a name', 'Go to the next row whose name starts with it'],
    ['Enter / F2, on a name', 'Go to the row\'s value'],
    ['Ctrl+Z / Ctrl+Y', 'Undo or redo what was typed in the value since it took the focus'],
    ['Alt+Down / F4', 'Open the list of the property\'s values'],
    ['Double click on a value', 'Set the next value of the list'],
  ]],
  ['Component tree', [
    ['Arrow keys, Home, End, Page Up, Page Down', 'Go through the tree and select'],
    ['Left / Right', 'Close or open a row, or go to its parent or its first child'],
    ['Space / Ctrl+Space', 'Select the row / add it to the selection, or take it out'],
    ['Enter', 'Run the editor of the component or of the collection\'s property'],
    ['Delete', 'Delete the selected components'],
    ['Escape', 'Select none'],
    ['A letter', 'Go to the next component whose name starts with it'],
  ]],
  ['Splitters', [
    ['Arrow keys (Shift: further)', 'Move the splitter'],
    ['Home / End', 'Move it as far as it goes'],
  ]],
  ['Open and Save As', [
    ['Enter / double click', 'Open the folder, or choose the file'],
    ['Backspace', 'Go up one folder (in the list)'],
    ['A letter', 'Go to the next entry that starts with it'],
    ['Escape', 'Cancel'],
  ]],
];

// What the focus shortcuts go to (Ctrl+Alt and the letter); false when
// that part of the page is not there.
const FOCUS = {
  KeyF: () => byId('palette-filter'),
  KeyP: () => byId('palette-panel').querySelector('button.palette-button') && { focus: focusPalette },
  KeyD: () => byId('surface'),
  KeyI: () => byId('inspector-rows')?.querySelector('tr[data-prop]:not([hidden]) input, tr[data-prop]:not([hidden]) select')
    ?? byId('inspector-component'),
  KeyS: () => byId('tree'),
};

// A text box, where the edit keys are the text's.
function editsText(el) {
  if (!el) return false;
  if (el.isContentEditable || el.tagName === 'TEXTAREA' || el.tagName === 'SELECT') return true;
  return el.tagName === 'INPUT' && !['button', 'checkbox', 'radio', 'submit', 'reset'].includes(el.type);
}

function onKey(e) {
  const designer = byId('designer');
  if (designer.inert || e.defaultPrevented) return;
  const ctrl = e.ctrlKey || e.metaKey;
  if (e.key === 'F12' && e.altKey && !ctrl && !e.shiftKey) {
    e.preventDefault();
    toggleFormText();
    return;
  }
  if (ctrl && e.altKey && !e.shiftKey && e.code in FOCUS) {
    const target = FOCUS[e.code]();
    if (!target) return;
    e.preventDefault();
    target.focus();
    if (e.code === 'KeyF') target.select?.();
    return;
  }
  if (!ctrl || e.altKey || !designer.contains(e.target) || editsText(e.target) || byId('menu-bar').contains(e.target)) return;
  // The form's edits are off while its text shows (formtext.js).
  if (formTextShown()) return;
  const key = e.key.toLowerCase();
  const run = {
    z: e.shiftKey ? redo : undo,
    y: e.shiftKey ? null : redo,
    x: e.shiftKey ? null : cut,
    c: e.shiftKey ? null : copy,
    d: e.shiftKey ? null : duplicate,
  }[key];
  if (key === 'v' && !e.shiftKey) {
    // No preventDefault: the browser's paste event is the fallback.
    pasteFromKey();
    return;
  }
  if (!run) return;
  e.preventDefault();
  run();
}

export function wireKeyboard() {
  document.addEventListener('keydown', onKey);
  document.addEventListener('paste', onPasteEvent);
}

export function showKeyboardHelp() {
  const ok = h('button', { type: 'button', class: 'default' }, 'OK');
  const body = h('div', { class: 'sunken-panel keyboard-help', tabIndex: 0, role: 'region', 'aria-label': 'Keys' },
    h('table', {},
      SHORTCUTS.map(([group, keys]) => h('tbody', {},
        h('tr', {}, h('th', { colSpan: 2, scope: 'colgroup', class: 'group' }, group)),
        keys.map(([k, what]) => h('tr', {}, h('th', { scope: 'row' }, h('kbd', {}, k)), h('td', {}, what)))))));
  const box = openPageDialog('Keyboard', body, [ok], {
    onKey: (e) => {
      if (e.key === 'Enter') { e.preventDefault(); box.close(); return true; }
      return false;
    },
  });
  box.classList.add('keyboard-box');
  ok.addEventListener('click', () => box.close());
  ok.focus();
}
