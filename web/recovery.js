// Unsaved work that a designer which ended kept (the state's "recovery",
// oldest first): a bar above the palette says which form it was and when,
// and offers to restore it or discard it. Restoring replaces the form shown,
// so unsaved changes of that one are asked about first, as New asks.

import { byId, h } from './dom.js';
import { drawn, S, subscribe } from './state.js';
import { command } from './connection.js';
import { leaveForm } from './formfile.js';
import { setStatus } from './status.js';

function describe(copy) {
  const form = copy.file ?? 'a new form';
  const when = new Date(copy.written).toLocaleString();
  return `Unsaved work of ${form} was kept when the designer ended (${when}).`;
}

async function restore(copy) {
  if (S.form.modified) {
    if (!(await leaveForm())) return;
    // The changes given up, so that the form may be replaced.
    if (S.form.modified && !(await command('new'))) return;
  }
  const answer = await command('recovery-restore', { id: copy.id });
  if (answer && !answer.exception) setStatus(`Restored ${copy.file ?? 'a new form'}: not saved yet`);
}

async function discard(copy) {
  if (await command('recovery-discard', { id: copy.id })) setStatus('Kept work discarded');
}

export function subscribeRecovery() { subscribe(['recovery'], renderRecovery); }

function renderRecovery() {
  const bar = byId('recovery-bar');
  const copies = Array.isArray(S.recovery) ? S.recovery : [];
  const copy = copies[0] ?? null;
  const key = copy ? `${copy.id} ${copies.length}` : null;
  if (drawn.recovery === key) return;
  const hadFocus = bar.contains(document.activeElement);
  drawn.recovery = key;
  if (!copy) {
    bar.hidden = true;
    bar.replaceChildren();
    return;
  }
  const more = copies.length > 1 ? ` (${copies.length - 1} more after this one)` : '';
  const restoreButton = h('button', { type: 'button', class: 'default', onclick: () => restore(copy) }, 'Restore');
  bar.replaceChildren(
    h('span', { class: 'recovery-text', id: 'recovery-text' }, describe(copy) + more),
    restoreButton,
    h('button', { type: 'button', onclick: () => discard(copy) }, 'Discard'));
  bar.hidden = false;
  // The next offer takes the focus where the last one had it.
  if (hadFocus) restoreButton.focus();
}
