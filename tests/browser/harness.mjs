// What every browser test needs: the real designer host started in a fresh
// temporary folder, headless Chromium through playwright-core, and small
// helpers that wait for the page to show the host's answer.
//
// The build folder comes from ZV_BUILD_DIR (scripts/browser-tests.sh sets
// it), else build/. Chromium is CHROMIUM, else the first of chromium,
// chromium-browser, google-chrome on PATH. Screenshots go to
// BUILD/browser-artifacts/.

import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { accessSync, constants, mkdirSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { createServer, request } from 'node:http';
import { tmpdir } from 'node:os';
import { delimiter, dirname, join, resolve } from 'node:path';
import { after, afterEach, before, beforeEach } from 'node:test';
import { fileURLToPath } from 'node:url';

export const root = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const nodeModules = join(root, 'web', 'node_modules');
const { chromium } = await import(join(nodeModules, 'playwright-core', 'index.mjs'));

export const buildDir = resolve(root, process.env.ZV_BUILD_DIR || 'build');
export const artifacts = join(buildDir, 'browser-artifacts');

function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const dir of (process.env.PATH || '').split(delimiter)) {
    for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
      const candidate = join(dir, name);
      try {
        accessSync(candidate, constants.X_OK);
        return candidate;
      } catch {
        // not here
      }
    }
  }
  throw new Error('No Chromium on PATH; set CHROMIUM to its path');
}

// No host outlives its test process, however that ends.
const hosts = new Set();
const killHosts = () => { for (const host of hosts) host.child.kill('SIGKILL'); };
process.on('exit', killHosts);
for (const signal of ['SIGINT', 'SIGTERM']) {
  process.once(signal, () => {
    killHosts();
    process.exit(128 + (signal === 'SIGINT' ? 2 : 15));
  });
}

// Starts build/bin/zarvo-ide --port 0 in a new temporary folder and resolves
// once it has printed its address. Its configuration folder
// (XDG_CONFIG_HOME, where the recent files' list lives) is a temporary
// folder of its own, host.config, apart from its working folder so that a
// listing of that shows only what the test put there: a test never writes
// the user's ~/.config. Likewise its state folder (XDG_STATE_HOME, where
// unsaved work is kept), host.stateHome: `stateHome` when given (a test of
// what one host left for the next, which keeps it), else a temporary one.
// The temporary folders go when the host is stopped.
export function startHost(args = [], { stateHome = null } = {}) {
  const cwd = mkdtempSync(join(tmpdir(), 'zv-browser-'));
  const config = mkdtempSync(join(tmpdir(), 'zv-config-'));
  const ownState = !stateHome;
  if (ownState) stateHome = mkdtempSync(join(tmpdir(), 'zv-state-'));
  const child = spawn(join(buildDir, 'bin', 'zarvo-ide'), ['--port', '0', ...args], {
    cwd, stdio: ['ignore', 'pipe', 'pipe'], env: { ...process.env, XDG_CONFIG_HOME: config, XDG_STATE_HOME: stateHome },
  });
  let stderr = '';
  child.stderr.on('data', (d) => { stderr += d; });
  const host = { child, cwd, config, stateHome, stderr: () => stderr };
  hosts.add(host);
  host.exited = new Promise((done) => child.on('exit', (code, signal) => done({ code, signal })));
  host.stop = async () => {
    if (child.exitCode === null && child.signalCode === null) {
      child.kill('SIGTERM');
      const guard = setTimeout(() => child.kill('SIGKILL'), 10_000);
      host.result = await host.exited;
      clearTimeout(guard);
    }
    hosts.delete(host);
    rmSync(cwd, { recursive: true, force: true });
    rmSync(config, { recursive: true, force: true });
    if (ownState) rmSync(stateHome, { recursive: true, force: true });
    return host.result;
  };
  return new Promise((ready, fail) => {
    let out = '';
    child.stdout.on('data', (d) => {
      out += d;
      const m = /^(http:\/\/127\.0\.0\.1:(\d+))\/#token=([0-9a-f]{64})\s*$/m.exec(out);
      if (m && !host.url) {
        Object.assign(host, { url: m[0].trim(), origin: m[1], port: Number(m[2]), token: m[3] });
        ready(host);
      }
    });
    child.on('error', fail);
    host.exited.then(({ code, signal }) => {
      if (!host.url) fail(new Error(`zarvo-ide ended (${code ?? signal}) before printing its address:\n${stderr}`));
    });
  });
}

// A server on another port of 127.0.0.1 that passes requests on to the host
// as if they were sent to it: the host's Host header, and the host's Origin
// where the page's is the proxy's. `handle(req, res, pass)` answers each
// request; pass(onAnswer) sends it on and hands the host's answer to
// onAnswer. Resolves to the server, listening, with its origin.
export function proxyTo(host, handle) {
  const server = createServer((req, res) => handle(req, res, (onAnswer) => {
    const headers = { ...req.headers, host: `127.0.0.1:${host.port}` };
    if (headers.origin === server.origin) headers.origin = host.origin;
    const to = { host: '127.0.0.1', port: host.port, method: req.method, path: req.url, headers };
    const upstream = request(to, onAnswer);
    upstream.on('error', () => res.destroy());
    req.pipe(upstream);
  }));
  return new Promise((ready) => server.listen(0, '127.0.0.1', () => {
    server.origin = `http://127.0.0.1:${server.address().port}`;
    ready(server);
  }));
}

