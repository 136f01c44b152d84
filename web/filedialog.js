// The Open and Save As dialogs: a folder of the designer host listed by the
// `files` command (folders first, then form files), a path box that takes a
// typed folder (Enter), Up to the parent folder, New Folder (`make-folder`),
// and a file name box that takes a typed file or folder name (Save As
// proposes the form's file name and asks before replacing a file; Open says
// when the file is not there). Double click or Enter opens a folder or
// chooses a file; Escape cancels.
// The form is then opened or saved with the path chosen (formfile.js), as
// the toolbar's commands always did.

import { h, newId } from './dom.js';
import { S } from './state.js';
import { command } from './connection.js';
import { openPageDialog } from './messages.js';

const FORM_FILE = /\.(dfm|form)$/i;

const baseName = (path) => path.replace(/\/+$/, '').split('/').pop();

function joinPath(folder, name) {
  if (name.startsWith('/')) return name;
  return `${folder.replace(/\/+$/, '')}/${name}`;
}

function parentOf(path) {
  const trimmed = path.replace(/\/+$/, '');
  const at = trimmed.lastIndexOf('/');
  return at <= 0 ? '/' : trimmed.slice(0, at);
}

// A question over the page: resolves to the value of the button chosen, or
// `cancel` for Escape and the close box. `buttons`: [{label, value}], the
// one whose value is `focus` focused.
export function askQuestion(title, text, buttons, focus, cancel) {
  return new Promise((resolve) => {
    const elements = buttons.map((b) => h('button', { type: 'button', class: b.value === focus ? 'default' : null }, b.label));
    const textId = newId('question-text');
    const box = openPageDialog(title, h('p', { id: textId, class: 'question-text' }, text), elements, { role: 'alertdialog' });
    box.setAttribute('aria-describedby', textId);
    const finish = (value) => { box.close(); resolve(value); };
    elements.forEach((el, i) => el.addEventListener('click', () => finish(buttons[i].value)));
    box.cancel = () => finish(cancel);
    elements[Math.max(0, buttons.findIndex((b) => b.value === focus))].focus();
  });
}

// Asks for a name in a box over the page: resolves to the name typed
// (trimmed; OK stays off while it is empty), or null for Cancel and Escape.
export function askName(title, label, value) {
  return new Promise((resolve) => {
    const id = newId('name');
    const field = h('input', { type: 'text', id, value, spellcheck: 'false', autocomplete: 'off' });
    const ok = h('button', { type: 'button', class: 'default' }, 'OK');
    const cancel = h('button', { type: 'button' }, 'Cancel');
    const finish = (result) => { box.close(); resolve(result); };
    const take = () => { if (field.value.trim()) finish(field.value.trim()); };
    const box = openPageDialog(title, h('div', { class: 'field-row' }, h('label', { for: id }, label), field), [ok, cancel], {
      onKey: (e) => {
        if (e.key !== 'Enter') return false;
        e.preventDefault();
        if (e.target === cancel) box.cancel(); else take();
        return true;
      },
    });
    field.addEventListener('input', () => { ok.disabled = !field.value.trim(); });
    ok.addEventListener('click', take);
    cancel.addEventListener('click', () => box.cancel());
    box.classList.add('name-dialog');
    box.cancel = () => finish(null);
    field.focus();
    field.select();
  });
}

