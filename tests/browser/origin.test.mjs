// The run's token stays with the designer's page. It reaches the host only in
// the X-Zv-Token header of the page's own requests: never in a cookie (a
// host's cookies reach all of its ports) and never in an address the page
// shows. A second server on another port of 127.0.0.1 plays the other
// origin: it records every request it gets, and its page tries the
// designer's API from there. Then the printed address: opened in a second
// tab, again in the same tab, reloaded, and a tab without a usable token.

import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { after, before, describe, it } from 'node:test';

import { designerSuite, placeFromPalette, settle, state, waitDrawn, watchProblems } from './harness.mjs';

const SERVER = 'TZvTCPServer';
const OPEN_THE_ADDRESS = 'Open the address that zarvo-ide printed';
const same = (a, b) => JSON.stringify(a) === JSON.stringify(b);


describe('another origin on 127.0.0.1', () => {
  let host;
  let page;
  let other;
  let otherOrigin;
  let otherPage;
  const received = [];       // the other server's requests: { path, headers }
  const sent = [];           // the designer page's requests to its host: { path, headers }
  designerSuite((p, h) => { page = p; host = h; }, { fresh: false });

  before(async () => {
    other = createServer((req, res) => {
      received.push({ path: req.url, headers: req.headers });
      const html = req.url === '/';
      res.writeHead(200, { 'Content-Type': html ? 'text/html; charset=utf-8' : 'text/plain' });
      res.end(html ? '<!doctype html><title>Another page</title><p>Another page on 127.0.0.1.</p>' : 'ok');
    });
    await new Promise((ready) => other.listen(0, '127.0.0.1', ready));
    otherOrigin = `http://127.0.0.1:${other.address().port}`;
    page.on('request', async (request) => {
      const url = new URL(request.url());
      if (url.origin === host.origin) sent.push({ path: url.pathname, headers: await request.allHeaders() });
    });
    // Loaded again, so that the page's first requests are seen too.
    await page.reload();
    await waitDrawn(page);
  });

  after(() => other?.close());

  // What the other origin's page sends to its own server, on paths under
  // /api too, where a cookie of path /api would go.
  async function visitOther() {
    await otherPage.goto(`${otherOrigin}/`);
    await otherPage.evaluate(async () => {
      await fetch('/api/state');
      await fetch('/api/command', { method: 'POST', body: '{}' });
      await new Promise((done) => { const img = new Image(); img.onload = img.onerror = done; img.src = '/api/bitmap/X'; });
    });
  }

  const mentionsToken = (headers) => Object.entries(headers).some(([name, value]) => name === 'x-zv-token'
    || String(value).includes(host.token) || (name === 'cookie' && /(^|;\s*)zv_token=/.test(value)));

  it('sends the token to no other port, with the designer in use and both pages open', async () => {
    await placeFromPalette(page, SERVER);
    otherPage = watchProblems(await page.context().newPage());
    await visitOther();
    await placeFromPalette(page, SERVER);
    await visitOther();

    assert.ok(received.some((r) => r.path.startsWith('/api/')), 'the other server was asked under /api');
    assert.deepEqual(received.filter((r) => mentionsToken(r.headers)), []);
    assert.equal(page.url(), `${host.origin}/`, 'the address bar has no token');
    assert.equal(await page.evaluate(() => document.cookie), '');
    assert.deepEqual((await page.context().cookies()).filter((c) => c.value.includes(host.token)), []);

    const api = sent.filter((r) => r.path.startsWith('/api/'));
    assert.ok(api.some((r) => r.path === '/api/command'), 'the page sent commands');
    assert.ok(api.some((r) => r.path.startsWith('/api/bitmap/')), 'the page fetched bitmaps');
    for (const { path, headers } of api) {
      assert.equal(headers['x-zv-token'], host.token, `${path} carries the token's header`);
      assert.equal(headers.cookie, undefined, `${path} carries no cookie`);
    }
    assert.deepEqual(page.problems, []);
  });

  it('takes no notice of a zv_token cookie that the other origin sets, also after a reload', async () => {
    await otherPage.evaluate(() => {
      document.cookie = 'zv_token=x; path=/api';
      document.cookie = 'zv_token=x; path=/';
    });
    const planted = (await page.context().cookies(`${host.origin}/api/state`)).filter((c) => c.name === 'zv_token');
    assert.equal(planted.length, 2, 'both cookies are the designer\'s origin\'s too');

    await placeFromPalette(page, SERVER);
    const [load] = await Promise.all([page.waitForResponse(`${host.origin}/`), page.reload()]);
    assert.match((await load.request().allHeaders()).cookie ?? '', /zv_token=x/, 'the reload carried the cookie');
    await waitDrawn(page);
    assert.equal(page.url(), `${host.origin}/`);
    assert.equal(await page.locator('#surface [data-component]').count(), (await state(page)).components.length);
    await placeFromPalette(page, SERVER);
    assert.equal(await page.locator('#notice').isHidden(), true);
    assert.notEqual(await page.locator('#status-text').textContent(), OPEN_THE_ADDRESS);
    assert.deepEqual(page.problems, []);
  });

  it('lets the other origin\'s page read nothing of the API and change nothing', async () => {
    const before = await state(page);
    const tried = await otherPage.evaluate(async (origin) => {
      const read = async (init) => {
        try {
          const response = await fetch(`${origin}/api/state`, init);
          return { type: response.type, status: response.status, text: await response.text() };
        } catch (err) {
          return { error: err.name };
        }
      };
      const image = (src) => new Promise((done) => {
        const img = new Image();
        img.onload = () => done('load');
        img.onerror = () => done('error');
        img.src = src;
      });
      const body = JSON.stringify({ cmd: 'place', class: 'TZvTCPServer' });
      for (const init of [
        { mode: 'no-cors', headers: { 'Content-Type': 'text/plain' } },
        { mode: 'no-cors', credentials: 'include', headers: { 'Content-Type': 'text/plain' } },
        { headers: { 'Content-Type': 'application/json' } },
      ]) {
        await fetch(`${origin}/api/command`, { method: 'POST', body, ...init }).catch(() => {});
      }
      return {
        cors: await read({}),
        noCors: await read({ mode: 'no-cors' }),
        noCorsWithCookies: await read({ mode: 'no-cors', credentials: 'include' }),
        bitmap: await image(`${origin}/api/bitmap/TZvTCPServer`),
      };
    }, host.origin);
    // Refused outright (the host's answers are for its own origin only), or
    // at most an opaque answer that shows nothing.
    const nothing = (r) => r.error === 'TypeError' || same(r, { type: 'opaque', status: 0, text: '' });
    for (const mode of ['cors', 'noCors', 'noCorsWithCookies']) assert.ok(nothing(tried[mode]), `${mode}: ${JSON.stringify(tried[mode])}`);
    assert.equal(tried.bitmap, 'error', 'the bitmap does not load');
    const after = await state(page);
    assert.equal(after.version, before.version, 'the state did not change');
    assert.deepEqual(after.components, before.components);
  });
});