// Calls each(block) with every event of a server-sent events answer as it
// comes, without the blank line that ends it.
export function eachEvent(answer, each) {
  let text = '';
  answer.setEncoding('utf8');
  answer.on('data', (chunk) => {
    text += chunk;
    for (let end = text.indexOf('\n\n'); end >= 0; end = text.indexOf('\n\n')) {
      const block = text.slice(0, end);
      text = text.slice(end + 2);
      each(block);
    }
  });
}

export function launchBrowser() {
  return chromium.launch({
    executablePath: findChromium(),
    headless: true,
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync'],
  });
}

// Collects page errors and console errors (a refused script or style among
// them) in page.problems.
export function watchProblems(page) {
  page.problems = [];
  page.on('pageerror', (e) => page.problems.push(`page error: ${e.message}`));
  page.on('console', (m) => { if (m.type() === 'error') page.problems.push(`console: ${m.text()}`); });
  return page;
}

// Resolves once the page has drawn a state of the host.
export function waitDrawn(page) {
  return page.waitForFunction(() => Number(document.body.dataset.version) > 0);
}

// A browser page on the host's printed address (its token after #), or on
// `address` (another server's that passes requests on to the host), with
// the first state drawn, in a browser of its own; page.problems as
// watchProblems collects them. page.host is the host, whose token the
// helpers below send.
export async function openDesigner(host, { width = 1100, height = 700, scale = 1, address = host.url } = {}) {
  const browser = await launchBrowser();
  const context = await browser.newContext({ viewport: { width, height }, deviceScaleFactor: scale });
  context.setDefaultTimeout(15_000);
  const page = watchProblems(await context.newPage());
  page.host = host;
  await page.goto(address);
  await waitDrawn(page);
  return page;
}

export function closeDesigner(page) {
  return page.context().browser().close();
}

// Resolves once every request the page has sent is answered and drawn.
export function settle(page) {
  return page.waitForFunction(() => document.body.dataset.pending === '0');
}

// Requests straight to the host of a page that openDesigner opened, as
// another client would, with the token's header.
export function hostGet(page, path) {
  return page.request.get(new URL(path, page.host.origin).href, { headers: { 'X-Zv-Token': page.host.token } });
}

export function hostPost(page, path, body) {
  return page.request.post(new URL(path, page.host.origin).href, { data: body, headers: { 'X-Zv-Token': page.host.token } });
}

export async function state(page) {
  const response = await hostGet(page, '/api/state');
  if (!response.ok()) throw new Error(`GET /api/state: ${response.status()}`);
  return response.json();
}

// Sends a designer command (POST /api/command) and waits for the page to
// show the state that answered it.
export async function hostCommand(page, body) {
  const response = await hostPost(page, '/api/command', body);
  if (!response.ok()) throw new Error(`${JSON.stringify(body)}: ${response.status()} ${await response.text()}`);
  const answer = await response.json();
  await page.waitForFunction((v) => Number(document.body.dataset.version) >= v, answer.version);
  return answer;
}

// The topmost shown form of the host's state; fails when none shows.
export async function topForm(page) {
  const s = await state(page);
  if (s.dialogs.length === 0) throw new Error('no dialog shows');
  return s.dialogs[s.dialogs.length - 1];
}

// Places a component of that class with the palette, as a user does (a
// double click on its button: the next free slot), and
// resolves once the host has it and the page draws it. A tab behind another
// may draw no frames, which the waits poll by: it is brought to the front.
export async function placeFromPalette(page, cls) {
  await page.bringToFront();
  const before = (await state(page)).components.length;
  await page.getByRole('searchbox', { name: 'Find:' }).fill(cls);
  await page.locator('#palette-panel').getByRole('button', { name: cls, exact: true }).dblclick();
  await settle(page);
  const { components } = await state(page);
  if (components.length !== before + 1) throw new Error(`the double click on ${cls} placed ${components.length - before} components`);
  await page.locator(`#surface [data-component="${components.at(-1).name}"]`).waitFor();
}

// Selects a component (or the form, by its name) with the object
// inspector's component chooser, as a user does: its name and the colon
// that follows it typed, which go to its row, then Enter.
export async function chooseInInspector(page, name) {
  const chooser = page.getByRole('combobox', { name: 'Component', exact: true });
  await chooser.fill(`${name}:`);
  await chooser.press('Enter');
  await settle(page);
}

// A key press on the page, once the page has drawn what it caused.
export async function press(page, key) {
  await page.keyboard.press(key);
  await settle(page);
}

// Waits until `dialog` (a locator) is gone from the page and the host shows
// no dialog.
export async function waitClosed(page, dialog) {
  await dialog.waitFor({ state: 'detached' });
  await settle(page);
  const { dialogs } = await state(page);
  if (dialogs.length !== 0) throw new Error(`${dialogs.length} dialogs still show`);
}

