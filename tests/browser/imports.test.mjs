// The page's modules in their layers, checked from their text (no browser):
// every web/*.js is in a layer of the list at the top of web/main.js, and
// imports only modules of its own layer or below, and no modules import each
// other in a circle. Imports are the static ones (`import ... from`, a bare
// `import '...'`, `export ... from`), which start a line, and dynamic
// `import('...')` anywhere. A failure names the circle or the import.

import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { describe, it } from 'node:test';
import { fileURLToPath } from 'node:url';

const web = join(resolve(dirname(fileURLToPath(import.meta.url)), '../..'), 'web');

// The layers as the comment that opens main.js lists them: "// N. Title"
// starts layer N, "//   name.js  what it is" puts a module in it.
function readLayers(main, problems) {
  const layers = new Map();
  let layer = null;
  for (const line of main.split('\n')) {
    if (!line.startsWith('//')) break;
    const heading = /^\/\/ (\d+)\. /.exec(line);
    if (heading) { layer = Number(heading[1]); continue; }
    const entry = /^\/\/ {3}([\w.-]+\.js)\s/.exec(line);
    if (!entry || layer === null) continue;
    const name = entry[1];
    if (layers.has(name)) problems.push(`${name} is listed in layers ${layers.get(name)} and ${layer}`);
    else layers.set(name, layer);
  }
  return layers;
}

