// The caret and the selection of a dialog's text box are the model's: the
// page draws them and sends the keys that move them, and the clipboard's
// keys put the model's selected text on the browser's clipboard and take a
// paste from it in place of the selection.

import assert from 'node:assert/strict';
import { before, describe, it } from 'node:test';

import { designerSuite, settle, state } from './harness.mjs';
import * as harness from './harness.mjs';

describe('a text box\'s caret and selection in a dialog', () => {
  let page;
  const { hostCommand } = designerSuite((p) => { page = p; }, { clipboard: true, fresh: false });

  const dialog = () => page.getByRole('dialog', { name: 'Test Dialog' });
  const field = () => dialog().locator('[data-control="edtNumber"] input');
  const model = async () => (await harness.topForm(page)).controls.find((c) => c.name === 'edtNumber');
  const drawn = () => field().evaluate((el) => [el.selectionStart, el.selectionEnd]);

  async function keys(...list) {
    for (const key of list) await page.keyboard.press(key);
    await settle(page);
  }

  before(async () => {
    await hostCommand({ cmd: 'install', package: 'ZvTestDesign' });
    const { name } = await hostCommand({ cmd: 'place', class: 'TZvTestGadget' });
    await harness.hostPost(page, '/api/command', { cmd: 'verb', component: name, index: 0 });
    await dialog().waitFor();
    await settle(page);
  });

  it('moves the caret and the selection with the arrows, Home, End and Shift, and draws them', async () => {
    await field().click();
    await settle(page);
    // A box drawn again would lose the mark.
    await field().evaluate((el) => { el.zvKept = true; });
    await page.keyboard.type('12345');
    await keys('Home', 'ArrowRight', 'Shift+ArrowRight', 'Shift+ArrowRight');
    let c = await model();
    assert.deepEqual([c.text, c.selStart, c.selLength], ['12345', 1, 2]);
    assert.deepEqual(await drawn(), [1, 3]);
    await keys('Delete');
    c = await model();
    assert.deepEqual([c.text, c.selStart, c.selLength], ['145', 1, 0]);
    await keys('End', 'Backspace', 'ArrowLeft', 'Backspace');
    c = await model();
    assert.deepEqual([c.text, c.selStart, c.selLength], ['4', 0, 0]);
    assert.deepEqual(await drawn(), [0, 0]);
    await page.keyboard.type('9');
    await settle(page);
    assert.equal((await model()).text, '94', 'typed at the caret');
    await keys('Control+A');
    c = await model();
    assert.deepEqual([c.selStart, c.selLength], [0, 2]);
    assert.deepEqual(await drawn(), [0, 2]);
    assert.deepEqual(await field().evaluate((el) => [el.zvKept, document.activeElement === el]), [true, true],
      'the keys changed the text and the caret of the box drawn, which kept the focus');
  });

  it('draws the model\'s caret again where a click put the browser\'s', async () => {
    await keys('Home', 'Shift+ArrowRight');
    // Past the text and its selection (the browser's caret at the end),
    // short of the drop button.
    const box = await field().boundingBox();
    await page.mouse.click(box.x + box.width / 3, box.y + box.height / 2);
    await settle(page);
    const c = await model();
    assert.deepEqual([c.text, c.selStart, c.selLength], ['94', 0, 1], 'a click moves no caret of the model');
    assert.deepEqual(await drawn(), [0, 1]);
  });

  it('copies and cuts the model\'s selection to the browser\'s clipboard and pastes in place of the selection', async () => {
    await keys('Control+A');
    await page.keyboard.type('2468');
    await keys('Home', 'Shift+ArrowRight', 'Shift+ArrowRight', 'Control+C');
    assert.equal(await page.evaluate(() => navigator.clipboard.readText()), '24');
    await keys('Control+X');
    let c = await model();
    assert.deepEqual([c.text, c.selStart, c.selLength], ['68', 0, 0]);
    assert.equal(await page.evaluate(() => navigator.clipboard.readText()), '24');
    await keys('End', 'Shift+ArrowLeft');
    await keys('Control+V');
    c = await model();
    assert.deepEqual([c.text, c.selStart, c.selLength], ['624', 3, 0]);
    assert.equal(await field().inputValue(), '624');
    await page.keyboard.press('Escape');
    await harness.waitClosed(page, dialog());
    assert.equal((await state(page)).dialogs.length, 0);
  });
});