// The hooks of a suite that drives one host through one page: before it, a
// host started with `args` and a page opened on it with `open` (openDesigner's
// options, or a function of the started host that resolves to them), handed
// to `opened(page, host)`; after it, both closed. Before each test, when
// `fresh`, the host's messages are dismissed and a new form made, then
// `each(page)` runs. After each, when `closeDialogs`, the dialogs a failed
// test left are closed; then the page must have reported no problems but
// those `ignore` matches. `clipboard` lets the page read and write the
// clipboard. A suite's own hooks, registered after this, run after these.
// The answer holds helpers bound to the suite's page.
export function designerSuite(opened, {
  args = [], open = {}, clipboard = false, fresh = true, each = null, closeDialogs = false, ignore = null,
} = {}) {
  const suite = {
    host: null,
    page: null,
    hostCommand: (body) => hostCommand(suite.page, body),
    component: (name) => suite.page.locator(`#surface [data-component="${name}"]`),
    valueInput: (property) => suite.page.getByRole('textbox', { name: property, exact: true }),
  };
  before(async () => {
    suite.host = await startHost(args);
    const options = typeof open === 'function' ? await open(suite.host) : open;
    suite.page = await openDesigner(suite.host, options);
    if (clipboard) {
      await suite.page.context().grantPermissions(['clipboard-read', 'clipboard-write'], { origin: suite.host.origin });
    }
    opened(suite.page, suite.host);
  });
  after(async () => {
    if (suite.page) await closeDesigner(suite.page);
    if (suite.host) await suite.host.stop();
  });
  if (fresh || each) {
    beforeEach(async () => {
      if (fresh) {
        for (const m of (await state(suite.page)).messages) await suite.hostCommand({ cmd: 'dismiss', id: m.id });
        await suite.hostCommand({ cmd: 'new' });
        await settle(suite.page);
      }
      if (each) await each(suite.page);
    });
  }
  afterEach(async () => {
    const { page } = suite;
    if (closeDialogs) {
      const s = await state(page);
      for (const form of [...s.dialogs].reverse()) await hostPost(page, '/api/input', { form: form.id, kind: 'close' });
    }
    assert.deepEqual(ignore ? page.problems.filter((p) => !ignore.test(p)) : page.problems, []);
  });
  return suite;
}

// Polls the host's state until `test` holds for it; returns that state.
export async function waitForState(page, test, what) {
  const deadline = Date.now() + 15_000;
  for (;;) {
    const s = await state(page);
    if (test(s)) return s;
    if (Date.now() > deadline) throw new Error(`the host's state never showed ${what}`);
    await new Promise((r) => setTimeout(r, 50));
  }
}

const axeSource = readFileSync(join(nodeModules, 'axe-core', 'axe.min.js'), 'utf8');

// axe-core over the page as it is now; the violations, each with the
// elements it names, as readable lines.
export async function axeViolations(page) {
  // Evaluated through the debugging protocol: the page's own CSP refuses
  // inline scripts, as it should.
  if (!(await page.evaluate(() => typeof window.axe === 'object'))) await page.evaluate(axeSource);
  const violations = await page.evaluate(async () => (await window.axe.run(document)).violations
    .map((v) => ({ id: v.id, help: v.help, nodes: v.nodes.map((n) => `${n.target.join(' ')}: ${n.failureSummary}`) })));
  return violations.map((v) => `${v.id} (${v.help}):\n    ${v.nodes.join('\n    ')}`);
}

export async function screenshot(target, name) {
  mkdirSync(artifacts, { recursive: true });
  const path = join(artifacts, name);
  await target.screenshot({ path });
  return path;
}

// The page's drawn bounds of a dialog control, relative to the dialog's
// client area, in CSS pixels.
export async function drawnBounds(page, formId, name) {
  return page.evaluate(([id, control]) => {
    const form = document.querySelector(`[data-form="${id}"]`);
    const client = form.querySelector('.zv-client').getBoundingClientRect();
    const el = form.querySelector(`[data-control="${control}"]`);
    let parent = el.parentElement.closest('[data-control]');
    const box = el.getBoundingClientRect();
    const origin = parent ? parent.getBoundingClientRect() : client;
    return { left: box.left - origin.left, top: box.top - origin.top, width: box.width, height: box.height };
  }, [formId, name]);
}

// Presses `key` with the focus in the scrolled element `locator` and
// resolves to its scrollTop once the scroll that the key began has ended
// (the browser scrolls by the keys smoothly); a key that scrolls nothing
// times out.
export async function scrollByKey(page, locator, key) {
  await locator.evaluate((el) => {
    el.dataset.scrolled = '';
    el.addEventListener('scrollend', () => { el.dataset.scrolled = 'yes'; }, { once: true });
  });
  await page.keyboard.press(key);
  await locator.and(page.locator('[data-scrolled=yes]')).waitFor();
  return locator.evaluate((el) => el.scrollTop);
}

// The name of the dialog control that has the browser's focus, or null.
export function focusedControl(page) {
  return page.evaluate(() => document.activeElement?.closest('[data-control]')?.dataset.control ?? null);
}
