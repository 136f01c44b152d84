// The browser designer's page. It draws the host's state and sends what the
// user does back to the host: designer commands to /api/command and dialog
// input to /api/input. It never changes the model itself; every change comes
// back as a new version (server-sent events on /api/events: the whole state
// first, then the parts of it that each version changed), and the page
// redraws only the parts whose data changed, keeping focus and caret.
//
// The page is plain ES modules, one concern each, served flat from /assets/:
//   main.js         start-up: the page's controls wired to what they do
//   state.js        the state shown, the parts' last drawn data, the pending count
//   dom.js          h(), reconcile() and small helpers
//   connection.js   the token, requests to the host in order, the event stream,
//                   the refusal and the ended designer's notice
//   tabs.js         the tabs of a run in one browser as a group, whose leader
//                   reads the event stream for the others
//   render.js       a new state drawn, part by part, in order
//   status.js       the title and the status bar
//   pictures.js     pictures fetched with the token and shown from blob URLs
//   sounds.js       the sounds the host played, played here
//   palette.js      the palette's pages and classes, placing a component
//   surface.js      the form surface, drawing only the cells in view: selection,
//                   keyboard moves, scrolling
//   contextmenu.js  the surface's context menu
//   editing.js      undo, redo, the clipboard's commands and Duplicate
//   menus.js        the menu bar, the toolbar's Undo and Redo
//   keyboard.js     the edit keys, the focus shortcuts, the Help box of keys
//   tree.js         the component tree: the form, its components, their collections,
//                   the objects the designer only carries
//   carried.js      what the designer only carries, as the tree and the form show it
//   inspector.js    the object inspector
//   chooser.js      the inspector's component chooser, drawing only the rows in view
//   splitters.js    the bars between panes, dragged and kept for the session
//   filedialog.js   the Open and Save As dialogs over the host's folders
//   messages.js     message boxes and the page's own dialogs
//   formfile.js     New, Open, Save and Save As of the form
//   recovery.js     the offer of unsaved work that a designer which ended kept
//   packages.js     the Install and Uninstall dialog
//   dialogs.js      the packages' dialogs drawn from the control model, their
//                   focus, keys, caret and selection
//   controls.js     one control of a dialog drawn, by kind
//   layers.js       which layer takes input, and where the focus goes

import { byId } from './dom.js';
import { S } from './state.js';
import { connectEvents, onAddressChanged, refuse, token } from './connection.js';
import { focusPalette, onPaletteKey, onTabKey, renderPalette, updateBitmapScale } from './palette.js';
import { onSurfaceClick, onSurfaceContextMenu, onSurfaceDblClick, onSurfaceKey, selectForm, wireSurface } from './surface.js';
import { closeContextMenu, contextMenu } from './contextmenu.js';
import { newForm, openForm, saveForm } from './formfile.js';
import { openPackages } from './packages.js';
import { fitLabelCaptions } from './dialogs.js';
import { setDesignerFocus } from './layers.js';
import { wireMenus } from './menus.js';
import { wireKeyboard } from './keyboard.js';
import { wireInspector } from './inspector.js';
import { wireTree } from './tree.js';

function wire() {
  byId('cmd-new').addEventListener('click', newForm);
  byId('cmd-open').addEventListener('click', openForm);
  byId('cmd-save').addEventListener('click', () => saveForm(false));
  byId('cmd-save-as').addEventListener('click', () => saveForm(true));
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
  wireSurface();
  wireMenus();
  wireKeyboard();
  wireTree();
  wireInspector();
  // The form's title bar, as the tree's form row, selects the form itself.
  byId('form-title').closest('.title-bar').addEventListener('click', () => { if (S) selectForm(); });
  document.addEventListener('mousedown', (e) => {
    if (contextMenu && !contextMenu.contains(e.target)) closeContextMenu(false);
  });
  document.addEventListener('keydown', (e) => {
    if ((e.ctrlKey || e.metaKey) && !e.altKey && e.key.toLowerCase() === 's' && !byId('designer').inert) {
      e.preventDefault();
      saveForm(e.shiftKey);
    }
  });
  document.fonts.addEventListener('loadingdone', () => fitLabelCaptions(true));
  window.addEventListener('hashchange', onAddressChanged);
  updateBitmapScale();
  if (!token) refuse();
  connectEvents();
}

wire();
