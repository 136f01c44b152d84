// The designer's page in Chromium against the real host (zarvo-ide --port 0
// in a fresh temporary folder, the page opened at its printed address), on
// forms of 100, 10,000 and 100,000 components (one TCP server and TCP
// clients), every change a user makes timed inside the page with
// performance.now(), from the command sent through the page's own
// connection (connection.js, as its controls send them) until the frame
// that shows its answer's version is painted:
// - open: New first (untimed), so that the whole component list travels,
//   then the `open` of a form file; the files alternate between two forms
//   whose components have other names, so that nothing the page holds can
//   be taken for the new list;
// - set: the Port of the selected client (alternating values);
// - rename: the selected client's Name (there and back);
// - move: a client in the middle of the form (there and back);
// - place: a client placed, then its undo (timed as "undo");
// - delete: the middle client, then its undo (timed as "undo delete");
// - paste: one client pasted from its copied text (its undo untimed);
// - key: a digit and Backspace in turn in the Binding Editor's port box.
// For each: the request's time on the network from its start to the end of
// its answer ("host": the host's work and the loopback, as the browser's
// network stack timed it, whatever the page was doing); the time to the
// painted frame ("painted"); the part of it that the page spent in that
// frame's rendering after its animation-frame callbacks ("frame": style,
// layout, paint); the longest gap between frames from the command to the
// painted one ("gap": about 16.7 ms while no frame is missed); and over the
// half second after the paint, the longest main-thread task ("longtask",
// PerformanceObserver; 0 when none took over 50 ms). Medians (and the
// range).
//
// Why the frame is painted when the probe says so: the page draws a new
// version synchronously when its event arrives (state.js), so once
// document.body.dataset.version holds the answer's version (a mutation
// observer notes when) the next rendering update shows it. From the command
// on, every frame's requestAnimationFrame callback notes its time and posts
// a message on a MessageChannel; the callback runs at the start of the
// rendering update, before style, layout and paint (Chromium's
// BeginMainFrame), and the message is a task, which runs only after the
// whole update has ended, paint and the commit to the compositor included.
// The painted frame is the first whose callback comes after the version was
// drawn, at the time its message arrives. (So the page is timed as one that
// draws frames, as it does while a drag, a scroll or typing goes on; an
// idle page's first frame after a change may begin at once or at the next
// vertical sync.) The animation-frame callback
// alone (where this benchmark used to stop) comes before all the style and
// layout work that a change leaves.
//
// Each command starts at a random point of a frame (after a timer of 0-16
// ms), as a user's input does: a command sent just after a frame begins
// always waits most of a frame for the next.
//
// Run by hand, not by the test command, pinned as the README says:
//   taskset -c 8-13 node bench/browser/page-bench.mjs [--runs N] [--host-cpu 7] [--sizes 100,10000]
// --host-cpu pins the host (all its threads) to that core, apart from the
// browser and this script, which keep the cores they were started on. The
// build folder is ZV_BUILD_DIR (default build-bench, a Release build),
// Chromium is CHROMIUM or the first on PATH, as tests/browser/harness.mjs
// finds them; BENCH_WEB_DIR serves the page from another folder
// (--web-dir), to time another version of the page against the same host.

import { execFileSync } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';

process.env.ZV_BUILD_DIR ??= 'build-bench';
const harness = await import('../../tests/browser/harness.mjs');

function option(name, fallback) {
  const at = process.argv.indexOf(name);
  return at > 0 ? process.argv[at + 1] : fallback;
}
const RUNS = Number(option('--runs', 11));
const HOST_CPU = option('--host-cpu', null);
const SIZES = option('--sizes', '100,10000,100000').split(',').map(Number);
const WATCH_MS = 500;

// A form of `count` components: a TCP server and clients named with `stem`.
function writeForm(dir, name, root, stem, count) {
  const parts = [`object ${root}: TForm\n  object ${stem}Server1: TZvTCPServer\n    DefaultPort = 8080\n` +
    "    Bindings = <\n      item\n        IP = '127.0.0.1'\n        Port = 80\n        IPVersion = Id_IPv4\n      end>\n  end\n"];
  for (let i = 1; i < count; i++) parts.push(`  object ${stem}Client${i}: TZvTCPClient\n    Port = 1000\n  end\n`);
  parts.push('end\n');
  const path = join(dir, name);
  writeFileSync(path, parts.join(''));
  return path;
}

// Installed once in the page: the long tasks seen.
function installProbe() {
  window.zvBench = { longTasks: [] };
  new PerformanceObserver((list) => {
    for (const e of list.getEntries()) window.zvBench.longTasks.push({ start: e.startTime, duration: e.duration });
  }).observe({ type: 'longtask', buffered: false });
}

