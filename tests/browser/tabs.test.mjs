// Many tabs of one designer in one browser. A browser opens only six
// connections to one host and port, so an event stream per tab would leave a
// seventh tab undrawn and every command unsent; the tabs share one stream,
// which one tab reads for the others. Twenty tabs in one browser context:
// each draws the form and places a component from the palette, and every
// tab then shows all of them; the tab that reads the stream closes, another
// takes it over, and the next change shows in every tab; the designer ends,
// and every tab says so. Each wait is bounded, so that a tab that never
// draws fails the test rather than hanging it.

import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { hostCommand, launchBrowser, proxyTo, screenshot, settle, startHost, state, watchProblems } from './harness.mjs';

const TABS = 20;
const SERVER = 'TZvTCPServer';
const ENDED = 'The designer has ended';
const LOST = 'The connection to the designer host is lost; retrying...';

// A wait that polls by the clock, not by animation frames as Playwright's
// does unless told: a tab behind another may draw no frames (a browser with
// windows draws none for it; this headless one does).
const waitIn = (tab, test, arg) => tab.waitForFunction(test, arg, { polling: 100 });

const statusIs = (tab, text) => waitIn(tab, (t) => document.getElementById('status-text').textContent === t, text);

// What a tab shows: its state's version and the components on its form.
const shown = (tab) => tab.evaluate(() => ({
  version: Number(document.body.dataset.version),
  components: [...document.querySelectorAll('#surface [data-component]')].map((e) => e.dataset.component).sort(),
}));

