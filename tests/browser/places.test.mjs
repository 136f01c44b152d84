// Components at their places on the form: dragging with the mouse (several
// together, snapped to the grid, shown as they go, one move on release, a
// click that does not move), the rubber band, Ctrl+arrow keys, the arrow
// keys in reading order of the places, places kept in the form's file, and
// a form of 100,000 components spread wide and tall.

import assert from 'node:assert/strict';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { before, describe, it } from 'node:test';

import { designerSuite, press, screenshot, settle, state } from './harness.mjs';

const SERVER = 'TZvTCPServer';

describe('places on the form', () => {
  let host;
  let page;
  const { hostCommand, component } = designerSuite((p, h) => { page = p; host = h; });

  const places = async () => Object.fromEntries((await state(page)).components.map((c) => [c.name, [c.left, c.top]]));
  // The page's point of a place on the form, as the user sees it.
  const at = (x, y) => page.locator('#surface').evaluate((el, [px, py]) => {
    const r = el.getBoundingClientRect();
    return { x: r.left + el.clientLeft + px - el.scrollLeft, y: r.top + el.clientTop + py - el.scrollTop };
  }, [x, y]);
  // Where the page draws a component, as a place.
  const drawnPlace = (name) => component(name).evaluate((el) => {
    const surface = el.parentElement;
    const r = el.getBoundingClientRect();
    const s = surface.getBoundingClientRect();
    return [r.left - s.left - surface.clientLeft + surface.scrollLeft, r.top - s.top - surface.clientTop + surface.scrollTop];
  });

  async function threeServers() {
    const names = [];
    for (let i = 0; i < 3; i++) names.push((await hostCommand({ cmd: 'place', class: SERVER })).name);
    await settle(page);
    return names;
  }

  async function drag(from, to, { steps = 6 } = {}) {
    const a = await at(...from);
    const b = await at(...to);
    await page.mouse.move(a.x, a.y);
    await page.mouse.down();
    await page.mouse.move(b.x, b.y, { steps });
  }

  it('puts components without a place in the first free slots and draws them there', async () => {
    const [a, b, c] = await threeServers();
    assert.deepEqual(await places(), { [a]: [16, 16], [b]: [112, 16], [c]: [208, 16] });
    for (const [name, place] of Object.entries(await places())) assert.deepEqual(await drawnPlace(name), place, name);
  });

  it('drags two selected icons together, snapped to the grid, shown as they go, as one move', async () => {
    const [a, b, c] = await threeServers();
    await component(a).click();
    await component(b).click({ modifiers: ['Control'] });
    await settle(page);
    const { version } = await state(page);
    await drag([56, 36], [56 + 101, 36 + 125]);
    // Grabbed at (16,16) and moved by (101,125): its corner snaps to (120,144).
    assert.deepEqual(await drawnPlace(a), [120, 144], 'the page shows the drag as it goes');
    assert.deepEqual(await drawnPlace(b), [216, 144]);
    assert.equal((await state(page)).version, version, 'nothing sent before the release');
    await screenshot(page, 'places-drag.png');
    await page.mouse.up();
    await settle(page);
    const s = await state(page);
    assert.deepEqual(s.selection, [a, b]);
    assert.deepEqual(await places(), { [a]: [120, 144], [b]: [216, 144], [c]: [208, 16] });
    assert.deepEqual(await drawnPlace(a), [120, 144]);

    // One step: one undo puts both back.
    await press(page, 'Control+z');
    assert.deepEqual(await places(), { [a]: [16, 16], [b]: [112, 16], [c]: [208, 16] });
    await press(page, 'Control+y');

    await hostCommand({ cmd: 'save', file: 'places.form' });
    const text = readFileSync(join(host.cwd, 'places.form'), 'utf8');
    assert.match(text, new RegExp(`object ${a}: ${SERVER}[^]*?Left = 120\\s+Top = 144\\s+end`));
    await hostCommand({ cmd: 'new' });
    await hostCommand({ cmd: 'open', file: 'places.form' });
    await settle(page);
    assert.deepEqual(await places(), { [a]: [120, 144], [b]: [216, 144], [c]: [208, 16] });
    assert.deepEqual(await drawnPlace(b), [216, 144], 'drawn at its place after opening');
  });

  it('drags an icon that is not selected alone, and Escape during a drag puts it back', async () => {
    const [a, b] = await threeServers();
    await component(a).click();
    await settle(page);
    await drag([152, 36], [152, 36 + 80]);
    await page.mouse.up();
    await settle(page);
    assert.deepEqual((await state(page)).selection, [b]);
    assert.deepEqual((await places())[b], [112, 96]);
    assert.deepEqual((await places())[a], [16, 16]);
    const spacerHeight = () => page.locator('#surface .surface-spacer').evaluate((el) => el.offsetHeight);
    assert.equal(await spacerHeight(), 96 + 64 + 16, 'the form reaches the farthest place');
    // Clicks find it at its new place, and nothing at the old one.
    const p = await at(152, 36);
    await page.mouse.click(p.x, p.y);
    await settle(page);
    assert.deepEqual((await state(page)).selection, []);
    const q = await at(152, 116);
    await page.mouse.click(q.x, q.y);
    await settle(page);
    assert.deepEqual((await state(page)).selection, [b]);
    await press(page, 'Control+ArrowUp');
    await press(page, 'Control+z');
    assert.equal(await spacerHeight(), 96 + 64 + 16);
    await press(page, 'Control+z');
    assert.equal(await spacerHeight(), 16 + 64 + 16, 'and no farther when it comes back');
    await press(page, 'Control+y');

    const { version } = await state(page);
    await drag([152, 116], [400, 300]);
    await page.keyboard.press('Escape');
    await page.mouse.up();
    await settle(page);
    assert.deepEqual(await drawnPlace(b), [112, 96], 'back where it was');
    assert.equal((await state(page)).version, version, 'no move sent');
  });

  it('scrolls the form while a drag is held past its edge, and drops the icon where the pointer is', async () => {
    const [a] = await threeServers();
    const view = await page.locator('#surface').evaluate((el) => el.clientHeight);
    await drag([56, 36], [56, view + 40]);
    await page.waitForFunction((h) => document.getElementById('surface').scrollTop > h, view);
    await page.mouse.up();
    await settle(page);
    const { scrollTop } = await page.locator('#surface').evaluate((el) => ({ scrollTop: el.scrollTop }));
    const [, top] = (await places())[a];
    assert.ok(top > 2 * view, `dropped at ${top}, past the first two screens`);
    assert.equal(top % 8, 0, 'on the grid');
    assert.ok(Math.abs(top - (scrollTop + view + 40 - 20)) <= 8, `under the pointer: ${top} at ${scrollTop}`);
  });

  it('takes a press that hardly moves as a click', async () => {
    const [a, b] = await threeServers();
    await hostCommand({ cmd: 'select', names: [a, b] });
    const before = await places();
    await drag([152, 36], [154, 37], { steps: 2 });
    await page.mouse.up();
    await settle(page);
    assert.deepEqual((await state(page)).selection, [b], 'a click selects the one clicked');
    assert.deepEqual(await places(), before);
  });

  it('selects the icons that a rubber band touches; Ctrl adds them', async () => {
    const [a, b, c] = await threeServers();
    await drag([8, 8], [130, 40]);
    assert.ok(await page.locator('#surface .rubber-band').isVisible(), 'the band shows');
    await page.mouse.up();
    await settle(page);
    assert.deepEqual((await state(page)).selection, [a, b]);
    assert.equal(await page.locator('#surface .rubber-band').count(), 0);
    await page.keyboard.down('Control');
    await drag([300, 30], [260, 50]);
    await page.mouse.up();
    await page.keyboard.up('Control');
    await settle(page);
    assert.deepEqual((await state(page)).selection, [a, b, c]);
    await drag([300, 200], [400, 300]);
    await page.mouse.up();
    await settle(page);
    assert.deepEqual((await state(page)).selection, [], 'a band over nothing selects nothing');
    assert.deepEqual(await places(), { [a]: [16, 16], [b]: [112, 16], [c]: [208, 16] });
  });

  it('moves the selection by the grid with Ctrl+arrow keys, never off the form', async () => {
    const [a, b] = await threeServers();
    await component(a).click();
    await component(b).click({ modifiers: ['Control'] });
    await settle(page);
    for (const key of ['ArrowRight', 'ArrowRight', 'ArrowDown']) await page.keyboard.press(`Control+${key}`);
    await settle(page);
    let p = await places();
    assert.deepEqual([p[a], p[b]], [[32, 24], [128, 24]]);
    for (let i = 0; i < 6; i++) await page.keyboard.press('Control+ArrowLeft');
    await page.keyboard.press('Control+ArrowUp');
    await settle(page);
    p = await places();
    assert.deepEqual([p[a], p[b]], [[0, 16], [96, 16]], 'the group keeps its shape at the edge');
    assert.deepEqual((await state(page)).selection, [a, b], 'the selection stays');
  });

  it('moves a selection of thousands with the keys and the mouse, each time as one step', async () => {
    const text = Array.from({ length: 4500 }, (_, i) => `object Many${i + 1}: ${SERVER}\nend\n`).join('');
    await hostCommand({ cmd: 'paste', text });
    await settle(page);
    const before = await places();
    await page.locator('#surface').focus();
    await press(page, 'Control+a');
    await press(page, 'Control+ArrowRight');
    await settle(page);
    let p = await places();
    assert.deepEqual(p.Many1, [before.Many1[0] + 8, before.Many1[1]]);
    assert.deepEqual(p.Many4500, [before.Many4500[0] + 8, before.Many4500[1]]);
    await drag([p.Many1[0] + 30, p.Many1[1] + 20], [p.Many1[0] + 30 + 96, p.Many1[1] + 20 + 72]);
    await page.mouse.up();
    await settle(page);
    p = await places();
    assert.deepEqual(p.Many1, [before.Many1[0] + 8 + 96, before.Many1[1] + 72]);
    assert.deepEqual(p.Many4500, [before.Many4500[0] + 8 + 96, before.Many4500[1] + 72]);
    assert.deepEqual((await state(page)).messages, []);
    await press(page, 'Control+z');
    await press(page, 'Control+z');
    assert.deepEqual(await places(), before, 'two undos put every one back');
  });

  it('goes through the components with the arrow keys in reading order of their places', async () => {
    const [a, b, c] = await threeServers();
    await hostCommand({ cmd: 'move', moves: [{ component: a, left: 16, top: 120 }, { component: c, left: 8, top: 16 }] });
    await hostCommand({ cmd: 'select', names: [c] });
    await page.locator('#surface').focus();
    const seen = [];
    for (let i = 0; i < 3; i++) {
      seen.push((await state(page)).selection[0]);
      await press(page, 'ArrowRight');
    }
    assert.deepEqual(seen, [c, b, a]);
    await press(page, 'Home');
    assert.deepEqual((await state(page)).selection, [c]);
    await press(page, 'End');
    assert.deepEqual((await state(page)).selection, [a]);
    await press(page, 'ArrowUp');
    assert.deepEqual((await state(page)).selection, [b]);
  });
});

