// What the page's parts share: the host's state that the page shows, the
// parts that draw it, the data each part was last drawn from, and the count
// of requests not answered yet. <body> carries data-pending (that count, the
// pictures and sounds being fetched among them) and data-version (the state
// shown, once every part has drawn it) for tests and tools.
//
// The connection brings each new version here (applyState, applyChange); the
// parts that draw it subscribe to the top-level parts of the state they draw,
// and each new state calls them in the order they subscribed, those only
// whose parts are new objects. A part that did not change keeps its object,
// so a change that replaces a few parts is drawn by the few that draw them.

import { same, setBodyData } from './dom.js';

export let S = null;                // the state shown
export const drawn = {};            // the data each part was last drawn from
let pending = 0;

export function beginRequest() { pending++; setBodyData('pending', pending); }
export function endRequest() { pending--; setBodyData('pending', pending); }

// --- Subscribers ---------------------------------------------------------------

// `parts` for a subscriber that every state calls: one whose drawing follows
// what the page itself changed as well (where the focus or the keyboard is).
export const EVERY_STATE = null;

const subscribers = [];              // { parts, draw }, in the order they subscribed

// `draw(previous)` is called with each new state in which one of `parts`
// (names of the state's top-level parts) is a new object, and with the first;
// `previous` is the state shown before (null: none). Subscribers come before
// the first state.
export function subscribe(parts, draw) {
  subscribers.push({ parts, draw });
}

function show(next) {
  const previous = S;
  S = next;
  for (const { parts, draw } of subscribers) {
    if (!previous || parts === EVERY_STATE || parts.some((part) => next[part] !== previous[part])) draw(previous);
  }
  setBodyData('version', S.version);
}

// --- New versions --------------------------------------------------------------

// A whole state (the first, one after the stream was opened again, or any
// from a host that sends only whole states). Its parts that equal the shown
// ones are taken as the shown objects, so that they are not drawn again.
export function applyState(state) {
  if (!state || typeof state.version !== 'number' || !state.components) return false;
  if (S && state.version <= S.version) return false;
  const next = { version: state.version };
  for (const [part, value] of Object.entries(state)) {
    if (part === 'version' || part === 'parts') continue;
    next[part] = S && part in S && same(value, S[part]) ? S[part] : value;
  }
  show(next);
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
  show(next);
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
