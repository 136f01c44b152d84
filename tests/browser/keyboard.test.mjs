// The designer from the keyboard: the palette as one Tab stop with the
// arrow keys among its buttons, the shortcuts that take the focus to each
// part of the page, the menu bar (F10, Alt, the arrow keys, Enter,
// Escape; a menu closes under a box that comes), its recent files, and the
// Help box that lists every key.

import assert from 'node:assert/strict';
import { describe, it } from 'node:test';

import { axeViolations, designerSuite, hostPost, press, screenshot, scrollByKey, settle, state } from './harness.mjs';

const SERVER = 'TZvTCPServer';

describe('the keyboard', () => {
  let page;
  const { hostCommand } = designerSuite((p) => { page = p; }, { each: (p) => p.locator('#surface').focus() });

  const focused = () => page.evaluate(() => {
    const el = document.activeElement;
    return el?.id || el?.getAttribute('aria-label') || el?.tagName;
  });
  const menuItems = (name) => page.getByRole('menu', { name }).getByRole('menuitem')
    .evaluateAll((els) => els.map((el) => el.firstChild.textContent));

  it('makes the palette one Tab stop whose buttons the arrow keys, Home and End go among; Enter and Space place', async () => {
    const s = await state(page);
    const { page: tabName, classes } = s.palette.find((p) => p.classes.some((c) => c.name === SERVER));
    const tab = page.getByRole('tab', { name: tabName, exact: true });
    await tab.click();
    await tab.focus();
    await page.keyboard.press('Tab');
    assert.equal(await focused(), classes[0].name);
    assert.equal(await page.locator('#palette-panel [tabindex="0"]').count(), 1, 'one Tab stop');
    await page.keyboard.press('ArrowRight');
    assert.equal(await focused(), classes[1].name);
    await page.keyboard.press('End');
    assert.equal(await focused(), classes.at(-1).name);
    await page.keyboard.press('Home');
    assert.equal(await focused(), classes[0].name);
    await page.keyboard.press('ArrowRight');
    await page.keyboard.press('Tab');
    assert.ok(!(await page.evaluate(() => document.getElementById('palette-panel').contains(document.activeElement))), 'Tab leaves the palette');
    await page.keyboard.press('Shift+Tab');
    assert.equal(await focused(), classes[1].name, 'and comes back to the button it left');
    await press(page, 'Enter');
    await press(page, 'Space');
    assert.deepEqual((await state(page)).components.map((c) => c.class), [classes[1].name, classes[1].name]);
  });

  // The status bar names the palette's button that the keyboard or the
  // mouse last went to, as its tooltip does, over every new version of the
  // state; its own text comes back once both have left the palette.
  it('names the palette\'s focused or hovered button in the status bar', async () => {
    const s = await state(page);
    const { page: tabName, classes } = s.palette.find((p) => p.classes.some((c) => c.name === SERVER));
    await page.getByRole('tab', { name: tabName, exact: true }).click();
    await page.locator('#surface').focus();
    await page.mouse.move(1, 1);
    const status = () => page.locator('#status-text').textContent();
    const usual = await status();
    const named = (i) => `${classes[i].name} (${tabName})`;
    const button = (i) => page.locator('#palette-panel').getByRole('button', { name: classes[i].name, exact: true });
    assert.equal(await button(1).getAttribute('title'), named(1), 'as the tooltip says');

    await page.keyboard.press('Control+Alt+p');
    await page.keyboard.press('Home');
    assert.equal(await status(), named(0), 'the focused button');
    await page.keyboard.press('ArrowRight');
    assert.equal(await status(), named(1), 'the one the arrow went to');
    await hostCommand({ cmd: 'place', class: SERVER });
    assert.equal(await status(), named(1), 'a new version leaves it named');
    await button(2).hover();
    assert.equal(await status(), named(2), 'the hovered button');
    await page.mouse.move(1, 1);
    assert.equal(await status(), named(1), 'the mouse gone, the focused one again');
    await page.keyboard.press('Control+Alt+d');
    assert.equal(await status(), usual, 'the focus gone, the usual text');
    await button(2).hover();
    assert.equal(await status(), named(2), 'the hovered button, the focus elsewhere');
    await page.mouse.move(1, 1);
    assert.equal(await status(), usual, 'and the usual text once the mouse leaves');

    await page.keyboard.press('Control+Alt+p');
    await page.keyboard.press('Home');
    await press(page, 'Enter');
    const placed = (await state(page)).components.at(-1).name;
    assert.equal(await status(), `Placed ${placed}`, 'a placement says what it placed');
    await page.keyboard.press('ArrowRight');
    assert.equal(await status(), named(1));
    await page.keyboard.press('Control+Alt+d');
    assert.equal(await status(), `Placed ${placed}`, 'and that is the usual text after');
  });

  it('takes the focus to each part of the page with Ctrl+Alt and a letter', async () => {
    await hostCommand({ cmd: 'place', class: SERVER });
    const cases = [
      ['Control+Alt+f', () => document.activeElement.id === 'palette-filter'],
      ['Control+Alt+p', () => document.activeElement.classList.contains('palette-button')],
      ['Control+Alt+i', () => !!document.activeElement.closest('#inspector-rows')],
      ['Control+Alt+d', () => document.activeElement.id === 'surface'],
      ['Control+Alt+s', () => document.activeElement.id === 'tree'],
    ];
    for (const [key, test] of cases) {
      await page.keyboard.press(key);
      assert.ok(await page.evaluate(test), `${key} took the focus to ${await focused()}`);
    }
  });

  it('goes to the menu bar with F10 and Alt, along it with the arrow keys, into a menu and out with Escape', async () => {
    assert.deepEqual(await page.getByRole('menubar').getByRole('menuitem').evaluateAll((els) => els.filter((e) => e.getAttribute('aria-haspopup')).map((e) => e.textContent)),
      ['File', 'Edit', 'View', 'Packages', 'Help']);
    await page.keyboard.press('F10');
    assert.equal(await focused(), 'menu-file');
    await page.keyboard.press('ArrowRight');
    assert.equal(await focused(), 'menu-edit');
    await page.keyboard.press('ArrowDown');
    assert.deepEqual(await menuItems('Edit'), ['Undo', 'Redo', 'Cut', 'Copy', 'Paste', 'Duplicate', 'Delete', 'Select All']);
    assert.equal(await page.getByRole('menuitem', { name: 'Edit', exact: true }).getAttribute('aria-expanded'), 'true');
    assert.equal(await page.evaluate(() => document.activeElement.firstChild.textContent), 'Paste',
      'the first item that can be chosen has the focus');
    await page.keyboard.press('ArrowLeft');
    assert.deepEqual((await menuItems('File')).slice(0, 4), ['New', 'Open...', 'Save', 'Save As...']);
    assert.deepEqual(await axeViolations(page), []);
    await screenshot(page, 'menu-file.png');
    await page.keyboard.press('Escape');
    assert.equal(await focused(), 'menu-file');
    assert.equal(await page.getByRole('menu').count(), 0);
    await page.keyboard.press('Escape');
    assert.equal(await focused(), 'surface', 'back where the keyboard was');
    await page.keyboard.press('Alt');
    assert.equal(await focused(), 'menu-file');
    await page.keyboard.press('Alt');
    assert.equal(await focused(), 'surface');

    // An item chosen with Enter runs with the focus back where it was.
    const a = (await hostCommand({ cmd: 'place', class: SERVER })).name;
    await page.locator('#surface').focus();
    await page.keyboard.press('Alt+e');
    await page.keyboard.press('a');
    await settle(page);
    const b = (await hostCommand({ cmd: 'place', class: SERVER })).name;
    await hostCommand({ cmd: 'select', names: [a, b] });
    await page.keyboard.press('F10');
    await page.keyboard.press('ArrowRight');
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('ArrowUp');
    await press(page, 'Enter');
    assert.deepEqual((await state(page)).selection, [a, b], 'Select All, the last item');
    assert.equal(await focused(), 'surface');
  });

  it('closes an open menu when a message box or a dialog comes', async () => {
    await hostCommand({ cmd: 'install', package: 'ZvTestDesign' });
    const server = (await hostCommand({ cmd: 'place', class: SERVER })).name;
    const gadget = (await hostCommand({ cmd: 'place', class: 'TZvTestGadget' })).name;
    const cases = [
      ['a message box', { cmd: 'set', component: server, property: 'DefaultPort', value: 'abc' }, page.getByRole('alertdialog'), 'Enter'],
      ['a dialog', { cmd: 'verb', component: gadget, index: 0 }, page.getByRole('dialog', { name: 'Test Dialog' }), 'Escape'],
    ];
    for (const [what, command, box, closeKey] of cases) {
      await page.getByRole('menuitem', { name: 'File', exact: true }).click();
      await page.getByRole('menu', { name: 'File' }).waitFor();
      // Sent from outside the page, as another tab would.
      await hostPost(page, '/api/command', command);
      await box.waitFor();
      await settle(page);
      assert.equal(await page.getByRole('menu').count(), 0, `${what} closes the menu`);
      await page.keyboard.press(closeKey);
      await box.waitFor({ state: 'detached' });
      await settle(page);
    }
  });

  it('lists every key in Help, Keyboard...', async () => {
    await page.keyboard.press('Alt+h');
    await page.keyboard.press('Enter');
    const box = page.getByRole('dialog', { name: 'Keyboard' });
    await box.waitFor();
    const designerInert = () => page.locator('#designer').evaluate((el) => el.inert);
    assert.equal(await designerInert(), true, 'the box takes the input from the designer');
    const listed = await box.locator('kbd').allTextContents();
    const shortcuts = await page.evaluate(async () => (await import('/assets/keyboard.js')).SHORTCUTS.flatMap(([, keys]) => keys.map(([k]) => k)));
    assert.deepEqual(listed, shortcuts);
    const text = listed.join(' ');
    for (const key of ['Ctrl+Z', 'Ctrl+Y', 'Ctrl+X', 'Ctrl+C', 'Ctrl+V', 'Ctrl+D', 'Ctrl+Arrow keys', 'Delete', 'F10',
      'Ctrl+Alt+F', 'Ctrl+Alt+P', 'Ctrl+Alt+D', 'Ctrl+Alt+I', 'Ctrl+Alt+S']) {
      assert.ok(text.includes(key), `${key} is listed`);
    }
    assert.deepEqual(await axeViolations(page), []);
    await screenshot(page, 'keyboard-help.png');
    await page.keyboard.press('Escape');
    await box.waitFor({ state: 'detached' });
    assert.equal(await focused(), 'surface');
    assert.equal(await designerInert(), false, 'and gives it back');
  });

  // Its list is longer than the box: Tab reaches it (and goes on round to
  // OK), and the browser's scrolling keys scroll it, each further than the last.
  it('scrolls the Keyboard box\'s list with the keys, reached by Tab', async () => {
    await page.keyboard.press('Alt+h');
    await page.keyboard.press('Enter');
    const box = page.getByRole('dialog', { name: 'Keyboard' });
    const list = box.getByRole('region', { name: 'Keys' });
    await list.waitFor();
    const scrolled = () => list.evaluate((el) => el.scrollTop);
    const scrollBy = (key) => scrollByKey(page, list, key);
    const maxScroll = await list.evaluate((el) => el.scrollHeight - el.clientHeight);
    assert.ok(maxScroll > 200, `the list is ${maxScroll} px longer than the box`);
    const ok = box.getByRole('button', { name: 'OK' });
    assert.equal(await ok.evaluate((el) => el === document.activeElement), true, 'OK has the focus first');
    await page.keyboard.press('Tab');
    assert.equal(await list.evaluate((el) => el === document.activeElement), true, 'Tab goes to the list');
    let last = await scrolled();
    assert.equal(last, 0);
    for (const key of ['ArrowDown', 'PageDown', 'ArrowDown', 'End']) {
      const now = await scrollBy(key);
      assert.ok(now > last, `${key} scrolls down (${last} to ${now})`);
      last = now;
    }
    assert.ok(Math.abs(last - maxScroll) <= 1, `End scrolls to the end (${last} of ${maxScroll})`);
    for (const key of ['PageUp', 'ArrowUp', 'Home']) {
      const now = await scrollBy(key);
      assert.ok(now < last, `${key} scrolls up (${last} to ${now})`);
      last = now;
    }
    assert.equal(last, 0, 'Home scrolls back to the top');
    await page.keyboard.press('Tab');
    assert.equal(await ok.evaluate((el) => el === document.activeElement), true, 'and Tab goes on round to OK');
    await page.keyboard.press('Shift+Tab');
    assert.equal(await list.evaluate((el) => el === document.activeElement), true, 'Shift+Tab back to the list');
    await page.keyboard.press('Escape');
    await box.waitFor({ state: 'detached' });
  });

  it('lists the recent files in the File menu, newest first, and opens the one chosen', async () => {
    await hostCommand({ cmd: 'place', class: SERVER });
    await hostCommand({ cmd: 'save', file: 'first.form' });
    await hostCommand({ cmd: 'place', class: SERVER });
    await hostCommand({ cmd: 'save', file: 'second.form' });
    const { recent } = await state(page);
    assert.deepEqual(recent.slice(0, 2).map((f) => f.split('/').pop()), ['second.form', 'first.form']);
    await page.getByRole('menuitem', { name: 'File', exact: true }).click();
    const items = await menuItems('File');
    assert.deepEqual(items.slice(4, 6), [`1 ${recent[0]}`, `2 ${recent[1]}`]);
    await page.keyboard.press('2');
    await settle(page);
    const s = await state(page);
    assert.match(s.form.file, /first\.form$/);
    assert.equal(s.components.length, 1);
  });
});
