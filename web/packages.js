// The packages dialog: Install and Uninstall of the design packages. An
// uninstall that takes other packages or components of the form with it
// (the host's plan of it) asks first.

import { h, newId } from './dom.js';
import { S, subscribe } from './state.js';
import { setStatus } from './status.js';
import { command } from './connection.js';
import { openPageDialog } from './messages.js';
import { askQuestion } from './filedialog.js';

let packagesDialog = null;

export function openPackages(focusInstalled) {
  if (packagesDialog) return;
  const content = h('div', { class: 'packages-content' });
  const close = h('button', { type: 'button', class: 'default' }, 'Close');
  const box = openPageDialog('Packages', content, [close]);
  packagesDialog = { box, content, drawnKey: null };
  const finish = () => { packagesDialog = null; box.close(); };
  close.addEventListener('click', finish);
  box.cancel = finish;
  renderPackages();
  const first = content.querySelector(focusInstalled ? 'button[data-uninstall]' : 'button[data-install]:not(:disabled)');
  (first ?? close).focus();
}

export function subscribePackages() { subscribe(['packages', 'available'], renderPackages); }

function renderPackages() {
  if (!packagesDialog) return;
  const last = packagesDialog.drawnKey;
  if (last && last.packages === S.packages && last.available === S.available) return;
  packagesDialog.drawnKey = { packages: S.packages, available: S.available };
  const { content } = packagesDialog;
  const focused = content.contains(document.activeElement) ? document.activeElement.dataset : null;
  const installedTitle = newId('installed');
  const availableTitle = newId('available');
  const installedRows = S.packages.map((p) => h('tr', {},
    h('td', {}, p.name), h('td', { class: 'description' }, p.description),
    h('td', {}, h('button', {
      type: 'button', dataset: { uninstall: p.name }, 'aria-label': `Uninstall ${p.name}`,
      onclick: () => runPackageCommand('uninstall', p.name),
    }, 'Uninstall'))));
  const availableRows = S.available.map((p) => h('tr', {},
    h('td', {}, p.name), h('td', {}, p.file),
    h('td', {}, h('button', {
      type: 'button', dataset: { install: p.name }, disabled: p.installed,
      'aria-label': `${p.installed ? 'Installed' : 'Install'} ${p.name}`,
      onclick: () => runPackageCommand('install', p.name),
    }, p.installed ? 'Installed' : 'Install'))));
  const table = (titleId, head, rows, empty) => h('div', { class: 'sunken-panel packages-panel' },
    h('table', { class: 'packages-table', 'aria-labelledby': titleId },
      h('thead', {}, h('tr', {}, head.map((c) => h('th', { scope: 'col' }, c)))),
      h('tbody', {}, rows.length ? rows : h('tr', {}, h('td', { colspan: '3' }, empty)))));
  content.replaceChildren(
    h('h3', { id: installedTitle, class: 'group-title' }, 'Installed design packages'),
    table(installedTitle, ['Package', 'Description', 'Action'], installedRows, 'None'),
    h('h3', { id: availableTitle, class: 'group-title' }, 'Design packages in the package folder'),
    table(availableTitle, ['Package', 'File', 'Action'], availableRows, 'None'));
  if (focused?.install || focused?.uninstall) {
    const again = content.querySelector(focused.install
      ? `[data-install="${CSS.escape(focused.install)}"]` : `[data-uninstall="${CSS.escape(focused.uninstall)}"]`);
    if (again && !again.disabled) again.focus();
    else packagesDialog.box.querySelector('.buttons button')?.focus();
  }
}

// What else an uninstall takes with it, in a sentence; null when nothing.
function uninstallQuestion(name, plan) {
  const others = (plan.packages || []).filter((p) => p.toLowerCase() !== name.toLowerCase());
  const count = plan.components || 0;
  if (!others.length && !count) return null;
  const list = others.length < 2 ? others.join('') : `${others.slice(0, -1).join(', ')} and ${others[others.length - 1]}`;
  // The components by name, the first ten, then how many more.
  const names = Array.isArray(plan.names) ? plan.names : [];
  const more = count - names.length;
  const named = names.length ? ` (${names.join(', ')}${more > 0 ? ` and ${more} more` : ''})` : '';
  const deletes = `deletes ${count} component${count === 1 ? '' : 's'} from the form${named}`;
  if (!others.length) return `Uninstalling ${name} ${deletes}.`;
  return `Uninstalling ${name} also uninstalls ${list}${count ? ` and ${deletes}` : ''}.`;
}

async function runPackageCommand(cmd, name) {
  if (cmd === 'uninstall') {
    const plan = await command('uninstall-plan', { package: name });
    if (!plan) return;
    const question = uninstallQuestion(name, plan);
    if (question && await askQuestion('Uninstall', question,
      [{ label: 'OK', value: true }, { label: 'Cancel', value: false }], true, false) !== true) return;
  }
  const answer = await command(cmd, { package: name });
  if (answer && !answer.exception) setStatus(`${cmd === 'install' ? 'Installed' : 'Uninstalled'} ${name}`);
}
