// The form as text, driven as a user drives it: Alt+F12 shows the form's
// file as text with line numbers in the surface's place; an edit applied
// shows on the form as one undo step; a text the host cannot read has its
// line marked, gets the caret and changes nothing; leaving with edits not
// applied asks; Alt+F12 goes back. An object that the designer only
// carries is edited there too.

import assert from 'node:assert/strict';
import { copyFileSync } from 'node:fs';
import { join } from 'node:path';
import { before, beforeEach, describe, it } from 'node:test';

import { axeViolations, designerSuite, press, root, screenshot, settle, state } from './harness.mjs';

const SETTINGS = join(root, 'tests', 'scripts', 'carried.files', 'settings.dfm');

describe('the form as text', () => {
  let page;
  let host;
  // The browser logs the 422 of a text that cannot be read, which the view answers.
  const { hostCommand, component } = designerSuite((p, h) => { page = p; host = h; },
    { ignore: /status of 422 \(Client Error\)/ });

  before(() => copyFileSync(SETTINGS, join(host.cwd, 'settings.dfm')));
  // A test that failed with the text showing leaves it to the next: back
  // to the form, its edits discarded.
  beforeEach(async () => {
    if (!(await page.locator('#form-text').isVisible())) return;
    await page.locator('#form-text-back').click();
    const discard = page.getByRole('alertdialog', { name: 'Form as Text' }).getByRole('button', { name: 'Discard' });
    // Either the question comes or the form shows.
    await Promise.race([discard.waitFor(), page.locator('#surface').waitFor()]);
    if (await discard.isVisible()) await discard.click();
    await settle(page);
  });

  const area = () => page.getByRole('textbox', { name: 'The form\'s text', exact: true });
  const gutterLines = () => page.locator('#form-text-gutter').evaluate((g) => g.textContent.split('\n').filter(Boolean));
  const viewStatus = () => page.locator('#form-text-status').textContent();
  const hostText = async () => (await hostCommand({ cmd: 'form-text' })).text;

  // The editor's whole text replaced as a user would: select all, type.
  async function retype(text) {
    await area().focus();
    await page.keyboard.press('Control+a');
    await page.keyboard.insertText(text);
  }

  async function toggle() {
    await press(page, 'Alt+F12');
  }

  async function chooseView(item) {
    await page.getByRole('menuitem', { name: 'View', exact: true }).click();
    await page.getByRole('menu', { name: 'View' }).getByRole('menuitem', { name: item, exact: true }).click();
    await settle(page);
  }

  it('shows the text with line numbers, applies an edit as one step and goes back', async () => {
    const { name } = await hostCommand({ cmd: 'place', class: 'TZvTCPServer' });
    await hostCommand({ cmd: 'move', moves: [{ component: name, left: 16, top: 16 }] });
    await page.locator('#surface').focus();
    await toggle();
    assert.ok(await area().isVisible());
    assert.equal(await page.locator('#surface').isVisible(), false);
    const text = await hostText();
    assert.equal(await area().inputValue(), text);
    // A number a line, the empty one after the last line end too (the caret goes there).
    assert.deepEqual(await gutterLines(), text.split('\n').map((_, i) => String(i + 1)));
    assert.ok(await area().evaluate((el) => el === document.activeElement));
    assert.deepEqual(await axeViolations(page), []);

    // The form's own edits are off meanwhile.
    await page.getByRole('menuitem', { name: 'Edit', exact: true }).click();
    assert.equal(await page.getByRole('menu', { name: 'Edit' }).getByRole('menuitem', { name: 'Undo', exact: true })
      .getAttribute('aria-disabled'), 'true');
    await page.keyboard.press('Escape');
    await page.keyboard.press('Escape');
    assert.ok(await page.locator('#palette-section').evaluate((el) => el.inert));

    assert.match(text, /\n {4}Left = 16\n/);
    await retype(text.replace('Left = 16', 'Left = 240'));
    await page.getByRole('button', { name: 'Apply', exact: true }).click();
    await settle(page);
    let s = await state(page);
    assert.equal(s.components.find((c) => c.name === name).left, 240);
    assert.ok(s.form.modified);
    assert.ok(s.form.canUndo);
    assert.match(await viewStatus(), /^Applied/);

    // Back to the form (nothing left to ask), where the edit shows.
    await chooseView('Form');
    assert.ok(await page.locator('#surface').isVisible());
    assert.equal(await area().isVisible(), false);
    await component(name).waitFor();
    assert.equal(await component(name).evaluate((el) => parseFloat(el.style.left)), 240);
    // One undo step takes it all back.
    await page.locator('#surface').focus();
    await press(page, 'Control+z');
    s = await state(page);
    assert.equal(s.components.find((c) => c.name === name).left, 16);
    assert.equal(await hostText(), text);
  });

  it('marks the line of an error, changes nothing, and asks before leaving with the edit', async () => {
    await hostCommand({ cmd: 'place', class: 'TZvTCPServer' });
    const before = await state(page);
    await page.locator('#surface').focus();
    await toggle();
    const text = await area().inputValue();
    const lines = text.split('\n');
    const at = lines.findIndex((l) => l.trim().startsWith('Left = '));
    assert.ok(at > 0);
    // Far enough down that the line must be scrolled to.
    const padding = Array.from({ length: 200 }, () => '');
    lines.splice(at, 1, ...padding, lines[at].replace(/= \d+/, '= \'x\''));
    await retype(lines.join('\n'));
    await area().evaluate((el) => { el.scrollTop = 0; el.setSelectionRange(0, 0); });
    await page.getByRole('button', { name: 'Apply', exact: true }).click();
    await settle(page);
    const line = at + padding.length + 1;
    assert.match(await viewStatus(), new RegExp(`^line ${line}: `));
    // The marked number stands beside its line, and so do those after it.
    const rows = await page.locator('#form-text-gutter').evaluate((gutter, n) => {
      const lineHeight = parseFloat(getComputedStyle(gutter).lineHeight);
      const mark = gutter.querySelector('.error-line');
      const top = gutter.getBoundingClientRect().top + gutter.clientTop + parseFloat(getComputedStyle(gutter).paddingTop);
      const range = document.createRange();
      const last = gutter.lastChild;
      range.setStart(last, Math.max(0, last.length - 2));
      range.setEnd(last, last.length - 1);
      return {
        mark: mark.textContent,
        markRow: (mark.getBoundingClientRect().top - top + gutter.scrollTop) / lineHeight,
        lastRow: Math.round((range.getBoundingClientRect().top - top + gutter.scrollTop) / lineHeight),
        lines: n,
      };
    }, lines.length);
    assert.deepEqual(rows, { mark: String(line), markRow: line - 1, lastRow: lines.length - 1, lines: lines.length });
    const caret = await area().evaluate((el) => ({
      line: el.value.slice(0, el.selectionStart).split('\n').length,
      focused: el === document.activeElement,
      inView: el.scrollTop > 0,
      gutterInStep: document.getElementById('form-text-gutter').scrollTop === el.scrollTop,
    }));
    assert.deepEqual(caret, { line, focused: true, inView: true, gutterInStep: true });
    await screenshot(page, 'form-text-error.png');
    const after = await state(page);
    assert.deepEqual(after.components, before.components);
    assert.equal(after.form.canUndo, before.form.canUndo);
    assert.equal(after.form.modified, before.form.modified);

    // Leaving asks: Cancel stays, Discard goes back with nothing changed.
    await toggle();
    const ask = page.getByRole('alertdialog', { name: 'Form as Text' });
    await ask.getByRole('button', { name: 'Cancel', exact: true }).click();
    await settle(page);
    assert.ok(await area().isVisible());
    await toggle();
    await ask.getByRole('button', { name: 'Discard', exact: true }).click();
    await settle(page);
    assert.ok(await page.locator('#surface').isVisible());
    assert.deepEqual((await state(page)).components, before.components);
  });

  it('edits an object that the designer only carries, and applies when asked on leaving', async () => {
    await hostCommand({ cmd: 'open', file: 'settings.dfm' });
    await page.locator('#surface').focus();
    await chooseView('Form as Text');
    const original = await hostText();
    const text = await area().inputValue();
    assert.match(text, /Caption = 'OK'/);
    await retype(text.replace('Caption = \'OK\'', 'Caption = \'Send\''));
    await toggle();
    await page.getByRole('alertdialog', { name: 'Form as Text' }).getByRole('button', { name: 'Apply', exact: true }).click();
    await settle(page);
    assert.ok(await page.locator('#surface').isVisible());
    const now = await hostText();
    assert.match(now, /object btnOK: TButton\r?\n(.*\r?\n)*? {6}Caption = 'Send'/);
    assert.ok((await state(page)).form.modified);
    // Undo gives the file's own text back.
    await page.locator('#surface').focus();
    await press(page, 'Control+z');
    assert.equal(await hostText(), original);
  });
});