describe('twenty tabs of one designer in one browser', () => {
  let host;
  let nextRun;                       // the designer started on the port after it
  let browser;
  let context;
  let tabs = [];
  const streams = new Map();         // tab -> the /api/events requests it sent
  const placedBy = new Map();        // tab -> the component it placed last

  before(async () => {
    host = await startHost();
    browser = await launchBrowser();
    context = await browser.newContext({ viewport: { width: 1100, height: 700 } });
    context.setDefaultTimeout(15_000);
  });

  after(async () => {
    await browser?.close();
    await host?.stop();
    await nextRun?.stop();
  });

  const readers = () => tabs.filter((tab) => streams.get(tab) > 0);

  // A component placed from the tab's palette, as a user does; its name.
  async function placeFrom(tab) {
    await tab.bringToFront();
    const before = (await state(tab)).components.length;
    await tab.getByRole('searchbox', { name: 'Find:' }).fill(SERVER);
    await tab.locator('#palette-panel').getByRole('button', { name: SERVER, exact: true }).dblclick();
    await settle(tab);
    const { components } = await state(tab);
    assert.equal(components.length, before + 1, 'the click placed a component');
    const { name } = components.at(-1);
    await tab.locator(`#surface [data-component="${name}"]`).waitFor();
    placedBy.set(tab, name);
    return name;
  }

  // Every tab shows the host's version and exactly its components.
  async function assertEveryTabShowsTheHost() {
    const s = await state(tabs[0]);
    const names = s.components.map((c) => c.name).sort();
    for (const [i, tab] of tabs.entries()) {
      await waitIn(tab, (v) => Number(document.body.dataset.version) >= v, s.version)
        .catch(() => assert.fail(`tab ${i} never showed version ${s.version}`));
      assert.deepEqual(await shown(tab), { version: s.version, components: names }, `tab ${i}`);
    }
  }

  // No tab says that it has lost the host, or reported a problem.
  async function assertEveryTabReady() {
    for (const [i, tab] of tabs.entries()) {
      assert.equal(await tab.locator('#status-text').textContent(), `Placed ${placedBy.get(tab)}`, `tab ${i}`);
      assert.deepEqual(tab.problems, [], `tab ${i}`);
    }
  }

  it('lets every tab draw the form and change it, with one event stream among them', { timeout: 300_000 }, async () => {
    for (let i = 0; i < TABS; i++) {
      const tab = watchProblems(await context.newPage());
      tab.host = host;
      tab.on('request', (r) => {
        if (new URL(r.url()).pathname === '/api/events') streams.set(tab, (streams.get(tab) ?? 0) + 1);
      });
      tabs.push(tab);
      await tab.goto(host.url);
      await waitIn(tab, () => Number(document.body.dataset.version) > 0)
        .catch(() => assert.fail(`tab ${i} never drew the form`));
      assert.equal(await tab.locator('#notice').isHidden(), true);
      // Nothing has changed since the tabs before it opened: a tab that does
      // not read the stream asks the one that does how it is, and hears at
      // once, well before the host's first ping (15 s after the last event),
      // which would say that the stream is open too.
      await tab.waitForFunction(() => document.getElementById('status-text').textContent === 'Ready', null,
        { polling: 100, timeout: 5_000 }).catch(() => assert.fail(`tab ${i} never said Ready`));
    }
    const placed = [];
    for (const tab of tabs) placed.push(await placeFrom(tab));
    assert.equal(new Set(placed).size, TABS);
    await assertEveryTabShowsTheHost();
    assert.equal((await state(tabs[0])).components.length, TABS);
    assert.equal(readers().length, 1, 'one tab reads the event stream');
    assert.equal(streams.get(readers()[0]), 1, 'and opened it once');
    await assertEveryTabReady();
  });

  it('hands the stream to another tab when the tab that reads it closes', { timeout: 120_000 }, async () => {
    const [leader] = readers();
    await leader.close();
    tabs = tabs.filter((tab) => tab !== leader);
    streams.delete(leader);
    for (let waited = 0; readers().length === 0; waited += 50) {
      assert.ok(waited < 15_000, 'no other tab took the stream over');
      await new Promise((r) => setTimeout(r, 50));
    }
    assert.equal(readers().length, 1, 'one tab took it over');
    const [next] = readers();
    // The change comes from a tab that does not read the stream, and every
    // other tab learns of it from the one that does.
    const maker = tabs.find((tab) => tab !== next);
    const name = await placeFrom(maker);
    await assertEveryTabShowsTheHost();
    const follower = tabs.find((tab) => tab !== next && tab !== maker);
    await follower.bringToFront();
    await follower.locator(`#surface [data-component="${name}"]`).waitFor();
    await screenshot(follower, 'tabs-follower.png');
    await assertEveryTabReady();
    assert.equal(streams.get(next), 1);
  });

  it('says in every tab that the designer has ended, once the tab that reads the stream knows', { timeout: 120_000 }, async () => {
    const [leader] = readers();
    const before = new Map(streams);
    await host.stop();
    for (const [i, tab] of tabs.entries()) {
      await statusIs(tab, ENDED).catch(() => assert.fail(`tab ${i} never said that the designer has ended`));
      assert.match(await tab.locator('#notice').innerText(), new RegExp(ENDED));
    }
    // The other tabs heard it from that tab: none tried the stream itself.
    for (const tab of tabs) if (tab !== leader) assert.equal(streams.get(tab), before.get(tab));
  });

  it('tells a tab that opens later with the ended run\'s token that the designer has ended', async () => {
    // Another designer on the port serves the page; the new tab's requests
    // to the API never get an answer, so only the old tabs can tell it.
    nextRun = await startHost(['--port', String(host.port)]);
    assert.equal(nextRun.port, host.port);
    const tab = watchProblems(await context.newPage());
    const api = [];
    tab.on('request', (r) => { if (new URL(r.url()).pathname.startsWith('/api/')) api.push(new URL(r.url()).pathname); });
    await tab.route('**/api/**', () => {});
    await tab.goto(host.url);
    await statusIs(tab, ENDED);
    assert.match(await tab.locator('#notice').innerText(), new RegExp(ENDED));
    assert.deepEqual(api.filter((path) => path === '/api/events'), [], 'it read no stream');
  });
});

// A proxy on another port that passes every request on to the host, and can
// drop the event streams it passes and refuse the next ones (503).
async function startProxy(host) {
  const proxy = { refuse: 0, streams: new Set(), pings: 0, onPing: null };
  const server = await proxyTo(host, (req, res, pass) => {
    const events = req.url === '/api/events';
    if (events && proxy.refuse > 0) {
      proxy.refuse--;
      res.writeHead(503, { 'Content-Type': 'application/json' });
      res.end('{"error":"not now"}');
      return;
    }
    pass((answer) => {
      res.writeHead(answer.statusCode, answer.headers);
      if (events) {
        proxy.streams.add(res);
        res.on('close', () => { proxy.streams.delete(res); answer.destroy(); });
        answer.on('data', (chunk) => {
          if (!String(chunk).startsWith(': ping')) return;
          proxy.pings++;
          proxy.onPing?.();
        });
      }
      answer.pipe(res);
    });
  });
  proxy.origin = server.origin;
  proxy.drop = () => { for (const res of proxy.streams) res.destroy(); };
  proxy.close = () => {
    proxy.drop();
    server.close();
  };
  return proxy;
}

