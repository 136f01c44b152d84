// The designer's menu bar (File, Edit, View, Packages, Help) and the
// toolbar's Undo and Redo. The bar works as a desktop program's does: F10 or Alt
// alone goes to it and back, Alt and an underlined letter opens a menu, the
// arrow keys go along the bar and down a menu, Enter or Space chooses,
// Escape closes the menu and then leaves the bar; the mouse opens a menu
// with a click and goes to the others by hovering while one is open. The
// bar is no Tab stop, as on the desktop. A menu is made when it opens, from
// the state then: what can be undone, the selection, the recent files,
// whether the form shows as text (its edits are off then: formtext.js).

import { byId, captionNodes, h, parseCaption } from './dom.js';
import { drawn, S, subscribe } from './state.js';
import { command } from './connection.js';
import { newForm, saveForm, showFileDialog } from './formfile.js';
import { askSaveChanges } from './messages.js';
import { openPackages } from './packages.js';
import { copy, cut, deleteSelection, duplicate, paste, redo, selectAll, undo } from './editing.js';
import { showKeyboardHelp } from './keyboard.js';
import { afterFormText, formTextShown, toggleFormText } from './formtext.js';

const MOST_RECENT = 10;

// As Open... does: unsaved changes first.
async function openRecent(file) {
  if (S.form.modified) {
    const choice = await askSaveChanges();
    if (choice === 'cancel' || (choice === 'yes' && !(await saveForm(false)))) return;
  }
  // The status bar says what the open brought once the state shows it (status.js).
  await command('open', { file });
}

function recentItems() {
  const files = Array.isArray(S?.recent) ? S.recent.slice(0, MOST_RECENT) : [];
  if (!files.length) return [];
  // &1 .. &9, then 1&0, as desktop programs number them.
  return [null, ...files.map((file, i) => ({
    caption: i < 9 ? `&${i + 1} ${file.replaceAll('&', '&&')}` : `1&0 ${file.replaceAll('&', '&&')}`,
    run: () => afterFormText(() => openRecent(file)), recent: file,
  }))];
}

const MENUS = [
  {
    caption: '&File', id: 'file',
    items: () => [
      { caption: '&New', run: () => afterFormText(newForm), keys: 'Ctrl+N' },
      { caption: '&Open...', run: () => afterFormText(() => showFileDialog('open')), keys: 'Ctrl+O' },
      { caption: '&Save', run: () => afterFormText(() => saveForm(false)), keys: 'Ctrl+S' },
      { caption: 'Save &As...', run: () => afterFormText(() => showFileDialog('save')), keys: 'Ctrl+Shift+S' },
      ...recentItems(),
    ],
  },
  {
    caption: '&Edit', id: 'edit',
    items: () => {
      // The text view's edits are its editor's (Ctrl+Z there is the text's).
      const text = formTextShown();
      const none = text || !S?.selection.length;
      return [
        { caption: '&Undo', run: undo, keys: 'Ctrl+Z', disabled: text || !S?.form.canUndo },
        { caption: '&Redo', run: redo, keys: 'Ctrl+Y', disabled: text || !S?.form.canRedo },
        null,
        { caption: 'Cu&t', run: cut, keys: 'Ctrl+X', disabled: none },
        { caption: '&Copy', run: copy, keys: 'Ctrl+C', disabled: none },
        { caption: '&Paste', run: paste, keys: 'Ctrl+V', disabled: text },
        { caption: 'Dup&licate', run: duplicate, keys: 'Ctrl+D', disabled: none },
        { caption: '&Delete', run: deleteSelection, keys: 'Del', disabled: none },
        null,
        { caption: 'Select &All', run: selectAll, keys: 'Ctrl+A', disabled: text || !S?.components.length },
      ];
    },
  },
  {
    caption: '&View', id: 'view',
    items: () => [
      { caption: formTextShown() ? '&Form' : 'Form as &Text', run: toggleFormText, keys: 'Alt+F12' },
    ],
  },
  {
    caption: '&Packages', id: 'packages',
    items: () => [
      { caption: '&Install...', run: () => openPackages(false) },
      { caption: '&Uninstall...', run: () => openPackages(true) },
    ],
  },
  {
    caption: '&Help', id: 'help',
    items: () => [{ caption: '&Keyboard...', run: showKeyboardHelp }],
  },
];

let openMenu = null;          // { index, popup, pointerStill } of the menu that shows
let altAlone = false;         // Alt is down with no other key or click since: on its release, the bar
let barActive = false;        // the keyboard is in the bar
let returnFocus = null;       // where the focus goes when the bar is left
const pointer = { x: NaN, y: NaN };  // where the mouse last was

