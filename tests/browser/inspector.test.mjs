// The object inspector's rows as a user meets them, against the real host:
// a row whose value differs among the selected components shows none, and
// leaving it sets nothing while typing sets every one; the keys that move
// between rows and names; and a value box's undo, which stops at the text
// the box had when it took the focus.

import assert from 'node:assert/strict';
import { beforeEach, describe, it } from 'node:test';

import { axeViolations, designerSuite, settle, state } from './harness.mjs';

const SMTP = 'TZvSMTP';
const CLIENT = 'TZvTCPClient';
const FREEZE = 'TZvAntiFreeze';

describe('the object inspector\'s rows', () => {
  let page;
  let sets;
  const { hostCommand, valueInput } = designerSuite((p) => {
    page = p;
    // Every set the page sends, to tell that leaving a row sent none.
    p.on('request', (r) => {
      if (!r.url().endsWith('/api/command')) return;
      const body = r.postDataJSON();
      if (body?.cmd === 'set') sets.push(body);
    });
  });

  beforeEach(() => { sets = []; });

  const hostValue = async (component, property) => {
    await hostCommand({ cmd: 'select', names: [component] });
    return (await state(page)).inspector.find((r) => r.name === property).value;
  };
  const focused = () => page.evaluate(() => {
    const el = document.activeElement;
    const tr = el?.closest('tr[data-prop]');
    if (!tr) return null;
    return { prop: tr.dataset.prop, on: el.tagName === 'TH' ? 'name' : 'value', selected: el.tagName === 'INPUT'
      && el.selectionStart === 0 && el.selectionEnd === el.value.length };
  });
  const shownNames = () => page.locator('#inspector-rows tr[data-prop]:not([hidden])')
    .evaluateAll((trs) => trs.map((tr) => tr.dataset.prop));
  const name = (prop) => page.locator(`#inspector-rows tr[data-prop="${prop}"] th`);

  it('shows no value where two SMTP clients differ, sets nothing when left, and sets both when typed', async () => {
    const names = [];
    for (const port of ['587', '2525']) {
      const { name: n } = await hostCommand({ cmd: 'place', class: SMTP });
      await hostCommand({ cmd: 'set', component: n, property: 'Port', value: port });
      await hostCommand({ cmd: 'set', component: n, property: 'Host', value: 'mail.example.com' });
      names.push(n);
    }
    await hostCommand({ cmd: 'select', names });
    await settle(page);
    sets = [];
    const port = valueInput('Port');
    assert.equal(await port.inputValue(), '', 'no value, not the first client\'s 587');
    assert.equal(await valueInput('Host').inputValue(), 'mail.example.com', 'a value they share shows');
    assert.ok(await page.locator('#inspector-rows tr[data-prop="Port"]').evaluate((tr) => tr.classList.contains('mixed')));

    // Into the row and out again, by Tab, by Enter and by a click elsewhere.
    await port.click();
    await page.keyboard.press('Enter');
    await page.keyboard.press('Tab');
    await port.click();
    await page.locator('#status-text').click();
    await settle(page);
    assert.deepEqual(sets, [], 'nothing typed, nothing set');
    assert.equal(await hostValue(names[0], 'Port'), '587');
    assert.equal(await hostValue(names[1], 'Port'), '2525');

    await hostCommand({ cmd: 'select', names });
    await port.click();
    await page.keyboard.type('25');
    await page.keyboard.press('Enter');
    await settle(page);
    assert.equal(sets.length, 1, 'one set for both');
    assert.equal(await port.inputValue(), '25', 'one value now');
    assert.equal(await hostValue(names[0], 'Port'), '25');
    assert.equal(await hostValue(names[1], 'Port'), '25');
    assert.deepEqual(await axeViolations(page), []);
  });

  it('shows no value and no choice in a value list row whose values differ', async () => {
    const a = (await hostCommand({ cmd: 'place', class: FREEZE })).name;
    const b = (await hostCommand({ cmd: 'place', class: FREEZE })).name;
    const other = (await hostValue(a, 'ProcessAllMessages')) === 'True' ? 'False' : 'True';
    await hostCommand({ cmd: 'set', component: b, property: 'ProcessAllMessages', value: other });
    await hostCommand({ cmd: 'select', names: [a, b] });
    await settle(page);
    sets = [];
    assert.equal(await valueInput('ProcessAllMessages').inputValue(), '');
    const list = page.getByRole('combobox', { name: 'ProcessAllMessages values', exact: true });
    assert.equal(await list.evaluate((s) => s.selectedIndex), -1);
    await valueInput('ProcessAllMessages').click();
    await page.keyboard.press('Tab');
    await settle(page);
    assert.deepEqual(sets, []);
    await list.selectOption(other);
    await settle(page);
    assert.equal(await hostValue(a, 'ProcessAllMessages'), other);
    assert.equal(await hostValue(b, 'ProcessAllMessages'), other);
  });

  it('moves between the rows\' values with Up, Down, Ctrl+Home and Ctrl+End, setting what was typed', async () => {
    const c = (await hostCommand({ cmd: 'place', class: CLIENT })).name;
    await hostCommand({ cmd: 'set', component: c, property: 'Host', value: 'mail.example.com' });
    await settle(page);
    const rows = await shownNames();
    assert.equal(rows[0], 'Host');
    assert.ok(rows.length >= 3, `rows: ${rows}`);
    await valueInput(rows[0]).click();
    await page.keyboard.press('ArrowDown');
    assert.deepEqual(await focused(), { prop: rows[1], on: 'value', selected: true });
    await page.keyboard.press('ArrowDown');
    assert.deepEqual(await focused(), { prop: rows[2], on: 'value', selected: true });
    await page.keyboard.press('ArrowUp');
    assert.deepEqual(await focused(), { prop: rows[1], on: 'value', selected: true });
    await page.keyboard.press('Control+End');
    assert.deepEqual(await focused(), { prop: rows.at(-1), on: 'value', selected: true });
    await page.keyboard.press('ArrowDown');
    assert.deepEqual(await focused(), { prop: rows.at(-1), on: 'value', selected: true }, 'the last stays');
    await page.keyboard.press('Control+Home');
    assert.deepEqual(await focused(), { prop: rows[0], on: 'value', selected: true });
    // Plain Home and End stay the caret's.
    await page.keyboard.press('End');
    assert.deepEqual(await focused(), { prop: rows[0], on: 'value', selected: false });

    // Typed, then Down: the row left is set.
    await valueInput('Host').click();
    await valueInput('Host').fill('relay.example.com');
    await page.keyboard.press('ArrowDown');
    await settle(page);
    assert.equal(await hostValue(c, 'Host'), 'relay.example.com');
    assert.equal((await focused()).prop, rows[rows.indexOf('Host') + 1]);
  });

  it('moves among the names with Up, Down, Home, End and a letter, and goes to a value with Enter', async () => {
    await hostCommand({ cmd: 'place', class: SMTP });
    await settle(page);
    const rows = await shownNames();
    await name(rows[1]).click();
    assert.deepEqual(await focused(), { prop: rows[1], on: 'name', selected: false }, 'a click on a name focuses it');
    await page.keyboard.press('ArrowDown');
    assert.equal((await focused()).prop, rows[2]);
    await page.keyboard.press('ArrowUp');
    await page.keyboard.press('ArrowUp');
    assert.equal((await focused()).prop, rows[0]);
    await page.keyboard.press('End');
    assert.deepEqual(await focused(), { prop: rows.at(-1), on: 'name', selected: false });
    await page.keyboard.press('Home');
    assert.deepEqual(await focused(), { prop: rows[0], on: 'name', selected: false });

    // A letter: the next name that starts with it, from the top after the
    // last, this one if no other does; none, and the focus stays.
    assert.deepEqual(rows, ['Host', 'Name', 'Port', 'SASLMechanisms', 'Tag']);
    for (const [key, to] of [['t', 'Tag'], ['h', 'Host'], ['h', 'Host'], ['P', 'Port'], ['x', 'Port'], ['s', 'SASLMechanisms'],
      ['n', 'Name']]) {
      await page.keyboard.press(key);
      assert.deepEqual(await focused(), { prop: to, on: 'name', selected: false }, `${key} goes to ${to}`);
    }
    await page.keyboard.press('Enter');
    assert.deepEqual(await focused(), { prop: 'Name', on: 'value', selected: true });
    assert.deepEqual(sets, [], 'no key set anything');
  });

  it('undoes with Ctrl+Z only what was typed since the row took the focus', async () => {
    const c = (await hostCommand({ cmd: 'place', class: CLIENT })).name;
    await settle(page);
    const host = valueInput('Host');
    await host.click();
    await page.keyboard.press('Control+a');
    await page.keyboard.type('first');
    await page.keyboard.press('Tab');
    await settle(page);
    assert.equal(await hostValue(c, 'Host'), 'first');
    sets = [];

    await host.click();
    await page.keyboard.press('End');
    await page.keyboard.type('.second');
    assert.equal(await host.inputValue(), 'first.second');
    await page.keyboard.press('Control+z');
    assert.equal(await host.inputValue(), 'first', 'back to the text of this focus');
    await page.keyboard.press('Control+z');
    assert.equal(await host.inputValue(), 'first', 'and no further');
    await page.keyboard.press('Control+Shift+z');
    assert.equal(await host.inputValue(), 'first.second', 'redo');
    await page.keyboard.press('Control+z');
    await page.keyboard.press('Tab');
    await settle(page);
    assert.deepEqual(sets, [], 'leaving sets nothing');
    assert.equal(await hostValue(c, 'Host'), 'first');

    // Steps: a typed run, then a deletion; Ctrl+Y redoes too; Escape still
    // puts the row's value back, and undo starts from there.
    await host.click();
    await page.keyboard.press('End');
    await page.keyboard.type('xy');
    await page.keyboard.press('Backspace');
    assert.equal(await host.inputValue(), 'firstx');
    await page.keyboard.press('Control+z');
    assert.equal(await host.inputValue(), 'firstxy');
    await page.keyboard.press('Control+z');
    assert.equal(await host.inputValue(), 'first');
    await page.keyboard.press('Control+y');
    assert.equal(await host.inputValue(), 'firstxy');
    await page.keyboard.press('Escape');
    assert.equal(await host.inputValue(), 'first');
    for (const key of ['Control+z', 'Control+y']) {
      await page.keyboard.press(key);
      assert.equal(await host.inputValue(), 'first', `${key} after Escape`);
    }
    await page.keyboard.press('Tab');
    await settle(page);
    assert.deepEqual(sets, []);
  });
});
