// Commands on a selection of 100,000 components: Delete, Cut, Copy and a
// property set name the selection that the host holds, so no request grows
// with the form; a request that the host refuses (the selection changed
// meanwhile) leaves the page showing what the host holds.

import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { before, beforeEach, describe, it } from 'node:test';

import { designerSuite, hostPost, press, settle, state } from './harness.mjs';

const COUNT = 100_000;
const CLIENT = 'TZvTCPClient';
const nameOf = (i) => `ZvTCPClient${i + 1}`;
// The most a request of the page's may carry here, whatever the form's size.
const MOST_BYTES = 4096;

describe('commands on a selection of 100,000 components', () => {
  let host;
  let page;
  const sent = [];
  const { hostCommand, valueInput } = designerSuite((p, h) => { page = p; host = h; }, {
    fresh: false, clipboard: true, ignore: /status of 409/,
  });

  const tagOf = async (name) => {
    await hostCommand({ cmd: 'select', names: [name] });
    return (await state(page)).inspector.find((r) => r.name === 'Tag').value;
  };
  const selectAll = async () => {
    await page.locator('#surface').focus();
    await press(page, 'Control+a');
    assert.equal((await state(page)).selection.length, COUNT);
  };

  before(async () => {
    const objects = [];
    for (let i = 0; i < COUNT; i++) objects.push(`  object ${nameOf(i)}: ${CLIENT}\n    Tag = 0\n  end\n`);
    writeFileSync(join(host.cwd, 'big.form'), `object Form1: TForm\n${objects.join('')}end\n`);
    await hostCommand({ cmd: 'open', file: 'big.form' });
    await settle(page);
    page.on('request', (r) => { if (r.method() === 'POST') sent.push({ url: r.url(), body: r.postData() ?? '' }); });
  });

  beforeEach(() => { sent.length = 0; });

  const assertSmallRequests = () => {
    assert.ok(sent.length > 0, 'the page sent its commands');
    for (const { url, body } of sent) assert.ok(body.length <= MOST_BYTES, `${url}: ${body.length} bytes: ${body.slice(0, 80)}`);
  };

  it('deletes all of them with Select All and Delete, and undo brings them back', async () => {
    await selectAll();
    await press(page, 'Delete');
    const s = await state(page);
    assert.equal(s.components.length, 0);
    assert.deepEqual(s.messages, []);
    assertSmallRequests();
    await press(page, 'Control+z');
    assert.equal((await state(page)).components.length, COUNT);
  });

  it('cuts all of them to the clipboard and copies them', async () => {
    await selectAll();
    await press(page, 'Control+c');
    let text = await page.evaluate(() => navigator.clipboard.readText());
    assert.ok(text.includes(`object ${nameOf(COUNT - 1)}: ${CLIENT}`) && text.includes(`object ${nameOf(0)}: ${CLIENT}`));
    await press(page, 'Control+x');
    const s = await state(page);
    assert.equal(s.components.length, 0);
    assert.deepEqual(s.messages, []);
    text = await page.evaluate(() => navigator.clipboard.readText());
    assert.ok(text.includes(`object ${nameOf(COUNT - 1)}: ${CLIENT}`));
    assertSmallRequests();
    await press(page, 'Control+z');
    assert.equal((await state(page)).components.length, COUNT);
  });

  it('sets a property on all of them as one step', async () => {
    await selectAll();
    const tag = valueInput('Tag');
    await tag.fill('42');
    await tag.press('Enter');
    await settle(page);
    assert.deepEqual((await state(page)).messages, []);
    assertSmallRequests();
    assert.equal(await tagOf(nameOf(0)), '42');
    assert.equal(await tagOf(nameOf(COUNT - 1)), '42');
    await hostCommand({ cmd: 'undo' });
    assert.equal(await tagOf(nameOf(COUNT - 1)), '0');
  });

  it('a Ctrl+click on a component of all of them takes it out, with a small request', async () => {
    await selectAll();
    const shown = await page.locator('#surface [data-component]').first().getAttribute('data-component');
    await page.locator(`#surface [data-component="${shown}"]`).click({ modifiers: ['Control'] });
    await settle(page);
    const s = await state(page);
    assert.equal(s.selection.length, COUNT - 1);
    assert.ok(!s.selection.includes(shown));
    assertSmallRequests();
  });

  it('a set refused because another page changed the selection sets nothing, and the row shows the host\'s value',
    async () => {
      await selectAll();
      // Another client selects one component while the set is on its way.
      await page.route('**/api/command', async (route) => {
        if (JSON.parse(route.request().postData()).cmd === 'set') {
          await hostPost(page, '/api/command', { cmd: 'select', names: [nameOf(7)] });
        }
        await route.continue();
      });
      try {
        const tag = valueInput('Tag');
        await tag.fill('9');
        await tag.press('Enter');
        await settle(page);
      } finally {
        await page.unroute('**/api/command');
      }
      const s = await state(page);
      assert.deepEqual(s.selection, [nameOf(7)]);
      assert.equal(s.inspector.find((r) => r.name === 'Tag').value, '0');
      assert.equal(await valueInput('Tag').inputValue(), '0', 'the row shows the host\'s value');
      assert.match(await page.locator('.message-box, [role="alertdialog"]').first().textContent(), /selection has changed/);
      assert.equal(await tagOf(nameOf(7)), '0');
      assert.equal(await tagOf(nameOf(8)), '0');
    });
});
