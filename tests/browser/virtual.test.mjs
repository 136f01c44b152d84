// A form of 100,000 components: the page holds only the icons in view and
// a margin, and selecting, the keys, the inspector's list, scrolling and
// placing all work on the whole form.

import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { before, describe, it } from 'node:test';

import { chooseInInspector, designerSuite, press, screenshot, settle, state } from './harness.mjs';

const COUNT = 100_000;
const CLIENT = 'TZvTCPClient';
const nameOf = (i) => `ZvTCPClient${i + 1}`;
const MOST_NODES = 400;

describe('a form of 100,000 components', () => {
  let host;
  let page;
  const { hostCommand, component } = designerSuite((p, h) => { page = p; host = h; }, { fresh: false });

  const nodeCount = () => page.locator('#surface [data-component]').count();
  // Whether the component's icon is drawn wholly inside the form's view.
  const shows = (name) => page.evaluate((n) => {
    const el = document.querySelector(`#surface [data-component="${n}"]`);
    if (!el) return false;
    const box = el.getBoundingClientRect();
    const view = el.parentElement.getBoundingClientRect();
    return box.top >= view.top && box.bottom <= view.bottom && box.left >= view.left && box.right <= view.right;
  }, name);
  // The components drawn at least partly in view, in the document's order.
  const inView = () => page.evaluate(() => {
    const surface = document.getElementById('surface');
    const view = surface.getBoundingClientRect();
    return [...surface.querySelectorAll('[data-component]')].filter((el) => {
      const box = el.getBoundingClientRect();
      return box.bottom > view.top && box.top < view.top + surface.clientHeight;
    }).map((el) => el.dataset.component);
  });

  before(async () => {
    const objects = [];
    for (let i = 0; i < COUNT; i++) objects.push(`  object ${nameOf(i)}: ${CLIENT}\n    Tag = 0\n    Host = ''\n    Port = 0\n  end\n`);
    writeFileSync(join(host.cwd, 'big.form'), `object Form1: TForm\n${objects.join('')}end\n`);
    await hostCommand({ cmd: 'open', file: 'big.form' });
    await settle(page);
  });

  it('holds only the icons in view and a margin in the document', async () => {
    assert.equal((await state(page)).components.length, COUNT);
    const count = await nodeCount();
    assert.ok(count > 0 && count <= MOST_NODES, `${count} component nodes`);
    const surface = page.locator('#surface');
    assert.ok(await surface.evaluate((el) => el.scrollHeight > el.clientHeight * 1000), 'the form scrolls its whole height');
    const seen = await inView();
    assert.deepEqual(seen, seen.map((_, i) => nameOf(i)), 'the first ones show, in order');
    await screenshot(page, 'virtual.png');
  });

  it('scrolls to the last component chosen in the inspector\'s list, and End and Home move over the whole form', async () => {
    const last = nameOf(COUNT - 1);
    await chooseInInspector(page, last);
    assert.deepEqual((await state(page)).selection, [last]);
    assert.ok(await shows(last), 'the last one shows');
    // The view jumped: the icons around it come once it is painted, nine
    // rows of ten above the last (out of view, within a view's height).
    await component(nameOf(COUNT - 91)).waitFor({ state: 'attached' });
    assert.equal(await shows(nameOf(COUNT - 91)), false);
    assert.equal(await component(last).getAttribute('aria-selected'), 'true');
    assert.ok(await nodeCount() <= MOST_NODES);
    await screenshot(page, 'virtual-end.png');

    await page.locator('#surface').focus();
    await press(page, 'Home');
    assert.deepEqual((await state(page)).selection, [nameOf(0)]);
    assert.ok(await shows(nameOf(0)), 'Home shows the first');
    await press(page, 'End');
    assert.deepEqual((await state(page)).selection, [last]);
    assert.ok(await shows(last), 'End shows the last');
    assert.equal(await component(last).getAttribute('aria-selected'), 'true');
    await press(page, 'ArrowLeft');
    assert.deepEqual((await state(page)).selection, [nameOf(COUNT - 2)]);
    assert.ok(await nodeCount() <= MOST_NODES);
  });

  it('shows the components that belong in the middle when scrolled there, and a click selects the one under it', async () => {
    await page.locator('#surface').evaluate((el) => { el.scrollTop = (el.scrollHeight - el.clientHeight) / 2; });
    await page.waitForFunction(() => {
      const surface = document.getElementById('surface');
      const view = surface.getBoundingClientRect();
      return [...surface.querySelectorAll('[data-component]')].some((el) => {
        const box = el.getBoundingClientRect();
        return box.top >= view.top && box.bottom <= view.top + surface.clientHeight;
      });
    });
    const seen = await inView();
    const numbers = seen.map((n) => Number(n.slice('ZvTCPClient'.length)));
    assert.ok(numbers.length >= 10, `${numbers.length} show`);
    assert.deepEqual(numbers, numbers.map((_, i) => numbers[0] + i), 'one run of components, in order');
    assert.ok(numbers[0] <= COUNT / 2 && COUNT / 2 <= numbers.at(-1), `${numbers[0]}..${numbers.at(-1)} around the middle`);
    assert.ok(await nodeCount() <= MOST_NODES);

    const a = seen[Math.floor(seen.length / 2)];
    const b = seen[Math.floor(seen.length / 2) + 1];
    await component(a).click();
    await settle(page);
    assert.deepEqual((await state(page)).selection, [a]);
    await component(b).click({ modifiers: ['Control'] });
    await settle(page);
    assert.deepEqual((await state(page)).selection, [a, b]);
    assert.equal(await component(b).getAttribute('aria-selected'), 'true');
    await screenshot(page, 'virtual-middle.png');
  });

  it('scrolls to a component placed at the end, and the form ends where it did after its undo', async () => {
    const surface = page.locator('#surface');
    const height = () => surface.evaluate((el) => el.scrollHeight);
    const before = await height();
    await surface.evaluate((el) => { el.scrollTop = 0; });
    const { name } = await hostCommand({ cmd: 'place', class: CLIENT });
    await settle(page);
    assert.deepEqual((await state(page)).selection, [name]);
    assert.ok(await shows(name), 'the one placed shows');
    assert.ok(await nodeCount() <= MOST_NODES);
    assert.ok(await height() > before, 'a new row of the form');
    await hostCommand({ cmd: 'undo' });
    await settle(page);
    assert.equal(await height(), before);
  });

  it('sends a placement as a small change, and the page draws it', async (t) => {
    // The host's event stream, read here: its events as they come.
    const events = [];
    const stream = new AbortController();
    const response = await fetch(`${host.origin}/api/events`, { headers: { 'X-Zv-Token': host.token }, signal: stream.signal });
    assert.equal(response.status, 200);
    const reading = (async () => {
      const decoder = new TextDecoder();
      let text = '';
      try {
        for await (const chunk of response.body) {
          text += decoder.decode(chunk, { stream: true });
          for (let end = text.indexOf('\n\n'); end >= 0; end = text.indexOf('\n\n')) {
            const block = text.slice(0, end);
            text = text.slice(end + 2);
            const type = /^event: (.*)$/m.exec(block)?.[1];
            const data = /^data: (.*)$/m.exec(block)?.[1];
            if (type) events.push({ type, size: Buffer.byteLength(data), data: JSON.parse(data) });
          }
        }
      } catch { /* aborted */ }
    })();
    const until = async (test) => {
      for (let i = 0; i < 200 && !test(); i++) await new Promise((r) => setTimeout(r, 50));
      return test();
    };
    try {
      assert.ok(await until(() => events.some((e) => e.type === 'state')), 'the stream sent its state');
      const { name, version } = await hostCommand({ cmd: 'place', class: CLIENT });
      const change = () => events.find((e) => e.type === 'change' && e.data.version === version);
      assert.ok(await until(change), 'the placement came on the stream');
      const { size, data } = change();
      t.diagnostic(`a placement on a form of ${COUNT} components: a change event of ${size} bytes`);
      assert.ok(size < 2048, `${size} bytes`);
      assert.ok('componentsSplice' in data.changes && !('components' in data.changes), Object.keys(data.changes).join());
      await settle(page);
      const whole = await state(page);
      assert.equal(whole.components.at(-1).name, name);
      const shown = await page.evaluate(async () => (await import('/assets/state.js')).S.components);
      assert.deepEqual(shown, whole.components);
      assert.ok(await shows(name), 'the one placed shows');
    } finally {
      stream.abort();
      await reading;
    }
  });
});
