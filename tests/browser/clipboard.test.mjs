// The clipboard from the page: Copy and Cut put the components' form-file
// text on the browser's clipboard, Paste sends the browser clipboard's
// text (from this page, from another program, or text that holds no
// components), Duplicate, the context menu's commands, and the browser's
// paste event when the page may not read the clipboard.

import assert from 'node:assert/strict';
import { describe, it } from 'node:test';

import { designerSuite, press, screenshot, settle, state } from './harness.mjs';

const SERVER = 'TZvTCPServer';

describe('the clipboard', () => {
  let page;
  const { hostCommand, component } = designerSuite((p) => { page = p; }, { clipboard: true });

  const clipboardText = () => page.evaluate(() => navigator.clipboard.readText());
  const setClipboard = (text) => page.evaluate((t) => navigator.clipboard.writeText(t), text);
  const names = async () => (await state(page)).components.map((c) => c.name);

  it('copies the selection as form-file text and pastes it under the next free names', async () => {
    const a = (await hostCommand({ cmd: 'place', class: SERVER })).name;
    const b = (await hostCommand({ cmd: 'place', class: SERVER })).name;
    await hostCommand({ cmd: 'set', component: a, property: 'DefaultPort', value: '8123' });
    await component(a).click();
    await component(b).click({ modifiers: ['Control'] });
    await settle(page);
    await press(page, 'Control+c');
    const text = await clipboardText();
    assert.match(text, new RegExp(`object ${a}: ${SERVER}[\\s\\S]*DefaultPort = 8123[\\s\\S]*object ${b}: ${SERVER}`));
    assert.doesNotMatch(text, /TForm/, 'without the form\'s own block');

    await press(page, 'Control+v');
    const s = await state(page);
    assert.equal(s.components.length, 4);
    const pasted = s.components.slice(2).map((c) => c.name);
    const stem = a.replace(/\d+$/, '');
    assert.deepEqual(pasted, [`${stem}3`, `${stem}4`], 'the names taken become the next free ones');
    assert.deepEqual(s.selection, pasted, 'the pasted ones are selected');
    await component(pasted[0]).waitFor();
    await hostCommand({ cmd: 'select', names: [pasted[0]] });
    assert.equal((await state(page)).inspector.find((r) => r.name === 'DefaultPort').value, '8123');
  });

  it('cuts to the clipboard and pastes back under the same name; the context menu does the same', async () => {
    const a = (await hostCommand({ cmd: 'place', class: SERVER })).name;
    await component(a).click();
    await settle(page);
    await press(page, 'Control+x');
    await component(a).waitFor({ state: 'detached' });
    assert.deepEqual(await names(), []);
    assert.match(await clipboardText(), new RegExp(`object ${a}: ${SERVER}`));
    await page.locator('#surface').click({ button: 'right', position: { x: 300, y: 200 } });
    const menu = page.getByRole('menu');
    assert.equal(await menu.getByRole('menuitem', { name: 'Copy', exact: true }).getAttribute('aria-disabled'), 'true');
    await menu.getByRole('menuitem', { name: 'Paste', exact: true }).click();
    await component(a).waitFor();
    await settle(page);
    assert.deepEqual(await names(), [a], 'the name was free again');

    await component(a).click({ button: 'right' });
    await menu.getByRole('menuitem', { name: 'Duplicate', exact: true }).click();
    await settle(page);
    const s = await state(page);
    assert.equal(s.components.length, 2);
    assert.deepEqual(s.selection, [s.components[1].name]);
    assert.match(await clipboardText(), new RegExp(`object ${a}:`), 'Duplicate leaves the clipboard as it was');
    await press(page, 'Control+d');
    assert.equal((await names()).length, 3);
  });

  it('pastes form text that another program put on the clipboard, at its places', async () => {
    await setClipboard([
      'object Outside1: TZvTCPServer',
      '  DefaultPort = 2121',
      '  Left = 200',
      '  Top = 104',
      'end',
      'object Outside2: TZvUDPServer',
      '  Left = 304',
      '  Top = 104',
      'end',
      '',
    ].join('\n'));
    await page.locator('#surface').focus();
    await press(page, 'Control+v');
    const s = await state(page);
    assert.deepEqual(s.components.map((c) => [c.name, c.class, c.left, c.top]),
      [['Outside1', SERVER, 200, 104], ['Outside2', 'TZvUDPServer', 304, 104]]);
    const box = await component('Outside1').boundingBox();
    const surface = await page.locator('#surface').evaluate((el) => {
      const r = el.getBoundingClientRect();
      return { x: r.left + el.clientLeft, y: r.top + el.clientTop };
    });
    assert.deepEqual([box.x - surface.x, box.y - surface.y], [200, 104], 'drawn at its place');
  });

  it('pastes a copy too big for a request from the designer\'s clipboard, and refuses other text that big', async () => {
    // Two pastes of 5,000 servers with a binding each: a copy of all of them
    // (each block as pasted, with its place) is about 1.3 MB.
    const blocks = (from, length = 5000) => Array.from({ length }, (_, i) => `object Big${from + i}: ${SERVER}\n`
      + "  Bindings = <\n    item\n      IP = '127.0.0.1'\n      Port = 8080\n    end>\nend\n").join('');
    await hostCommand({ cmd: 'paste', text: blocks(1) });
    await hostCommand({ cmd: 'paste', text: blocks(5001) });
    await settle(page);
    await page.locator('#surface').focus();
    await press(page, 'Control+a');
    await press(page, 'Control+c');
    assert.ok((await clipboardText()).length > 1 << 20, 'the copy is bigger than a request may be');
    await press(page, 'Control+v');
    let s = await state(page);
    assert.equal(s.components.length, 20000);
    assert.equal(s.selection.length, 10000, 'the pasted ones are selected');
    assert.deepEqual(s.messages, []);

    const before = s.version;
    await setClipboard(blocks(20001, 40000));
    assert.ok((await clipboardText()).length > 1 << 20);
    await press(page, 'Control+v');
    const box = page.getByRole('alertdialog');
    await box.waitFor();
    assert.match(await box.locator('.message-text').textContent(), /too big to paste/);
    const designerInert = () => page.locator('#designer').evaluate((el) => el.inert);
    assert.equal(await designerInert(), true, 'the box takes the input from the designer');
    await page.keyboard.press('Enter');
    await box.waitFor({ state: 'detached' });
    assert.equal(await designerInert(), false, 'and gives it back');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'surface', 'the focus back on the form');
    s = await state(page);
    assert.equal(s.components.length, 20000, 'nothing pasted');
    assert.equal(s.version, before, 'nothing sent');
  });

  it('says so in a message box when the clipboard holds no components, and changes nothing', async () => {
    const a = (await hostCommand({ cmd: 'place', class: SERVER })).name;
    const before = await state(page);
    await setClipboard('Dear designer, this is a letter.\n');
    await page.locator('#surface').focus();
    await page.keyboard.press('Control+v');
    const box = page.getByRole('alertdialog');
    await box.waitFor();
    assert.match(await box.locator('.message-text').textContent(), /clipboard does not hold components/);
    await screenshot(page, 'clipboard-refused.png');
    await page.keyboard.press('Enter');
    await box.waitFor({ state: 'detached' });
    await settle(page);
    const s = await state(page);
    assert.deepEqual(s.components, before.components);
    assert.deepEqual(s.selection, before.selection);
    assert.deepEqual(s.form, before.form, 'no step, the same mark');
    assert.equal(s.components[0].name, a);
  });

  it('keeps what was cut on the designer\'s clipboard when the browser refuses the page its clipboard', async () => {
    const a = (await hostCommand({ cmd: 'place', class: SERVER })).name;
    await page.evaluate(() => {
      const refused = () => Promise.reject(new DOMException('Write permission denied.', 'NotAllowedError'));
      navigator.clipboard.writeText = refused;
      navigator.clipboard.readText = refused;
    });
    try {
      await component(a).click();
      await settle(page);
      await page.keyboard.press('Control+x');
      const box = page.getByRole('alertdialog');
      await box.waitFor();
      assert.match(await box.locator('.message-text').textContent(), /designer's own clipboard/);
      await page.keyboard.press('Enter');
      await settle(page);
      assert.deepEqual(await names(), []);
      await page.getByRole('menuitem', { name: 'Edit', exact: true }).click();
      await page.getByRole('menu', { name: 'Edit' }).getByRole('menuitem', { name: 'Paste', exact: true }).click();
      await component(a).waitFor();
      await settle(page);
      assert.deepEqual(await names(), [a]);
    } finally {
      await page.evaluate(() => { delete navigator.clipboard.writeText; delete navigator.clipboard.readText; });
    }
  });

  it('pastes what the browser\'s paste event brings when the page may not read the clipboard', async () => {
    await setClipboard('object Evented1: TZvTCPServer\nend\n');
    await page.evaluate(() => {
      navigator.clipboard.readText = () => Promise.reject(new DOMException('Read permission denied.', 'NotAllowedError'));
    });
    try {
      await page.locator('#surface').focus();
      await page.keyboard.press('Control+v');
      await component('Evented1').waitFor();
      await settle(page);
      assert.deepEqual(await names(), ['Evented1']);
    } finally {
      await page.evaluate(() => { delete navigator.clipboard.readText; });
    }
  });
});
