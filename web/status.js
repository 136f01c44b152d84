// The page's title and status bar. Every form opened, by this page, another
// or at the designer's start, is told once in the status bar with what the
// designer only carries of it ("Opened settings.dfm: 3 objects of classes
// not installed are kept as they are"), never as an error.

import { byId } from './dom.js';
import { drawn, S, subscribe } from './state.js';

export let lastStatus = 'Connecting...';
let shown = lastStatus;       // the bar's own text, under any hint
let hint = null;              // what the control under the mouse or the focus is, over it

export function setStatus(text) { lastStatus = text; setStatusRaw(text); }

// The event stream writes the same text again on every version; only new
// text hides a hint, so that what the designer just did is read at once.
export function setStatusRaw(text) {
  if (text !== shown) hint = null;
  shown = text;
  drawStatus();
}

// A hint shown over the bar's text, as a desktop program's status bar names
// the tool under the mouse; null puts the bar's text back.
export function showHint(text) {
  hint = text;
  drawStatus();
}

function drawStatus() {
  const el = byId('status-text');
  const text = hint ?? shown;
  if (el.textContent !== text) el.textContent = text;
}

export function subscribeTitle() { subscribe(['form'], renderTitle); }

function renderTitle() {
  if (drawn.form === S.form) return;
  drawn.form = S.form;
  const { name, file, modified } = S.form;
  const title = `Zarvo Designer - ${name}${modified ? ' *' : ''}`;
  if (document.title !== title) document.title = title;
  byId('app-title').textContent = title;
  byId('form-title').textContent = `${name}${modified ? ' *' : ''}`;
  byId('status-file').textContent = file || 'Not saved';
  byId('status-modified').textContent = modified ? 'Modified' : '';
  tellOpened();
}

let toldOpened;               // the form part's "opened" last told

function tellOpened() {
  const { opened, file } = S.form;
  if (opened === undefined || opened === toldOpened) return;
  toldOpened = opened;
  if (file) setStatus(openedText(file, Array.isArray(S.carried) ? S.carried : []));
}

function openedText(file, carried) {
  const name = String(file).split('/').pop() || String(file);
  const n = carried.length;
  if (!n) return `Opened ${name}`;
  const missing = carried.filter((o) => !o.installed).length;
  const objects = n === 1 ? '1 object' : `${n} objects`;
  if (missing === n) {
    return `Opened ${name}: ${objects} of ${n === 1 ? 'a class' : 'classes'} not installed `
      + `${n === 1 ? 'is' : 'are'} kept as ${n === 1 ? 'it is' : 'they are'}`;
  }
  return `Opened ${name}: ${objects} that the designer does not design ${n === 1 ? 'is' : 'are'} kept as `
    + `${n === 1 ? 'it is' : 'they are'}${missing ? ` (${missing} of classes not installed)` : ''}`;
}
