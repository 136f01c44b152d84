// The form's edit commands: undo and redo, and the clipboard. Copy and Cut
// put the components' form-file text (the host's answer) on the browser's
// clipboard, so that it can be pasted into another designer's page or a
// text editor; Paste sends the browser clipboard's text, from wherever it
// came, and the host says so in a message box when it holds no components.

import { beginRequest, endRequest, S } from './state.js';
import { command } from './connection.js';
import { setStatus } from './status.js';
import { showLocalMessage } from './messages.js';
import {
  currentSelection, deleteSelection, selectAll, setSurfaceCursor, theSelection, updateSurfaceCursor,
} from './surface.js';

const CLIPBOARD_REFUSED = 'The browser did not let the page use the clipboard.';
// What a request to the host may carry (its limit is 1 MiB), with room for
// the rest of the request.
const MAX_PASTE_BYTES = (1 << 20) - 1024;
let lastCopyUnshared = false;  // the last copy reached only the designer's clipboard
let lastCopied = null;         // the text of the last copy or cut, as the designer's clipboard holds it

export async function undo() {
  if (S?.form.canUndo === false) return;
  if (await command('undo')) setStatus('Undone');
}

export async function redo() {
  if (S?.form.canRedo === false) return;
  if (await command('redo')) setStatus('Redone');
}

// The browser's clipboard is read and written around the host's answers:
// the page counts as busy (data-pending) from the key on, until the
// clipboard has what a copy gave or the paste is answered, so that nothing
// waiting for the page to settle looks in between.
function busy(run) {
  return async (...args) => {
    beginRequest();
    try {
      return await run(...args);
    } finally {
      endRequest();
    }
  };
}

const toClipboard = busy(async (cmd) => {
  if (!currentSelection().length) return;
  const answer = await command(cmd, theSelection);
  if (!answer || answer.exception || typeof answer.text !== 'string') return;
  try {
    await navigator.clipboard.writeText(answer.text);
  } catch {
    // The designer's own clipboard has it still: Paste without text.
    showLocalMessage('Error', `${CLIPBOARD_REFUSED} The components are on the designer's own clipboard; `
      + 'Paste from the Edit menu pastes them.');
    lastCopyUnshared = true;
    return;
  }
  lastCopyUnshared = false;
  lastCopied = answer.text;
  setStatus(cmd === 'cut' ? 'Cut to the clipboard' : 'Copied to the clipboard');
});

export const copy = () => toClipboard('copy');
export const cut = () => toClipboard('cut');

// Text too big for a request is pasted from the designer's own clipboard
// when it is what this page copied last (a copy of many components); other
// text that big is refused here, saying why.
async function sendPaste(args) {
  if (typeof args.text === 'string' && new TextEncoder().encode(JSON.stringify(args.text)).length > MAX_PASTE_BYTES) {
    if (args.text !== lastCopied) {
      showLocalMessage('Error', 'The clipboard\'s text is too big to paste here (at most 1 MB): '
        + 'open it as a form file instead.');
      return;
    }
    args = {};
  }
  const answer = await command('paste', args);
  if (!answer || answer.exception || !Array.isArray(answer.names)) return;
  if (answer.names.length) {
    setSurfaceCursor(answer.names[0]);
    updateSurfaceCursor();
  }
  setStatus(`Pasted ${answer.names.length} component${answer.names.length === 1 ? '' : 's'}`);
}

// Paste from a menu: the browser's clipboard, or the designer's own when
// the browser keeps it from the page.
export const paste = busy(async () => {
  let text;
  try {
    text = await navigator.clipboard.readText();
  } catch {
    if (lastCopyUnshared) { await sendPaste({}); return; }
    showLocalMessage('Error', `${CLIPBOARD_REFUSED} Press Ctrl+V on the form to paste.`);
    return;
  }
  await sendPaste({ text });
});

// Ctrl+V: the clipboard's text as the browser reads it, else as the
// browser's own paste event (which follows the key) brings it.
let pasteEventText = null;
let pasteEventSeen = null;

export function onPasteEvent(e) {
  if (!pasteEventSeen) return;
  e.preventDefault();
  pasteEventText = e.clipboardData?.getData('text/plain') ?? '';
  pasteEventSeen();
}

export const pasteFromKey = busy(async () => {
  pasteEventText = null;
  const seen = new Promise((done) => { pasteEventSeen = done; setTimeout(done, 250); });
  let text;
  try {
    text = await navigator.clipboard.readText();
  } catch {
    await seen;
    text = pasteEventText;
  } finally {
    pasteEventSeen = null;
  }
  if (text === null) {
    if (lastCopyUnshared) await sendPaste({});
    else showLocalMessage('Error', CLIPBOARD_REFUSED);
    return;
  }
  await sendPaste({ text });
});

export async function duplicate() {
  if (!currentSelection().length) return;
  const answer = await command('duplicate', theSelection);
  if (answer && !answer.exception && Array.isArray(answer.names)) {
    if (answer.names.length) { setSurfaceCursor(answer.names[0]); updateSurfaceCursor(); }
    setStatus(`Duplicated ${answer.names.length} component${answer.names.length === 1 ? '' : 's'}`);
  }
}

export { deleteSelection, selectAll };
