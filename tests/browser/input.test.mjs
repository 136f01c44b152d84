// Nothing the user does in the designer is lost: a value typed into the
// object inspector is set when the row is left, keys faster than the host's
// answers all land in order, a double click on the palette places one
// component, and the form scrolls to the component that is selected.

import assert from 'node:assert/strict';
import { describe, it } from 'node:test';

import { chooseInInspector, designerSuite, settle, state } from './harness.mjs';

const ECHO = 'TZvEchoServer';
const SERVER = 'TZvTCPServer';

describe('the designer keeps what the user does', () => {
  let page;
  const { hostCommand, component, valueInput } = designerSuite((p) => { page = p; });

  const propertyValue = async (property) => (await state(page)).inspector.find((r) => r.name === property).value;

  it('sets a typed value when the row is left with Tab', async () => {
    await hostCommand({ cmd: 'place', class: ECHO });
    const field = valueInput('MaxConnections');
    await field.click();
    await field.fill('50');
    await page.keyboard.press('Tab');
    await settle(page);
    assert.equal(await propertyValue('MaxConnections'), '50');
    assert.equal(await field.inputValue(), '50');
    assert.equal(await field.evaluate((el) => el === document.activeElement), false, 'Tab moved on');
  });

  it('sets a typed value when the user clicks elsewhere, before the click selects another component', async () => {
    const a = (await hostCommand({ cmd: 'place', class: ECHO })).name;
    const b = (await hostCommand({ cmd: 'place', class: ECHO })).name;
    await component(a).click();
    await settle(page);
    const field = valueInput('MaxConnections');
    await field.fill('17');
    await component(b).click();
    await settle(page);
    const s = await state(page);
    assert.deepEqual(s.selection, [b]);
    assert.equal(await propertyValue('MaxConnections'), '0', 'the other one is untouched');
    await component(a).click();
    await settle(page);
    assert.equal(await propertyValue('MaxConnections'), '17');

    await field.fill('23');
    await page.locator('#status-text').click();
    await settle(page);
    assert.equal(await propertyValue('MaxConnections'), '23');
    assert.equal(await field.inputValue(), '23');
  });

  it('keeps a refused value in the row for correction, and Escape still restores', async () => {
    await hostCommand({ cmd: 'place', class: ECHO });
    const field = valueInput('MaxConnections');
    await field.fill('fifty');
    await page.keyboard.press('Tab');
    const box = page.getByRole('alertdialog');
    await box.waitFor();
    await page.keyboard.press('Enter');
    await box.waitFor({ state: 'detached' });
    await settle(page);
    assert.equal(await field.inputValue(), 'fifty', 'the typed text is still there');
    assert.ok(await field.evaluate((el) => el === document.activeElement), 'the focus is back in the row');
    assert.equal((await state(page)).messages.length, 0, 'closing the box does not offer the value again');
    await page.keyboard.press('End');
    await page.keyboard.press('Backspace');
    await page.keyboard.press('Backspace');
    await page.keyboard.press('Backspace');
    await page.keyboard.press('Backspace');
    await page.keyboard.press('Backspace');
    await page.keyboard.type('50');
    await page.keyboard.press('Enter');
    await settle(page);
    assert.equal(await propertyValue('MaxConnections'), '50');

    await field.fill('7');
    await field.press('Escape');
    assert.equal(await field.inputValue(), '50');
    await page.keyboard.press('Tab');
    await settle(page);
    assert.equal(await propertyValue('MaxConnections'), '50', 'a restored value is not set on leaving');
    assert.deepEqual((await state(page)).messages, []);
  });

  it('moves the selection once per arrow key, however fast the keys come', async () => {
    for (let i = 0; i < 12; i++) await hostCommand({ cmd: 'place', class: SERVER });
    const names = (await state(page)).components.map((c) => c.name);
    await component(names[0]).click();
    await settle(page);
    for (let i = 0; i < 10; i++) await page.keyboard.press('ArrowRight');
    await settle(page);
    assert.deepEqual((await state(page)).selection, [names[10]]);
    for (let i = 0; i < 200; i++) await page.keyboard.press(i % 2 ? 'ArrowRight' : 'ArrowLeft');
    await page.keyboard.press('ArrowLeft');
    await page.keyboard.press('ArrowLeft');
    await settle(page);
    assert.deepEqual((await state(page)).selection, [names[8]]);
    // Ctrl+click on the heels of a click adds to the selection the click made.
    await component(names[1]).click();
    await component(names[2]).click({ modifiers: ['Control'] });
    await component(names[3]).click({ modifiers: ['Control'] });
    await settle(page);
    assert.deepEqual((await state(page)).selection, [names[1], names[2], names[3]]);
  });

  it('scrolls the form to the component selected from the list, with the keyboard and by placing it', async () => {
    const long = 'ServerWithANameMuchTooLongForItsPlaceOnTheForm';
    await hostCommand({ cmd: 'place', class: SERVER, name: long });
    for (let i = 0; i < 150; i++) await hostCommand({ cmd: 'place', class: SERVER });
    await settle(page);
    const names = (await state(page)).components.map((c) => c.name);
    const surface = page.locator('#surface');
    assert.ok(await surface.evaluate((el) => el.scrollHeight > el.clientHeight * 2), 'the form scrolls');
    const shows = (name) => component(name).evaluate((el) => {
      const box = el.getBoundingClientRect();
      const view = el.parentElement.getBoundingClientRect();
      return box.top >= view.top && box.bottom <= view.bottom && box.left >= view.left && box.right <= view.right;
    });
    assert.ok(await shows(names[150]), 'the last one placed shows');

    await chooseInInspector(page, long);
    assert.ok(await shows(long), 'the one chosen in the inspector shows');
    const chooser = page.locator('#inspector-component');
    assert.match(await chooser.getAttribute('title'), new RegExp(long), 'the list\'s whole text on hovering');
    assert.match(await component(long).getAttribute('title'), new RegExp(long), 'the whole name on hovering');
    assert.equal(await valueInput('Name').getAttribute('title'), long, 'the whole value on hovering');

    await component(long).click();
    await page.keyboard.press('End');
    await settle(page);
    assert.deepEqual((await state(page)).selection, [names[150]]);
    assert.ok(await shows(names[150]), 'End shows the last');
    for (let i = 0; i < 75; i++) await page.keyboard.press('ArrowLeft');
    await settle(page);
    assert.ok(await shows(names[75]), 'the arrows show where they went');

    await surface.evaluate((el) => { el.scrollTop = 0; });
    const tab = (await state(page)).palette.find((p) => p.classes.some((c) => c.name === SERVER)).page;
    await page.getByRole('tab', { name: tab, exact: true }).click();
    await page.getByRole('button', { name: SERVER, exact: true }).dblclick();
    await settle(page);
    const placed = (await state(page)).selection[0];
    assert.ok(!names.includes(placed));
    assert.ok(await shows(placed), 'the one placed from the palette shows');
  });

  it('places one component for a double click on a palette button', async () => {
    const s = await state(page);
    const tab = s.palette.find((p) => p.classes.some((c) => c.name === SERVER)).page;
    await page.getByRole('tab', { name: tab, exact: true }).click();
    await page.getByRole('button', { name: SERVER, exact: true }).dblclick();
    await settle(page);
    assert.equal((await state(page)).components.length, 1);
    assert.equal(await page.getByRole('button', { name: SERVER, exact: true }).getAttribute('aria-pressed'), 'false',
      'the double click leaves no class chosen');
  });
});
