// Rendering from the state: each new state drawn by every part in turn. A
// part whose data is the same object that it last drew from skips its
// drawing, so a change that replaces a few top-level parts of the state
// redraws only those.

import { same, setBodyData } from './dom.js';
import { S, setState } from './state.js';
import { renderTitle } from './status.js';
import { releasePictures } from './pictures.js';
import { playSounds, skipPlayedSounds } from './sounds.js';
import { renderPalette } from './palette.js';
import { renderSurface } from './surface.js';
import { renderMenus } from './menus.js';
import { renderInspector } from './inspector.js';
import { renderTree } from './tree.js';
import { renderMessages } from './messages.js';
import { renderRecovery } from './recovery.js';
import { renderForms } from './dialogs.js';
import { placeFocus, updateLayers } from './layers.js';

// A whole state (the first, one after the stream was opened again, or any
// from a host that sends only whole states). Its parts that equal the shown
// ones are taken as the shown objects, so that they are not drawn again.
export function applyState(state) {
  if (!state || typeof state.version !== 'number' || !state.components) return false;
  if (S && state.version <= S.version) return false;
  const first = !S;
  const next = { version: state.version };
  for (const [part, value] of Object.entries(state)) {
    if (part === 'version' || part === 'parts') continue;
    next[part] = S && part in S && same(value, S[part]) ? S[part] : value;
  }
  show(next, first);
  return true;
}

// A change: the version it brings, the version it was made from, and the
// top-level parts that changed in between, each in full. It applies to a
// shown state of any version from `since` on below `version` (a part that
// changed after `since` is among the changes, the others are as shown).
// The components may come instead as their splice ("componentsSplice":
// {start, delete, insert}), which applies only to the state of `since`:
// a copy of its components with `delete` entries from `start` replaced by
// those inserted. The dialogs may come as their patch ("dialogsPatch":
// [{index, head, controlsSplice}, ...]), also only for the state of
// `since`: the form at `index` is a copy with the fields of `head` (all but
// its controls) and its controls spliced. Only the changed parts, forms and
// controls are new objects; the others keep their identity.
export function applyChange(change) {
  if (!S || !applies(change)) return false;
  const next = { ...S, version: change.version };
  for (const [part, value] of Object.entries(change.changes)) {
    if (part === 'componentsSplice') next.components = spliced(S.components, value);
    else if (part === 'dialogsPatch') next.dialogs = patched(S.dialogs, value);
    else if (part !== 'version' && part !== 'parts') next[part] = value;
  }
  show(next, false);
  return true;
}

// Whether a change applies to the state shown now.
export function applies(change) {
  if (!S || !(change.since <= S.version && S.version < change.version)) return false;
  const { componentsSplice, dialogsPatch } = change.changes;
  if (componentsSplice === undefined && dialogsPatch === undefined) return true;
  if (change.since !== S.version) return false;
  if (componentsSplice !== undefined && !fits(componentsSplice, S.components)) return false;
  return dialogsPatch === undefined || (Array.isArray(dialogsPatch) && Array.isArray(S.dialogs) &&
    dialogsPatch.every((p) => Number.isInteger(p?.index) && p.index >= 0 && p.index < S.dialogs.length &&
      (p.head === undefined || (typeof p.head === 'object' && p.head !== null)) &&
      (p.controlsSplice === undefined || fits(p.controlsSplice, S.dialogs[p.index].controls))));
}

// Whether a splice applies to a list.
function fits(splice, list) {
  return Array.isArray(list) && Array.isArray(splice?.insert) &&
    Number.isInteger(splice.start) && Number.isInteger(splice.delete) && splice.start >= 0 && splice.delete >= 0 &&
    splice.start + splice.delete <= list.length;
}

function spliced(list, { start, delete: count, insert }) {
  return list.slice(0, start).concat(insert, list.slice(start + count));
}

function patched(dialogs, patch) {
  const forms = dialogs.slice();
  for (const { index, head, controlsSplice } of patch) {
    const { controls, ...own } = forms[index];
    forms[index] = { ...(head ?? own), controls: controlsSplice ? spliced(controls, controlsSplice) : controls };
  }
  return forms;
}

function show(next, first) {
  setState(next);
  if (first) skipPlayedSounds();
  render();
  setBodyData('version', S.version);
}

function render() {
  renderTitle();
  renderRecovery();
  renderPalette();
  renderSurface();
  renderMenus();
  renderTree();
  renderInspector();
  renderForms();
  renderMessages();
  playSounds();
  updateLayers();
  placeFocus();
  releasePictures();
}
