// The context menu of the form's components: the component editor's verbs,
// the clipboard's commands, Duplicate and Delete (on the bare form: Paste).

import { byId, captionNodes, h, parseCaption } from './dom.js';
import { S } from './state.js';
import { command } from './connection.js';
import { copy, cut, deleteSelection, duplicate, paste } from './editing.js';

export let contextMenu = null;

export function openContextMenu(x, y) {
  closeContextMenu(false);
  const single = S.selection.length === 1 ? S.selection[0] : null;
  const items = [];
  for (const verb of single ? S.verbs : []) {
    items.push({ caption: verb.caption, run: () => command('verb', { component: single, index: verb.index }) });
  }
  if (items.length) items.push(null);
  const none = !S.selection.length;
  items.push({ caption: 'Cu&t', run: cut, disabled: none, keys: 'Ctrl+X' });
  items.push({ caption: '&Copy', run: copy, disabled: none, keys: 'Ctrl+C' });
  items.push({ caption: '&Paste', run: paste, keys: 'Ctrl+V' });
  items.push({ caption: 'Dup&licate', run: duplicate, disabled: none, keys: 'Ctrl+D' });
  items.push(null);
  items.push({ caption: '&Delete', run: deleteSelection, disabled: none, keys: 'Delete' });

  const menu = h('div', { class: 'context-menu', role: 'menu', 'aria-label': single ? `${single} commands` : 'Selection commands' });
  for (const item of items) {
    if (!item) { menu.append(h('div', { role: 'separator' })); continue; }
    const { key } = parseCaption(item.caption);
    menu.append(h('div', {
      role: 'menuitem', tabIndex: -1, 'aria-disabled': item.disabled ? 'true' : null,
      'aria-keyshortcuts': key, dataset: { key: key ?? '' },
      onclick: () => { if (!item.disabled) { closeContextMenu(true); item.run(); } },
    }, h('span', {}, captionNodes(item.caption)), item.keys ? h('span', { class: 'shortcut', 'aria-hidden': 'true' }, item.keys) : null));
  }
  menu.addEventListener('keydown', onContextMenuKey);
  menu.addEventListener('focusout', (e) => { if (!menu.contains(e.relatedTarget)) closeContextMenu(false); });
  byId('context-layer').append(menu);
  const box = menu.getBoundingClientRect();
  menu.style.left = `${Math.max(0, Math.min(x, innerWidth - box.width - 2))}px`;
  menu.style.top = `${Math.max(0, Math.min(y, innerHeight - box.height - 2))}px`;
  contextMenu = menu;
  menu.querySelector('[role=menuitem]:not([aria-disabled])')?.focus();
}

export function closeContextMenu(refocus) {
  if (!contextMenu) return;
  const menu = contextMenu;
  contextMenu = null;
  menu.remove();
  if (refocus) byId('surface').focus();
}

function onContextMenuKey(e) {
  const items = [...contextMenu.querySelectorAll('[role=menuitem]:not([aria-disabled])')];
  const at = items.indexOf(document.activeElement);
  if (e.key === 'Escape') { e.preventDefault(); closeContextMenu(true); return; }
  if (e.key === 'ArrowDown' || e.key === 'ArrowUp') {
    e.preventDefault();
    const step = e.key === 'ArrowDown' ? 1 : -1;
    items[(at + step + items.length) % items.length]?.focus();
    return;
  }
  if (e.key === 'Enter' || e.key === ' ') { e.preventDefault(); document.activeElement?.click(); return; }
  if (e.key === 'Tab') { e.preventDefault(); return; }
  const hit = items.find((i) => i.dataset.key && i.dataset.key === e.key.toUpperCase());
  if (hit) { e.preventDefault(); hit.click(); }
}
