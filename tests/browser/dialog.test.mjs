// A package's modal dialog drawn from its control model and driven through
// the page, against the real host: the test package is installed through the
// packages dialog, its gadget placed, and its dialog opened by a verb, by the
// Title property's ellipsis and by a double click.

import assert from 'node:assert/strict';
import { describe, it } from 'node:test';

import { axeViolations, designerSuite, drawnBounds, focusedControl, screenshot, settle, state } from './harness.mjs';
import * as harness from './harness.mjs';

const PACKAGE = 'ZvTestDesign';
const GADGET = 'TZvTestGadget';

describe('a package dialog in the page', () => {
  let page;
  let gadget;
  designerSuite((p) => { page = p; }, { fresh: false, closeDialogs: true });

  const dialog = () => page.getByRole('dialog', { name: 'Test Dialog' });
  const control = (name) => dialog().locator(`[data-control="${name}"]`);

  const topForm = () => harness.topForm(page);

  function modelControl(form, name) {
    const c = form.controls.find((x) => x.name === name);
    assert.ok(c, `the dialog has ${name}`);
    return c;
  }

  async function title() {
    const s = await state(page);
    return s.inspector.find((r) => r.name === 'Title').value;
  }

  async function openByVerb() {
    await page.locator(`#surface [data-component="${gadget}"]`).click({ button: 'right' });
    await page.getByRole('menu').getByRole('menuitem', { name: 'Edit Title...' }).click();
    await dialog().waitFor();
    await settle(page);
  }

  const waitClosed = () => harness.waitClosed(page, dialog());

  // Keys go to the model; the page's focus follows the model's.
  async function pressAndFollow(key) {
    await page.keyboard.press(key);
    await settle(page);
    const form = await topForm();
    assert.equal(await focusedControl(page), form.focused, `after ${key} the page's focus is the model's`);
    return form.focused;
  }

  it('installs the test package through the packages dialog', async () => {
    await page.getByRole('button', { name: 'Install...', exact: true }).click();
    const packages = page.getByRole('dialog', { name: 'Packages' });
    const install = packages.getByRole('button', { name: `Install ${PACKAGE}`, exact: true });
    assert.ok(await install.evaluate((b) => b === document.activeElement), 'the first Install button has the focus');
    assert.deepEqual(await axeViolations(page), []);
    await install.click();
    await packages.getByRole('button', { name: `Uninstall ${PACKAGE}`, exact: true }).waitFor();
    assert.equal(await packages.getByRole('button', { name: `Installed ${PACKAGE}`, exact: true }).isDisabled(), true);
    await packages.getByRole('button', { name: 'Close' }).last().click();
    await packages.waitFor({ state: 'detached' });
    const s = await state(page);
    assert.ok(s.packages.some((p) => p.name === PACKAGE));
    const tab = s.palette.find((p) => p.classes.some((c) => c.name === GADGET));
    assert.ok(tab, `${GADGET} is on the palette`);
    await page.getByRole('tab', { name: tab.page, exact: true }).click();
    await page.getByRole('button', { name: GADGET, exact: true }).dblclick();
    await settle(page);
    gadget = (await state(page)).components.find((c) => c.class === GADGET).name;
  });

  it('offers the gadget\'s verbs in its context menu', async () => {
    await page.locator(`#surface [data-component="${gadget}"]`).click({ button: 'right' });
    const menu = page.getByRole('menu');
    const { verbs } = await state(page);
    assert.ok(verbs.length > 0);
    const items = await menu.getByRole('menuitem').evaluateAll((els) => els.map((el) => el.firstChild.textContent));
    assert.deepEqual(items, [...verbs.map((v) => v.caption.replace(/&(.)/g, '$1')), 'Cut', 'Copy', 'Paste', 'Duplicate', 'Delete']);
    assert.equal(await menu.getByRole('separator').count(), 2);
    await page.keyboard.press('Escape');
    await menu.waitFor({ state: 'detached' });
  });

  it('draws the dialog from its control model', async () => {
    await openByVerb();
    const form = await topForm();
    const box = await dialog().boundingBox();
    assert.deepEqual([box.width, box.height], [form.width, form.height], 'outer size');
    const client = await dialog().locator('.zv-client').boundingBox();
    assert.deepEqual([client.width, client.height], [form.clientWidth, form.clientHeight], 'client size');
    for (const c of form.controls) {
      if (!c.visible) continue;
      const drawn = await drawnBounds(page, form.id, c.name);
      assert.deepEqual(drawn, { left: c.left, top: c.top, width: c.width, height: c.height }, `${c.name}'s bounds`);
      const disabled = await control(c.name).evaluate((e) => e.matches(':disabled, [aria-disabled=true], .disabled')
        || !!e.querySelector(':disabled'));
      assert.equal(disabled, !c.enabled, `${c.name} is drawn ${c.enabled ? 'enabled' : 'disabled'}`);
    }
    // Captions: the letter after & underlined, the & itself not shown.
    for (const c of form.controls.filter((x) => x.caption && /&[^&]/.test(x.caption))) {
      const letter = /&([^&])/.exec(c.caption)[1];
      const own = c.kind === 'radiogroup' ? control(c.name).locator('.caption') : control(c.name);
      assert.equal(await own.locator('u').first().textContent(), letter, `${c.name}'s accelerator`);
      assert.equal(await own.first().textContent(), c.caption.replace(/&(.)/g, '$1'));
    }
    const list = modelControl(form, 'lbTitles');
    assert.deepEqual(await control('lbTitles').getByRole('option').allTextContents(), list.items);
    const radios = modelControl(form, 'rdoCase');
    assert.equal(await control('rdoCase').getByRole('radio').count(), radios.items.length);
    assert.equal(await control('rdoCase').getByRole('radio').nth(radios.index).isChecked(), true);
    const defaults = form.controls.filter((c) => c.kind === 'button' && c.default).map((c) => c.name);
    assert.deepEqual(await dialog().locator('button.default').evaluateAll((b) => b.map((x) => x.dataset.control)), defaults);
    assert.equal(await focusedControl(page), form.focused, 'the browser focus is where the model has it');

    assert.deepEqual(await axeViolations(page), []);
    await screenshot(dialog(), 'test-dialog.png');
    await screenshot(page, 'test-dialog-page.png');
    await page.keyboard.press('Escape');
    await waitClosed();
  });

  it('is driven with the mouse: a row, digits, a radio item, Add and OK', async () => {
    const before = await title();
    await openByVerb();
    let form = await topForm();
    const list = modelControl(form, 'lbTitles');
    assert.equal(modelControl(form, 'btnAdd').enabled, false);
    await control('lbTitles').getByRole('option', { name: list.items[1], exact: true }).click();
    await settle(page);
    form = await topForm();
    assert.equal(modelControl(form, 'lbTitles').index, 1);
    assert.equal(await control('lbTitles').getByRole('option').nth(1).getAttribute('aria-selected'), 'true');
    assert.equal(await control('btnAdd').isEnabled(), true, 'the action enabled Add');

    await control('edtNumber').locator('input').click();
    await page.keyboard.type('4x2');
    await settle(page);
    form = await topForm();
    assert.equal(modelControl(form, 'edtNumber').text, '42', 'the letter was dropped by the key press handler');
    assert.equal(await control('edtNumber').locator('input').inputValue(), '42');

    const upper = modelControl(form, 'rdoCase').items[1].replace(/&(.)/g, '$1');
    await control('rdoCase').locator('label', { hasText: upper }).click();
    await settle(page);
    form = await topForm();
    assert.equal(modelControl(form, 'rdoCase').index, 1);
    assert.equal(await control('rdoCase').getByRole('radio').nth(1).isChecked(), true);

    await control('btnAdd').click();
    await control('btnOk').click();
    await waitClosed();
    const after = await title();
    assert.notEqual(after, before);
    assert.equal(after, `${list.items[1].toUpperCase()}42+1`);
    assert.equal(await page.getByRole('textbox', { name: 'Title', exact: true }).inputValue(), after);
  });

  it('is opened and driven with the keyboard: Tab in the model\'s order, an accelerator, Enter', async () => {
    const verb = (await state(page)).verbs.find((v) => v.caption === 'Edit &Title...');
    await page.locator('#surface').focus();
    await page.keyboard.press('Shift+F10');
    await page.getByRole('menu').waitFor();
    await page.keyboard.press(/&(.)/.exec(verb.caption)[1].toLowerCase());
    await dialog().waitFor();
    await settle(page);
    let form = await topForm();
    const order = form.controls.filter((c) => typeof c.tabOrder === 'number' && c.enabled && c.visible)
      .sort((a, b) => a.tabOrder - b.tabOrder).map((c) => c.name);
    const start = order.indexOf(form.focused);
    assert.ok(start >= 0, 'the first focus is on a tab stop');
    for (let i = 1; i <= order.length; i++) {
      assert.equal(await pressAndFollow('Tab'), order[(start + i) % order.length]);
    }
    assert.equal(await pressAndFollow('Shift+Tab'), order[(start - 1 + order.length) % order.length]);

    const label = form.controls.find((c) => c.kind === 'label' && /&[^&]/.test(c.caption));
    const letter = /&([^&])/.exec(label.caption)[1].toUpperCase();
    assert.equal(await pressAndFollow(`Alt+${letter}`), 'lbTitles', `Alt+${letter} focuses the list`);
    await page.keyboard.press('ArrowDown');
    await settle(page);
    form = await topForm();
    const list = modelControl(form, 'lbTitles');
    assert.equal(list.index, 0);

    while ((await focusedControl(page)) !== 'edtNumber') await pressAndFollow('Tab');
    await page.keyboard.type('7');
    await settle(page);
    await page.keyboard.press('Enter');
    await waitClosed();
    assert.equal(await title(), `${list.items[0]}7`, 'Enter pressed the default button');
  });

  it('takes a pick from the combo box\'s list and a paste, and is cancelled with Escape and with the close box', async () => {
    const before = await title();
    await openByVerb();
    await control('lbTitles').getByRole('option').first().click();
    const combo = modelControl(await topForm(), 'edtNumber');
    await control('edtNumber').getByRole('button').click();
    await dialog().getByRole('listbox', { name: combo.name }).getByRole('option', { name: combo.items[1], exact: true }).click();
    await settle(page);
    assert.equal(modelControl(await topForm(), 'edtNumber').text, combo.items[1]);
    assert.equal(await control('edtNumber').locator('input').inputValue(), combo.items[1]);
    // A paste replaces the text without key presses: the handler that drops letters never sees it.
    await control('edtNumber').locator('input').evaluate((field) => {
      const data = new DataTransfer();
      data.setData('text/plain', 'x9');
      field.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
    });
    await settle(page);
    assert.equal(modelControl(await topForm(), 'edtNumber').text, 'x9');
    await page.keyboard.press('Escape');
    await waitClosed();
    assert.equal(await title(), before);

    await page.getByRole('button', { name: 'Edit Title', exact: true }).click();
    await dialog().waitFor();
    await control('lbTitles').getByRole('option').last().click();
    await dialog().getByRole('button', { name: 'Close' }).click();
    await waitClosed();
    assert.equal(await title(), before);
  });

  it('applies every key in order, however fast they come', async () => {
    await openByVerb();
    const form = await topForm();
    const label = form.controls.find((c) => c.kind === 'label' && /&[^&]/.test(c.caption));
    await page.keyboard.press(`Alt+${/&([^&])/.exec(label.caption)[1].toUpperCase()}`);
    const rows = modelControl(form, 'lbTitles').items.length;
    assert.ok(rows >= 3);
    // Each arrow moves on from where the one before it went, not from the
    // row that the host's last answer showed.
    await page.keyboard.press('Home');
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('ArrowDown');
    await settle(page);
    assert.equal(modelControl(await topForm(), 'lbTitles').index, 2);
    for (let i = 0; i < 100; i++) await page.keyboard.press(i % 2 ? 'ArrowDown' : 'ArrowUp');
    await page.keyboard.press('ArrowUp');
    await settle(page);
    assert.equal(modelControl(await topForm(), 'lbTitles').index, 1);

    const digits = Array.from({ length: 200 }, (_, i) => String((i * 7) % 10)).join('');
    await control('edtNumber').locator('input').click();
    await page.keyboard.type(digits);
    await settle(page);
    assert.equal(modelControl(await topForm(), 'edtNumber').text, digits);
    assert.equal(await control('edtNumber').locator('input').inputValue(), digits);
    await page.keyboard.press('Escape');
    await waitClosed();
  });

  it('runs the component editor on a double click and a verb that changes the title', async () => {
    await page.locator(`#surface [data-component="${gadget}"]`).dblclick();
    await dialog().waitFor();
    await page.keyboard.press('Escape');
    await waitClosed();
    assert.notEqual(await title(), '');
    await page.locator(`#surface [data-component="${gadget}"]`).click({ button: 'right' });
    await page.getByRole('menuitem', { name: 'Clear Title' }).click();
    await settle(page);
    assert.equal(await title(), '');
    assert.equal(await page.getByRole('textbox', { name: 'Title', exact: true }).inputValue(), '');
  });
});
