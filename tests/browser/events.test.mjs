// The page's reading of the state stream (/api/events), through a proxy on
// another port that passes every request on to the designer host but sends
// the stream in other shapes that server-sent events allow: a byte order
// mark, CR, LF and CR LF line ends, a CR LF split between two chunks, fields
// without the space after the colon, a state's data over two data lines, a
// chunk that ends inside a UTF-8 sequence, comments, fields the page leaves
// out, an event without data, events of other types (each after a state,
// whose type must not carry over). Then a lost stream: the page says so, waits
// longer before each try while the proxy refuses it, and reads the stream
// again once it may.

import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { designerSuite, eachEvent, hostCommand, proxyTo, state } from './harness.mjs';

const LOST = 'The connection to the designer host is lost; retrying...';
const pause = (ms) => new Promise((done) => setTimeout(done, ms));

// The pieces that one event of the host's stream (a whole state or a
// change, which keeps its type) becomes, each written on its own after a
// pause, so that the page reads them as chunks of their own.
function reshape(block, stats) {
  if (block.startsWith(':')) return [':ping\r', '\r'];
  const type = /^event: (.*)$/m.exec(block)?.[1] ?? 'message';
  const data = /^data: (.*)$/m.exec(block)[1];
  const json = Buffer.from(data, 'utf8');
  // Within the first character beyond ASCII, else in the middle.
  const wide = json.findIndex((b) => b >= 0x80);
  const cut = wide > 0 ? wide + 1 : json.length >> 1;
  if (wide > 0) stats.splitCharacters++;
  return [
    ': a comment\r\n',
    'event: state\n\n',
    'data\r\n\r\n',
    'id: 7\nretry: 1\r\n',
    'event: other\ndata: not the state\n\n',
    `event: ${type}\r`,
    'data:{\r',
    '\nda',
    Buffer.concat([Buffer.from('ta: '), json.subarray(1, cut)]),
    Buffer.concat([json.subarray(cut), Buffer.from('\r\n')]),
    '\r\n',
  ];
}

async function startProxy(host) {
  const proxy = { refuse: 0, tries: [], streams: new Set(), stats: { states: 0, splitCharacters: 0 } };
  const server = await proxyTo(host, (req, res, pass) => {
    const events = req.url === '/api/events';
    if (events) {
      proxy.tries.push(Date.now());
      if (proxy.refuse > 0) {
        proxy.refuse--;
        res.writeHead(503, { 'Content-Type': 'application/json' });
        res.end('{"error":"not now"}');
        return;
      }
    }
    pass((answer) => {
      if (!events || answer.statusCode !== 200) {
        res.writeHead(answer.statusCode, answer.headers);
        answer.pipe(res);
        return;
      }
      res.writeHead(200, { 'Content-Type': 'text/event-stream', 'Cache-Control': 'no-store' });
      const stream = { res, answer };
      proxy.streams.add(stream);
      res.on('close', () => { proxy.streams.delete(stream); answer.destroy(); });
      let writing = (async () => { res.write('\uFEFF'); })();
      eachEvent(answer, (block) => {
        if (!block.startsWith(':')) proxy.stats.states++;
        const pieces = reshape(block, proxy.stats);
        writing = writing.then(async () => {
          for (const piece of pieces) {
            if (res.destroyed) return;
            res.write(piece);
            await pause(15);
          }
        });
      });
    });
  });
  proxy.origin = server.origin;
  proxy.close = () => {
    for (const { res } of proxy.streams) res.destroy();
    server.close();
  };
  proxy.drop = () => { for (const { res } of proxy.streams) res.destroy(); };
  return proxy;
}

describe('the state stream', () => {
  let proxy;
  let page;
  // The refused tries and the dropped stream are reported by the browser.
  designerSuite((p) => { page = p; }, {
    fresh: false,
    ignore: /Failed to load resource|ERR_/,
    open: async (host) => {
      proxy = await startProxy(host);
      return { address: `${proxy.origin}/#token=${host.token}` };
    },
  });

  const status = () => page.locator('#status-text').textContent();

  before(async () => {
    // Every status the page shows from now on.
    await page.evaluate(() => {
      window.zvStatuses = [];
      new MutationObserver(() => window.zvStatuses.push(document.getElementById('status-text').textContent))
        .observe(document.getElementById('status-text'), { childList: true, characterData: true, subtree: true });
    });
  });

  after(() => proxy?.close());

  it('draws every state whatever shape the stream takes', async () => {
    assert.equal(await status(), 'Ready');
    const { name } = await hostCommand(page, { cmd: 'place', class: 'TZvTCPServer' });
    await page.locator(`#surface [data-component="${name}"]`).waitFor();
    await hostCommand(page, { cmd: 'save', file: 'größe €.form' });
    const { form } = await state(page);
    assert.match(form.file, /größe €\.form$/);
    assert.equal(await page.locator('#status-file').textContent(), form.file);
    assert.ok(proxy.stats.splitCharacters > 0, 'a chunk ended inside a character');
    assert.deepEqual(await page.evaluate(() => window.zvStatuses.filter((s) => s !== 'Ready')), [], 'the stream was never lost');
  });

  it('says when the stream is lost, tries again later and later, and reads it again', async () => {
    const from = proxy.tries.length;
    proxy.refuse = 2;
    proxy.drop();
    await page.waitForFunction((text) => document.getElementById('status-text').textContent === text, LOST);
    const { name } = await hostCommand(page, { cmd: 'place', class: 'TZvUDPServer' });
    await page.locator(`#surface [data-component="${name}"]`).waitFor();
    await page.waitForFunction(() => document.getElementById('status-text').textContent === 'Ready');
    const tries = proxy.tries.slice(from);
    assert.equal(tries.length, 3, 'two refused, then the stream');
    // The page's waits, 1 s after the first refusal and 2 s after the second
    // (the clocks of node and the browser may differ by a little).
    assert.ok(tries[1] - tries[0] >= 900, `${tries[1] - tries[0]} ms after the first refusal`);
    assert.ok(tries[2] - tries[1] >= 1900, `${tries[2] - tries[1]} ms after the second`);
  });
});
