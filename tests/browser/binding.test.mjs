// The Binding Editor in the page, against the real host: opened from the
// bindings row's ellipsis in the object inspector of a TCP server, driven with
// the mouse and with the keyboard, ended with OK and with Cancel; the
// inspector's text and the server's bindings checked after each.

import assert from 'node:assert/strict';
import { beforeEach, describe, it } from 'node:test';

import { designerSuite, drawnBounds, focusedControl, screenshot, settle, state } from './harness.mjs';
import * as harness from './harness.mjs';

const SERVER = 'TZvTCPServer';
const START = '0.0.0.0:80,[::1]:81';

describe('the Binding Editor in the page', () => {
  let page;
  const { hostCommand, valueInput } = designerSuite((p) => { page = p; }, { closeDialogs: true });

  const dialog = () => page.getByRole('dialog', { name: 'Binding Editor' });
  const control = (name) => dialog().locator(`[data-control="${name}"]`);

  async function typeValue(property, text) {
    await valueInput(property).fill(text);
    await valueInput(property).press('Enter');
    await settle(page);
  }

  async function bindings() {
    return (await state(page)).inspector.find((r) => r.name === 'Bindings').value;
  }

  const topForm = () => harness.topForm(page);

  async function model(name) {
    const c = (await topForm()).controls.find((x) => x.name === name);
    assert.ok(c, `the dialog has ${name}`);
    return c;
  }

  async function rows() {
    return control('lbBindings').getByRole('option').allTextContents();
  }

  async function open() {
    await page.getByRole('button', { name: 'Edit Bindings', exact: true }).click();
    await dialog().waitFor();
    await settle(page);
  }

  const waitClosed = () => harness.waitClosed(page, dialog());

  const press = (key) => harness.press(page, key);

  // Each test starts on a new form with one server: default port 8080, two bindings.
  beforeEach(async () => {
    await hostCommand({ cmd: 'place', class: SERVER });
    await typeValue('DefaultPort', '8080');
    await typeValue('Bindings', START);
    assert.equal(await bindings(), START);
    assert.equal(await valueInput('Bindings').inputValue(), START);
  });

  it('opens from the ellipsis with the server\'s bindings, nothing selected, the focus on OK', async () => {
    await open();
    const form = await topForm();
    for (const c of form.controls.filter((x) => x.visible)) {
      assert.deepEqual(await drawnBounds(page, form.id, c.name), { left: c.left, top: c.top, width: c.width, height: c.height },
        `${c.name}'s bounds`);
    }
    // The labels show their whole captions within the bounds they were given.
    for (const name of ['lblBindings', 'lblIPAddress', 'lblPort']) {
      const fits = await control(name).evaluate((e) => {
        const text = document.createRange();
        text.selectNodeContents(e);
        return text.getBoundingClientRect().right <= e.getBoundingClientRect().right + 0.5;
      });
      assert.ok(fits, `${name}'s caption fits`);
    }
    assert.deepEqual(await rows(), START.split(','));
    assert.equal((await model('lbBindings')).index, -1);
    for (const name of ['edtIPAddress', 'edtPort', 'rdoBindingType', 'btnDelete']) {
      assert.equal((await model(name)).enabled, false, `${name} is disabled`);
    }
    // The disabled labels are drawn greyed, the enabled one in the font's colour.
    const colour = (name) => control(name).evaluate((e) => getComputedStyle(e).color);
    assert.equal(await colour('lblIPAddress'), 'rgb(128, 128, 128)');
    assert.equal(await colour('lblPort'), 'rgb(128, 128, 128)');
    assert.equal(await colour('lblBindings'), 'rgb(0, 0, 0)');
    assert.equal(await control('btnDelete').evaluate((e) => e.disabled), true, 'Delete is drawn disabled');
    assert.equal(await colour('btnDelete'), 'rgb(128, 128, 128)', 'Delete is drawn greyed');
    assert.equal(await focusedControl(page), 'btnOk');
    await screenshot(dialog(), 'binding-editor.png');
    await press('Escape');
    await waitClosed();
    assert.equal(await bindings(), START);
  });

  // Each caption as the user reads it: the model's, its accelerator's '&'
  // taken out and not a blank more or less ("IPv4 (127.0.0.1)", never
  // "IPv4(127.0.0.1)"), whatever the element that draws it lays out.
  it('draws every caption as the model has it, less the accelerator\'s ampersand', async () => {
    await open();
    const plain = (caption) => caption.replace(/&(.)/g, '$1');
    const drawn = (locator) => locator.evaluate((e) => e.innerText);
    const form = await topForm();
    const captions = [];
    for (const c of form.controls.filter((x) => x.visible && x.caption)) {
      if (c.kind === 'radiogroup') captions.push([c.name, control(c.name).locator('.caption'), c.caption]);
      else if (['label', 'button'].includes(c.kind)) captions.push([c.name, control(c.name), c.caption]);
    }
    const radio = await model('rdoBindingType');
    radio.items.forEach((item, i) => captions.push([`rdoBindingType's item ${i}`, control('rdoBindingType').locator('label').nth(i), item]));
    assert.ok(radio.items.some((item) => /&. /.test(item)), 'an item has a blank right after its accelerator');
    assert.ok(captions.length >= 9, `${captions.length} captions`);
    for (const [what, locator, caption] of captions) assert.equal(await drawn(locator), plain(caption), what);
    await press('Escape');
    await waitClosed();
  });

  it('adds, edits and deletes with the mouse, and OK writes the server', async () => {
    await open();
    await control('btnNew').click();
    await settle(page);
    assert.deepEqual(await rows(), [...START.split(','), '0.0.0.0:8080']);
    assert.equal((await model('lbBindings')).index, 2);
    assert.match((await model('edtPort')).text, /^8080/, 'the port box shows the default port');

    const v6 = (await model('rdoBindingType')).items[1].replace(/&(.)/g, '$1');
    await control('rdoBindingType').locator('label', { hasText: v6 }).click();
    await settle(page);
    assert.equal((await rows())[2], '[::]:8080');
    const v4 = (await model('rdoBindingType')).items[0].replace(/&(.)/g, '$1');
    await control('rdoBindingType').locator('label', { hasText: v4 }).click();
    await settle(page);
    assert.equal((await rows())[2], '0.0.0.0:8080');

    await control('lbBindings').getByRole('option').nth(0).click();
    await settle(page);
    assert.equal((await model('btnDelete')).enabled, true);
    await control('btnDelete').click();
    await settle(page);
    assert.deepEqual(await rows(), ['[::1]:81', '0.0.0.0:8080']);
    assert.equal((await model('lbBindings')).index, 0, 'the row that moved up is selected');

    await control('btnOk').click();
    await waitClosed();
    assert.equal(await bindings(), '[::1]:81,0.0.0.0:8080');
    assert.equal(await valueInput('Bindings').inputValue(), '[::1]:81,0.0.0.0:8080');
  });

  it('makes what OK wrote one undo step: Ctrl+Z puts the bindings back, Ctrl+Y writes them again', async () => {
    await open();
    await control('btnNew').click();
    await settle(page);
    await control('btnOk').click();
    await waitClosed();
    const written = `${START},0.0.0.0:8080`;
    assert.equal(await bindings(), written);
    await page.locator('#surface').focus();
    await press('Control+z');
    assert.equal(await bindings(), START);
    assert.equal(await valueInput('Bindings').inputValue(), START);
    await press('Control+y');
    assert.equal(await bindings(), written);
  });

  it('types a port keystroke by keystroke, drops letters and a digit beyond 65535, and Enter is OK', async () => {
    await open();
    await press('Alt+N');
    await press('Alt+P');
    assert.equal(await focusedControl(page), 'edtPort');
    for (let i = 0; i < 16; i++) await press('Backspace');
    assert.equal((await rows())[2], '0.0.0.0:0', 'an emptied box gives port 0');
    const seen = [];
    for (const key of '8x080') {
      await page.keyboard.type(key);
      await settle(page);
      seen.push((await rows())[2]);
    }
    assert.deepEqual(seen, ['0.0.0.0:8', '0.0.0.0:8', '0.0.0.0:80', '0.0.0.0:808', '0.0.0.0:8080']);
    await page.keyboard.type('9');
    await settle(page);
    assert.equal((await model('edtPort')).text, '8080', 'a digit that would pass 65535 is dropped');
    assert.equal((await rows())[2], '0.0.0.0:8080');
    await press('Enter');
    await waitClosed();
    assert.equal(await bindings(), `${START},0.0.0.0:8080`);
  });

  it('deletes the only row with the keyboard, and Cancel leaves the server as it was', async () => {
    await typeValue('Bindings', '127.0.0.1:21');
    await open();
    await press('Tab');
    await press('Tab');
    assert.equal(await focusedControl(page), 'lbBindings');
    await press('ArrowDown');
    assert.equal((await model('lbBindings')).index, 0);
    await press('Alt+D');
    assert.deepEqual(await rows(), []);
    assert.equal((await model('lbBindings')).index, -1);
    assert.equal((await model('edtPort')).enabled, false);
    await press('Escape');
    await waitClosed();
    assert.equal(await bindings(), '127.0.0.1:21');
  });
});