describe('the printed address', () => {
  let host;
  let page;
  designerSuite((p, h) => { page = p; host = h; }, { fresh: false });

  // The notice that the page shows without a token the host takes, and the
  // requests to the API that such a page sends in 1.5 s: it asks once and
  // then waits for the address, not in a loop.
  async function refusedPage(address) {
    const tab = watchProblems(await page.context().browser().newPage());
    const api = [];
    tab.on('request', (r) => { if (new URL(r.url()).pathname.startsWith('/api/')) api.push(r.url()); });
    await tab.goto(address);
    await tab.locator('#notice').waitFor();
    await tab.waitForTimeout(1500);
    const seen = {
      notice: await tab.locator('#notice').innerText(),
      status: await tab.locator('#status-text').textContent(),
      version: await tab.evaluate(() => document.body.dataset.version),
      requests: api.length,
      url: tab.url(),
    };
    await tab.close();
    return seen;
  }

  it('works in a second tab, again in the same tab, and after reloads', async () => {
    const tab = watchProblems(await page.context().newPage());
    tab.host = host;
    await tab.goto(host.url);
    await waitDrawn(tab);
    assert.equal(tab.url(), `${host.origin}/`, 'the token left the address bar');
    await placeFromPalette(tab, SERVER);
    await page.bringToFront();
    await page.waitForFunction((n) => document.querySelectorAll('#surface [data-component]').length === n,
      (await state(page)).components.length);

    await tab.reload();
    await waitDrawn(tab);
    await placeFromPalette(tab, SERVER);

    // The printed address again in the same tab: only its fragment differs.
    await tab.goto(host.url);
    await tab.waitForURL(`${host.origin}/`);
    await placeFromPalette(tab, SERVER);
    await tab.reload();
    await waitDrawn(tab);
    await placeFromPalette(tab, SERVER);

    // A fragment's token wins over the one the tab holds, on a new load and
    // on a fragment's change: a wrong one is refused, and the printed
    // address brings the page back.
    const wrong = `${host.origin}/#token=${'0'.repeat(64)}`;
    for (const away of [true, false]) {
      if (away) await tab.goto('about:blank');
      await tab.goto(wrong);
      await tab.locator('#notice').waitFor();
      assert.equal(await tab.locator('#status-text').textContent(), OPEN_THE_ADDRESS);
      if (away) await tab.goto('about:blank');
      await tab.goto(host.url);
      await waitDrawn(tab);
      assert.equal(await tab.locator('#notice').isHidden(), true);
      await placeFromPalette(tab, SERVER);
    }
    assert.deepEqual(tab.problems.filter((p) => !/status of 401/.test(p)), []);
    await tab.close();
  });

  const REFUSED = [
    { what: 'without a token', address: (h) => `${h.origin}/`, requests: 0 },
    { what: 'with a token the host refuses', address: (h) => `${h.origin}/#token=${'0'.repeat(64)}`, requests: 1 },
  ];
  for (const { what, address, requests } of REFUSED) {
    it(`says to open the printed address ${what}, and does not keep asking`, async () => {
      const seen = await refusedPage(address(host));
      assert.match(seen.notice, new RegExp(OPEN_THE_ADDRESS));
      assert.deepEqual({ status: seen.status, version: seen.version, requests: seen.requests, url: seen.url },
        { status: OPEN_THE_ADDRESS, version: '0', requests, url: `${host.origin}/` });
    });
  }
});