const tops = () => [...byId('menu-bar').querySelectorAll(':scope > .menu-top > [role=menuitem]')];

export function wireMenus() {
  const bar = byId('menu-bar');
  MENUS.forEach((menu, index) => {
    const top = h('div', {
      role: 'menuitem', id: `menu-${menu.id}`, tabIndex: -1, 'aria-haspopup': 'menu', 'aria-expanded': 'false',
      'aria-keyshortcuts': `Alt+${parseCaption(menu.caption).key}`,
      onmousedown: (e) => { e.preventDefault(); },
      onclick: () => {
        if (openMenu?.index === index) { leaveBar(); return; }
        enterBar();
        showMenu(index, false);
      },
      onmouseenter: () => { if (openMenu && openMenu.index !== index) showMenu(index, false); },
    }, captionNodes(menu.caption));
    bar.append(h('div', { class: 'menu-top', role: 'none' }, top));
  });
  bar.addEventListener('keydown', onBarKey);
  bar.addEventListener('focusout', (e) => {
    if (!bar.contains(e.relatedTarget) && e.relatedTarget) { closeMenu(); barActive = false; }
  });
  document.addEventListener('mousemove', (e) => {
    if (!openMenu || !openMenu.popup.contains(e.target)) { pointer.x = e.clientX; pointer.y = e.clientY; }
  }, true);
  document.addEventListener('mousedown', (e) => {
    altAlone = false;
    if (openMenu && !bar.contains(e.target)) { closeMenu(); barActive = false; }
  });
  document.addEventListener('keydown', (e) => {
    altAlone = e.key === 'Alt' && !e.ctrlKey && !e.shiftKey && !e.metaKey;
    if (byId('designer').inert) return;
    if (e.key === 'F10' && !e.shiftKey && !e.ctrlKey && !e.altKey) {
      e.preventDefault();
      if (barActive) leaveBar(); else { enterBar(); tops()[0].focus(); }
      return;
    }
    if (e.altKey && !e.ctrlKey && !e.metaKey && !e.shiftKey && /^Key[A-Z]$/.test(e.code)) {
      const index = MENUS.findIndex((m) => parseCaption(m.caption).key === e.code.slice(3));
      if (index < 0) return;
      e.preventDefault();
      enterBar();
      showMenu(index, true);
    }
  }, true);
  document.addEventListener('keyup', (e) => {
    if (e.key !== 'Alt' || !altAlone) return;
    altAlone = false;
    if (byId('designer').inert) return;
    e.preventDefault();
    if (barActive) leaveBar(); else { enterBar(); tops()[0].focus(); }
  });
  byId('cmd-undo').addEventListener('click', undo);
  byId('cmd-redo').addEventListener('click', redo);
}

function enterBar() {
  if (!barActive) {
    const active = document.activeElement;
    returnFocus = active && active !== document.body && !byId('menu-bar').contains(active) ? active : null;
  }
  barActive = true;
}

// Back to where the keyboard was before the bar.
function leaveBar() {
  closeMenu();
  barActive = false;
  const back = returnFocus?.isConnected && !returnFocus.closest('[inert]') ? returnFocus : byId('surface');
  returnFocus = null;
  back.focus({ preventScroll: true });
}

function closeMenu() {
  if (!openMenu) return;
  const { index, popup } = openMenu;
  openMenu = null;
  popup.remove();
  const top = tops()[index];
  top?.setAttribute('aria-expanded', 'false');
  top?.classList.remove('open');
}

function showMenu(index, focusFirst, focusLast = false) {
  closeMenu();
  const menu = MENUS[index];
  const top = tops()[index];
  const popup = h('div', { class: 'menu-popup', role: 'menu', id: `menu-${menu.id}-items`, 'aria-labelledby': top.id });
  for (const item of menu.items()) {
    if (!item) { popup.append(h('div', { role: 'separator' })); continue; }
    const { key } = parseCaption(item.caption);
    popup.append(h('div', {
      role: 'menuitem', tabIndex: -1, 'aria-disabled': item.disabled ? 'true' : null,
      'aria-keyshortcuts': item.keys ? item.keys.replaceAll('Ctrl', 'Control').replace(/^Del$/, 'Delete') : null,
      dataset: item.recent ? { key: key ?? '', recent: item.recent } : { key: key ?? '' },
      onmousedown: (e) => { e.preventDefault(); },
      onclick: () => choose(item),
      // Only a mouse that moves: a menu that opens under a resting
      // pointer keeps the keyboard's item.
      onmousemove: (e) => {
        if (item.disabled || (e.clientX === pointer.x && e.clientY === pointer.y && openMenu?.pointerStill)) return;
        if (openMenu) openMenu.pointerStill = false;
        if (document.activeElement !== e.currentTarget) e.currentTarget.focus();
      },
    }, h('span', {}, captionNodes(item.caption)),
    item.keys ? h('span', { class: 'shortcut', 'aria-hidden': 'true' }, item.keys) : null));
  }
  top.parentElement.append(popup);
  top.setAttribute('aria-expanded', 'true');
  top.setAttribute('aria-controls', popup.id);
  top.classList.add('open');
  openMenu = { index, popup, pointerStill: true };
  const items = enabledItems();
  if (focusFirst && items.length) items[focusLast ? items.length - 1 : 0].focus();
  else top.focus();
}