// A lost stream, and a tab that reads it but has gone quiet, shown in the
// tabs that do not read it. The context's clock is Playwright's, so that the
// silence that counts as a lost connection passes at once.
describe('a lost event stream, in the tabs that share it', () => {
  let host;
  let proxy;
  let browser;
  let context;
  const tabs = [];
  let leader;
  let followers;

  before(async () => {
    host = await startHost();
    proxy = await startProxy(host);
    browser = await launchBrowser();
    context = await browser.newContext({ viewport: { width: 1100, height: 700 } });
    context.setDefaultTimeout(15_000);
    await context.clock.install();
    const streams = new Map();
    for (let i = 0; i < 3; i++) {
      const tab = watchProblems(await context.newPage());
      tab.host = host;
      tab.on('request', (r) => {
        if (new URL(r.url()).pathname === '/api/events') streams.set(tab, (streams.get(tab) ?? 0) + 1);
      });
      tabs.push(tab);
      await tab.goto(`${proxy.origin}/#token=${host.token}`);
      await statusIs(tab, 'Ready');
    }
    leader = tabs.find((tab) => streams.has(tab));
    followers = tabs.filter((tab) => tab !== leader);
    assert.equal(followers.length, 2, 'one tab reads the stream');
  });

  after(async () => {
    await browser?.close();
    proxy?.close();
    await host?.stop();
  });

  // What each tab shows is the host's state.
  async function assertEveryTabShows(name) {
    const { version } = await state(tabs[0]);
    for (const tab of tabs) {
      await tab.locator(`#surface [data-component="${name}"]`).waitFor();
      await waitIn(tab, (v) => Number(document.body.dataset.version) === v, version);
    }
  }

  it('says so in every tab while the stream is lost, and shows what changed meanwhile once it is back', async () => {
    proxy.refuse = 2;
    proxy.drop();
    for (const tab of tabs) await statusIs(tab, LOST);
    const { name } = await hostCommand(tabs[0], { cmd: 'place', class: SERVER });
    for (const tab of tabs) await statusIs(tab, 'Ready');
    await assertEveryTabShows(name);
    // The dropped stream and the refused tries reach the leader's console only.
    assert.deepEqual(leader.problems.filter((p) => !/Failed to load resource/.test(p)), []);
    for (const tab of followers) assert.deepEqual(tab.problems, []);
  });

  it('keeps the other tabs Ready while nothing changes, passing the host\'s pings on', { timeout: 60_000 }, async () => {
    // The host pings a stream after 15 s without an event; from the last
    // change on, the followers hear nothing else.
    let timer;
    await new Promise((done) => {
      proxy.onPing = done;
      timer = setTimeout(done, 30_000);
    });
    clearTimeout(timer);
    assert.ok(proxy.pings > 0, 'the host pinged the stream');
    await leader.waitForTimeout(200);
    // 55 s after the last change, 40 s after the ping.
    await context.clock.fastForward('00:40');
    for (const tab of tabs) assert.equal(await tab.locator('#status-text').textContent(), 'Ready');
  });

  it('says so in the other tabs when the tab that reads the stream has said nothing for too long', async () => {
    // The followers hear from it last now.
    await assertEveryTabShows((await hostCommand(leader, { cmd: 'place', class: SERVER })).name);
    // The leader reads on but its messages reach no tab, as if it hung.
    await leader.evaluate(() => {
      window.zvPost = BroadcastChannel.prototype.postMessage;
      BroadcastChannel.prototype.postMessage = () => {};
    });
    await context.clock.fastForward('00:30');
    for (const tab of followers) assert.equal(await tab.locator('#status-text').textContent(), 'Ready');
    await context.clock.fastForward('00:20');
    for (const tab of followers) await statusIs(tab, LOST);
    await leader.evaluate(() => { BroadcastChannel.prototype.postMessage = window.zvPost; });
    const { name } = await hostCommand(leader, { cmd: 'place', class: SERVER });
    for (const tab of tabs) await statusIs(tab, 'Ready');
    await assertEveryTabShows(name);
  });
});
