// The browser designer's page. It draws the host's state and sends what the
// user does back to the host: designer commands to /api/command and dialog
// input to /api/input. It never changes the model itself; every change comes
// back as a new version (server-sent events on /api/events: the whole state
// first, then the parts of it that each version changed), and the page
// redraws only the parts whose data changed, keeping focus and caret.
//
// The page is plain ES modules, one concern each, served flat from /assets/,
// in layers from the bottom up. Imports only go down: a module imports
// modules of its own layer or of those below it, never one above, and no
// two modules need each other, however indirectly. The state and the
// connection know no view; each view subscribes to the parts of the state
// that it draws; what a module must have done above it (an error told in a
// message box, the focus placed once a box closes) goes up through a
// function that this module hands in. tests/browser/imports.test.mjs reads
// the layers from this list and checks every import against them.
//
// 1. What knows nothing of the page's state
//   dom.js          h(), reconcile() and small helpers
//   tabs.js         the tabs of a run in one browser as a group, whose leader
//                   reads the event stream for the others
//   splitters.js    the bars between panes, dragged and kept for the session
// 2. The state and the connection
//   state.js        the state shown, each new version applied and handed to
//                   the parts subscribed to it, the parts' last drawn data,
//                   the pending count
//   status.js       the title and the status bar
//   connection.js   the token, requests to the host in order, the event stream,
//                   the refusal and the ended designer's notice
//   pictures.js     pictures fetched with the token and shown from blob URLs
//   sounds.js       the sounds the host played, played here
//   carried.js      what the designer only carries, as the tree and the form show it
// 3. The page's own boxes
//   messages.js     message boxes and the page's own dialogs
//   filedialog.js   the Open and Save As dialogs over the host's folders
// 4. The views
//   surface.js      the form surface, drawing only the cells in view: selection,
//                   keyboard moves, scrolling
//   palette.js      the palette's pages and classes, placing a component
//   tree.js         the component tree: the form, its components, their collections,
//                   the objects the designer only carries
//   inspector.js    the object inspector
//   chooser.js      the inspector's component chooser, drawing only the rows in view
//   formtext.js     the form as text: its file's text in an editor in the surface's
//                   place, applied back as one undo step
//   dialogs.js      the packages' dialogs drawn from the control model, their
//                   focus, keys, caret and selection
//   controls.js     one control of a dialog drawn, by kind
// 5. The commands
//   editing.js      undo, redo, the clipboard's commands and Duplicate
//   formfile.js     New, Open, Save and Save As of the form
//   packages.js     the Install and Uninstall dialog
// 6. What offers the commands
//   contextmenu.js  the surface's context menu
//   keyboard.js     the edit keys, the focus shortcuts, the Help box of keys
//   menus.js        the menu bar, the toolbar's Undo and Redo
//   recovery.js     the offer of unsaved work that a designer which ended kept
// 7. Which layer of the page takes input
//   layers.js       which layer takes input, and where the focus goes
// 8. The start
//   main.js         start-up: the views subscribed in the order they draw, the
//                   page's controls wired to what they do

import { byId } from './dom.js';
import { S } from './state.js';
import { subscribeTitle } from './status.js';
import { connectEvents, onAddressChanged, refuse, setTellers, token } from './connection.js';
import { subscribePictures } from './pictures.js';
import { subscribeSounds } from './sounds.js';
import { setLayers, showLocalMessage, subscribeMessages } from './messages.js';
import {
  cancelChoice, focusPalette, onPaletteKey, onTabKey, placeChosenAt, renderPalette, subscribePalette, updateBitmapScale,
} from './palette.js';
import {
  onSurfaceClick, onSurfaceContextMenu, onSurfaceDblClick, onSurfaceKey, selectForm, subscribeSurface, wireSurface,
} from './surface.js';
import { subscribeInspector, wireInspector } from './inspector.js';
import { subscribeTree, wireTree } from './tree.js';
import { fitLabelCaptions, subscribeDialogs } from './dialogs.js';
import { newForm, openForm, saveForm } from './formfile.js';
import { openPackages, subscribePackages } from './packages.js';
import { closeContextMenu, contextMenu, openContextMenu } from './contextmenu.js';
import { refreshMenus, subscribeMenus, wireMenus } from './menus.js';
import { afterFormText, subscribeFormText, wireFormText } from './formtext.js';
import { wireKeyboard } from './keyboard.js';
import { subscribeRecovery } from './recovery.js';
import { placeFocus, setDesignerFocus, subscribeFocus, subscribeLayers, updateLayers } from './layers.js';

