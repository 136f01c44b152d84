// A form that another IDE wrote, in the page, against the real host: the
// objects that the designer only carries (a panel with a button, an image
// list) in the component tree where the file has them, greyed and marked as
// not installed, never sent as components; the outlines of those with
// bounds at their places on the form, behind the components' icons; the
// status bar's word on what an open brought; the form itself selected, its
// rows in the inspector and its rename, undone; a peer IDE's copied button
// pasted and undone; and a form of 20,000 carried panels, of which the page
// holds only what is in view.

import assert from 'node:assert/strict';
import { copyFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { before, beforeEach, describe, it } from 'node:test';

import { axeViolations, designerSuite, press, root, screenshot, settle, state, waitForState } from './harness.mjs';

const SETTINGS = join(root, 'tests', 'scripts', 'carried.files', 'settings.dfm');
const OPENED = 'Opened settings.dfm: 3 objects of classes not installed are kept as they are';

// The rows drawn, in order: [level, text, title].
function drawnRows(page) {
  return page.locator('#tree [role=treeitem]').evaluateAll((els) => els
    .sort((a, b) => parseFloat(a.style.top) - parseFloat(b.style.top))
    .map((el) => [Number(el.getAttribute('aria-level')), el.textContent, el.title]));
}

const row = (page, text) => page.locator('#tree [role=treeitem]',
  { hasText: new RegExp(`^${text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}$`) });

// The text of the tree's current row (its active descendant).
const currentRow = (page) => page.locator('#tree')
  .evaluate((tree) => document.getElementById(tree.getAttribute('aria-activedescendant'))?.textContent ?? null);

// An outline's box on the form, from the surface's padding edge (where the
// places count from), and the text it shows.
function outline(page, path) {
  return page.locator(`#surface .carried-outline[data-carried="${path}"]`).evaluate((el) => {
    const surface = el.closest('#surface');
    const s = surface.getBoundingClientRect();
    const b = el.getBoundingClientRect();
    return {
      left: b.left - s.left - surface.clientLeft + surface.scrollLeft,
      top: b.top - s.top - surface.clientTop + surface.scrollTop,
      width: b.width,
      height: b.height,
      text: el.textContent,
    };
  });
}

describe('a form of another IDE', () => {
  let page;
  let host;
  const { hostCommand, component } = designerSuite((p, h) => { page = p; host = h; }, {
    clipboard: true, open: { width: 1280, height: 800 },
  });

  before(() => copyFileSync(SETTINGS, join(host.cwd, 'settings.dfm')));

  beforeEach(async () => {
    await hostCommand({ cmd: 'open', file: 'settings.dfm' });
    await settle(page);
  });

  it('shows what the designer carries in the tree, marked, and their outlines where they are', async () => {
    assert.deepEqual(await drawnRows(page), [
      [1, 'SettingsForm: TSettingsForm', 'SettingsForm: TSettingsForm'],
      [2, 'pnlButtons: TPanel', 'pnlButtons: TPanel (not installed)'],
      [3, 'btnOK: TButton', 'btnOK: TButton (not installed)'],
      [2, 'SMTP: TZvSMTP', 'SMTP: TZvSMTP'],
      [2, 'Login: TZvSASLLogin', 'Login: TZvSASLLogin'],
      [2, 'ImageList1: TImageList', 'ImageList1: TImageList (not installed)'],
    ]);
    // Greyed, and named as not installed to the eye and to assistive technology.
    const carriedRow = page.getByRole('treeitem', { name: 'btnOK: TButton (not installed)', exact: true });
    const look = (el) => { const style = getComputedStyle(el.querySelector('.text')); return [style.color, style.fontStyle]; };
    assert.deepEqual(await carriedRow.evaluate(look), ['rgb(102, 102, 102)', 'italic']);
    assert.deepEqual(await row(page, 'SMTP: TZvSMTP').evaluate(look), ['rgb(0, 0, 0)', 'normal']);
    // Where the file has them: the button on the panel, the panel's place added.
    assert.deepEqual(await outline(page, 'pnlButtons'), { left: 0, top: 199, width: 320, height: 41, text: 'pnlButtons: TPanel' });
    assert.deepEqual(await outline(page, 'pnlButtons.btnOK'), { left: 152, top: 207, width: 75, height: 25, text: 'btnOK: TButton' });
    assert.equal(await page.locator('#surface .carried-outline').count(), 2, 'the image list has no bounds');
    // Behind the components' icons, and no target of a click.
    const order = await page.locator('#surface').evaluate((s) => {
      const kids = [...s.children];
      return { layer: kids.findIndex((k) => k.classList.contains('carried-layer')), icon: kids.findIndex((k) => k.dataset.component) };
    });
    assert.ok(order.layer >= 0 && order.layer < order.icon, JSON.stringify(order));
    assert.deepEqual(await axeViolations(page), []);
  });

  it('says once in the status bar what an open kept, and no message box', async () => {
    assert.equal(await page.locator('#status-text').textContent(), OPENED);
    assert.deepEqual((await state(page)).messages, []);
    await component('SMTP').click();
    await press(page, 'Control+c');
    assert.equal(await page.locator('#status-text').textContent(), 'Copied to the clipboard');
    // Another change is no open: it says nothing of it.
    await hostCommand({ cmd: 'place', class: 'TZvTCPClient' });
    await settle(page);
    assert.equal(await page.locator('#status-text').textContent(), 'Copied to the clipboard');
    // An open from the page's Open dialog says it too.
    await page.locator('#cmd-open').click();
    const ask = page.getByRole('alertdialog');
    await ask.waitFor();
    await ask.getByRole('button', { name: 'No', exact: true }).click();
    const dialog = page.getByRole('dialog', { name: 'Open Form' });
    await dialog.getByRole('option', { name: 'settings.dfm', exact: true }).dblclick();
    await dialog.waitFor({ state: 'detached' });
    await settle(page);
    assert.equal(await page.locator('#status-text').textContent(), OPENED);
  });

  it('chooses a carried object in the tree only: nothing is selected, deleted or set', async () => {
    await component('SMTP').click();
    await settle(page);
    assert.deepEqual((await state(page)).selection, ['SMTP']);
    const before = await state(page);
    await row(page, 'btnOK: TButton').click();
    await settle(page);
    assert.equal(await row(page, 'btnOK: TButton').getAttribute('aria-selected'), 'true', 'shown as chosen');
    assert.deepEqual((await state(page)).selection, [], 'no component selected instead');
    await page.locator('#tree').focus();
    await press(page, 'Delete');
    await press(page, 'ArrowLeft');
    assert.equal(await currentRow(page), 'pnlButtons: TPanel', 'Left goes to the panel it is on');
    await press(page, 'Enter');
    assert.deepEqual((await drawnRows(page)).map((r) => r[1]).slice(1, 3), ['pnlButtons: TPanel', 'SMTP: TZvSMTP'], 'Enter closes it');
    await press(page, 'Enter');
    const s = await state(page);
    assert.deepEqual(s.components, before.components, 'nothing deleted');
    assert.equal(s.form.canUndo, false, 'no step');
    assert.deepEqual(s.messages, [], 'no command named it');
    // The Find box finds carried objects too, with what they are in.
    const filter = page.getByRole('searchbox', { name: 'Find component:' });
    await filter.fill('btnok');
    assert.deepEqual((await drawnRows(page)).map((r) => r[1]), ['SettingsForm: TSettingsForm', 'pnlButtons: TPanel', 'btnOK: TButton']);
    await filter.press('Escape');
  });

  it('selects the form from the tree and its title, renames it in the inspector, and undoes that', async () => {
    await row(page, 'SettingsForm: TSettingsForm').click();
    await settle(page);
    let s = await state(page);
    assert.equal(s.form.selected, true);
    assert.equal(await row(page, 'SettingsForm: TSettingsForm').getAttribute('aria-selected'), 'true');
    assert.equal(await page.locator('#inspector-component').inputValue(), 'SettingsForm: TSettingsForm');
    const rows = () => page.locator('#inspector-rows tr[data-prop]').evaluateAll((trs) => trs.map((tr) => {
      const input = tr.querySelector('input');
      return `${tr.dataset.prop}=${input.value}${input.readOnly ? ' ro' : ''}`;
    }));
    assert.deepEqual(await rows(), ['Name=SettingsForm', 'Left=192 ro', 'Top=107 ro', "Caption='Mail settings' ro",
      'ClientHeight=240 ro', 'Font.Style=[fsBold] ro', 'OnCreate=FormCreate ro', 'PixelsPerInch=96 ro', 'TextHeight=13 ro']);
    const name = page.getByRole('textbox', { name: 'Name', exact: true });
    await name.fill('MailSettings');
    await name.press('Enter');
    await settle(page);
    assert.equal((await drawnRows(page))[0][1], 'MailSettings: TMailSettings');
    assert.equal(await name.inputValue(), 'MailSettings');
    assert.match(await page.locator('#app-title').textContent(), /MailSettings \*$/);
    s = await state(page);
    assert.deepEqual([s.form.name, s.form.class, s.form.modified], ['MailSettings', 'TMailSettings', true]);

    // A name the form cannot take: the designer's message box, and the row
    // shows what the host holds.
    await name.fill('SMTP');
    await name.press('Enter');
    const box = page.getByRole('alertdialog');
    await box.waitFor();
    assert.match(await box.locator('.message-text').textContent(), /A component named SMTP already exists/);
    await page.keyboard.press('Enter');
    await box.waitFor({ state: 'detached' });
    await settle(page);
    assert.equal(await name.inputValue(), 'MailSettings');

    // One undo takes the rename back; the form stays selected.
    await page.locator('#surface').focus();
    await press(page, 'Control+z');
    assert.equal((await drawnRows(page))[0][1], 'SettingsForm: TSettingsForm');
    assert.equal(await name.inputValue(), 'SettingsForm');
    s = await state(page);
    assert.deepEqual([s.form.name, s.form.class, s.form.modified, s.form.canUndo], ['SettingsForm', 'TSettingsForm', false, false]);

    // A component chosen, then the form's title bar: the form again.
    await component('Login').click();
    await settle(page);
    assert.equal((await state(page)).form.selected, false);
    await page.locator('#form-title').click();
    await settle(page);
    assert.equal((await state(page)).form.selected, true);
    assert.equal(await currentRow(page), 'SettingsForm: TSettingsForm', 'the tree follows to the form\'s row');
    assert.deepEqual(await axeViolations(page), []);
  });

  it('shows a peer IDE\'s pasted button in the tree and on the form, and undo takes it away', async () => {
    // A block another IDE copied: a button under a name the form has.
    await page.evaluate((t) => navigator.clipboard.writeText(t), [
      'object ImageList1: TButton', '  Left = 400', '  Top = 120', '  Width = 75', '  Height = 25', "  Caption = 'Go'", 'end', '',
    ].join('\r\n'));
    await page.locator('#surface').focus();
    await press(page, 'Control+v');
    const s = await waitForState(page, (x) => x.carried.length === 4, 'the pasted button');
    assert.equal(s.carried[3].path, 'ImageList2', 'renamed: its name was taken');
    assert.deepEqual((await drawnRows(page)).at(-1), [2, 'ImageList2: TButton', 'ImageList2: TButton (not installed)']);
    assert.deepEqual(await outline(page, 'ImageList2'), { left: 400, top: 120, width: 75, height: 25, text: 'ImageList2: TButton' });
    assert.equal(s.form.canUndo, true);

    await press(page, 'Control+z');
    await waitForState(page, (x) => x.carried.length === 3, 'the paste undone');
    await settle(page);
    assert.equal(await page.locator('#surface .carried-outline[data-carried="ImageList2"]').count(), 0);
    assert.equal(await row(page, 'ImageList2: TButton').count(), 0);
    assert.deepEqual((await state(page)).form.modified, false);
  });

  it('looks right: the tree with its carried rows, the outlines on the form', async () => {
    await screenshot(page, 'carried.png');
  });
});

describe('a form of another IDE with 20,000 panels', () => {
  const COLUMNS = 100;
  const COUNT = 20_000;
  let page;
  let host;
  const { hostCommand } = designerSuite((p, h) => { page = p; host = h; }, {
    fresh: false, open: { width: 1280, height: 800 },
  });

  before(async () => {
    // Panels of 120 x 40 on a grid of 128 x 48, each with a button on it.
    const objects = [];
    for (let i = 0; i < COUNT; i++) {
      const left = (i % COLUMNS) * 128;
      const top = Math.floor(i / COLUMNS) * 48;
      objects.push(`  object Panel${i + 1}: TPanel\n    Left = ${left}\n    Top = ${top}\n`
        + '    Width = 120\n    Height = 40\n'
        + `    object Button${i + 1}: TButton\n      Left = 4\n      Top = 4\n`
        + '      Width = 60\n      Height = 20\n    end\n  end\n');
    }
    writeFileSync(join(host.cwd, 'panels.dfm'), `object Panels: TForm\n${objects.join('')}end\n`);
    await hostCommand({ cmd: 'open', file: 'panels.dfm' });
    await settle(page);
  });

  it('draws only the outlines and rows in view, and reaches the last of them', async () => {
    const outlines = () => page.locator('#surface .carried-outline').count();
    const rows = () => page.locator('#tree [role=treeitem]').count();
    assert.ok(await outlines() <= 1500, `${await outlines()} outlines in the document`);
    assert.ok(await rows() <= 200, `${await rows()} rows in the document`);
    assert.equal(await page.locator('#status-text').textContent(),
      `Opened panels.dfm: ${2 * COUNT} objects of classes not installed are kept as they are`);
    // The far corner of the form.
    await page.locator('#surface').evaluate((el) => {
      el.scrollLeft = el.scrollWidth;
      el.scrollTop = el.scrollHeight;
    });
    const last = page.locator(`#surface .carried-outline[data-carried="Panel${COUNT}.Button${COUNT}"]`);
    await last.waitFor();
    assert.ok(await outlines() <= 1500, `${await outlines()} outlines at the far corner`);
    const first = page.locator('#surface .carried-outline[data-carried="Panel1"]');
    assert.equal(await first.count(), 0, 'the first is out of view');
    // The tree's last row, by the keyboard.
    await page.locator('#tree').focus();
    await press(page, 'End');
    assert.equal(await currentRow(page), `Button${COUNT}: TButton`);
    assert.ok(await rows() <= 200, `${await rows()} rows at the end`);
    assert.deepEqual(page.problems, []);
  });
});