// In the page: waits a random part of a frame, sends the request through
// the page's own connection (as the page's controls do: in order, and with
// the catching up that an answer ahead of its event brings), waits until
// the page shows the answer's version, then until the frame after it is
// painted (see the top of this file); then watches for `watchMs`.
async function timedRequest([path, body, watchMs]) {
  const connection = await import('/assets/connection.js');
  await new Promise((r) => setTimeout(r, Math.random() * 16));
  const frames = [];            // each frame from the command on: { start, callback, after (its paint) }
  const versions = [];          // [when, version] of each version drawn
  let painting = null;          // called with each frame once it is painted
  let drawing = null;           // called with each version drawn
  let watching = true;
  const observer = new MutationObserver(() => {
    versions.push([performance.now(), Number(document.body.dataset.version)]);
    drawing?.();
  });
  observer.observe(document.body, { attributes: true, attributeFilter: ['data-version'] });
  const frame = (start) => {
    const f = { start, callback: performance.now(), after: null };
    frames.push(f);
    const channel = new MessageChannel();
    channel.port1.onmessage = () => { f.after = performance.now(); painting?.(f); };
    channel.port2.postMessage(null);
    if (watching) requestAnimationFrame(frame);
  };
  const t0 = performance.now();
  requestAnimationFrame(frame);
  const { cmd, form, kind, ...fields } = body;
  const reply = path === '/api/command' ? await connection.command(cmd, fields) : await connection.input({ id: form }, kind, fields);
  if (!reply || reply.failed || reply.exception) throw new Error(`${JSON.stringify(body)}: ${JSON.stringify(reply)}`);
  const tAnswer = performance.now();
  // The network's own times of the request, which a busy page does not delay.
  const timing = performance.getEntriesByName(new URL(path, location.href).href).at(-1);
  performance.clearResourceTimings();
  // A command that changes nothing (a copy) names the version shown already.
  const shownAt = () => versions.find(([, v]) => v >= reply.version)?.[0]
    ?? (!versions.length && Number(document.body.dataset.version) >= reply.version ? t0 : undefined);
  if (shownAt() === undefined) await new Promise((done) => { drawing = () => { if (shownAt() !== undefined) done(); }; });
  const tShown = shownAt();
  const paintedFrame = () => frames.find((f) => f.callback > tShown && f.after !== null);
  if (!paintedFrame()) await new Promise((done) => { painting = () => { if (paintedFrame()) done(); }; });
  const f = paintedFrame();
  let gap = 0;
  let last = t0;
  for (const g of frames) { if (g.start > f.start) break; gap = Math.max(gap, g.start - last); last = g.start; }
  if (watchMs > 0) await new Promise((r) => setTimeout(r, watchMs));
  watching = false;
  observer.disconnect();
  const longtask = window.zvBench.longTasks.filter((e) => e.start + e.duration >= t0)
    .reduce((m, e) => Math.max(m, e.duration), 0);
  window.zvBench.longTasks = [];
  return {
    result: {
      host: timing ? timing.responseEnd - timing.startTime : NaN, answer: tAnswer - t0, shown: tShown - t0,
      painted: f.after - t0, frame: f.after - f.callback, gap, longtask,
    },
    reply,
  };
}

const median = (xs) => { const s = [...xs].sort((a, b) => a - b); const m = s.length >> 1; return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2; };
const fixed = (x) => (x >= 100 ? x.toFixed(0) : x.toFixed(1));
const fmt = (xs) => `${fixed(median(xs))} (${fixed(Math.min(...xs))}-${fixed(Math.max(...xs))})`;

const table = [];   // [size, what, results]

function summary(count, what, results) {
  table.push([count, what, results]);
  console.log(`${what}, ${count} components, ${results.length} runs, ms, median (min-max):`);
  for (const k of Object.keys(results[0])) console.log(`  ${k.padEnd(9)} ${fmt(results.map((r) => r[k]))}`);
}

