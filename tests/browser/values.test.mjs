// The object inspector's value lists, filter and splitters in the page,
// against the real host: a value-list row's drop-down sets the value (on one
// component and on several), a double click on its value sets the next one,
// the filter finds rows by name across changes until Escape, and the
// splitters, dragged and moved with keys, keep their sizes over a reload.

import assert from 'node:assert/strict';
import { beforeEach, describe, it } from 'node:test';

import { axeViolations, designerSuite, press, settle, state } from './harness.mjs';
import * as harness from './harness.mjs';

// The packages' value-list rows: TZvAntiFreeze's two booleans.
const FREEZE = 'TZvAntiFreeze';
const ROWS = ['Enabled', 'ProcessAllMessages'];

describe('the object inspector\'s value lists, filter and splitters', () => {
  let page;
  let freeze;
  const { hostCommand, valueInput: valueBox } = designerSuite((p) => { page = p; });

  const valueList = (name) => page.getByRole('combobox', { name: `${name} values`, exact: true });
  const hostRow = async (name) => (await state(page)).inspector.find((r) => r.name === name);
  const shownRows = () => page.locator('#inspector-rows tr[data-prop]:not([hidden])').evaluateAll((trs) => trs.map((tr) => tr.dataset.prop));

  beforeEach(async () => {
    freeze = (await hostCommand({ cmd: 'place', class: FREEZE })).name;
    await page.locator('#inspector-filter').fill('');
    await settle(page);
  });

  it('offers a value-list row\'s values in its drop-down, and choosing one sets it', async () => {
    for (const name of ROWS) {
      const row = await hostRow(name);
      assert.ok(row.values?.length > 1, `${name} has a value list`);
      const list = valueList(name);
      assert.deepEqual(await list.locator('option').allTextContents(), row.values);
      assert.equal(await list.inputValue(), row.value, `${name}'s drop-down shows its value`);
      const other = row.values.find((v) => v !== row.value);
      await list.selectOption(other);
      await settle(page);
      assert.equal((await hostRow(name)).value, other, `${name} set from its drop-down`);
      assert.equal(await valueBox(name).inputValue(), other);
      assert.equal(await list.inputValue(), other);
    }
    assert.equal(await valueList('IdleTimeOut').count(), 0, 'a row without a value list has no drop-down');
    // Alt+Down in the text box goes to the drop-down.
    await valueBox(ROWS[0]).focus();
    await page.keyboard.press('Alt+ArrowDown');
    assert.ok(await valueList(ROWS[0]).evaluate((el) => el === document.activeElement));
    await page.keyboard.press('Escape');
    assert.deepEqual(await axeViolations(page), []);
  });

  it('sets the value chosen on every selected component, as one step', async () => {
    const second = (await hostCommand({ cmd: 'place', class: FREEZE })).name;
    await hostCommand({ cmd: 'select', names: [freeze, second] });
    const list = valueList(ROWS[0]);
    await list.selectOption('False');
    await settle(page);
    for (const name of [freeze, second]) {
      await hostCommand({ cmd: 'select', names: [name] });
      assert.equal((await hostRow(ROWS[0])).value, 'False', `${name} set`);
    }
    await hostCommand({ cmd: 'undo' });
    for (const name of [freeze, second]) {
      await hostCommand({ cmd: 'select', names: [name] });
      assert.equal((await hostRow(ROWS[0])).value, 'True', `${name} back with one undo`);
    }
  });

  it('sets the next value of the list with a double click on the value', async () => {
    const { values, value } = await hostRow(ROWS[1]);
    let at = values.indexOf(value);
    for (let i = 0; i < values.length + 1; i++) {
      await valueBox(ROWS[1]).dblclick();
      await settle(page);
      at = (at + 1) % values.length;
      assert.equal((await hostRow(ROWS[1])).value, values[at], `double click ${i + 1}`);
      assert.equal(await valueBox(ROWS[1]).inputValue(), values[at]);
    }
    const before = await hostRow('IdleTimeOut');
    await valueBox('IdleTimeOut').dblclick();
    await settle(page);
    assert.equal((await hostRow('IdleTimeOut')).value, before.value, 'a row without a list keeps its value');
  });

  it('finds rows by name in its filter box, across changes, until Escape', async () => {
    const all = (await state(page)).inspector.map((r) => r.name);
    const filter = page.getByRole('searchbox', { name: 'Find property:' });
    await filter.fill('MESSAGES');
    assert.deepEqual(await shownRows(), ['ProcessAllMessages']);
    await filter.fill('e');
    const withE = all.filter((n) => n.toLowerCase().includes('e'));
    assert.deepEqual(await shownRows(), withE);
    await valueBox('Enabled').fill('False');
    await valueBox('Enabled').press('Enter');
    await settle(page);
    assert.deepEqual(await shownRows(), withE, 'a set keeps the filter');
    const server = (await hostCommand({ cmd: 'place', class: 'TZvTCPServer' })).name;
    const serverRows = (await state(page)).inspector.map((r) => r.name);
    assert.deepEqual(await shownRows(), serverRows.filter((n) => n.toLowerCase().includes('e')), `${server}'s rows, filtered`);
    await filter.fill('nothing like it');
    assert.deepEqual(await shownRows(), []);
    assert.equal(await page.locator('#inspector-empty').textContent(), 'No property matches.');
    await filter.press('Escape');
    assert.equal(await filter.inputValue(), '');
    assert.deepEqual(await shownRows(), serverRows);
  });

  it('drags and moves its splitters, and keeps their sizes over a reload', async () => {
    const namesHead = page.locator('#inspector-names-head');
    const width = async (locator) => Math.round((await locator.boundingBox()).width);
    const height = async (locator) => Math.round((await locator.boundingBox()).height);
    const names = await width(namesHead);
    const side = await width(page.locator('#side-column'));
    const tree = await height(page.locator('#tree-window'));

    const drag = async (id, dx, dy) => {
      const box = await page.locator(`#${id}`).boundingBox();
      await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
      await page.mouse.down();
      await page.mouse.move(box.x + box.width / 2 + dx, box.y + box.height / 2 + dy, { steps: 4 });
      await page.mouse.up();
    };
    await drag('split-names', 30, 0);
    assert.equal(await width(namesHead), names + 30, 'the names column dragged wider');
    await drag('split-tree', 0, 40);
    assert.equal(await height(page.locator('#tree-window')), tree + 40, 'the tree dragged taller');
    const bar = page.getByRole('separator', { name: 'Tree and inspector width' });
    await bar.focus();
    await page.keyboard.press('ArrowRight');
    await page.keyboard.press('Shift+ArrowRight');
    assert.equal(await width(page.locator('#side-column')), side + 40, 'the column moved with the keys');
    assert.equal(await bar.getAttribute('aria-valuenow'), String(side + 40));

    await page.reload();
    await harness.waitDrawn(page);
    await settle(page);
    assert.equal(await width(page.locator('#side-column')), side + 40, 'the column kept over a reload');
    assert.equal(await height(page.locator('#tree-window')), tree + 40, 'the tree kept over a reload');
    assert.equal(await width(namesHead), names + 30, 'the names kept over a reload');
    // Kept too when the page starts with nothing selected, the grid hidden.
    await hostCommand({ cmd: 'select', names: [] });
    await page.reload();
    await harness.waitDrawn(page);
    await hostCommand({ cmd: 'select', names: [freeze] });
    assert.equal(await width(namesHead), names + 30, 'the names kept from a start without a selection');
    await page.evaluate(() => sessionStorage.removeItem('zv-layout'));
    await page.reload();
    await harness.waitDrawn(page);
  });
});
