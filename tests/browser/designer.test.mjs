// The designer page against the real host: palette, placing, selecting, the
// object inspector, the context menu, message boxes, form files, and an
// accessibility scan.

import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import { describe, it } from 'node:test';

import { axeViolations, designerSuite, screenshot, settle, state, waitForState } from './harness.mjs';

const SERVER = 'TZvTCPServer';

describe('the designer page', () => {
  let host;
  let page;
  // hostCommand goes straight to the host, as another client would: to set
  // the scene fast.
  const { hostCommand, component, valueInput } = designerSuite((p, h) => { page = p; host = h; });

  async function pageOf(className) {
    const s = await state(page);
    const entry = s.palette.find((p) => p.classes.some((c) => c.name === className));
    assert.ok(entry, `${className} is on the palette`);
    return entry.page;
  }

  // The protocols package registers these without a palette bitmap.
  const WITHOUT_BITMAP = ['TZvDICT', 'TZvCompressorZLibEx'];

  it('shows every class of every installed palette page with its bitmap', async () => {
    const { palette } = await state(page);
    assert.ok(palette.length > 0, 'the core package put pages on the palette');
    const tabs = await page.getByRole('tab').allTextContents();
    assert.deepEqual(tabs, palette.map((p) => p.page));
    for (const { page: name, classes } of palette) {
      await page.getByRole('tab', { name, exact: true }).click();
      // The bitmaps not fetched yet are on their way.
      await settle(page);
      const panel = page.getByRole('tabpanel', { name, exact: true });
      const shown = await panel.getByRole('button').evaluateAll((buttons) => buttons.map((b) => b.getAttribute('aria-label')));
      assert.deepEqual(shown, ['Pointer', ...classes.map((c) => c.name)], `the pointer, then the classes of ${name}`);
      for (const c of classes) {
        const button = panel.getByRole('button', { name: c.name, exact: true });
        if (WITHOUT_BITMAP.includes(c.name)) {
          assert.equal(c.bitmap, null, `${c.name} has no palette bitmap`);
          assert.equal(await button.locator('.no-bitmap').count(), 1, `${c.name} shows the placeholder`);
          continue;
        }
        assert.ok(c.bitmap, `${c.name} has a palette bitmap`);
        const image = button.locator('img');
        const width = await image.evaluate(async (img) => { await img.decode(); return img.naturalWidth; });
        assert.equal(width, 24, `${c.name}'s bitmap is 24 pixels wide`);
      }
    }
  });

  it('finds classes by name or page in the filter box', async () => {
    const { palette } = await state(page);
    const filter = page.getByRole('searchbox', { name: 'Find:' });
    await filter.fill('server');
    const expected = palette.flatMap((p) => p.classes.map((c) => ({ ...c, page: p.page })))
      .filter((c) => c.name.toLowerCase().includes('server') || c.page.toLowerCase().includes('server'))
      .map((c) => c.name);
    const shown = await page.locator('#palette-panel button.palette-button').evaluateAll((b) => b.map((x) => x.getAttribute('aria-label')));
    assert.ok(expected.length > 0);
    assert.deepEqual(shown, expected);
    await filter.press('Escape');
    assert.equal(await filter.inputValue(), '');
    const selected = await page.getByRole('tab', { selected: true }).textContent();
    assert.equal(await page.locator('#palette-panel button.palette-button').count(),
      palette.find((p) => p.page === selected).classes.length, 'the selected page again');
  });

  it('places a component with the mouse, selected, with its properties in the inspector', async () => {
    await page.getByRole('tab', { name: await pageOf(SERVER), exact: true }).click();
    await page.getByRole('button', { name: SERVER, exact: true }).dblclick();
    await settle(page);
    const s = await state(page);
    assert.equal(s.components.length, 1);
    const { name } = s.components[0];
    assert.deepEqual(s.selection, [name]);
    assert.equal(await component(name).getAttribute('aria-selected'), 'true');
    const rows = await page.locator('#inspector-rows tr[data-prop]').evaluateAll((trs) => trs.map((tr) => [
      tr.querySelector('label').textContent, tr.querySelector('input').value]));
    assert.deepEqual(rows, s.inspector.map((r) => [r.name, r.value]));
    assert.match(await page.title(), /\*$/, 'the title shows the form as modified');
  });

  it('places components from the keyboard with Enter and with Space', async () => {
    const tab = page.getByRole('tab', { name: await pageOf(SERVER), exact: true });
    await tab.click();
    await tab.focus();
    await page.keyboard.press('Tab');
    const first = await page.evaluate(() => document.activeElement.getAttribute('aria-label'));
    await page.keyboard.press('Enter');
    // The palette is one Tab stop; the arrow keys go among its buttons.
    await page.keyboard.press('ArrowRight');
    const second = await page.evaluate(() => document.activeElement.getAttribute('aria-label'));
    await page.keyboard.press('Space');
    await settle(page);
    const s = await state(page);
    assert.deepEqual(s.components.map((c) => c.class), [first, second]);
    await component(s.components[1].name).waitFor();
  });

  it('selects with a click, adds with Ctrl+click, moves with the arrow keys and clears on the form', async () => {
    const a = (await hostCommand({ cmd: 'place', class: SERVER })).name;
    const b = (await hostCommand({ cmd: 'place', class: SERVER })).name;
    // The keyboard is on what the host selected: the last one placed.
    await page.locator('#surface').focus();
    await page.keyboard.press('Shift+F10');
    await page.getByRole('menu', { name: `${b} commands` }).waitFor();
    await page.keyboard.press('Escape');
    await settle(page);
    assert.deepEqual((await state(page)).selection, [b]);
    await component(a).click();
    await settle(page);
    assert.deepEqual((await state(page)).selection, [a]);
    await component(b).click({ modifiers: ['Control'] });
    await settle(page);
    assert.deepEqual((await state(page)).selection, [a, b]);
    assert.equal(await component(a).getAttribute('aria-selected'), 'true');
    assert.equal(await component(b).getAttribute('aria-selected'), 'true');
    await component(a).click();
    await page.keyboard.press('ArrowRight');
    await settle(page);
    assert.deepEqual((await state(page)).selection, [b]);
    await page.locator('#surface').click({ position: { x: 600, y: 400 } });
    await settle(page);
    assert.deepEqual((await state(page)).selection, []);
    assert.equal(await page.locator('#surface [aria-selected=true]').count(), 0);
  });

  it('sets a typed value on Enter and shows the value the host reads back', async () => {
    await hostCommand({ cmd: 'place', class: SERVER });
    const field = valueInput('DefaultPort');
    await field.fill('8080');
    await field.press('Enter');
    await settle(page);
    let row = (await state(page)).inspector.find((r) => r.name === 'DefaultPort');
    assert.equal(row.value, '8080');
    assert.equal(await field.inputValue(), '8080');
    assert.equal(await page.locator('tr.readback').count(), 0);

    // Read back as the value shown already: only what was typed is new.
    await field.fill('08080');
    await field.press('Enter');
    await settle(page);
    assert.equal(await page.locator('tr.readback[data-readback="DefaultPort"]').textContent(), 'Read back as “8080”');

    await field.fill('0042');
    await field.press('Enter');
    await settle(page);
    const s = await state(page);
    row = s.inspector.find((r) => r.name === 'DefaultPort');
    assert.notEqual(row.value, '0042', 'an integer reads back without its leading zeros');
    assert.equal(await field.inputValue(), row.value);
    assert.deepEqual([s.lastSet.property, s.lastSet.typed, s.lastSet.value], ['DefaultPort', '0042', row.value]);
    const warning = page.locator('tr.readback[data-readback="DefaultPort"]');
    assert.equal(await warning.textContent(), `Read back as “${row.value}”`);
    assert.equal(await field.getAttribute('aria-describedby'), await warning.locator('td').getAttribute('id'));

    await field.fill('1');
    await field.press('Escape');
    assert.equal(await field.inputValue(), row.value, 'Escape restores the value');
  });

  it('shows an exception of an editor in a message box that Enter closes', async () => {
    await hostCommand({ cmd: 'place', class: SERVER });
    const field = valueInput('DefaultPort');
    const before = await field.inputValue();
    await field.fill('abc');
    await field.press('Enter');
    const box = page.getByRole('alertdialog');
    await box.waitFor();
    const s = await state(page);
    assert.equal(s.messages.length, 1);
    assert.match(s.messages[0].text, /abc/);
    assert.equal(await box.locator('.message-text').textContent(), s.messages[0].text);
    assert.ok(await box.getByRole('button', { name: 'OK' }).evaluate((b) => b === document.activeElement), 'OK has the focus');
    assert.deepEqual(await axeViolations(page), []);
    await page.keyboard.press('Enter');
    await box.waitFor({ state: 'detached' });
    await settle(page);
    assert.deepEqual((await state(page)).messages, []);
    assert.equal(await field.inputValue(), 'abc', 'the refused text stays for correction');
    assert.ok(await field.evaluate((el) => el === document.activeElement), 'the focus is back in the row');
    await field.press('Escape');
    assert.equal(await field.inputValue(), before);
  });

  it('deletes with the Delete key and from the context menu', async () => {
    const a = (await hostCommand({ cmd: 'place', class: SERVER })).name;
    const b = (await hostCommand({ cmd: 'place', class: SERVER })).name;
    await component(a).click();
    await settle(page);
    await page.keyboard.press('Delete');
    await component(a).waitFor({ state: 'detached' });
    await component(b).click({ button: 'right' });
    const menu = page.getByRole('menu');
    await menu.waitFor();
    const { verbs } = await state(page);
    const items = await menu.getByRole('menuitem').evaluateAll((els) => els.map((el) => el.firstChild.textContent));
    assert.deepEqual(items, [...verbs.map((v) => v.caption.replace(/&(.)/g, '$1')), 'Cut', 'Copy', 'Paste', 'Duplicate', 'Delete']);
    await menu.getByRole('menuitem', { name: 'Delete' }).click();
    await component(b).waitFor({ state: 'detached' });
    await settle(page);
    assert.deepEqual((await state(page)).components, []);
  });

  it('saves the form to a file and opens it again', async () => {
    const name = (await hostCommand({ cmd: 'place', class: SERVER })).name;
    await page.getByRole('button', { name: 'Save As...' }).click();
    const prompt = page.getByRole('dialog', { name: 'Save Form As' });
    await prompt.getByRole('textbox', { name: 'File name:' }).fill('saved.form');
    await page.keyboard.press('Enter');
    await prompt.waitFor({ state: 'detached' });
    await settle(page);
    assert.ok(existsSync(join(host.cwd, 'saved.form')), 'the file is in the host\'s folder');
    let s = await state(page);
    assert.equal(s.form.modified, false);
    assert.doesNotMatch(await page.title(), /\*$/);

    await hostCommand({ cmd: 'place', class: SERVER });
    await page.getByRole('button', { name: 'New' }).click();
    const question = page.getByRole('alertdialog', { name: 'Zarvo Designer' });
    await question.getByRole('button', { name: 'No' }).click();
    await settle(page);
    assert.deepEqual((await state(page)).components, []);

    await page.getByRole('button', { name: 'Open...' }).click();
    const open = page.getByRole('dialog', { name: 'Open Form' });
    await open.getByRole('option', { name: 'saved.form' }).click();
    await open.getByRole('button', { name: 'Open' }).click();
    await component(name).waitFor();
    s = await waitForState(page, (x) => x.components.length === 1, 'the opened form');
    assert.equal(s.components[0].name, name);
    assert.match(s.form.file, /saved\.form$/);
  });

  it('passes an accessibility scan with components placed and one selected', async () => {
    await hostCommand({ cmd: 'place', class: SERVER });
    await hostCommand({ cmd: 'place', class: 'TZvUDPServer' });
    const a = (await state(page)).components[0].name;
    await component(a).click();
    await settle(page);
    await page.getByRole('tab', { name: await pageOf(SERVER), exact: true }).click();
    assert.deepEqual(await axeViolations(page), []);
    await screenshot(page, 'designer.png');
    const zoomed = await page.context().browser().newContext({ viewport: { width: 1100, height: 700 }, deviceScaleFactor: 2 });
    try {
      const big = await zoomed.newPage();
      await big.goto(host.url);
      await big.waitForFunction(() => document.querySelectorAll('#surface [data-component]').length === 2);
      await big.getByRole('tab', { name: await pageOf(SERVER), exact: true }).click();
      await screenshot(big, 'designer@2x.png');
      // Whole device pixels per bitmap pixel: 48 at twice the size.
      const width = await big.locator('#palette-panel img').first().evaluate((img) => img.getBoundingClientRect().width);
      assert.equal(width * 2, 48);
    } finally {
      await zoomed.close();
    }
  });
});
