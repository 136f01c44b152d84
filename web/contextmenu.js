// The context menu of the form's components: the component editor's verbs
// and Delete.

import { byId, captionNodes, h, parseCaption } from './dom.js';
import { S } from './state.js';
import { command } from './connection.js';
import { deleteSelection } from './surface.js';

export let contextMenu = null;

export function openContextMenu(x, y) {
  closeContextMenu(false);
  const single = S.selection.length === 1 ? S.selection[0] : null;
  const items = [];
  for (const verb of single ? S.verbs : []) {
    items.push({ caption: verb.caption, run: () => command('verb', { component: single, index: verb.index }) });
  }
  if (items.length) items.push(null);
  items.push({ caption: '&Delete', run: deleteSelection, disabled: !S.selection.length });

  const menu = h('div', { class: 'context-menu', role: 'menu', 'aria-label': single ? `${single} commands` : 'Selection commands' });
  for (const item of items) {
    if (!item) { menu.append(h('div', { role: 'separator' })); continue; }
    const { key } = parseCaption(item.caption);
    menu.append(h('div', {
      role: 'menuitem', tabIndex: -1, 'aria-disabled': item.disabled ? 'true' : null,
      'aria-keyshortcuts': key, dataset: { key: key ?? '' },
      onclick: () => { if (!item.disabled) { closeContextMenu(true); item.run(); } },
    }, captionNodes(item.caption)));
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
