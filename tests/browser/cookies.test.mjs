// Cookies that a page on another port of 127.0.0.1 plants reach every port
// of that host: the browser sends them with each load of the designer's
// page and assets. However many it keeps, the designer's page loads, draws
// and works, in a new tab and after a reload. A second server on another
// port plays the other page.

import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { after, before, describe, it } from 'node:test';

import { designerSuite, placeFromPalette, settle, state, waitDrawn, watchProblems } from './harness.mjs';

const SERVER = 'TZvTCPServer';
const COOKIES = 40;
const COOKIE_SIZE = 4000;  // name, '=' and value


describe('cookies that a page of another port plants for 127.0.0.1', () => {
  let host;
  let page;
  let other;
  designerSuite((p, h) => { page = p; host = h; }, { fresh: false });

  before(async () => {
    other = createServer((req, res) => {
      res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
      res.end('<!doctype html><title>Another page</title><p>Another page on 127.0.0.1.</p>');
    });
    await new Promise((ready) => other.listen(0, '127.0.0.1', ready));
  });

  after(() => other?.close());

  it('keep neither a new tab nor a reload of the designer from loading, drawing and working', async () => {
    const planter = watchProblems(await page.context().newPage());
    await planter.goto(`http://127.0.0.1:${other.address().port}/`);
    await planter.evaluate(([count, size]) => {
      for (let i = 0; i < count; i += 1) {
        const name = `c${String(i).padStart(2, '0')}`;
        document.cookie = `${name}=${'v'.repeat(size - name.length - 1)}; path=/; max-age=3600`;
      }
    }, [COOKIES, COOKIE_SIZE]);
    assert.deepEqual(planter.problems, []);
    await planter.close();
    const planted = (await page.context().cookies(host.origin)).filter((c) => /^c\d\d$/.test(c.name));
    assert.equal(planted.length, COOKIES, 'the designer\'s origin has every cookie');

    for (const how of ['a new tab', 'a reload']) {
      const tab = how === 'a new tab' ? watchProblems(await page.context().newPage()) : page;
      tab.host = host;
      // Every answer of the host to the tab, and the cookies its page and
      // assets carried there.
      const answers = [];
      const carried = [];
      // The page's own requests to the API send none: what another page
      // planted never travels with them.
      const apiCarried = [];
      const onResponse = (r) => { if (new URL(r.url()).origin === host.origin) answers.push(`${r.status()} ${r.url()}`); };
      const onRequest = async (r) => {
        const url = new URL(r.url());
        if (url.origin === host.origin && (url.pathname === '/' || url.pathname.startsWith('/assets/'))) {
          carried.push(((await r.allHeaders()).cookie ?? '').length);
        } else if (url.origin === host.origin && url.pathname.startsWith('/api/')) {
          apiCarried.push(((await r.allHeaders()).cookie ?? '').length);
        }
      };
      tab.on('response', onResponse);
      tab.on('request', onRequest);
      await (how === 'a new tab' ? tab.goto(host.url) : tab.reload());
      await waitDrawn(tab);
      assert.equal(await tab.locator('#surface [data-component]').count(), (await state(tab)).components.length);
      await placeFromPalette(tab, SERVER);
      tab.off('response', onResponse);
      tab.off('request', onRequest);

      assert.ok(carried.length > 1, `${how}: the page and its assets were loaded`);
      assert.ok(carried.every((length) => length >= COOKIES * COOKIE_SIZE), `${how}: each load carried the cookies`);
      assert.ok(apiCarried.length > 0, `${how}: the page asked the API`);
      assert.deepEqual(apiCarried.filter((length) => length > 0), [], `${how}: no request of the page carried a cookie`);
      assert.deepEqual(answers.filter((a) => !/^(200|204|304) /.test(a)), [], `${how}: every answer was a success`);
      assert.equal(await tab.locator('#notice').isHidden(), true);
      assert.deepEqual(tab.problems, []);
      if (tab !== page) await tab.close();
    }
  });
});