describe('a form of 100,000 components at places spread wide and tall', () => {
  const COUNT = 100_000;
  const COLUMNS = 400;
  const placeOf = (i) => [16 + (i % COLUMNS) * 96, 16 + Math.floor(i / COLUMNS) * 72];
  let host;
  let page;
  const { hostCommand } = designerSuite((p, h) => { page = p; host = h; }, { fresh: false });

  before(async () => {
    const objects = [];
    for (let i = 0; i < COUNT; i++) {
      const [left, top] = placeOf(i);
      objects.push(`  object Client${i + 1}: TZvTCPClient\n    Left = ${left}\n    Top = ${top}\n  end\n`);
    }
    writeFileSync(join(host.cwd, 'wide.form'), `object Form1: TForm\n${objects.join('')}end\n`);
    await hostCommand({ cmd: 'open', file: 'wide.form' });
    await settle(page);
  });

  it('draws only the icons in view and a margin, those whose places are in view, over a spacer to the farthest', async () => {
    const surface = page.locator('#surface');
    const size = await surface.evaluate((el) => [el.scrollWidth, el.scrollHeight]);
    const [farLeft, farTop] = placeOf(COUNT - 1);
    assert.deepEqual(size, [16 + (COLUMNS - 1) * 96 + 80 + 16, farTop + 64 + 16], `reaches ${farLeft}`);
    for (const [x, y] of [[0, 0], [20_000, 9_000], [size[0], size[1]]]) {
      await surface.evaluate((el, [sx, sy]) => { el.scrollLeft = sx; el.scrollTop = sy; }, [x, y]);
      await page.waitForTimeout(50);
      const seen = await surface.evaluate((el) => {
        const view = { x: el.scrollLeft, y: el.scrollTop, w: el.clientWidth, h: el.clientHeight };
        const nodes = [...el.querySelectorAll('[data-component]')];
        return {
          view,
          count: nodes.length,
          inView: nodes.filter((n) => n.offsetLeft < view.x + view.w && n.offsetLeft + 80 > view.x
            && n.offsetTop < view.y + view.h && n.offsetTop + 64 > view.y).map((n) => n.dataset.component).sort(),
        };
      });
      const { view } = seen;
      const expected = [];
      for (let i = 0; i < COUNT; i++) {
        const [left, top] = placeOf(i);
        if (left < view.x + view.w && left + 80 > view.x && top < view.y + view.h && top + 64 > view.y) expected.push(`Client${i + 1}`);
      }
      assert.ok(expected.length > 20, `${expected.length} in view at ${view.x},${view.y}`);
      assert.deepEqual(seen.inView, expected.sort(), `the icons in view at ${view.x},${view.y}`);
      assert.ok(seen.count <= 1200, `${seen.count} component nodes`);
    }
    await screenshot(page, 'places-wide.png');
  });
});