const STATIC = /^[ \t]*(?:import|export)\b[^;'"`]*?\bfrom\s*(['"])(.*?)\1|^[ \t]*import\s*(['"])(.*?)\3/gm;
const DYNAMIC = /\bimport\s*\(\s*(['"`])(.*?)\1/g;

function importsOf(text) {
  const found = [];
  for (const m of text.matchAll(STATIC)) found.push(m[2] ?? m[4]);
  for (const m of text.matchAll(DYNAMIC)) found.push(m[2]);
  return found;
}

// Each circle once, as the depth-first walk meets it, from its first module
// in name order.
function circles(graph) {
  const found = new Map();
  const state = new Map();   // module -> 'open' while on the walk's path, then 'done'
  const path = [];
  const walk = (name) => {
    state.set(name, 'open');
    path.push(name);
    for (const next of graph.get(name)) {
      if (state.get(next) === 'open') {
        const circle = path.slice(path.indexOf(next));
        const first = circle.indexOf([...circle].sort()[0]);
        const turned = [...circle.slice(first), ...circle.slice(0, first)];
        found.set(turned.join(' '), turned);
      } else if (!state.has(next)) {
        walk(next);
      }
    }
    path.pop();
    state.set(name, 'done');
  };
  for (const name of [...graph.keys()].sort()) if (!state.has(name)) walk(name);
  return [...found.values()];
}

// The most imports in a row from any module down, in a graph without circles.
function depth(graph) {
  const memo = new Map();
  const below = (name) => {
    if (!memo.has(name)) memo.set(name, Math.max(0, ...[...graph.get(name)].map((next) => below(next) + 1)));
    return memo.get(name);
  };
  return Math.max(0, ...[...graph.keys()].map(below));
}

// `files`: module name -> its text, main.js among them. The problems found,
// and the graph's depth when it has no circle.
function checkModules(files) {
  const problems = [];
  const layers = readLayers(files['main.js'] ?? '', problems);
  const graph = new Map();
  for (const name of Object.keys(files).sort()) {
    if (!layers.has(name)) problems.push(`${name} is in no layer`);
    graph.set(name, new Set());
  }
  for (const name of layers.keys()) if (!(name in files)) problems.push(`${name} is listed, but there is no such module`);
  for (const [name, text] of Object.entries(files)) {
    for (const spec of importsOf(text)) {
      const target = /^\.\/([\w.-]+\.js)$/.exec(spec)?.[1];
      if (!target || !(target in files)) {
        problems.push(`${name} imports ${spec}, which is not one of the page's modules`);
        continue;
      }
      graph.get(name).add(target);
      const from = layers.get(name);
      const to = layers.get(target);
      if (from !== undefined && to !== undefined && to > from) {
        problems.push(`${name} (layer ${from}) imports ${target} (layer ${to}), which is above it`);
      }
    }
  }
  const found = circles(graph);
  for (const circle of found) problems.push(`a circle of imports: ${[...circle, circle[0]].join(' -> ')}`);
  return { problems, depth: found.length ? null : depth(graph) };
}

// A main.js whose comment lists `layers` (arrays of names, bottom first),
// followed by `code`.
const main = (layers, code = '') => `${layers.map((names, i) => `// ${i + 1}. Layer ${i + 1}\n${
  names.map((n) => `//   ${n}  what it does\n//                   and more of it\n`).join('')}`).join('')}\n${code}`;

const CASES = [
  {
    name: 'imports that go down, within a layer too, each form of import',
    files: {
      'main.js': main([['a.js', 'b.js'], ['c.js'], ['main.js']], "import { c } from './c.js';\nimport './b.js';\n"),
      'a.js': 'export const a = 1;\n',
      'b.js': "import { a } from './a.js';\n// import { c } from './c.js';\nexport const b = 'from';\n",
      'c.js': "import {\n  a,\n} from './a.js';\nexport { b } from './b.js';\nexport const c = () => import('./b.js');\n",
    },
    problems: [],
    depth: 3,
  },
  {
    name: 'a circle of two',
    files: {
      'main.js': main([['a.js', 'b.js'], ['main.js']]),
      'a.js': "import { b } from './b.js';\n",
      'b.js': "import { a } from './a.js';\n",
    },
    problems: ['a circle of imports: a.js -> b.js -> a.js'],
  },
  {
    name: 'a circle of three, one import on several lines, one dynamic',
    files: {
      'main.js': main([['a.js', 'b.js', 'c.js'], ['main.js']]),
      'a.js': "import {\n  c,\n} from './c.js';\n",
      'b.js': "import { a } from './a.js';\n",
      'c.js': "export const later = () => import('./b.js');\n",
    },
    problems: ['a circle of imports: a.js -> c.js -> b.js -> a.js'],
  },
  {
    name: 'a module that imports itself',
    files: { 'main.js': main([['a.js'], ['main.js']]), 'a.js': "import './a.js';\n" },
    problems: ['a circle of imports: a.js -> a.js'],
  },
  {
    name: 'imports of a layer above, static, re-exported and dynamic',
    files: {
      'main.js': main([['a.js'], ['b.js'], ['main.js']]),
      'a.js': "import { b } from './b.js';\nexport * from './b.js';\nconst c = await import(\"./b.js\");\n",
      'b.js': 'export const b = 2;\n',
    },
    problems: Array(3).fill('a.js (layer 1) imports b.js (layer 2), which is above it'),
  },
  {
    name: 'modules in no layer, in two, and listed but not there',
    files: {
      'main.js': main([['a.js', 'gone.js'], ['a.js'], ['main.js']]),
      'a.js': '',
      'new.js': '',
    },
    problems: ['a.js is listed in layers 1 and 2', 'new.js is in no layer', 'gone.js is listed, but there is no such module'],
  },
  {
    name: 'imports of what is not one of the page\'s modules',
    files: {
      'main.js': main([['a.js'], ['main.js']]),
      'a.js': "import { x } from './missing.js';\nimport 'lib';\nimport { y } from '../web/a.js';\n",
    },
    problems: ['./missing.js', 'lib', '../web/a.js'].map((s) => `a.js imports ${s}, which is not one of the page's modules`),
  },
];

describe('the page\'s import graph', () => {
  it('finds the circles and the imports that go up, and only those', () => {
    for (const { name, files, problems, depth } of CASES) {
      const found = checkModules(files);
      assert.deepEqual(found.problems, problems, name);
      if (depth !== undefined) assert.equal(found.depth, depth, name);
    }
  });

  it('has every module of web/ in a layer, no import that goes up, and no circle', (t) => {
    const files = Object.fromEntries(readdirSync(web).filter((f) => f.endsWith('.js')).sort()
      .map((f) => [f, readFileSync(join(web, f), 'utf8')]));
    assert.ok(Object.keys(files).length > 1 && 'main.js' in files, 'the page\'s modules are there');
    const { problems, depth: longest } = checkModules(files);
    assert.deepEqual(problems, []);
    t.diagnostic(`${Object.keys(files).length} modules; the longest chain of imports: ${longest}`);
  });
});
