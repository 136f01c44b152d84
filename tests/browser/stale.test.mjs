// A page whose designer has ended says so and what to do, and stops
// sending: when nothing listens on its port any more, and when another
// designer has started on that port (which refuses this page's token).

import assert from 'node:assert/strict';
import { afterEach, describe, it } from 'node:test';

import { closeDesigner, openDesigner, startHost } from './harness.mjs';

const ENDED = 'The designer has ended';

describe('a page whose designer has ended', () => {
  let page;
  const hosts = [];

  afterEach(async () => {
    if (page) await closeDesigner(page);
    page = null;
    for (const host of hosts.splice(0)) await host.stop();
  });

  // The API requests that the page sends from now on.
  function watchRequests() {
    const seen = [];
    page.on('request', (r) => { if (new URL(r.url()).pathname.startsWith('/api/')) seen.push(r.url()); });
    return seen;
  }

  // The notice shows, and no layer of the page takes input; after it, the
  // user's keys and clicks send nothing.
  async function assertEnded() {
    const notice = page.locator('#notice');
    await notice.waitFor();
    const text = await notice.innerText();
    assert.match(text, new RegExp(ENDED));
    assert.match(text, /Start it again with \.\/run-designer and open the address it prints/);
    assert.equal(await page.locator('#status-text').textContent(), ENDED);
    const inert = await page.evaluate(() => ['designer', 'form-layer', 'page-layer', 'message-layer']
      .filter((id) => !document.getElementById(id).inert));
    assert.deepEqual(inert, [], 'no layer of the page takes input');
    const seen = watchRequests();
    const button = await page.locator('#palette-panel button.palette-button').first().boundingBox();
    await page.mouse.dblclick(button.x + button.width / 2, button.y + button.height / 2);
    await page.keyboard.press('ArrowRight');
    await page.waitForTimeout(2500);
    assert.deepEqual(seen, [], 'nothing is sent once the page knows');
  }

  it('says so once nothing answers on its port', async () => {
    const host = await startHost();
    hosts.push(host);
    page = await openDesigner(host);
    await host.stop();
    await assertEnded();
  });

  it('says so when another designer has started on its port', async () => {
    const first = await startHost();
    hosts.push(first);
    page = await openDesigner(first);
    // The page's tries wait until the new designer listens, so that they
    // reach it rather than an empty port.
    let release;
    const started = new Promise((done) => { release = done; });
    const refusals = [];
    page.on('response', (r) => { if (r.status() === 401) refusals.push(new URL(r.url()).pathname); });
    await page.route('**/api/**', async (route) => { await started; await route.continue(); });
    await first.stop();
    const second = await startHost(['--port', String(first.port)]);
    hosts.push(second);
    assert.equal(second.port, first.port);
    release();
    await assertEnded();
    assert.ok(refusals.length > 0, 'the new designer refused the old token');
  });
});
