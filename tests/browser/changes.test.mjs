// The page after the first state: each new version comes as the parts that
// changed, and the page draws only those. Through a proxy on another port
// that passes every request on to the host, records the events of the
// stream and the state requests, and can drop change events (as the host
// drops them for a slow reader) or cut the stream inside one. A page that
// missed versions, one whose stream was cut and a tab opened later all show
// the host's whole state.

import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, describe, it } from 'node:test';

import {
  closeDesigner, designerSuite, eachEvent, hostGet, hostPost, openDesigner, proxyTo, settle, state, waitForState,
} from './harness.mjs';

const NO_CHANGES = 'this host sends whole states only (GET /api/state has no "parts")';

async function startProxy(host) {
  const proxy = {
    events: [], stateRequests: [], stateAnswers: [], dropChanges: false, cutNextChange: false, holdChanges: 0, streams: 0,
  };
  const server = await proxyTo(host, (req, res, pass) => {
    const url = new URL(req.url, 'http://proxy');
    if (url.pathname === '/api/state') proxy.stateRequests.push(url.search);
    const events = url.pathname === '/api/events';
    pass((answer) => {
      res.writeHead(answer.statusCode, answer.headers);
      if (url.pathname === '/api/state') {
        const record = { search: url.search, body: '' };
        proxy.stateAnswers.push(record);
        answer.on('data', (chunk) => { record.body += chunk; });
      }
      if (!events || answer.statusCode !== 200) { answer.pipe(res); return; }
      proxy.streams++;
      res.on('close', () => answer.destroy());
      eachEvent(answer, (event) => {
        if (res.destroyed) return;
        const block = `${event}\n\n`;
        const type = /^event: (.*)$/m.exec(block)?.[1];
        const data = /^data: (.*)$/m.exec(block)?.[1];
        if (type) proxy.events.push({ type, size: Buffer.byteLength(data), data: JSON.parse(data), dropped: false });
        if (type === 'change' && proxy.cutNextChange) {
          proxy.cutNextChange = false;
          proxy.events.at(-1).dropped = true;
          res.write(block.slice(0, block.length >> 1));
          setTimeout(() => res.destroy(), 50);
        } else if (type === 'change' && proxy.dropChanges) {
          proxy.events.at(-1).dropped = true;
        } else if (type === 'change' && proxy.holdChanges) {
          // Timers of one delay run in their order.
          setTimeout(() => { if (!res.destroyed) res.write(block); }, proxy.holdChanges);
        } else {
          res.write(block);
        }
      });
    });
  });
  proxy.origin = server.origin;
  proxy.close = () => { server.closeAllConnections(); server.close(); };
  return proxy;
}

// The state as the page holds it (the module's live binding).
const pageState = (page) => page.evaluate(async () => (await import('/assets/state.js')).S);

const withoutParts = ({ parts, ...rest }) => rest;

// What the page draws of a state, read from the page.
function drawnDigest(page) {
  return page.evaluate(() => ({
    title: document.getElementById('app-title').textContent,
    file: document.getElementById('status-file').textContent,
    tabs: [...document.querySelectorAll('#palette-tabs [role=tab]')].map((t) => t.textContent),
    classes: [...document.querySelectorAll('#palette-panel button.palette-button')].map((b) => b.dataset.class),
    components: [...document.querySelectorAll('#surface [data-component]')].map((el) => `${el.dataset.component} ${el.getAttribute('aria-selected')}`),
    chooser: document.getElementById('inspector-component').value,
    rows: [...document.querySelectorAll('#inspector-rows tr[data-prop]')].map((tr) => `${tr.dataset.prop}=${tr.querySelector('input').value}`),
  }));
}

// The rows of the inspector's component chooser, its list opened and closed
// again (a small form's rows are all drawn), in their order.
async function chooserRows(page) {
  await page.locator('#chooser-button').click();
  const rows = await page.locator('#chooser-list [role=option]').evaluateAll((els) => els
    .sort((a, b) => Number(a.getAttribute('aria-posinset')) - Number(b.getAttribute('aria-posinset')))
    .map((el) => el.textContent));
  await page.keyboard.press('Escape');
  return rows;
}

// Waits until the page shows the host's current version; that state, whole.
async function caughtUp(page) {
  const s = await state(page);
  await page.waitForFunction((v) => Number(document.body.dataset.version) === v, s.version);
  return s;
}