const host = await harness.startHost(process.env.BENCH_WEB_DIR ? ['--web-dir', process.env.BENCH_WEB_DIR] : []);
if (HOST_CPU !== null) execFileSync('taskset', ['-a', '-p', '-c', HOST_CPU, String(host.child.pid)], { stdio: 'ignore' });
let page;
try {
  page = await harness.openDesigner(host);
  page.context().setDefaultTimeout(300_000);
  await page.evaluate(installProbe);
  const timed = async (path, body, watchMs = WATCH_MS) => (await page.evaluate(timedRequest, [path, body, watchMs]));
  const command = (body, watchMs) => timed('/api/command', body, watchMs);
  const input = (body, watchMs) => timed('/api/input', body, watchMs);
  const untimed = async (body) => (await command(body, 0)).reply;
  // Runs `step(i)` RUNS times after one to warm up; the timed results.
  const repeat = async (step) => {
    const results = [];
    for (let i = 0; i <= RUNS; i++) {
      const r = await step(i);
      if (i > 0 && r) results.push(r);
    }
    return results;
  };

  for (const count of SIZES) {
    const files = [writeForm(host.cwd, `a${count}.zvf`, 'Form1', 'Zv', count), writeForm(host.cwd, `b${count}.zvf`, 'Form2', 'Other', count)];
    // Fewer opens of the biggest form: each takes seconds before the page is done with it.
    const opens = [];
    const openRuns = Math.max(3, Math.ceil(RUNS / 2)) + 1;
    for (let i = 0; i < openRuns; i++) {
      await untimed({ cmd: 'new' });
      // The last one opened is the form of "Zv" names.
      const { result } = await command({ cmd: 'open', file: files[(openRuns - 1 - i) % 2] }, 1000);
      if (i > 0) opens.push(result);
    }
    summary(count, 'open', opens);
    const middle = `ZvClient${Math.max(1, Math.floor(count / 2))}`;
    await untimed({ cmd: 'select', names: ['ZvClient1'] });

    summary(count, 'set', await repeat(async (i) => (await command({
      cmd: 'set', component: 'ZvClient1', property: 'Port', value: String(2000 + (i % 2)),
    })).result));

    let name = 'ZvClient1';
    summary(count, 'rename', await repeat(async () => {
      const to = name === 'ZvClient1' ? 'RenamedClient' : 'ZvClient1';
      const { result } = await command({ cmd: 'set', component: name, property: 'Name', value: to });
      name = to;
      return result;
    }));
    if (name !== 'ZvClient1') await untimed({ cmd: 'set', component: name, property: 'Name', value: 'ZvClient1' });

    summary(count, 'move', await repeat(async (i) => (await command({
      cmd: 'move', moves: [{ component: middle, left: 40 + 8 * (i % 2), top: 40 }],
    })).result));

    const places = [];
    const undos = [];
    await repeat(async (i) => {
      const placed = await command({ cmd: 'place', class: 'TZvTCPClient' });
      const undone = await command({ cmd: 'undo' });
      if (i > 0) { places.push(placed.result); undos.push(undone.result); }
    });
    summary(count, 'place', places);
    summary(count, 'undo', undos);

    const deletes = [];
    const undeletes = [];
    await repeat(async (i) => {
      const deleted = await command({ cmd: 'delete', component: middle });
      const undone = await command({ cmd: 'undo' });
      if (i > 0) { deletes.push(deleted.result); undeletes.push(undone.result); }
    });
    summary(count, 'delete', deletes);
    summary(count, 'undo delete', undeletes);

    await untimed({ cmd: 'select', names: ['ZvClient1'] });
    const { text } = await untimed({ cmd: 'copy' });
    summary(count, 'paste', await repeat(async () => {
      const { result } = await command({ cmd: 'paste', text });
      await untimed({ cmd: 'undo' });
      return result;
    }));

    await untimed({ cmd: 'edit', component: 'ZvServer1', property: 'Bindings' });
    const form = (await harness.state(page)).dialogs.at(-1).id;
    await input({ form, control: 'lbBindings', kind: 'choose', row: 0 }, 0);
    await input({ form, control: 'edtPort', kind: 'click' }, 0);
    summary(count, 'key', await repeat(async (i) => (await input(i % 2
      ? { form, control: 'edtPort', kind: 'key', key: 'Backspace' }
      : { form, control: 'edtPort', kind: 'char', text: '1' })).result));
    await input({ form, kind: 'close' }, 0);
    await page.waitForFunction(() => !document.querySelector('#form-layer [data-form]'));
  }
  if (page.problems.length) console.log(`page problems:\n  ${page.problems.join('\n  ')}`);

  // The README's table: painted (and the longest task after) per change and size.
  const whats = [...new Set(table.map(([, what]) => what))];
  console.log(`\n| change | ${SIZES.map((s) => `${s.toLocaleString('en')} components`).join(' | ')} |`);
  console.log(`|---|${SIZES.map(() => '---').join('|')}|`);
  for (const what of whats) {
    const cells = SIZES.map((s) => {
      const row = table.find(([size, w]) => size === s && w === what);
      if (!row) return '';
      const rs = row[2];
      const long = median(rs.map((r) => r.longtask));
      return `${fmt(rs.map((r) => r.painted))}${long > 0 ? `; task ${fixed(long)}` : ''}`;
    });
    console.log(`| ${what} | ${cells.join(' | ')} |`);
  }
} finally {
  if (page) await harness.closeDesigner(page);
  await host.stop();
}
