// The designer's page in Chromium against the real host (zarvo-ide --port 0
// in a fresh temporary folder, the page opened at its printed address), on
// forms of 100 and 10,000 components (one TCP server and TCP clients,
// opened from form files); everything timed inside the page with
// performance.now():
// - change: a `set` of the selected client's Port (alternating values),
//   from the command sent (fetch) until the next animation frame after
//   document.body.dataset.version reaches the answer's version;
// - idle after a change: over the second after the command, the longest gap
//   between animation frames and the longest main-thread task
//   (PerformanceObserver "longtask"; 0 when no task took over 50 ms);
// - open: the `open` command of a form of 10,000 components (two such files
//   in turn, so that every open changes the state), from the command sent
//   until the next frame after the state is drawn.
// Medians (and the range) of several runs of each.
//
// Run by hand, not by the test command:
//   node bench/browser/page-bench.mjs [--runs N]
// The build folder is ZV_BUILD_DIR (default build-bench), Chromium is
// CHROMIUM or the first on PATH, as tests/browser/harness.mjs finds them;
// BENCH_WEB_DIR serves the page from another folder (--web-dir).

import { writeFileSync } from 'node:fs';
import { join } from 'node:path';

process.env.ZV_BUILD_DIR ??= 'build-bench';
const harness = await import('../../tests/browser/harness.mjs');

const runsArg = process.argv.indexOf('--runs');
const RUNS = runsArg > 0 ? Number(process.argv[runsArg + 1]) : 11;

function writeForm(dir, name, root, count) {
  let text = `object ${root}: TForm\n  object ZvTCPServer1: TZvTCPServer\n    DefaultPort = 8080\n` +
    "    Bindings = <\n      item\n        IP = '127.0.0.1'\n        Port = 80\n        IPVersion = Id_IPv4\n      end>\n  end\n";
  const parts = [text];
  for (let i = 1; i < count; i++) parts.push(`  object ZvTCPClient${i}: TZvTCPClient\n    Port = 1000\n  end\n`);
  parts.push('end\n');
  const path = join(dir, name);
  writeFileSync(path, parts.join(''));
  return path;
}

// Installed once in the page: the long tasks seen, and the timed command.
function installProbe() {
  window.zvBench = { longTasks: [] };
  new PerformanceObserver((list) => {
    for (const e of list.getEntries()) window.zvBench.longTasks.push({ start: e.startTime, duration: e.duration });
  }).observe({ type: 'longtask', buffered: false });
}

// In the page: sends the command, waits until the page shows the answer's
// version, then for the next frame; then watches frames for `watchMs`.
async function timedCommand([token, body, watchMs]) {
  const versionReached = (v) => new Promise((done) => {
    if (Number(document.body.dataset.version) >= v) { done(); return; }
    const observer = new MutationObserver(() => {
      if (Number(document.body.dataset.version) >= v) { observer.disconnect(); done(); }
    });
    observer.observe(document.body, { attributes: true, attributeFilter: ['data-version'] });
  });
  const nextFrame = () => new Promise((done) => requestAnimationFrame(done));
  const t0 = performance.now();
  const answer = await fetch('/api/command', {
    method: 'POST', headers: { 'Content-Type': 'application/json', 'X-Zv-Token': token }, body: JSON.stringify(body),
  });
  if (!answer.ok) throw new Error(`${JSON.stringify(body)}: ${answer.status} ${await answer.text()}`);
  const { version } = await answer.json();
  const tAnswer = performance.now();
  await versionReached(version);
  const tVersion = performance.now();
  await nextFrame();
  const tDrawn = performance.now();
  let maxGap = 0;
  if (watchMs > 0) {
    // Frames from the command on: the gap before the first one counts too.
    let last = t0;
    await new Promise((done) => {
      const frame = (now) => {
        maxGap = Math.max(maxGap, now - last);
        last = now;
        if (now - t0 < watchMs) requestAnimationFrame(frame); else done();
      };
      requestAnimationFrame(frame);
    });
  }
  const longest = window.zvBench.longTasks.filter((e) => e.start + e.duration >= t0)
    .reduce((m, e) => Math.max(m, e.duration), 0);
  window.zvBench.longTasks = [];
  return { answer: tAnswer - t0, version: tVersion - t0, drawn: tDrawn - t0, maxGap, longest };
}

const median = (xs) => { const s = [...xs].sort((a, b) => a - b); const m = s.length >> 1; return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2; };
const fmt = (xs) => `${median(xs).toFixed(1)} ms (${Math.min(...xs).toFixed(1)}-${Math.max(...xs).toFixed(1)})`;

function summary(name, results) {
  const keys = Object.keys(results[0]);
  console.log(`${name}, ${results.length} runs, median (min-max):`);
  for (const k of keys) console.log(`  ${k.padEnd(8)} ${fmt(results.map((r) => r[k]))}`);
}

const host = await harness.startHost(process.env.BENCH_WEB_DIR ? ['--web-dir', process.env.BENCH_WEB_DIR] : []);
let page;
try {
  page = await harness.openDesigner(host);
  page.context().setDefaultTimeout(120_000);
  await page.evaluate(installProbe);
  const command = (body, watchMs = 0) => page.evaluate(timedCommand, [host.token, body, watchMs]);

  for (const count of [100, 10000]) {
    const file = writeForm(host.cwd, `form${count}.zvf`, 'Form1', count);
    await command({ cmd: 'open', file });
    await command({ cmd: 'select', names: ['ZvTCPClient1'] }, 500);
    const changes = [];
    for (let i = 0; i < RUNS + 1; i++) {
      const r = await command({ cmd: 'set', component: 'ZvTCPClient1', property: 'Port', value: String(2000 + (i % 2)) }, 1000);
      if (i > 0) changes.push(r);  // the first warms up
    }
    summary(`property change drawn and idle after it, ${count} components`, changes);
  }

  const files = [writeForm(host.cwd, 'formA.zvf', 'Form1', 10000), writeForm(host.cwd, 'formB.zvf', 'Form2', 10000)];
  await command({ cmd: 'open', file: files[1] });
  const opens = [];
  for (let i = 0; i < Math.max(3, Math.ceil(RUNS / 2)); i++) opens.push(await command({ cmd: 'open', file: files[i % 2] }, 1000));
  summary('open of a form of 10,000 components', opens);
  if (page.problems.length) console.log(`page problems:\n  ${page.problems.join('\n  ')}`);
} finally {
  if (page) await harness.closeDesigner(page);
  await host.stop();
}
