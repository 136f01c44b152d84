// Rendering from the state: each new state drawn by every part in turn.

import { setBodyData } from './dom.js';
import { S, setState } from './state.js';
import { renderTitle } from './status.js';
import { releasePictures } from './pictures.js';
import { playSounds, skipPlayedSounds } from './sounds.js';
import { renderPalette } from './palette.js';
import { renderSurface } from './surface.js';
import { renderInspector } from './inspector.js';
import { renderMessages } from './messages.js';
import { renderForms } from './dialogs.js';
import { placeFocus, updateLayers } from './layers.js';

export function applyState(state) {
  if (S && state.version <= S.version) return;
  const first = !S;
  setState(state);
  if (first) skipPlayedSounds();
  render();
  setBodyData('version', S.version);
}

function render() {
  renderTitle();
  renderPalette();
  renderSurface();
  renderInspector();
  renderForms();
  renderMessages();
  playSounds();
  updateLayers();
  placeFocus();
  releasePictures();
}