// Asks for a form file on the host: resolves to its path, or null.
export function chooseFile(mode) {
  const saving = mode === 'save';
  return new Promise((resolve) => {
    const pathId = newId('file-path');
    const listId = newId('file-list');
    const nameId = newId('file-name');
    const pathBox = h('input', { type: 'text', id: pathId, spellcheck: 'false', autocomplete: 'off' });
    const up = h('button', { type: 'button', title: 'Up one folder', 'aria-label': 'Up one folder' }, 'Up');
    const makeFolder = h('button', { type: 'button', title: 'Create a new folder here' }, 'New Folder');
    const list = h('div', {
      class: 'sunken-panel file-list', id: listId, role: 'listbox', tabIndex: 0, 'aria-label': 'Folders and form files',
    });
    const more = h('p', { class: 'note file-more', hidden: true });
    const error = h('p', { class: 'file-error', role: 'alert' });
    const current = S.form.file ? baseName(S.form.file) : `${S.form.name}.dfm`;
    const proposed = saving ? current : '';
    const nameBox = h('input', { type: 'text', id: nameId, value: proposed, spellcheck: 'false', autocomplete: 'off' });
    const ok = h('button', { type: 'button', class: 'default' }, saving ? 'Save' : 'Open');
    const cancel = h('button', { type: 'button' }, 'Cancel');
    const body = h('div', { class: 'file-body' },
      h('div', { class: 'field-row path-row' }, h('label', { for: pathId }, saving ? 'Save in:' : 'Look in:'), pathBox, up, makeFolder),
      list, more,
      h('div', { class: 'field-row' }, h('label', { for: nameId }, 'File name:'), nameBox),
      error);
    const box = openPageDialog(saving ? 'Save Form As' : 'Open Form', body, [ok, cancel], { onKey });
    box.classList.add('file-dialog');

    let folder = null;            // the listing shown: {path, parent, entries, more}
    let shown = [];               // the entries listed: folders, then form files
    let cursor = -1;
    let busy = false;
    let done = false;
    let pathEdited = false;       // the path box holds text typed since the last listing

    const finish = (result) => {
      if (done) return;
      done = true;
      box.close();
      resolve(result);
    };
    box.cancel = () => finish(null);

    function drawList() {
      const rows = shown.map((entry, i) => h('div', {
        role: 'option', id: `${listId}-${i}`, dataset: { row: i, kind: entry.kind },
        'aria-selected': i === cursor ? 'true' : 'false', class: i === cursor ? 'cursor' : null,
      }, h('span', { class: `kind ${entry.kind}`, 'aria-hidden': 'true' }), h('span', { class: 'entry-name' }, entry.name)));
      list.replaceChildren(...rows);
      if (!shown.length) list.append(h('p', { class: 'note', 'aria-hidden': 'true' }, 'No folders or form files here.'));
      if (cursor >= 0) list.setAttribute('aria-activedescendant', `${listId}-${cursor}`);
      else list.removeAttribute('aria-activedescendant');
      more.hidden = !folder?.more;
      more.textContent = folder?.more ? `${folder.more} more entries are not listed.` : '';
    }

    // The rows stay (a double click's second press finds the first's).
    function moveTo(i) {
      if (!shown.length) return;
      list.children[cursor]?.classList.remove('cursor');
      list.children[cursor]?.setAttribute('aria-selected', 'false');
      cursor = Math.max(0, Math.min(shown.length - 1, i));
      const row = list.children[cursor];
      row.classList.add('cursor');
      row.setAttribute('aria-selected', 'true');
      list.setAttribute('aria-activedescendant', row.id);
      row.scrollIntoView({ block: 'nearest' });
      // Opening, a folder under the cursor empties the box: Open then opens it.
      if (shown[cursor].kind !== 'dir') nameBox.value = shown[cursor].name;
      else if (!saving) nameBox.value = '';
    }

    // Lists a folder; false (and the host's message shown) when it cannot.
    // `select`: the name of an entry to put the cursor on.
    async function showFolder(path, select) {
      if (busy) return false;
      busy = true;
      let answer;
      try {
        answer = await command('files', path === undefined ? {} : { path });
      } finally {
        busy = false;
      }
      if (done) return false;
      if (!answer || !Array.isArray(answer.entries)) {
        error.textContent = path === undefined ? 'The folder cannot be listed.' : `${path} cannot be listed.`;
        return false;
      }
      error.textContent = '';
      folder = answer;
      shown = answer.entries.filter((e) => e.kind === 'dir' || e.kind === 'form');
      cursor = -1;
      pathBox.value = answer.path;
      pathEdited = false;
      up.disabled = !answer.parent;
      drawList();
      const at = select === undefined ? -1 : shown.findIndex((e) => e.name === select);
      if (at >= 0) moveTo(at);
      return true;
    }

    // A file of the folder listed, or the path typed: asked about first
    // when saving over one that is there; when opening, one that is not
    // there is said so (the dialog stays).
    async function choose(path) {
      if (!saving && await kindOf(path) === null) {
        error.textContent = `${path} was not found. Check the file name and try again.`;
        nameBox.focus();
        nameBox.select();
        return;
      }
      if (saving && await exists(path)) {
        const replace = await askQuestion('Confirm Save As', `${path} already exists.\nDo you want to replace it?`,
          [{ label: 'Yes', value: true }, { label: 'No', value: false }], false, false);
        if (!replace) { nameBox.focus(); nameBox.select(); return; }
      }
      finish(path);
    }

    // Asked of the host's folder: the listing leaves out hidden names and
    // those past its limit.
    async function exists(path) {
      const answer = await command('files', { path: parentOf(path), name: baseName(path) });
      return answer?.exists === true;
    }

    // What a path names, as the host's folder says: 'dir', 'file', or null
    // when nothing is there (or its folder cannot be read).
    async function kindOf(path) {
      const answer = await command('files', { path: parentOf(path), name: baseName(path) });
      return answer?.exists === true ? answer.kind ?? 'file' : null;
    }

    function activate(i) {
      const entry = shown[i];
      if (!entry) return;
      if (entry.kind === 'dir') showFolder(joinPath(folder.path, entry.name)).then((ok_) => { if (ok_) list.focus(); });
      else choose(joinPath(folder.path, entry.name));
    }

    // The path box's text: a folder is listed; a form file's name, when
    // opening, is chosen.
    async function takePath() {
      const typed = pathBox.value.trim();
      if (!typed || !folder) return;
      const path = joinPath(folder.path, typed);
      if (!saving && FORM_FILE.test(typed)) { choose(path); return; }
      if (saving && FORM_FILE.test(typed)) {
        if (await showFolder(parentOf(path))) { nameBox.value = baseName(path); nameBox.focus(); }
        return;
      }
      if (await showFolder(path)) list.focus();
    }

    // The name box's text: a folder (listed, or typed or pasted: the host
    // says what the name is) is opened, else the file chosen. An Enter
    // before the first listing has come waits for it. Opening with the box
    // empty takes the entry under the cursor.
    async function takeName() {
      if (!folder) await firstListing;
      const typed = nameBox.value.trim();
      if (done) return;
      if (!typed && !saving && cursor >= 0) { activate(cursor); return; }
      if (!typed || !folder) { nameBox.focus(); return; }
      const path = joinPath(folder.path, typed);
      const listed = shown.some((e) => e.name === typed && e.kind === 'dir');
      if (listed || typed.endsWith('/') || await kindOf(path) === 'dir') {
        if (await showFolder(path)) nameBox.value = proposed;
        return;
      }
      choose(path);
    }

    function accept() {
      if (pathEdited) { takePath(); return; }
      if (saving || nameBox.value.trim()) { takeName(); return; }
      if (cursor >= 0) activate(cursor);
      else if (pathBox.value.trim() !== folder?.path) takePath();
      else list.focus();
    }

    // New Folder: asks for its name, makes it in the folder listed, and
    // lists the folder again with the cursor on it.
    async function newFolder() {
      if (!folder || busy) return;
      const name = await askName('New Folder', 'Folder name:', 'New Folder');
      if (name === null || done) return;
      const answer = await command('make-folder', { path: folder.path, name });
      if (!answer || done) return;
      if (await showFolder(answer.path, answer.name)) list.focus();
    }

    const focusable = () => [pathBox, up, makeFolder, list, nameBox, ok, cancel].filter((el) => el && !el.disabled);

    function onKey(e) {
      if (e.key === 'Tab') {
        e.preventDefault();
        const stops = focusable();
        const at = stops.indexOf(document.activeElement);
        stops[(at + (e.shiftKey ? -1 : 1) + stops.length) % stops.length].focus();
        return true;
      }
      if (e.key === 'Enter') {
        e.preventDefault();
        if (e.target === cancel) box.cancel();
        else if (e.target === up) goUp();
        else if (e.target === makeFolder) newFolder();
        else if (e.target === list) { if (cursor >= 0) activate(cursor); }
        else if (e.target === pathBox) takePath();
        else accept();
        return true;
      }
      if (e.target === list) {
        const page = Math.max(1, Math.floor(list.clientHeight / 16) - 1);
        const moves = { ArrowDown: cursor + 1, ArrowUp: cursor - 1, Home: 0, End: shown.length - 1, PageDown: cursor + page, PageUp: cursor - page };
        if (e.key in moves) { e.preventDefault(); moveTo(moves[e.key]); return true; }
        if (e.key === 'Backspace') { e.preventDefault(); goUp(); return true; }
        // A letter goes to the next entry that starts with it.
        if ([...e.key].length === 1 && e.key !== ' ' && !e.ctrlKey && !e.altKey && !e.metaKey) {
          const key = e.key.toLowerCase();
          for (let step = 1; step <= shown.length; step++) {
            const i = (cursor + step) % shown.length;
            if (shown[i].name.toLowerCase().startsWith(key)) { moveTo(i); break; }
          }
          return true;
        }
      }
      return false;
    }

    async function goUp() {
      if (folder?.parent && await showFolder(folder.parent)) list.focus();
    }

    pathBox.addEventListener('input', () => { pathEdited = true; });
    up.addEventListener('click', goUp);
    makeFolder.addEventListener('click', newFolder);
    ok.addEventListener('click', accept);
    cancel.addEventListener('click', () => box.cancel());
    list.addEventListener('mousedown', (e) => {
      const row = e.target.closest('[role=option]');
      list.focus();
      if (row) { e.preventDefault(); moveTo(Number(row.dataset.row)); }
    });
    list.addEventListener('dblclick', (e) => {
      const row = e.target.closest('[role=option]');
      if (row) activate(Number(row.dataset.row));
    });

    (saving ? nameBox : list).focus();
    const firstListing = showFolder();
    firstListing.then(() => {
      if (done) return;
      if (saving) { nameBox.focus(); nameBox.select(); } else list.focus();
    });
  });
}
