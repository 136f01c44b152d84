// Message boxes (the designer's and the page's own) and the page's own
// dialogs: prompts and questions.

import { byId, h, newId } from './dom.js';
import { drawn, S, subscribe } from './state.js';
import { command } from './connection.js';

const localMessages = [];
let localMessageId = 0;

// Which layer takes input once a box comes or goes, and where the focus
// goes then, is for layers.js to say, which knows these boxes and the
// others: main.js hands in its two functions.
const layers = { update: () => {}, placeFocus: () => {} };

export function setLayers({ update, placeFocus }) {
  layers.update = update;
  layers.placeFocus = placeFocus;
}

export function showLocalMessage(title, text) {
  localMessages.push({ id: `local-${++localMessageId}`, class: title, text, local: true });
  if (S) { renderMessages(); layers.update(); layers.placeFocus(); }
}

export function currentMessage() {
  return S?.messages?.[0] ?? localMessages[0] ?? null;
}

export function subscribeMessages() { subscribe(['messages'], renderMessages); }

function renderMessages() {
  const layer = byId('message-layer');
  const message = currentMessage();
  const key = message ? message.id : null;
  if (drawn.message === key) return;
  drawn.message = key;
  if (!message) { layer.replaceChildren(); return; }
  const titleId = newId('message-title');
  const textId = newId('message-text');
  let dismissed = false;
  const dismiss = () => {
    if (dismissed) return;
    dismissed = true;
    if (message.local) {
      localMessages.splice(localMessages.indexOf(message), 1);
      renderMessages(); layers.update(); layers.placeFocus();
    } else {
      command('dismiss', { id: message.id });
    }
  };
  const ok = h('button', { type: 'button', class: 'default', onclick: dismiss }, 'OK');
  const box = h('div', {
    class: 'window page-dialog message-box', role: 'alertdialog', 'aria-modal': 'true',
    'aria-labelledby': titleId, 'aria-describedby': textId,
    onkeydown: (e) => {
      if (e.key === 'Enter' || e.key === 'Escape') { e.preventDefault(); e.stopPropagation(); dismiss(); }
      if (e.key === 'Tab') { e.preventDefault(); ok.focus(); }
    },
  },
  h('div', { class: 'title-bar' },
    h('h2', { class: 'title-bar-text', id: titleId }, 'Zarvo Designer'),
    h('div', { class: 'title-bar-controls' }, h('button', { type: 'button', 'aria-label': 'Close', tabIndex: -1, onclick: dismiss }))),
  h('div', { class: 'window-body' },
    h('div', { class: 'message-body' },
      h('div', { class: 'error-icon', 'aria-hidden': 'true' }, '×'),
      h('div', {},
        h('p', { class: 'message-text', id: textId }, message.text),
        message.local ? null : h('p', { class: 'message-class' }, message.class))),
    h('div', { class: 'buttons buttons-center' }, ok)));
  layer.replaceChildren(h('div', { class: 'modal-layer' }, box));
  ok.focus();
}

export const pageDialogs = [];

export function openPageDialog(title, body, buttons, { role = 'dialog', onKey } = {}) {
  const titleId = newId('page-title');
  const opener = document.activeElement;
  const box = h('div', { class: 'window page-dialog', role, 'aria-modal': 'true', 'aria-labelledby': titleId });
  const close = () => {
    box.closest('.modal-layer')?.remove();
    pageDialogs.splice(pageDialogs.indexOf(box), 1);
    layers.update();
    if (opener?.isConnected && !opener.closest('[inert]')) opener.focus();
    else layers.placeFocus();
  };
  box.append(
    h('div', { class: 'title-bar' },
      h('h2', { class: 'title-bar-text', id: titleId }, title),
      h('div', { class: 'title-bar-controls' }, h('button', { type: 'button', 'aria-label': 'Close', tabIndex: -1, onclick: () => box.cancel() }))),
    h('div', { class: 'window-body' }, body, h('div', { class: 'buttons' }, buttons)));
  box.addEventListener('keydown', (e) => {
    if (onKey && onKey(e)) return;
    if (e.key === 'Escape') { e.preventDefault(); box.cancel(); }
    if (e.key === 'Tab') trapTab(e, box);
  });
  box.close = close;
  box.cancel = close;
  byId('page-layer').append(h('div', { class: 'modal-layer' }, box));
  pageDialogs.push(box);
  layers.update();
  return box;
}

// Tab goes round the box's stops, in document order: its fields, its
// buttons, and what scrolls by the keys once focused (tab index 0: the
// Keyboard box's list), which the user could not read past its first
// screen without.
function trapTab(e, box) {
  const focusable = [...box.querySelectorAll('button:not([tabindex="-1"]):not(:disabled), input:not(:disabled), select:not(:disabled), [tabindex="0"]')]
    .filter((el) => !el.hidden);
  if (!focusable.length) return;
  const at = focusable.indexOf(document.activeElement);
  const to = e.shiftKey ? (at <= 0 ? focusable.length - 1 : at - 1) : (at + 1) % focusable.length;
  e.preventDefault();
  focusable[to].focus();
}

// Resolves to 'yes', 'no' or 'cancel'.
export function askSaveChanges() {
  return new Promise((resolve) => {
    const yes = h('button', { type: 'button', class: 'default' }, 'Yes');
    const no = h('button', { type: 'button' }, 'No');
    const cancel = h('button', { type: 'button' }, 'Cancel');
    const box = openPageDialog('Zarvo Designer', h('p', {}, `Save changes to ${S.form.name}?`), [yes, no, cancel], { role: 'alertdialog' });
    const finish = (result) => { box.close(); resolve(result); };
    yes.addEventListener('click', () => finish('yes'));
    no.addEventListener('click', () => finish('no'));
    cancel.addEventListener('click', () => finish('cancel'));
    box.cancel = () => finish('cancel');
    yes.focus();
  });
}
