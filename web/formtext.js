// The form as text (Alt+F12, View > Form as Text): the form file's text in
// an editor that takes the form surface's place, with line numbers. Apply
// sends it to the host, which reads it as it reads a file and makes the
// form become it as one undo step; a text it cannot read changes nothing,
// and its line is marked in the gutter and gets the caret. Back to Form
// (Alt+F12 again) returns to the surface, asking first about edits not
// applied (Apply, Discard, Cancel), as an IDE does.
//
// While the text shows, what would change the form behind it is off: the
// palette, the component tree and the object inspector take no input, and
// the menus and keys of the form's edits (undo, the clipboard, delete)
// stand disabled (menus.js and keyboard.js ask formTextShown()). The
// text's own editing keys (Ctrl+Z in the editor) are the editor's. Edits
// that went elsewhere would make Apply undo them silently: ruling them out
// is simpler to understand than merging.

import { byId, h } from './dom.js';
import { S, subscribe } from './state.js';
import { command } from './connection.js';
import { setStatus } from './status.js';
import { openPageDialog, showLocalMessage } from './messages.js';

// What a request to the host may carry (1 MiB), with room for the rest of it.
const MAX_APPLY_BYTES = (1 << 20) - 1024;
// What stops taking input while the text shows.
const FROZEN = ['side-column', 'palette-section'];

let shown = false;
let baseline = '';        // the editor's value as the host's text gave it
let crlf = false;         // the host's text ends its lines with CR LF (a textarea holds LF)
let marked = 0;           // the line an error named, marked in the gutter; 0 for none
let lineCount = 0;        // the lines that the gutter numbers
let opened = null;        // S.form.opened when the text was read
const hooks = { changed: () => {} };

export const formTextShown = () => shown;

// `changed` runs whenever the view shows or goes (the menus redraw).
export function wireFormText({ changed }) {
  hooks.changed = changed;
  const area = byId('form-text-area');
  area.addEventListener('input', () => { unmark(); numberLines(); });
  area.addEventListener('scroll', () => { byId('form-text-gutter').scrollTop = area.scrollTop; });
  area.addEventListener('keydown', (e) => {
    // A tab is text in a form file's editor, as in the platform's.
    if (e.key === 'Tab' && !e.ctrlKey && !e.altKey && !e.metaKey && !e.shiftKey) {
      e.preventDefault();
      area.setRangeText('  ', area.selectionStart, area.selectionEnd, 'end');
      numberLines();
    }
  });
  byId('form-text-apply').addEventListener('click', () => { applyText(); });
  byId('form-text-back').addEventListener('click', () => { leaveFormText(); });
}

export function toggleFormText() { return shown ? leaveFormText() : showFormText(); }

export async function showFormText() {
  if (shown || !S) return;
  const answer = await command('form-text', {}, { tell: false });
  if (!answer) return;
  if (answer.failed) {
    showLocalMessage('Form as Text', answer.status === 413
      ? `The form is too big to edit as text (its text is ${answer.bytes} bytes; at most about 1 MB can be applied). `
        + 'Edit it on the form, or edit its file in a text editor and open it again.'
      : answer.error);
    return;
  }
  if (typeof answer.text !== 'string') return;
  shown = true;
  opened = S.form.opened;
  load(answer.text);
  byId('surface').hidden = true;
  byId('form-text').hidden = false;
  for (const id of FROZEN) byId(id).inert = true;
  hooks.changed();
  const area = byId('form-text-area');
  area.focus();
  area.setSelectionRange(0, 0);
  area.scrollTop = 0;
  setFormTextStatus('Apply makes the form what the text says; Alt+F12 goes back to the form.');
  setStatus('Form as Text');
}

// Back to the form; false when the user chose to stay.
export async function leaveFormText() {
  if (!shown) return true;
  if (edited()) {
    const choice = await askApply();
    if (choice === 'cancel') return false;
    if (choice === 'apply' && !(await applyText())) return false;
  }
  shown = false;
  byId('form-text').hidden = true;
  byId('surface').hidden = false;
  for (const id of FROZEN) byId(id).inert = false;
  hooks.changed();
  byId('surface').focus({ preventScroll: true });
  setStatus('Back to the form');
  return true;
}

export function subscribeFormText() { subscribe(['form'], () => { formTextOpened(); }); }

