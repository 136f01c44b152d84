// Layers and focus: which layer takes input (the designer, the packages'
// dialogs, the page's dialogs, a message box), and where the focus goes.

import { byId } from './dom.js';
import { EVERY_STATE, S, subscribe } from './state.js';
import { refused } from './connection.js';
import { closeContextMenu, contextMenu } from './contextmenu.js';
import { currentMessage, pageDialogs } from './messages.js';
import { focusFormControl, formViews, topForm } from './dialogs.js';

// A dialog or a message box that came or went.
export function subscribeLayers() { subscribe(['dialogs', 'messages'], updateLayers); }

// On every state, after every part that may have taken the focused element
// away or opened what takes the focus.
export function subscribeFocus() { subscribe(EVERY_STATE, placeFocus); }

export function updateLayers() {
  const hasMessage = !!currentMessage();
  const hasPage = pageDialogs.length > 0;
  const hasForm = (S?.dialogs || []).length > 0;
  byId('designer').inert = refused || hasMessage || hasPage || hasForm;
  byId('app-title-bar').classList.toggle('inactive', hasMessage || hasPage || hasForm);
  byId('form-layer').inert = refused || hasMessage || hasPage;
  byId('page-layer').inert = refused || hasMessage;
  byId('message-layer').inert = refused;
  pageDialogs.forEach((box, i) => { box.closest('.modal-layer').inert = i !== pageDialogs.length - 1; });
  if (contextMenu && (hasMessage || hasPage || hasForm)) closeContextMenu(false);
}

let designerFocus = null;    // where the focus was in the designer before a dialog took it

export function setDesignerFocus(el) { designerFocus = el; }

export function placeFocus() {
  const active = document.activeElement;
  if (currentMessage()) {
    const box = byId('message-layer').querySelector('[role=alertdialog]');
    if (box && !box.contains(active)) box.querySelector('button.default')?.focus();
    return;
  }
  if (pageDialogs.length) {
    const box = pageDialogs[pageDialogs.length - 1];
    if (!box.contains(active)) (box.querySelector('input, button.default') ?? box).focus();
    return;
  }
  const form = topForm();
  if (form) {
    focusFormControl(formViews.get(form.id));
    return;
  }
  if (!active || active === document.body || !active.isConnected) {
    const back = designerFocus?.isConnected ? designerFocus : byId('surface');
    back.focus({ preventScroll: true });
  }
}
