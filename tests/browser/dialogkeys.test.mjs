// The keyboard's way to what the packages' dialogs take from the mouse
// alone, against the real host: the SASL list editor's speed buttons and the
// About box's logo take the page's focus in the Tab order (the model's
// focus staying on the control before them) and Enter or Space presses them
// with the click that the mouse sends.

import assert from 'node:assert/strict';
import { beforeEach, describe, it } from 'node:test';

import { axeViolations, designerSuite, focusedControl, press, settle, state } from './harness.mjs';
import * as harness from './harness.mjs';

const CLIENT = 'TZvSMTP';
const MECHANISMS = ['TZvSASLPlain', 'TZvSASLLogin', 'TZvSASLCRAMMD5'];

describe('the keyboard in the packages\' dialogs', () => {
  let page;
  let client;
  const { hostCommand } = designerSuite((p) => { page = p; }, { closeDialogs: true });

  const topForm = () => harness.topForm(page);

  function find(controls, name) {
    for (const c of controls || []) {
      if (c.name === name) return c;
      const inner = find(c.controls, name);
      if (inner) return inner;
    }
    return null;
  }

  const model = async (name) => find((await topForm()).controls, name);

  // The page's focus and the model's, after a key.
  async function focusAfter(key) {
    await press(page, key);
    return [await focusedControl(page), (await topForm()).focused];
  }

  beforeEach(async () => {
    client = (await hostCommand({ cmd: 'place', class: CLIENT })).name;
    for (const cls of MECHANISMS) await hostCommand({ cmd: 'place', class: cls });
  });

  async function openSasl() {
    await hostCommand({ cmd: 'edit', component: client, property: 'SASLMechanisms' });
    await page.getByRole('dialog', { name: `Editing SASL List for ${client}` }).waitFor();
    await settle(page);
  }

  it('tabs through the SASL list editor\'s enabled speed buttons after the list beside them, both ways', async () => {
    await openSasl();
    // Two assigned, the second selected (Remove and Up), one available selected (Add).
    for (let i = 0; i < 2; i++) {
      await press(page, 'Home');
      await page.locator('[data-control="sbAdd"]').click();
      await settle(page);
    }
    await page.locator('[data-control="lbAssigned"] [role=option]').nth(1).click();
    await page.locator('[data-control="lbAvailable"] [role=option]').nth(0).click();
    await settle(page);
    const enabled = [];
    for (const name of ['sbAdd', 'sbRemove', 'sbUp', 'sbDown']) if ((await model(name)).enabled) enabled.push(name);
    assert.ok(enabled.includes('sbAdd') && enabled.length >= 2, `enabled: ${enabled}`);

    // [page's focus, model's focus], each speed button after the list on its left.
    const on = (name) => enabled.includes(name);
    const cycle = [
      ['lbAvailable', 'lbAvailable'],
      ...['sbAdd', 'sbRemove'].filter(on).map((n) => [n, 'lbAvailable']),
      ['lbAssigned', 'lbAssigned'],
      ...['sbUp', 'sbDown'].filter(on).map((n) => [n, 'lbAssigned']),
      ['Button1', 'Button1'], ['Button2', 'Button2'],
    ];
    assert.deepEqual([await focusedControl(page), (await topForm()).focused], cycle[0]);
    for (let i = 1; i <= cycle.length; i++) assert.deepEqual(await focusAfter('Tab'), cycle[i % cycle.length], `Tab ${i}`);
    for (let i = cycle.length - 1; i >= 0; i--) assert.deepEqual(await focusAfter('Shift+Tab'), cycle[i], `Shift+Tab to ${cycle[i][0]}`);
    assert.deepEqual(await axeViolations(page), []);
  });

  it('presses a speed button with Enter and with Space, as a click does', async () => {
    await openSasl();
    const rows = async (name) => (await model(name)).items;
    const available = await rows('lbAvailable');
    await press(page, 'ArrowDown');
    assert.deepEqual(await focusAfter('Tab'), ['sbAdd', 'lbAvailable']);
    await press(page, 'Enter');
    assert.deepEqual(await rows('lbAssigned'), [available[0]], 'Enter added the row');
    // The button is disabled now: the focus is back on the list.
    assert.deepEqual([await focusedControl(page), (await topForm()).focused], ['lbAvailable', 'lbAvailable']);
    await press(page, 'ArrowDown');
    assert.deepEqual(await focusAfter('Tab'), ['sbAdd', 'lbAvailable']);
    await press(page, 'Space');
    assert.deepEqual(await rows('lbAssigned'), [available[0], available[1]], 'Space added the row');

    await press(page, 'Tab');
    await press(page, 'ArrowDown');
    assert.equal((await model('lbAssigned')).index, 0);
    // Back from the assigned list: onto the last enabled button after the available one.
    assert.deepEqual(await focusAfter('Shift+Tab'), ['sbRemove', 'lbAvailable']);
    await press(page, 'Enter');
    assert.deepEqual(await rows('lbAssigned'), [available[1]], 'Enter removed the row');
    // A click on a list takes the page's focus back there.
    await page.locator('[data-control="lbAssigned"] [role=option]').nth(0).click();
    await settle(page);
    assert.deepEqual([await focusedControl(page), (await topForm()).focused], ['lbAssigned', 'lbAssigned']);
    await press(page, 'Enter');
    await harness.waitClosed(page, page.getByRole('dialog'));
    await openSasl();
    assert.deepEqual(await rows('lbAssigned'), [available[1]], 'Enter on the list was OK');
  });

  it('switches the About box with its logo from the keyboard', async () => {
    await hostCommand({ cmd: 'verb', component: client, index: 0 });
    const dialog = page.getByRole('dialog', { name: 'About' });
    await dialog.waitFor();
    await settle(page);
    assert.equal(await focusedControl(page), 'btnOk');
    const logo = dialog.getByRole('button', { name: 'imgLogo' });
    assert.deepEqual(await focusAfter('Tab'), ['imgLogo', 'btnOk']);
    assert.ok(await logo.evaluate((el) => el === document.activeElement));
    const sounds = (await state(page)).sounds.length;
    await press(page, 'Enter');
    assert.equal((await model('lblKitchenSink')).visible, true, 'Enter switched to Kitchen Sink mode');
    assert.equal((await state(page)).sounds.length, sounds + 1, 'with its sound');
    assert.equal(await focusedControl(page), 'imgLogo', 'the logo keeps the focus');
    await press(page, 'Space');
    assert.equal((await model('lblKitchenSink')).visible, false, 'Space switched back');
    assert.deepEqual(await focusAfter('Shift+Tab'), ['btnOk', 'btnOk']);
    await press(page, 'Enter');
    await harness.waitClosed(page, dialog);
  });
});
