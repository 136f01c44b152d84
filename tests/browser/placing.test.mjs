// Placing from the palette as the platform's designer does, driven as a
// user does: a class chosen by a click and placed by a click on the form
// (snapped to the grid), Shift+click for several, Escape and the pointer
// giving the choice up, a class button dragged onto the form; and nothing
// landing on top of something: a paste, a duplicate and a dragged group
// dropped on icons move on clear of the others.

import assert from 'node:assert/strict';
import { describe, it } from 'node:test';

import { designerSuite, press, settle, state } from './harness.mjs';

const SERVER = 'TZvTCPServer';
const CELL_W = 80;
const CELL_H = 64;

describe('placing on the form', () => {
  let page;
  const { hostCommand } = designerSuite((p) => { page = p; }, {
    clipboard: true,
    // A test that fails with a class chosen leaves none for the next.
    each: async (p) => { await p.locator('#palette-panel button.palette-pointer').click(); },
  });

  const button = () => page.locator('#palette-panel').getByRole('button', { name: SERVER, exact: true });
  const pointer = () => page.locator('#palette-panel').getByRole('button', { name: 'Pointer', exact: true });
  const pressed = async (locator) => (await locator.getAttribute('aria-pressed')) === 'true';
  const status = () => page.locator('#status-text').textContent();
  const places = async () => (await state(page)).components.map((c) => [c.left, c.top]);
  // The page's point of a place on the form, as the user sees it.
  const at = (x, y) => page.locator('#surface').evaluate((el, [px, py]) => {
    const r = el.getBoundingClientRect();
    return { x: r.left + el.clientLeft + px - el.scrollLeft, y: r.top + el.clientTop + py - el.scrollTop };
  }, [x, y]);
  const clickForm = async (x, y) => {
    const p = await at(x, y);
    await page.mouse.click(p.x, p.y);
    await settle(page);
  };
  async function showPalettePage() {
    await page.getByRole('searchbox', { name: 'Find:' }).fill(SERVER);
  }
  // Every two cells the page draws that overlap, by name.
  const overlaps = () => page.locator('#surface').evaluate((surface, [w, h]) => {
    const cells = [...surface.querySelectorAll('[data-component]')].map((el) => ({
      name: el.dataset.component, x: el.offsetLeft, y: el.offsetTop,
    }));
    const found = [];
    for (let i = 0; i < cells.length; i++) {
      for (let j = i + 1; j < cells.length; j++) {
        const a = cells[i];
        const b = cells[j];
        if (Math.abs(a.x - b.x) < w && Math.abs(a.y - b.y) < h) found.push(`${a.name}/${b.name}`);
      }
    }
    return found;
  }, [CELL_W, CELL_H]);

  it('keeps a clicked class down until a click on the form places it there, snapped to the grid', async () => {
    await showPalettePage();
    assert.equal(await pressed(pointer()), true, 'the pointer is down while no class is chosen');
    await button().click();
    assert.equal(await pressed(button()), true, 'the class stays down');
    assert.equal(await pressed(pointer()), false);
    assert.match(await status(), new RegExp(`Click on the form to place ${SERVER}`));
    await settle(page);
    assert.equal((await state(page)).components.length, 0, 'a click on the button places nothing');

    await clickForm(205, 150);
    const s = await state(page);
    assert.deepEqual(s.components.map((c) => [c.class, c.left, c.top]), [[SERVER, 200, 144]]);
    assert.deepEqual(s.selection, [s.components[0].name], 'the placed one is selected');
    assert.equal(await pressed(pointer()), true, 'the pointer is down again');
    assert.equal(await pressed(button()), false);
    // The next click on the form is a click again: it selects none.
    await clickForm(600, 400);
    assert.equal((await state(page)).components.length, 1);
    assert.deepEqual((await state(page)).selection, []);
  });

  it('places several with Shift+click on the button until Escape or the pointer gives the choice up', async () => {
    await showPalettePage();
    await button().click({ modifiers: ['Shift'] });
    await clickForm(20, 20);
    await clickForm(300, 200);
    await clickForm(24, 24);
    assert.equal(await pressed(button()), true, 'still down after three');
    // The third landed on the first: moved on to the next free slot of its row.
    assert.deepEqual(await places(), [[16, 16], [296, 200], [112, 16]]);
    assert.match(await status(), /as many as you like/);

    await page.locator('#surface').focus();
    await press(page, 'Escape');
    assert.equal(await pressed(button()), false, 'Escape gives it up');
    assert.equal(await pressed(pointer()), true);
    await clickForm(500, 300);
    assert.equal((await state(page)).components.length, 3, 'a click then places nothing');

    await button().click({ modifiers: ['Shift'] });
    await pointer().click();
    assert.equal(await pressed(button()), false, 'the pointer gives it up');
    await clickForm(500, 300);
    assert.equal((await state(page)).components.length, 3);
  });

  it('places where a class button is dropped, and in the next free slot for a double click and for Enter', async () => {
    await showPalettePage();
    const from = await button().boundingBox();
    const to = await at(413, 259);
    await page.mouse.move(from.x + from.width / 2, from.y + from.height / 2);
    await page.mouse.down();
    await page.mouse.move(to.x, to.y, { steps: 8 });
    await page.mouse.up();
    await settle(page);
    assert.deepEqual(await places(), [[408, 256]]);
    assert.equal(await pressed(button()), false, 'a drop chooses nothing');

    await button().dblclick();
    await settle(page);
    await button().focus();
    await press(page, 'Enter');
    assert.deepEqual(await places(), [[408, 256], [16, 16], [112, 16]]);
    assert.equal(await pressed(pointer()), true);
  });

  it('lands a paste and a duplicate clear of the other icons', async () => {
    for (let i = 0; i < 3; i++) await hostCommand({ cmd: 'place', class: SERVER });
    await settle(page);
    const [a, b] = (await state(page)).components.map((c) => c.name);
    await page.locator(`#surface [data-component="${a}"]`).click();
    await page.locator(`#surface [data-component="${b}"]`).click({ modifiers: ['Control'] });
    await settle(page);
    await press(page, 'Control+d');
    await press(page, 'Control+c');
    await press(page, 'Control+v');
    await settle(page);
    const s = await state(page);
    assert.equal(s.components.length, 7);
    assert.deepEqual(s.components.slice(3).map((c) => [c.left, c.top]), [[304, 16], [400, 16], [496, 16], [592, 16]],
      'each group side by side as copied, in the next free slots');
    assert.deepEqual(await overlaps(), []);
  });

  it('moves a dragged group dropped on icons on until it is clear', async () => {
    for (let i = 0; i < 4; i++) await hostCommand({ cmd: 'place', class: SERVER });
    await settle(page);
    const names = (await state(page)).components.map((c) => c.name);
    await page.locator(`#surface [data-component="${names[0]}"]`).click();
    await page.locator(`#surface [data-component="${names[1]}"]`).click({ modifiers: ['Control'] });
    await settle(page);
    // Grabbed at the first and dropped on the third: the second on the fourth.
    const a = await at(56, 36);
    const b = await at(56 + 192, 36);
    await page.mouse.move(a.x, a.y);
    await page.mouse.down();
    await page.mouse.move(b.x, b.y, { steps: 6 });
    await page.mouse.up();
    await settle(page);
    assert.deepEqual(await places(), [[400, 16], [496, 16], [208, 16], [304, 16]]);
    assert.deepEqual(await overlaps(), []);
    await press(page, 'Control+z');
    assert.deepEqual(await places(), [[16, 16], [112, 16], [208, 16], [304, 16]], 'one undo puts them back');
  });
});