function enabledItems() {
  return openMenu ? [...openMenu.popup.querySelectorAll('[role=menuitem]:not([aria-disabled])')] : [];
}

// The focus goes back first, so that what the item opens returns it there.
function choose(item) {
  if (item.disabled) return;
  leaveBar();
  item.run();
}

function onBarKey(e) {
  const topItems = tops();
  const inMenu = openMenu?.popup.contains(e.target);
  const at = inMenu ? openMenu.index : topItems.indexOf(e.target);
  if (at < 0) return;
  const go = (step) => (at + step + topItems.length) % topItems.length;
  if (e.key === 'Escape') {
    e.preventDefault();
    e.stopPropagation();
    if (openMenu) { closeMenu(); topItems[at].focus(); } else leaveBar();
    return;
  }
  if (e.key === 'Tab') { e.preventDefault(); leaveBar(); return; }
  if (e.key === 'ArrowRight' || e.key === 'ArrowLeft') {
    e.preventDefault();
    const to = go(e.key === 'ArrowRight' ? 1 : -1);
    if (openMenu) showMenu(to, true); else topItems[to].focus();
    return;
  }
  if (!inMenu && openMenu?.index === at) {
    // A menu the mouse opened: the keys go into it.
    const items = enabledItems();
    const hit = items.find((i) => i.dataset.key && i.dataset.key === e.key.toUpperCase());
    if (hit && !e.ctrlKey && !e.altKey) { e.preventDefault(); hit.click(); return; }
    if (['ArrowDown', 'ArrowUp', 'Enter', ' '].includes(e.key)) {
      e.preventDefault();
      items[e.key === 'ArrowUp' ? items.length - 1 : 0]?.focus();
    }
    return;
  }
  if (!inMenu) {
    if (['ArrowDown', 'ArrowUp', 'Enter', ' '].includes(e.key)) {
      e.preventDefault();
      showMenu(at, true, e.key === 'ArrowUp');
      return;
    }
    const to = MENUS.findIndex((m) => parseCaption(m.caption).key === e.key.toUpperCase());
    if (to >= 0 && !e.ctrlKey && !e.altKey) { e.preventDefault(); showMenu(to, true); }
    return;
  }
  const items = enabledItems();
  const here = items.indexOf(document.activeElement);
  if (e.key === 'ArrowDown' || e.key === 'ArrowUp') {
    e.preventDefault();
    const step = e.key === 'ArrowDown' ? 1 : -1;
    items[(here + step + items.length) % items.length]?.focus();
    return;
  }
  if (e.key === 'Home' || e.key === 'End') { e.preventDefault(); items[e.key === 'Home' ? 0 : items.length - 1]?.focus(); return; }
  if (e.key === 'Enter' || e.key === ' ') { e.preventDefault(); document.activeElement?.click(); return; }
  const hit = items.find((i) => i.dataset.key && i.dataset.key === e.key.toUpperCase());
  if (hit && !e.ctrlKey && !e.altKey) { e.preventDefault(); hit.click(); }
}

export function subscribeMenus() { subscribe(['form', 'dialogs', 'messages'], renderMenus); }

// The text view came or went: the toolbar's Undo and Redo follow.
export function refreshMenus() {
  drawn.menus = null;
  renderMenus();
}

// The toolbar's Undo and Redo follow the form.
function renderMenus() {
  if (!S) return;
  // A dialog or a message box takes the page: no menu stays open under it.
  if (openMenu && (S.dialogs?.length || S.messages?.length)) { closeMenu(); barActive = false; }
  if (drawn.menus === S.form) return;
  drawn.menus = S.form;
  const text = formTextShown();
  for (const [id, can] of [['cmd-undo', !text && S.form.canUndo], ['cmd-redo', !text && S.form.canRedo]]) {
    const button = byId(id);
    // A button that had the focus hands it to the form, not to nothing.
    const had = document.activeElement === button;
    button.disabled = !can;
    if (had && !can) byId('surface').focus({ preventScroll: true });
  }
}