// A form opened anew while the text shows: its text instead (the edits of
// the other one were asked about before, by afterFormText).
async function formTextOpened() {
  if (!shown || S.form.opened === opened) return;
  const answer = await command('form-text', {}, { tell: false });
  opened = S.form.opened;
  if (answer && !answer.failed && typeof answer.text === 'string') load(answer.text);
  else {
    baseline = byId('form-text-area').value;
    await leaveFormText();
  }
}

export async function applyText() {
  const area = byId('form-text-area');
  const text = crlf ? area.value.replace(/\r?\n/g, '\r\n') : area.value;
  if (new TextEncoder().encode(JSON.stringify(text)).length > MAX_APPLY_BYTES) {
    setFormTextStatus('The text is too big to apply here (at most about 1 MB).');
    return false;
  }
  const answer = await command('apply-form-text', { text }, { tell: false });
  if (!answer || answer.exception) return false;
  if (answer.failed) {
    if (Number.isInteger(answer.line)) markLine(answer.line);
    setFormTextStatus(answer.error);
    return false;
  }
  baseline = area.value;
  setFormTextStatus('Applied: the form is what the text says (Undo on the form takes it back).');
  return true;
}

function load(text) {
  const area = byId('form-text-area');
  crlf = text.includes('\r\n');
  area.value = text;
  // The textarea's own spelling of it: its line ends are LF.
  baseline = area.value;
  unmark();
  numberLines(true);
}

const edited = () => shown && byId('form-text-area').value !== baseline;

function setFormTextStatus(text) { byId('form-text-status').textContent = text; }

// The gutter holds a number a line; it is written again only when the
// count changes or a line is marked.
function numberLines(force = false) {
  const area = byId('form-text-area');
  let count = 1;
  for (let i = area.value.indexOf('\n'); i >= 0; i = area.value.indexOf('\n', i + 1)) count++;
  if (count === lineCount && !force) return;
  lineCount = count;
  const gutter = byId('form-text-gutter');
  const numbers = (from, to) => {
    let out = '';
    for (let n = from; n <= to; n++) out += `${n}\n`;
    return out;
  };
  if (marked >= 1 && marked <= count) {
    gutter.replaceChildren(numbers(1, marked - 1),
      h('span', { class: 'error-line', title: 'The line the error names' }, String(marked)), '\n', numbers(marked + 1, count));
  } else {
    gutter.textContent = numbers(1, count);
  }
  gutter.scrollTop = area.scrollTop;
}

function unmark() {
  if (!marked) return;
  marked = 0;
  numberLines(true);
}

// The caret at the start of the line, the line in view, marked.
function markLine(line) {
  const area = byId('form-text-area');
  let at = 0;
  for (let n = 1; n < line; n++) {
    const next = area.value.indexOf('\n', at);
    if (next < 0) break;
    at = next + 1;
  }
  let end = area.value.indexOf('\n', at);
  if (end < 0) end = area.value.length;
  marked = line;
  numberLines(true);
  area.focus();
  area.setSelectionRange(at, end);
  const lineHeight = parseFloat(getComputedStyle(area).lineHeight) || 16;
  const top = (line - 1) * lineHeight;
  if (top < area.scrollTop || top + lineHeight > area.scrollTop + area.clientHeight)
    area.scrollTop = Math.max(0, top - area.clientHeight / 2);
  byId('form-text-gutter').scrollTop = area.scrollTop;
}

// Resolves to 'apply', 'discard' or 'cancel'.
function askApply() {
  return new Promise((resolve) => {
    const apply = h('button', { type: 'button', class: 'default' }, 'Apply');
    const discard = h('button', { type: 'button' }, 'Discard');
    const cancel = h('button', { type: 'button' }, 'Cancel');
    const box = openPageDialog('Form as Text', h('p', {}, 'The text has changes that are not applied to the form. Apply them?'),
      [apply, discard, cancel], { role: 'alertdialog' });
    const finish = (result) => { box.close(); resolve(result); };
    apply.addEventListener('click', () => finish('apply'));
    discard.addEventListener('click', () => finish('discard'));
    cancel.addEventListener('click', () => finish('cancel'));
    box.cancel = () => finish('cancel');
    apply.focus();
  });
}

function revert() {
  byId('form-text-area').value = baseline;
  unmark();
  numberLines(true);
}

// Runs `run` once the text's edits were asked about (New, Open, Save):
// applied, or put back to the form's text. A form that comes of it shows
// its own text (subscribeFormText).
export async function afterFormText(run) {
  if (!edited()) return run();
  const choice = await askApply();
  if (choice === 'cancel') return undefined;
  if (choice === 'apply' && !(await applyText())) return undefined;
  if (choice === 'discard') revert();
  return run();
}