async function post(page, body) {
  const response = await hostPost(page, '/api/command', body);
  assert.ok(response.ok(), `${JSON.stringify(body)}: ${response.status()}`);
  return response.json();
}

describe('changes, not states', () => {
  let host;
  let proxy;
  let page;
  let changes = false;
  // The cut stream is reported by the browser.
  designerSuite((p, h) => { page = p; host = h; }, {
    fresh: false,
    ignore: /Failed to load resource|ERR_/,
    open: async (h) => {
      const first = await fetch(`${h.origin}/api/state`, { headers: { 'X-Zv-Token': h.token } });
      changes = 'parts' in (await first.json());
      proxy = await startProxy(h);
      return { address: `${proxy.origin}/#token=${h.token}` };
    },
  });

  after(() => proxy?.close());

  it('sends a property set as the parts it changed and draws only those', async (t) => {
    if (!changes) { t.skip(NO_CHANGES); return; }
    const { name } = await post(page, { cmd: 'place', class: 'TZvTCPServer' });
    await caughtUp(page);
    // Elements of the parts that the set leaves alone, marked: drawn again,
    // they would be new elements without the mark.
    await page.evaluate((component) => {
      document.querySelector('#palette-panel button.palette-button').zvKept = true;
      document.querySelector(`#surface [data-component="${component}"]`).zvKept = true;
    }, name);
    const before = (await pageState(page)).version;
    const from = proxy.events.length;
    const field = page.getByRole('textbox', { name: 'DefaultPort', exact: true });
    await field.fill('8088');
    await field.press('Enter');
    // The set reaches the host after the key: its state is awaited, then the page's.
    await waitForState(page, (s) => s.inspector.find((r) => r.name === 'DefaultPort')?.value === '8088', 'the set');
    const whole = await caughtUp(page);
    assert.equal(whole.inspector.find((r) => r.name === 'DefaultPort').value, '8088');
    assert.equal(await field.inputValue(), '8088');

    const sent = proxy.events.slice(from);
    assert.ok(sent.length > 0, 'the set came on the stream');
    assert.ok(sent.every((e) => e.type === 'change'), 'no whole state after the first');
    assert.equal(sent[0].data.since, before, 'the first change follows the version the page had');
    for (const e of sent) {
      for (const part of ['components', 'palette', 'dialogs', 'packages', 'available']) {
        assert.ok(!(part in e.data.changes), `a set sends no "${part}"`);
      }
    }
    assert.ok(sent.some((e) => 'inspector' in e.data.changes), 'the inspector changed');
    const wholeSize = Buffer.byteLength(JSON.stringify(whole));
    assert.ok(sent.every((e) => e.size * 4 < wholeSize), `changes of ${sent.map((e) => e.size)} bytes against a whole state of ${wholeSize}`);

    assert.deepEqual(await page.evaluate((component) => [
      document.querySelector('#palette-panel button.palette-button').zvKept,
      document.querySelector(`#surface [data-component="${component}"]`).zvKept,
    ], name), [true, true], 'the palette and the form were not drawn again');
    assert.deepEqual(await pageState(page), withoutParts(whole));
  });

  it('takes a placement, a deletion and a rename as splices of the components and draws the host\'s', async (t) => {
    if (!changes) { t.skip(NO_CHANGES); return; }
    await post(page, { cmd: 'place', class: 'TZvUDPServer' });
    const { name: doomed } = await post(page, { cmd: 'place', class: 'TZvUDPServer' });
    await post(page, { cmd: 'place', class: 'TZvUDPServer' });
    await caughtUp(page);
    const steps = [
      { cmd: 'place', class: 'TZvTCPServer' },
      { cmd: 'delete', component: doomed },
      { cmd: 'set', component: (await state(page)).components.at(-1).name, property: 'Name', value: 'Renamed' },
    ];
    for (const step of steps) {
      const from = proxy.events.length;
      const requestsFrom = proxy.stateRequests.length;
      await post(page, step);
      const whole = await caughtUp(page);
      const sent = proxy.events.slice(from).filter((e) => e.type === 'change');
      assert.ok(sent.some((e) => 'componentsSplice' in e.data.changes), `${step.cmd} came as a splice`);
      // A placement's splice and the last one's rename reach the list's end.
      assert.deepEqual(proxy.stateRequests.slice(requestsFrom), [], `${step.cmd}: the page applied it, asking for nothing`);
      assert.ok(sent.every((e) => !('components' in e.data.changes)), `${step.cmd} sent no whole list`);
      assert.deepEqual(await pageState(page), withoutParts(whole));
      const drawn = await drawnDigest(page);
      assert.deepEqual(drawn.components.map((c) => c.split(' ')[0]), whole.components.map((c) => c.name), `${step.cmd} drawn`);
      // The form first, then its components.
      assert.deepEqual(await chooserRows(page),
        [`${whole.form.name}: ${whole.form.class}`, ...whole.components.map((c) => `${c.name}: ${c.class}`)]);
    }
    assert.ok((await state(page)).components.some((c) => c.name === 'Renamed'));
  });

  it('takes keys in a dialog as patches of its controls and holds the host\'s dialogs', async (t) => {
    if (!changes) { t.skip(NO_CHANGES); return; }
    const { name } = await post(page, { cmd: 'place', class: 'TZvTCPServer' });
    await post(page, { cmd: 'edit', component: name, property: 'Bindings' });
    const dialog = page.getByRole('dialog', { name: 'Binding Editor' });
    await dialog.waitFor();
    const form = (await caughtUp(page)).dialogs.at(-1).id;
    try {
      await dialog.locator('[data-control="btnNew"]').click();
      await settle(page);
      const port = dialog.locator('[data-control="edtPort"] input, input[data-control="edtPort"]').first();
      await port.click();
      await settle(page);
      const before = (await caughtUp(page)).version;
      const from = proxy.events.length;
      const requestsFrom = proxy.stateRequests.length;
      for (const key of '12') {
        await page.keyboard.type(key);
        await settle(page);
      }
      const whole = await caughtUp(page);
      const typed = whole.dialogs.at(-1).controls.find((c) => c.name === 'edtPort');
      assert.match(typed.text, /12$/);
      const sent = proxy.events.slice(from).filter((e) => e.type === 'change');
      assert.ok(sent.some((e) => 'dialogsPatch' in e.data.changes), 'the keys came as patches');
      assert.ok(sent.every((e) => !('dialogs' in e.data.changes)), 'no whole dialogs sent');
      assert.deepEqual(proxy.stateRequests.slice(requestsFrom), [], 'the page applied the patches, asking for nothing');
      const old = await (await hostGet(page, `/api/state?since=${sent[0].data.since}`)).text();
      t.diagnostic(`a key in the port box: a change event of ${sent[0].size} bytes (${Object.keys(sent[0].data.changes)}; ${
        Buffer.byteLength(JSON.stringify(sent[0].data.changes.dialogsPatch))} of them the patch); with the whole dialogs ${Buffer.byteLength(old)}`);
      assert.deepEqual(await pageState(page), withoutParts(whole));
      assert.equal(await port.inputValue(), typed.text, 'the port box drawn');
    } finally {
      await hostPost(page, '/api/input', { form, kind: 'close' });
      await dialog.waitFor({ state: 'detached' });
    }
    assert.deepEqual((await caughtUp(page)).dialogs, []);
  });

  it('catches up with the versions it missed and shows the whole state', async (t) => {
    if (!changes) { t.skip(NO_CHANGES); return; }
    await caughtUp(page);
    const missedFrom = (await pageState(page)).version;
    const from = proxy.events.length;
    const requestsFrom = proxy.stateRequests.length;
    proxy.dropChanges = true;
    // Sent by another client, so that the page hears of them only on the
    // stream, which loses them.
    const { name } = await post(page, { cmd: 'place', class: 'TZvUDPServer' });
    await post(page, { cmd: 'select', names: [name] });
    const missed = await post(page, { cmd: 'set', component: name, property: 'DefaultPort', value: '9099' });
    const dropped = proxy.events.slice(from).filter((e) => e.dropped);
    assert.ok(dropped.length >= 2, `${dropped.length} changes dropped`);
    assert.equal(await page.evaluate(() => Number(document.body.dataset.version)), missedFrom, 'the page missed them');
    proxy.dropChanges = false;

    const last = await post(page, { cmd: 'select', names: [] });
    assert.ok(last.version > missed.version);
    const whole = await caughtUp(page);
    assert.ok(proxy.stateRequests.slice(requestsFrom).includes(`?since=${missedFrom}`),
      `asked for what changed since ${missedFrom}: ${proxy.stateRequests.slice(requestsFrom)}`);
    assert.ok(!proxy.stateRequests.slice(requestsFrom).includes(''), 'no whole state fetched');
    // What it missed of the components came as a splice of the list it had.
    const caught = JSON.parse(proxy.stateAnswers.find((a) => a.search === `?since=${missedFrom}`).body);
    assert.ok('componentsSplice' in caught.changes && !('components' in caught.changes),
      `the catch-up brought ${Object.keys(caught.changes)}`);
    assert.deepEqual(await pageState(page), withoutParts(whole));
    assert.ok((await drawnDigest(page)).components.includes(`${name} false`));
  });

  it('shows the whole state after its stream is cut inside a change', async (t) => {
    if (!changes) { t.skip(NO_CHANGES); return; }
    await caughtUp(page);
    const streams = proxy.streams;
    proxy.cutNextChange = true;
    const { name } = await post(page, { cmd: 'place', class: 'TZvTCPServer' });
    await page.waitForFunction((n) => document.querySelector(`#surface [data-component="${n}"]`), name);
    assert.ok(proxy.streams > streams, 'the page opened the stream again');
    assert.ok(!proxy.cutNextChange, 'a change was cut');
    let whole = await caughtUp(page);
    assert.deepEqual(await pageState(page), withoutParts(whole));
    // The new stream's changes follow its whole state.
    await post(page, { cmd: 'select', names: [name] });
    whole = await caughtUp(page);
    assert.deepEqual(await pageState(page), withoutParts(whole));
    assert.ok((await drawnDigest(page)).components.includes(`${name} true`));
  });

  it('draws in a tab opened later the same state as in the first', async (t) => {
    if (!changes) { t.skip(NO_CHANGES); return; }
    const whole = await caughtUp(page);
    const second = await openDesigner(host);
    try {
      await second.waitForFunction((v) => Number(document.body.dataset.version) === v, whole.version);
      assert.deepEqual(await pageState(second), withoutParts(whole));
      assert.deepEqual(await drawnDigest(second), await drawnDigest(page));
      // A change made in the second tab reaches both as a change.
      const field = second.getByRole('textbox', { name: 'DefaultPort', exact: true });
      await field.fill('7077');
      await field.press('Enter');
      await settle(second);
      const now = await caughtUp(second);
      await caughtUp(page);
      assert.deepEqual(await pageState(page), withoutParts(now));
      assert.deepEqual(await pageState(second), withoutParts(now));
      assert.deepEqual(await drawnDigest(second), await drawnDigest(page));
      assert.deepEqual(second.problems, []);
    } finally {
      await closeDesigner(second);
    }
  });

  it('opens a big form with its list sent once, though the answer comes before the change', async (t) => {
    if (!changes) { t.skip(NO_CHANGES); return; }
    const count = 20_000;
    const objects = [];
    for (let i = 1; i <= count; i++) objects.push(`  object ZvTCPClient${i}: TZvTCPClient\n    Port = ${i}\n  end\n`);
    writeFileSync(join(host.cwd, 'big.form'), `object Form1: TForm\n${objects.join('')}end\n`);
    await caughtUp(page);
    const from = proxy.events.length;
    const answersFrom = proxy.stateAnswers.length;
    // The change reaches the page well after the open's answer.
    proxy.holdChanges = 300;
    try {
      await page.evaluate(async () => (await import('/assets/connection.js')).command('open', { file: 'big.form' }));
    } finally {
      proxy.holdChanges = 0;
    }
    const fetched = proxy.stateAnswers.slice(answersFrom);
    const sent = proxy.events.slice(from);
    const whole = await caughtUp(page);
    try {
      assert.equal(whole.components.length, count);
      const list = Buffer.byteLength(JSON.stringify(whole.components));
      const bytes = sent.reduce((n, e) => n + e.size, 0) + fetched.reduce((n, a) => n + Buffer.byteLength(a.body), 0);
      t.diagnostic(`opening ${count} components: a list of ${list} bytes; ${bytes} bytes sent, ${fetched.length} state requests`);
      assert.deepEqual(fetched.map((a) => a.search), [], 'the page waited for the stream');
      assert.ok(bytes < list * 1.5, `${bytes} bytes sent for a list of ${list}`);
      assert.deepEqual(await pageState(page), withoutParts(whole));
    } finally {
      await post(page, { cmd: 'new' });
      await caughtUp(page);
    }
  });

  it('shows no errors', () => {
    assert.deepEqual(page.problems.filter((p) => !/Failed to load resource|ERR_/.test(p)), []);
  });
});
