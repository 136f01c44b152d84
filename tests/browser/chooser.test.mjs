// The object inspector's component chooser on a form of 100,000
// components: the keys and typing go over the whole form, choosing selects
// as a click does, and the page holds only the rows in view.

import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { before, describe, it } from 'node:test';

import { axeViolations, designerSuite, press, screenshot, settle, state } from './harness.mjs';

const COUNT = 100_000;
const CLIENT = 'TZvTCPClient';
const nameOf = (i) => `ZvTCPClient${i + 1}`;
const textOf = (i) => `${nameOf(i)}: ${CLIENT}`;
const FORM = 'Form1: TForm';
// Rows in the document while the list is open: its view (12 rows) and a
// view either side, and the active row.
const MOST_ROWS = 40;
// Every element of the page, with a dialog or two: far fewer than the form's components.
const MOST_ELEMENTS = 3000;

describe('the component chooser on a form of 100,000 components', () => {
  let page;
  const { hostCommand, component } = designerSuite((p) => { page = p; }, { fresh: false });
  const chooser = () => page.getByRole('combobox', { name: 'Component', exact: true });
  const list = () => page.getByRole('listbox', { name: 'Components', exact: true });

  // What the chooser shows: its text, whether its list is open, the active
  // row (its text and place in the list), and how many rows are drawn.
  const shown = () => page.evaluate(() => {
    const field = document.getElementById('inspector-component');
    const activeId = field.getAttribute('aria-activedescendant');
    const row = activeId ? document.getElementById(activeId) : null;
    return {
      text: field.value,
      expanded: field.getAttribute('aria-expanded'),
      active: row ? row.textContent : null,
      position: row ? Number(row.getAttribute('aria-posinset')) : null,
      size: row ? Number(row.getAttribute('aria-setsize')) : null,
      rows: document.querySelectorAll('#chooser-list [role=option]').length,
      elements: document.getElementsByTagName('*').length,
    };
  });
  // The active row lies wholly inside the list's view.
  const activeInView = () => page.evaluate(() => {
    const row = document.getElementById(document.getElementById('inspector-component').getAttribute('aria-activedescendant'));
    const view = document.getElementById('chooser-list').getBoundingClientRect();
    const box = row.getBoundingClientRect();
    return box.top >= view.top && box.bottom <= view.bottom;
  });
  const select = (names) => hostCommand({ cmd: 'select', names });

  before(async () => {
    const objects = [];
    for (let i = 0; i < COUNT; i++) objects.push(`  object ${nameOf(i)}: ${CLIENT}\n    Port = 0\n  end\n`);
    writeFileSync(join(page.host.cwd, 'big.form'), `object Form1: TForm\n${objects.join('')}end\n`);
    await hostCommand({ cmd: 'open', file: 'big.form' });
    await settle(page);
  });

  it('shows the selection, and the page holds no row of it while it is closed', async () => {
    await select([]);
    assert.deepEqual(await shown().then(({ text, expanded, rows }) => ({ text, expanded, rows })),
      { text: '(no component selected)', expanded: 'false', rows: 0 });
    await select([nameOf(41_999)]);
    assert.equal((await shown()).text, textOf(41_999));
    await select([nameOf(3), nameOf(4)]);
    assert.equal((await shown()).text, '2 components selected');
    await hostCommand({ cmd: 'select', form: true });
    assert.equal((await shown()).text, FORM);
    const { elements } = await shown();
    assert.ok(elements < MOST_ELEMENTS, `${elements} elements in the page`);
    assert.deepEqual(await axeViolations(page), []);
  });

  it('opens on the selection and goes over the whole form with the keys, drawing only the rows in view', async () => {
    await select([nameOf(49_999)]);
    await chooser().focus();
    await page.keyboard.press('Alt+ArrowDown');
    let s = await shown();
    assert.deepEqual([s.expanded, s.active, s.position, s.size], ['true', textOf(49_999), 50_001, COUNT + 1]);
    assert.ok(await activeInView(), 'the selection\'s row shows');
    assert.ok(s.rows > 0 && s.rows <= MOST_ROWS, `${s.rows} rows drawn`);
    assert.deepEqual(await axeViolations(page), []);
    await screenshot(page, 'chooser-open.png');

    // Each key from where the last left it: the row it goes to (-1 the
    // form's, the others their component's index).
    const keys = [
      ['ArrowDown', 50_000], ['ArrowDown', 50_001], ['ArrowUp', 50_000],
      ['End', COUNT - 1], ['ArrowDown', COUNT - 1], ['PageUp', COUNT - 1 - 11],
      ['Home', -1], ['ArrowUp', -1], ['ArrowDown', 0], ['PageDown', 11], ['PageDown', 22],
    ];
    for (const [key, at] of keys) {
      await page.keyboard.press(key);
      s = await shown();
      const text = at < 0 ? FORM : textOf(at);
      assert.deepEqual([s.active, s.position, s.text], [text, at + 2, text], key);
      assert.ok(await activeInView(), `${key}: the row shows`);
      assert.ok(s.rows <= MOST_ROWS, `${key}: ${s.rows} rows drawn`);
    }
    // Nothing is selected until Enter.
    assert.deepEqual((await state(page)).selection, [nameOf(49_999)]);
    await press(page, 'End');
    await press(page, 'Enter');
    assert.deepEqual((await state(page)).selection, [nameOf(COUNT - 1)]);
    s = await shown();
    assert.deepEqual([s.expanded, s.rows, s.text], ['false', 0, textOf(COUNT - 1)]);
    assert.equal(await component(nameOf(COUNT - 1)).getAttribute('aria-selected'), 'true', 'the form shows it selected');
  });

  it('goes to the first component whose name starts with what is typed, in any letter case', async () => {
    await select([nameOf(7)]);
    await chooser().focus();
    // Each text typed after the last: the row it goes to, as above (null: none).
    const typed = [
      ['zvtcpclient5', 4], ['0', 49], ['00', 4_999], ['0', 49_999], ['1', null],
    ];
    for (const [text, at] of typed) {
      await page.keyboard.type(text);
      const s = await shown();
      assert.equal(s.expanded, 'true', text);
      assert.equal(s.active, at === null ? null : textOf(at), `after ${text}: ${s.text}`);
      if (at !== null) assert.ok(await activeInView(), `${text}: the row shows`);
      assert.ok(s.rows <= MOST_ROWS, `${s.rows} rows drawn`);
    }
    // Enter on no row selects nothing and shows the selection again.
    await press(page, 'Enter');
    assert.deepEqual((await state(page)).selection, [nameOf(7)]);
    assert.deepEqual(await shown().then(({ text, expanded }) => [text, expanded]), [textOf(7), 'false']);

    // Backspace goes back to a shorter text's row; Escape puts everything back.
    await page.keyboard.type('ZVTCPCLIENT99999');
    await page.keyboard.press('Backspace');
    assert.equal((await shown()).active, textOf(9_998));
    await press(page, 'Escape');
    assert.deepEqual(await shown().then(({ text, expanded, rows }) => [text, expanded, rows]), [textOf(7), 'false', 0]);
    assert.deepEqual((await state(page)).selection, [nameOf(7)]);

    // The form's name goes to the form's row, which selects the form.
    await page.keyboard.type('form1');
    assert.equal((await shown()).active, FORM);
    await press(page, 'Enter');
    const { selection, form } = await state(page);
    assert.deepEqual([selection, form.selected], [[], true]);
    assert.equal(await page.getByRole('textbox', { name: 'Name', exact: true }).inputValue(), 'Form1');

    await page.keyboard.type(nameOf(77_776));
    await press(page, 'Enter');
    assert.deepEqual((await state(page)).selection, [nameOf(77_776)]);
    assert.equal(await page.getByRole('textbox', { name: 'Name', exact: true }).inputValue(), nameOf(77_776),
      'the inspector shows the component chosen');
  });

  it('selects the row clicked, wherever the list is scrolled, and closes when the focus leaves', async () => {
    await select([nameOf(0)]);
    await page.locator('#chooser-button').click();
    assert.equal((await shown()).expanded, 'true');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'inspector-component', 'the button leaves the focus in the text box');
    // Scrolled to the middle: the rows there are drawn, and only about them.
    await list().evaluate((el) => { el.scrollTop = el.scrollHeight / 2; });
    const middle = list().getByRole('option', { name: textOf(COUNT / 2 - 1), exact: true });
    await middle.waitFor();
    assert.ok((await shown()).rows <= MOST_ROWS);
    await middle.click();
    await settle(page);
    assert.deepEqual((await state(page)).selection, [nameOf(COUNT / 2 - 1)]);
    assert.deepEqual(await shown().then(({ text, expanded }) => [text, expanded]), [textOf(COUNT / 2 - 1), 'false']);
    assert.equal(await component(nameOf(COUNT / 2 - 1)).getAttribute('aria-selected'), 'true');

    // Typed and left: nothing chosen, the selection's text back.
    await chooser().focus();
    await page.keyboard.type('ZvTCPClient3');
    await page.locator('#surface').focus();
    await settle(page);
    assert.deepEqual(await shown().then(({ text, expanded, rows }) => [text, expanded, rows]), [textOf(COUNT / 2 - 1), 'false', 0]);
    assert.deepEqual((await state(page)).selection, [nameOf(COUNT / 2 - 1)]);
  });

  it('follows a placement and a rename while its list is open', async () => {
    await select([nameOf(COUNT - 1)]);
    await chooser().focus();
    await page.keyboard.press('Alt+ArrowDown');
    const { name } = await hostCommand({ cmd: 'place', class: CLIENT });
    await settle(page);
    // The placed one is selected; the open list keeps its row and grows by one.
    let s = await shown();
    assert.deepEqual([s.active, s.size], [textOf(COUNT - 1), COUNT + 2]);
    await press(page, 'ArrowDown');
    assert.equal((await shown()).active, `${name}: ${CLIENT}`);
    await hostCommand({ cmd: 'set', component: name, property: 'Name', value: 'LastOne' });
    s = await shown();
    assert.deepEqual([s.active, s.position], [`LastOne: ${CLIENT}`, COUNT + 2]);
    await press(page, 'Enter');
    assert.deepEqual(await shown().then(({ text, expanded }) => [text, expanded]), [`LastOne: ${CLIENT}`, 'false']);
    await hostCommand({ cmd: 'undo' });
    await hostCommand({ cmd: 'undo' });
    assert.equal((await state(page)).components.length, COUNT);
  });

  it('finds the rows after one deleted in their new places, and in their old ones after its undo', async () => {
    await hostCommand({ cmd: 'delete', component: nameOf(10) });
    await chooser().focus();
    for (const [at, position] of [[20, 21], [COUNT - 1, COUNT]]) {
      await chooser().fill(`${nameOf(at)}:`);
      const s = await shown();
      assert.deepEqual([s.active, s.position, s.size], [textOf(at), position, COUNT]);
    }
    await press(page, 'Enter');
    assert.equal(await component(nameOf(COUNT - 1)).getAttribute('aria-selected'), 'true');
    await hostCommand({ cmd: 'undo' });
    await chooser().fill(`${nameOf(20)}:`);
    const s = await shown();
    assert.deepEqual([s.active, s.position, s.size], [textOf(20), 22, COUNT + 1]);
    await press(page, 'Escape');
  });
});
