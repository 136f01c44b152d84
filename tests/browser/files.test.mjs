// The Open and Save As dialogs in the page, against the real host: the
// listing of a folder of the host (folders first, then form files), moving
// through folders with the keyboard, the path box and Up, opening a form
// from a subfolder or by its typed name, Save As into a subfolder, the
// question before a file is replaced, New Folder, and Cancel.

import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readFileSync, realpathSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { afterEach, before, describe, it } from 'node:test';

import { axeViolations, designerSuite, press, settle, state, waitForState } from './harness.mjs';

const SERVER = 'TZvTCPServer';

describe('the Open and Save As dialogs', () => {
  let host;
  let cwd;
  let page;
  const { hostCommand } = designerSuite((p, h) => { page = p; host = h; });

  const openDialog = () => page.getByRole('dialog', { name: 'Open Form' });
  const saveDialog = () => page.getByRole('dialog', { name: 'Save Form As' });
  const listed = (dialog) => dialog.getByRole('listbox').getByRole('option').allTextContents();
  const pathBox = (dialog) => dialog.getByRole('textbox', { name: /^(Look|Save) in:$/ });
  const nameBox = (dialog = saveDialog()) => dialog.getByRole('textbox', { name: 'File name:' });
  const entry = (dialog, name) => dialog.getByRole('option', { name, exact: true });

  async function listing(dialog, folder) {
    await page.waitForFunction(([sel, path]) => document.querySelector(sel)?.value === path,
      [`[role=dialog] input[id^="file-path"]`, folder]);
    await settle(page);
    return listed(dialog);
  }

  before(() => {
    cwd = realpathSync(host.cwd);
    for (const dir of ['forms/deep', 'alpha', '.hidden']) mkdirSync(join(cwd, dir), { recursive: true });
    for (const file of ['b.dfm', 'a.form', 'notes.txt', 'forms/inner.DFM']) writeFileSync(join(cwd, file), 'object Form1: TForm\nend\n');
  });

  afterEach(async () => {
    for (const box of await page.locator('#page-layer [role=dialog], #page-layer [role=alertdialog]').all()) {
      await box.press('Escape').catch(() => {});
    }
  });

  it('lists the folder, folders first, then form files, and moves through folders by keyboard', async () => {
    await page.getByRole('button', { name: 'Open...', exact: true }).click();
    const dialog = openDialog();
    assert.deepEqual(await listing(dialog, cwd), ['alpha', 'forms', 'a.form', 'b.dfm']);
    assert.ok(await dialog.getByRole('listbox').evaluate((el) => el === document.activeElement), 'the list has the focus');
    assert.deepEqual(await axeViolations(page), []);
    const focused = () => page.evaluate(() => document.activeElement.labels?.[0]?.textContent
      ?? document.activeElement.getAttribute('aria-label') ?? document.activeElement.textContent);
    const stops = [];
    for (let i = 0; i < 7; i++) { await page.keyboard.press('Tab'); stops.push(await focused()); }
    assert.deepEqual(stops, ['File name:', 'Open', 'Cancel', 'Look in:', 'Up one folder', 'New Folder', 'Folders and form files'],
      'Tab goes round the dialog');
    await press(page, 'ArrowDown');
    await press(page, 'ArrowDown');
    await press(page, 'Enter');
    assert.deepEqual(await listing(dialog, join(cwd, 'forms')), ['deep', 'inner.DFM']);
    await press(page, 'i');
    assert.equal(await dialog.getByRole('option', { selected: true }).textContent(), 'inner.DFM', 'a letter goes to its entry');
    await press(page, 'Backspace');
    assert.deepEqual(await listing(dialog, cwd), ['alpha', 'forms', 'a.form', 'b.dfm']);
    await dialog.getByRole('button', { name: 'Up one folder' }).click();
    await listing(dialog, dirname(cwd));
    await pathBox(dialog).fill(join(cwd, 'forms', 'deep'));
    await pathBox(dialog).press('Enter');
    assert.deepEqual(await listing(dialog, join(cwd, 'forms', 'deep')), []);
    await pathBox(dialog).fill('..');
    await pathBox(dialog).press('Enter');
    assert.deepEqual(await listing(dialog, join(cwd, 'forms')), ['deep', 'inner.DFM']);
    await pathBox(dialog).fill(join(cwd, 'nowhere'));
    await pathBox(dialog).press('Enter');
    await settle(page);
    await page.getByRole('alertdialog').getByRole('button', { name: 'OK' }).click();
    assert.equal(await pathBox(dialog).inputValue(), join(cwd, 'nowhere'), 'a folder that is not there leaves the listing');
    // The refused request, as the browser reports it.
    const refused = /the server responded with a status of 404/;
    assert.equal(page.problems.filter((p) => refused.test(p)).length, 1);
    page.problems = page.problems.filter((p) => !refused.test(p));
    assert.deepEqual(await listed(dialog), ['deep', 'inner.DFM']);
    await dialog.getByRole('listbox').focus();
    await press(page, 'Escape');
    await dialog.waitFor({ state: 'detached' });
    assert.equal((await state(page)).form.file, null, 'Escape opened nothing');
  });

  it('opens a form chosen in a subfolder with double clicks', async () => {
    const name = (await hostCommand({ cmd: 'place', class: SERVER })).name;
    await hostCommand({ cmd: 'save', file: join(cwd, 'forms', 'one.dfm') });
    await hostCommand({ cmd: 'new' });
    await page.getByRole('button', { name: 'Open...', exact: true }).click();
    const dialog = openDialog();
    await listing(dialog, cwd);
    await entry(dialog, 'forms').dblclick();
    assert.deepEqual(await listing(dialog, join(cwd, 'forms')), ['deep', 'inner.DFM', 'one.dfm']);
    await entry(dialog, 'one.dfm').dblclick();
    await dialog.waitFor({ state: 'detached' });
    const s = await waitForState(page, (x) => x.form.file === join(cwd, 'forms', 'one.dfm'), 'the form opened');
    assert.deepEqual(s.components.map((c) => c.name), [name]);
  });

  it('opens a form by the name typed, a folder typed there, and says when the file is not there', async () => {
    await hostCommand({ cmd: 'place', class: SERVER });
    await hostCommand({ cmd: 'save', file: join(cwd, 'forms', 'typed.dfm') });
    await hostCommand({ cmd: 'new' });
    await page.getByRole('button', { name: 'Open...', exact: true }).click();
    const dialog = openDialog();
    await listing(dialog, cwd);
    assert.equal(await nameBox(dialog).inputValue(), '', 'nothing proposed');
    await nameBox(dialog).fill('forms');
    await nameBox(dialog).press('Enter');
    await listing(dialog, join(cwd, 'forms'));
    assert.equal(await nameBox(dialog).inputValue(), '', 'the folder opened, the box emptied');
    await nameBox(dialog).fill('missing.dfm');
    await dialog.getByRole('button', { name: 'Open', exact: true }).click();
    await dialog.getByText(`${join(cwd, 'forms', 'missing.dfm')} was not found. Check the file name and try again.`).waitFor();
    assert.equal((await state(page)).form.file, null, 'nothing opened');
    // The cursor on a file names it; on a folder it empties the box, so that
    // Open opens the folder.
    await entry(dialog, 'typed.dfm').click();
    assert.equal(await nameBox(dialog).inputValue(), 'typed.dfm');
    await entry(dialog, 'deep').click();
    assert.equal(await nameBox(dialog).inputValue(), '');
    await nameBox(dialog).fill('typed.dfm');
    await nameBox(dialog).press('Enter');
    await dialog.waitFor({ state: 'detached' });
    const s = await waitForState(page, (x) => x.form.file === join(cwd, 'forms', 'typed.dfm'), 'the typed form opened');
    assert.equal(s.components.length, 1);
  });

  it('makes a new folder in both dialogs and puts the cursor on it', async () => {
    await page.getByRole('button', { name: 'Open...', exact: true }).click();
    let dialog = openDialog();
    await listing(dialog, cwd);
    await dialog.getByRole('button', { name: 'New Folder' }).click();
    let ask = page.getByRole('dialog', { name: 'New Folder' });
    const folderName = ask.getByRole('textbox', { name: 'Folder name:' });
    assert.equal(await folderName.inputValue(), 'New Folder');
    assert.deepEqual(await axeViolations(page), []);
    await folderName.fill('made');
    await folderName.press('Enter');
    await ask.waitFor({ state: 'detached' });
    await page.waitForFunction(() => document.querySelector('[role=dialog] [role=option][aria-selected=true]')?.textContent === 'made');
    assert.ok(existsSync(join(cwd, 'made')));
    assert.deepEqual(await listed(dialog), ['alpha', 'forms', 'made', 'a.form', 'b.dfm']);
    await press(page, 'Enter');
    assert.deepEqual(await listing(dialog, join(cwd, 'made')), [], 'Enter opens it');
    // A name in use is refused by the host and nothing is made.
    await dialog.getByRole('button', { name: 'Up one folder' }).click();
    await listing(dialog, cwd);
    await dialog.getByRole('button', { name: 'New Folder' }).click();
    await folderName.fill('b.dfm');
    await folderName.press('Enter');
    const refusal = page.getByRole('alertdialog');
    await refusal.getByText(`${join(cwd, 'b.dfm')} already exists`).waitFor();
    await refusal.getByRole('button', { name: 'OK' }).click();
    const refused = /the server responded with a status of 409/;
    assert.equal(page.problems.filter((p) => refused.test(p)).length, 1);
    page.problems = page.problems.filter((p) => !refused.test(p));
    assert.equal(readFileSync(join(cwd, 'b.dfm'), 'utf8'), 'object Form1: TForm\nend\n');
    await dialog.getByRole('button', { name: 'Cancel' }).click();
    await dialog.waitFor({ state: 'detached' });

    // Save As: Escape in the question makes nothing; the made folder is
    // where the form then goes.
    await hostCommand({ cmd: 'place', class: SERVER });
    await page.getByRole('button', { name: 'Save As...', exact: true }).click();
    dialog = saveDialog();
    await listing(dialog, cwd);
    await dialog.getByRole('button', { name: 'New Folder' }).click();
    ask = page.getByRole('dialog', { name: 'New Folder' });
    await ask.press('Escape');
    await ask.waitFor({ state: 'detached' });
    assert.deepEqual(await listed(dialog), ['alpha', 'forms', 'made', 'a.form', 'b.dfm'], 'Escape made nothing');
    await dialog.getByRole('button', { name: 'New Folder' }).click();
    await folderName.fill('  saved here ');
    await ask.getByRole('button', { name: 'OK' }).click();
    await page.waitForFunction(() => document.querySelector('[role=dialog] [role=option][aria-selected=true]')?.textContent === 'saved here');
    await press(page, 'Enter');
    await listing(dialog, join(cwd, 'saved here'));
    assert.equal(await nameBox().inputValue(), 'Form1.dfm');
    await nameBox().press('Enter');
    await dialog.waitFor({ state: 'detached' });
    await waitForState(page, (x) => x.form.file === join(cwd, 'saved here', 'Form1.dfm') && !x.form.modified, 'saved in it');
  });

  it('saves into a subfolder with the name it proposes, and asks before replacing a file', async () => {
    await hostCommand({ cmd: 'place', class: SERVER });
    await page.getByRole('button', { name: 'Save As...', exact: true }).click();
    const dialog = saveDialog();
    await listing(dialog, cwd);
    assert.equal(await nameBox().inputValue(), 'Form1.dfm', 'the form\'s name proposed');
    assert.ok(await nameBox().evaluate((el) => el === document.activeElement), 'the name box has the focus');
    assert.deepEqual(await axeViolations(page), []);
    await entry(dialog, 'forms').dblclick();
    await listing(dialog, join(cwd, 'forms'));
    await nameBox().fill('two.dfm');
    await nameBox().press('Enter');
    await dialog.waitFor({ state: 'detached' });
    const file = join(cwd, 'forms', 'two.dfm');
    await waitForState(page, (x) => x.form.file === file && !x.form.modified, 'the form saved');
    const saved = readFileSync(file, 'utf8');

    // Again: the form's folder and file name proposed; the question first.
    await hostCommand({ cmd: 'place', class: SERVER });
    await page.getByRole('button', { name: 'Save As...', exact: true }).click();
    await listing(saveDialog(), join(cwd, 'forms'));
    assert.equal(await nameBox().inputValue(), 'two.dfm');
    await nameBox().press('Enter');
    const question = page.getByRole('alertdialog', { name: 'Confirm Save As' });
    await question.waitFor();
    assert.equal(await question.locator('.question-text').textContent(), `${file} already exists.\nDo you want to replace it?`);
    assert.ok(await question.getByRole('button', { name: 'No' }).evaluate((el) => el === document.activeElement), 'No is the default');
    await press(page, 'Enter');
    await question.waitFor({ state: 'detached' });
    assert.equal(readFileSync(file, 'utf8'), saved, 'No left the file as it was');
    assert.equal((await state(page)).form.modified, true);
    await nameBox().press('Enter');
    await question.getByRole('button', { name: 'Yes' }).click();
    await saveDialog().waitFor({ state: 'detached' });
    await waitForState(page, (x) => !x.form.modified, 'the form saved again');
    assert.notEqual(readFileSync(file, 'utf8'), saved, 'Yes replaced the file');

    // A name typed with a folder in it goes there; Cancel saves nothing.
    await page.getByRole('button', { name: 'Save As...', exact: true }).click();
    await nameBox().fill('../alpha/');
    await nameBox().press('Enter');
    await listing(saveDialog(), join(cwd, 'alpha'));
    assert.equal(await nameBox().inputValue(), 'two.dfm', 'the name proposed again');
    // A folder typed or pasted as the name, with no slash after it and not
    // among those listed (a path, a hidden folder), is opened, not asked about.
    mkdirSync(join(cwd, 'alpha', '.hidden'), { recursive: true });
    await nameBox().fill('../forms');
    await nameBox().press('Enter');
    await listing(saveDialog(), join(cwd, 'forms'));
    await nameBox().fill('../alpha/.hidden');
    await nameBox().press('Enter');
    await listing(saveDialog(), join(cwd, 'alpha', '.hidden'));
    assert.equal(await page.getByRole('alertdialog', { name: 'Confirm Save As' }).count(), 0, 'nothing asked');
    await saveDialog().getByRole('button', { name: 'Cancel' }).click();
    await saveDialog().waitFor({ state: 'detached' });
    assert.equal(existsSync(join(cwd, 'alpha', 'two.dfm')), false);
  });

  it('opens from the File menu as from the toolbar, Open asking first about unsaved changes', async () => {
    await hostCommand({ cmd: 'place', class: SERVER });
    for (const [item, dialog, asks] of [['Open...', openDialog, true], ['Save As...', saveDialog, false]]) {
      await page.getByRole('menuitem', { name: 'File', exact: true }).click();
      await page.getByRole('menuitem', { name: item, exact: true }).click();
      if (asks) {
        const question = page.getByRole('alertdialog', { name: 'Zarvo Designer' });
        assert.equal(await question.locator('p').textContent(), 'Save changes to Form1?');
        await question.getByRole('button', { name: 'No' }).click();
      }
      await dialog().getByRole('listbox').getByRole('option').first().waitFor();
      await dialog().getByRole('button', { name: 'Cancel' }).click();
      await dialog().waitFor({ state: 'detached' });
    }
    assert.equal((await state(page)).form.modified, true, 'nothing opened or saved');
  });

  it('takes Ctrl+N and Ctrl+O as the File menu shows them, asking first about unsaved changes, never over a dialog', async () => {
    await page.getByRole('menuitem', { name: 'File', exact: true }).click();
    for (const [item, keys] of [['New', 'Ctrl+N'], ['Open...', 'Ctrl+O'], ['Save', 'Ctrl+S']]) {
      const shown = page.getByRole('menu').getByRole('menuitem', { name: item, exact: true });
      assert.equal(await shown.locator('.shortcut').textContent(), keys, `${item}'s shortcut`);
      assert.equal(await shown.getAttribute('aria-keyshortcuts'), keys.replace('Ctrl', 'Control'));
    }
    await press(page, 'Escape');
    await press(page, 'Escape');
    const question = page.getByRole('alertdialog', { name: 'Zarvo Designer' });
    const answer = async (button) => {
      assert.equal(await question.locator('p').textContent(), 'Save changes to Form1?');
      await question.getByRole('button', { name: button }).click();
      await question.waitFor({ state: 'detached' });
      await settle(page);
    };
    const components = async () => (await state(page)).components.length;

    // From the form and from a text box (the palette's Find box) alike.
    for (const from of ['#surface', '#palette-filter']) {
      await hostCommand({ cmd: 'place', class: SERVER });
      await page.locator(from).focus();
      await press(page, 'Control+N');
      await answer('Cancel');
      assert.equal(await components(), 1, 'Cancel keeps the form');
      await page.locator(from).focus();
      await press(page, 'Control+N');
      await answer('No');
      await waitForState(page, (s) => s.components.length === 0 && !s.form.modified, 'a new form');

      await hostCommand({ cmd: 'place', class: SERVER });
      await page.locator(from).focus();
      await press(page, 'Control+O');
      await answer('No');
      await openDialog().getByRole('listbox').getByRole('option').first().waitFor();
      // Over the Open dialog the keys are not the designer's.
      for (const key of ['Control+N', 'Control+O']) {
        await press(page, key);
        assert.equal(await question.count(), 0, `${key} asks nothing over the dialog`);
        assert.equal(await openDialog().count(), 1, `${key} leaves the one dialog`);
      }
      await openDialog().getByRole('button', { name: 'Cancel' }).click();
      await openDialog().waitFor({ state: 'detached' });
      assert.equal(await components(), 1, 'nothing opened');
      await hostCommand({ cmd: 'new' });
    }
  });

  it('saves with an Enter pressed before the first listing has come', async () => {
    await hostCommand({ cmd: 'place', class: SERVER });
    // The listing held back until the name was typed and Enter pressed.
    let release;
    const held = new Promise((done) => { release = done; });
    await page.route('**/api/command', async (route) => {
      if (route.request().postDataJSON()?.cmd === 'files') await held;
      await route.continue();
    });
    try {
      await page.getByRole('button', { name: 'Save As...', exact: true }).click();
      await nameBox().fill('early.dfm');
      await nameBox().press('Enter');
      release();
      await saveDialog().waitFor({ state: 'detached' });
    } finally {
      release();
      await page.unroute('**/api/command');
    }
    const file = join(cwd, 'early.dfm');
    await waitForState(page, (x) => x.form.file === file && !x.form.modified, 'the form saved');
  });

  it('asks before replacing a file that the listing does not show (a hidden one)', async () => {
    const hidden = join(cwd, 'alpha', '.hidden.dfm');
    writeFileSync(hidden, 'kept\n');
    await page.getByRole('button', { name: 'Save As...', exact: true }).click();
    await nameBox().fill(join(cwd, 'alpha', '.hidden.dfm'));
    await nameBox().press('Enter');
    const question = page.getByRole('alertdialog', { name: 'Confirm Save As' });
    await question.waitFor();
    await question.getByRole('button', { name: 'No' }).click();
    await question.waitFor({ state: 'detached' });
    await saveDialog().getByRole('button', { name: 'Cancel' }).click();
    await saveDialog().waitFor({ state: 'detached' });
    assert.equal(readFileSync(hidden, 'utf8'), 'kept\n');
  });
});