// Each new state is drawn by these in the order they subscribe: the layers
// after every view that opens or closes one, the packages' dialog once its
// layer takes input, the focus placed after every view that may have taken
// away the element that had it, the pictures that nothing shows any more let
// go of last.
function subscribeViews() {
  subscribeTitle();
  subscribeRecovery();
  subscribePalette();
  subscribeSurface();
  subscribeFormText();
  subscribeMenus();
  subscribeTree();
  subscribeInspector();
  subscribeDialogs();
  subscribeMessages();
  subscribeSounds();
  subscribeLayers();
  subscribePackages();
  subscribeFocus();
  subscribePictures();
}

function wire() {
  subscribeViews();
  // What the lower modules need done above them.
  setTellers({ error: (text) => showLocalMessage('Error', text), refused: updateLayers });
  setLayers({ update: updateLayers, placeFocus });
  // The text view's edits not applied are asked about first.
  byId('cmd-new').addEventListener('click', () => afterFormText(newForm));
  byId('cmd-open').addEventListener('click', () => afterFormText(openForm));
  byId('cmd-save').addEventListener('click', () => afterFormText(() => saveForm(false)));
  byId('cmd-save-as').addEventListener('click', () => afterFormText(() => saveForm(true)));
  byId('cmd-install').addEventListener('click', () => openPackages(false));
  byId('cmd-uninstall').addEventListener('click', () => openPackages(true));
  byId('palette-filter').addEventListener('input', () => { if (S) renderPalette(); });
  byId('palette-filter').addEventListener('keydown', (e) => {
    if (e.key === 'Escape' && e.target.value) { e.preventDefault(); e.target.value = ''; renderPalette(); }
    if (e.key === 'Enter') {
      e.preventDefault();
      focusPalette();
    }
  });
  byId('palette-tabs').addEventListener('keydown', onTabKey);
  byId('palette-panel').addEventListener('keydown', onPaletteKey);
  byId('designer').addEventListener('focusin', (e) => { setDesignerFocus(e.target); });
  const surface = byId('surface');
  surface.addEventListener('click', onSurfaceClick);
  surface.addEventListener('dblclick', onSurfaceDblClick);
  surface.addEventListener('contextmenu', onSurfaceContextMenu);
  surface.addEventListener('keydown', onSurfaceKey);
  wireSurface({ contextMenu: openContextMenu, place: { placeAt: placeChosenAt, cancel: cancelChoice } });
  wireMenus();
  wireFormText({ changed: refreshMenus });
  wireKeyboard();
  wireTree();
  wireInspector({ setDesignerFocus });
  // The form's title bar, as the tree's form row, selects the form itself.
  byId('form-title').closest('.title-bar').addEventListener('click', () => { if (S) selectForm(); });
  document.addEventListener('mousedown', (e) => {
    if (contextMenu && !contextMenu.contains(e.target)) closeContextMenu(false);
  });
  // The File menu's shortcuts, from anywhere in the designer (a text box
  // has no use of its own for them), never over a dialog. A held key asks
  // once: its repeats would open the next question or send a second New.
  const fileKeys = { n: newForm, o: openForm, s: () => saveForm(false) };
  document.addEventListener('keydown', (e) => {
    // A class chosen on the palette is given up wherever the focus is in the designer.
    if (e.key === 'Escape' && !e.defaultPrevented && !byId('designer').inert && cancelChoice()) e.preventDefault();
    if (!(e.ctrlKey || e.metaKey) || e.altKey || byId('designer').inert) return;
    const key = e.key.toLowerCase();
    const run = e.shiftKey ? (key === 's' ? () => saveForm(true) : null) : fileKeys[key];
    if (!run) return;
    e.preventDefault();
    if (!e.repeat) afterFormText(run);
  });
  document.fonts.addEventListener('loadingdone', () => fitLabelCaptions(true));
  window.addEventListener('hashchange', onAddressChanged);
  updateBitmapScale();
  if (!token) refuse();
  connectEvents();
}

wire();
