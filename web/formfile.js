// The form's file: New, Open, Save and Save As.

import { S } from './state.js';
import { setStatus } from './status.js';
import { command } from './connection.js';
import { askSaveChanges } from './messages.js';
import { chooseFile } from './filedialog.js';

export async function saveForm(askForName) {
  let file = S.form.file;
  if (askForName || !file) {
    file = await chooseFile('save');
    if (!file) return false;
  }
  const answer = await command('save', { file });
  if (!answer || answer.exception) return false;
  setStatus(`Saved ${file}`);
  return true;
}

// Whether the form may be replaced: unmodified, or its changes saved or
// given up after asking.
export async function leaveForm() {
  if (!S.form.modified) return true;
  const choice = await askSaveChanges();
  if (choice === 'cancel') return false;
  return choice === 'no' || saveForm(false);
}

export async function newForm() {
  if (!(await leaveForm())) return;
  if (await command('new')) setStatus('New form');
}

// Open... or Save As...: the whole command, the question about unsaved
// changes included (Open), the form opened or saved at the end. Resolves to
// whether it was.
export function showFileDialog(mode) {
  return mode === 'open' ? openForm() : saveForm(true);
}

export async function openForm() {
  if (!(await leaveForm())) return;
  const file = await chooseFile('open');
  if (!file) return;
  // The status bar says what the open brought once the state shows it (status.js).
  await command('open', { file });
}
