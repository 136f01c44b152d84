// The page's state on its own, in node (no browser): which subscribers each
// new version calls, in which order, with which state before it, and when
// <body> says the version is drawn. Whole states and changes in a row, as
// the connection hands them in; only a stand-in <body> for its data.

import assert from 'node:assert/strict';
import { describe, it } from 'node:test';

globalThis.document = { body: { dataset: {} } };
const state = await import('../../web/state.js');

const calls = [];
const record = (name) => (previous) => calls.push({
  name, previous: previous?.version ?? null, version: state.S.version, drawn: document.body.dataset.version,
});
state.subscribe(['form'], record('form'));
state.subscribe(['components', 'selection'], record('components'));
state.subscribe(state.EVERY_STATE, record('every'));
state.subscribe(['dialogs'], record('dialogs'));

const form = (name) => ({ name, modified: false });

// Each step: what the connection hands in, whether it is shown, and the
// subscribers it calls, in order.
const STEPS = [
  {
    name: 'the first state calls every subscriber, in the order they subscribed',
    whole: { version: 3, form: form('Form1'), components: [], selection: [], dialogs: [] },
    shown: true, called: ['form', 'components', 'every', 'dialogs'],
  },
  {
    name: 'a change calls those that draw a part it brings, and the one of every state',
    change: { version: 4, since: 3, changes: { selection: ['A'] } },
    shown: true, called: ['components', 'every'],
  },
  {
    name: 'a part that a change brings is new, equal or not to the shown: no part is compared by its contents',
    change: { version: 5, since: 4, changes: { selection: ['A'] } },
    shown: true, called: ['components', 'every'],
  },
  {
    name: 'a whole state whose parts equal those shown keeps them: only the one of every state',
    whole: { version: 6, form: form('Form1'), components: [], selection: ['A'], dialogs: [] },
    shown: true, called: ['every'],
  },
  {
    name: 'a whole state with one part unlike the shown',
    whole: { version: 7, form: form('Form2'), components: [], selection: ['A'], dialogs: [] },
    shown: true, called: ['form', 'every'],
  },
  {
    name: 'the components as their splice',
    change: { version: 8, since: 7, changes: { componentsSplice: { start: 0, delete: 0, insert: [{ name: 'A' }] } } },
    shown: true, called: ['components', 'every'],
  },
  {
    name: 'a splice made from another version is not shown',
    change: { version: 9, since: 7, changes: { componentsSplice: { start: 0, delete: 1, insert: [] } } },
    shown: false, called: [],
  },
  {
    name: 'a change made from a version not shown yet is not shown',
    change: { version: 10, since: 9, changes: { dialogs: [{ id: 1 }] } },
    shown: false, called: [],
  },
  {
    name: 'a change that brings only parts nothing subscribed to',
    change: { version: 9, since: 8, changes: { recovery: [] } },
    shown: true, called: ['every'],
  },
  {
    name: 'a whole state older than the one shown is not shown',
    whole: { version: 2, form: form('Old'), components: [], selection: [], dialogs: [] },
    shown: false, called: [],
  },
];

describe('the page\'s state and its subscribers', () => {
  it('calls, for each version shown, the subscribers of the parts it changed, and then says it is drawn', () => {
    let shownVersion = null;
    for (const step of STEPS) {
      calls.length = 0;
      const before = state.S;
      const shown = step.whole ? state.applyState(step.whole) : state.applyChange(step.change);
      assert.equal(shown, step.shown, step.name);
      assert.deepEqual(calls.map((c) => c.name), step.called, step.name);
      if (!shown) {
        assert.equal(state.S, before, `${step.name}: the state shown stays`);
        continue;
      }
      const version = (step.whole ?? step.change).version;
      for (const c of calls) {
        assert.deepEqual([c.previous, c.version, c.drawn], [before?.version ?? null, version, shownVersion ?? undefined],
          `${step.name}: ${c.name} is called with the state before, while the one before is the one said drawn`);
      }
      shownVersion = String(version);
      assert.equal(document.body.dataset.version, shownVersion, step.name);
    }
    assert.deepEqual(state.S.components, [{ name: 'A' }]);
    assert.deepEqual(state.S.form, form('Form2'));
  });
});
