// The SASL list editor in the page, against the real host: an SMTP client
// and three mechanisms placed from the palette, the dialog opened from the
// SASLMechanisms row's ellipsis, drawn from its control model (bounds,
// captions, hints, the speed buttons' glyph cells), driven with the mouse
// and with the keyboard, ended with OK and with Cancel.

import assert from 'node:assert/strict';
import { beforeEach, describe, it } from 'node:test';

import { axeViolations, designerSuite, drawnBounds, focusedControl, screenshot, settle, state } from './harness.mjs';
import * as harness from './harness.mjs';

const CLIENT = 'TZvSMTP';
const SASL_PAGE = 'Zarvo SASL';
// The mechanisms placed, in order, with the service name each row shows.
const MECHANISMS = [
  { class: 'TZvSASLPlain', service: 'PLAIN' },
  { class: 'TZvSASLLogin', service: 'LOGIN' },
  { class: 'TZvSASLCRAMMD5', service: 'CRAM-MD5' },
];
const SPEED_BUTTONS = ['sbAdd', 'sbRemove', 'sbUp', 'sbDown'];

describe('the SASL list editor in the page', () => {
  let page;
  let client;
  let rowsOf;       // the row text of each placed mechanism, in placing order
  const { hostCommand } = designerSuite((p) => { page = p; }, { closeDialogs: true });

  const dialog = () => page.getByRole('dialog', { name: `Editing SASL List for ${client}` });
  const control = (name) => dialog().locator(`[data-control="${name}"]`);

  const topForm = () => harness.topForm(page);

  async function model(name) {
    const c = (await topForm()).controls.find((x) => x.name === name);
    assert.ok(c, `the dialog has ${name}`);
    return c;
  }

  // Places a class by its palette button and answers the new component's name.
  async function placeFromPalette(pageName, className) {
    await page.getByRole('tab', { name: pageName, exact: true }).click();
    const before = new Set((await state(page)).components.map((c) => c.name));
    await page.locator('#palette-panel').getByRole('button', { name: className, exact: true }).dblclick();
    await settle(page);
    const placed = (await state(page)).components.filter((c) => !before.has(c.name));
    assert.equal(placed.length, 1, `one ${className} placed`);
    assert.equal(placed[0].class, className);
    return placed[0].name;
  }

  async function open() {
    await page.locator(`#surface [data-component="${client}"]`).click();
    await settle(page);
    await page.getByRole('button', { name: 'Edit SASLMechanisms', exact: true }).click();
    await dialog().waitFor();
    await settle(page);
  }

  const waitClosed = () => harness.waitClosed(page, dialog());

  async function click(name) {
    await control(name).click();
    await settle(page);
  }

  async function chooseRow(list, row) {
    await control(list).getByRole('option').nth(row).click();
    await settle(page);
    assert.equal((await model(list)).index, row, `${list} row ${row} selected`);
  }

  const press = (key) => harness.press(page, key);

  // Both lists as drawn, checked against the model, with the selected rows.
  async function lists() {
    const out = {};
    for (const name of ['lbAvailable', 'lbAssigned']) {
      const options = control(name).getByRole('option');
      const { items, index } = await model(name);
      const rows = await options.allTextContents();
      assert.deepEqual(rows, items, `${name} draws the model's rows`);
      const selected = await options.evaluateAll((os) => os.flatMap((o, i) => (o.getAttribute('aria-selected') === 'true' ? [i] : [])));
      assert.deepEqual(selected, index < 0 ? [] : [index], `${name} draws the model's selected row`);
      out[name] = { rows, selected };
    }
    return out;
  }

  const nothingSelected = (rows) => ({ rows, selected: [] });

  // Whether the glyph cell drawn on the button holds pure red pixels (the
  // normal cell's arrow); waits for the picture to be drawn first.
  async function drawnRed(name) {
    const canvas = control(name).locator('canvas');
    await page.waitForFunction((el) => el.width > 1, await canvas.elementHandle());
    return canvas.evaluate((el) => {
      const d = el.getContext('2d').getImageData(0, 0, el.width, el.height).data;
      for (let i = 0; i < d.length; i += 4) if (d[i] === 255 && d[i + 1] === 0 && d[i + 2] === 0 && d[i + 3] === 255) return true;
      return false;
    });
  }

  // Each speed button's state, the cell the model names and the cell drawn.
  async function assertGlyphs(enabled, what) {
    for (const name of SPEED_BUTTONS) {
      const c = await model(name);
      const on = enabled.includes(name);
      assert.equal(c.enabled, on, `${what}: ${name} is ${on ? 'enabled' : 'disabled'}`);
      assert.equal(c.glyph.cells, 2, `${name} has two cells`);
      assert.equal(c.glyph.cell, on ? 0 : 1, `${what}: ${name}'s cell`);
      assert.equal(await control(name).evaluate((e) => e.disabled), !on, `${what}: ${name} drawn ${on ? 'enabled' : 'disabled'}`);
      assert.equal(await drawnRed(name), on, `${what}: ${name} draws its ${on ? 'normal' : 'disabled'} cell`);
    }
  }

  // Each test starts on a new form with the client and the mechanisms, all
  // placed with the palette's buttons.
  beforeEach(async () => {
    const clientPage = (await state(page)).palette.find((p) => p.classes.some((c) => c.name === CLIENT)).page;
    client = await placeFromPalette(clientPage, CLIENT);
    rowsOf = [];
    for (const m of MECHANISMS) rowsOf.push(`${await placeFromPalette(SASL_PAGE, m.class)}: ${m.service}`);
  });

  it('draws the dialog from its model: title bar, bounds, captions, hints and glyph cells', async () => {
    await open();
    const form = await topForm();
    assert.equal(await dialog().locator('.title-bar-text').textContent(), `Editing SASL List for ${client}`);
    assert.deepEqual(form.borderIcons, ['systemMenu']);
    const titleButtons = dialog().locator('.title-bar-controls button');
    assert.deepEqual(await titleButtons.evaluateAll((bs) => bs.map((b) => b.getAttribute('aria-label'))), ['Close'],
      'only the close box');

    for (const c of form.controls.filter((x) => x.visible)) {
      assert.deepEqual(await drawnBounds(page, form.id, c.name), { left: c.left, top: c.top, width: c.width, height: c.height },
        `${c.name}'s bounds`);
    }
    for (const name of ['Label1', 'Label2']) {
      const { text, box } = await control(name).evaluate((e) => {
        const range = document.createRange();
        range.selectNodeContents(e);
        const t = range.getBoundingClientRect();
        const b = e.getBoundingClientRect();
        return { text: { left: t.left, right: t.right, width: t.width }, box: { left: b.left, right: b.right, width: b.width } };
      });
      assert.ok(text.width > 0, `${name} draws its caption`);
      assert.ok(text.left >= box.left - 0.5 && text.right <= box.right + 0.5,
        `${name}'s caption (${text.width}px) fits its box (${box.width}px)`);
    }
    const hints = [];
    for (const name of SPEED_BUTTONS) {
      const c = await model(name);
      assert.equal(c.showHint, true);
      assert.equal(await control(name).getAttribute('title'), c.hint, `${name}'s tooltip is its hint`);
      hints.push(c.hint);
    }
    assert.deepEqual(hints, ['Add', 'Remove', 'Move Up', 'Move Down']);

    assert.deepEqual(await lists(), { lbAvailable: nothingSelected(rowsOf), lbAssigned: nothingSelected([]) });
    await assertGlyphs([], 'nothing selected');
    await chooseRow('lbAvailable', 1);
    await assertGlyphs(['sbAdd'], 'an available row selected');
    await click('sbAdd');
    await chooseRow('lbAvailable', 0);
    await click('sbAdd');
    await chooseRow('lbAssigned', 0);
    await assertGlyphs(['sbRemove', 'sbDown'], 'the first of two assigned rows selected');
  });

  it('adds, moves and removes with the mouse, and OK keeps the list', async () => {
    const [plain, login, cram] = rowsOf;
    await open();
    await chooseRow('lbAvailable', 1);
    await click('sbAdd');
    assert.deepEqual(await lists(), { lbAvailable: nothingSelected([plain, cram]), lbAssigned: nothingSelected([login]) });
    await chooseRow('lbAvailable', 1);
    await click('sbAdd');
    await chooseRow('lbAvailable', 0);
    await click('sbAdd');
    assert.deepEqual(await lists(), { lbAvailable: nothingSelected([]), lbAssigned: nothingSelected([login, cram, plain]) });

    await chooseRow('lbAssigned', 1);
    await click('sbUp');
    assert.deepEqual((await lists()).lbAssigned, { rows: [cram, login, plain], selected: [0] }, 'moved up, still selected');
    await click('sbDown');
    assert.deepEqual((await lists()).lbAssigned, { rows: [login, cram, plain], selected: [1] }, 'moved down, still selected');
    await click('sbRemove');
    assert.deepEqual(await lists(), { lbAvailable: nothingSelected([cram]), lbAssigned: nothingSelected([login, plain]) });

    await click('Button2');
    await waitClosed();
    assert.equal((await state(page)).form.modified, true);
    await open();
    assert.deepEqual(await lists(), { lbAvailable: nothingSelected([cram]), lbAssigned: nothingSelected([login, plain]) });
  });

  it('makes what OK wrote one undo step, which Ctrl+Z takes back and Ctrl+Y does again', async () => {
    const [plain, login, cram] = rowsOf;
    const mechanisms = async () => (await state(page)).components.find((c) => c.name === client).collections[0].items;
    const before = await mechanisms();
    await open();
    await chooseRow('lbAvailable', 1);
    await click('sbAdd');
    await click('Button2');
    await waitClosed();
    const written = await mechanisms();
    assert.notDeepEqual(written, before);
    await page.locator('#surface').focus();
    await press('Control+z');
    assert.deepEqual(await mechanisms(), before);
    await press('Control+y');
    assert.deepEqual(await mechanisms(), written);
    await open();
    assert.deepEqual(await lists(), { lbAvailable: nothingSelected([plain, cram]), lbAssigned: nothingSelected([login]) });
    await press('Escape');
    await waitClosed();
  });

  it('moves the focus and the row with keys; Escape is Cancel and Enter is OK', async () => {
    const [plain, login, cram] = rowsOf;
    await open();
    const follows = async (expected, what) => {
      const form = await topForm();
      assert.equal(form.focused, expected, `${what}: the model's focus`);
      assert.equal(await focusedControl(page), expected, `${what}: the page's focus`);
    };
    await follows('lbAvailable', 'opened');
    for (const [key, expected] of [
      ['Tab', 'lbAssigned'], ['Tab', 'Button1'], ['Tab', 'Button2'], ['Tab', 'lbAvailable'],
      ['Shift+Tab', 'Button2'], ['Shift+Tab', 'Button1'], ['Shift+Tab', 'lbAssigned'], ['Shift+Tab', 'lbAvailable'],
    ]) {
      await press(key);
      await follows(expected, key);
    }
    for (const [key, row] of [['ArrowDown', 0], ['ArrowDown', 1], ['ArrowUp', 0], ['End', 2], ['Home', 0], ['ArrowRight', 1]]) {
      await press(key);
      assert.equal((await model('lbAvailable')).index, row, `${key}: the model's row`);
      assert.deepEqual((await lists()).lbAvailable.selected, [row], `${key}: the drawn row`);
    }
    // The labels have no control to focus: their accelerators do nothing.
    for (const key of ['Alt+A', 'Alt+S']) {
      await press(key);
      await follows('lbAvailable', key);
      assert.equal((await model('lbAvailable')).index, 1, `${key} leaves the row`);
    }

    // Speed buttons take no focus, so the changes are made with the mouse.
    await click('sbAdd');
    assert.deepEqual((await lists()).lbAssigned.rows, [login]);
    await press('Escape');
    await waitClosed();
    await open();
    assert.deepEqual(await lists(), { lbAvailable: nothingSelected([plain, login, cram]), lbAssigned: nothingSelected([]) },
      'Escape left the list');

    await chooseRow('lbAvailable', 2);
    await click('sbAdd');
    await follows('lbAvailable', 'after Add');
    await press('Enter');
    await waitClosed();
    await open();
    assert.deepEqual(await lists(), { lbAvailable: nothingSelected([plain, login]), lbAssigned: nothingSelected([cram]) },
      'Enter kept the list');
    await press('Escape');
    await waitClosed();
  });

  it('passes an accessibility scan and is drawn as a screenshot', async () => {
    await open();
    await chooseRow('lbAvailable', 0);
    await click('sbAdd');
    await chooseRow('lbAvailable', 1);
    assert.deepEqual(await axeViolations(page), []);
    for (const name of SPEED_BUTTONS) await drawnRed(name);
    await screenshot(dialog(), 'sasl-editor.png');
  });
});
