// The component tree in the page, against the real host: the form ("Name:
// Class") at the root, its components and their collections' items, in step
// with the form and the inspector whichever of them changes the selection
// (the form's row selects the form itself); the mouse, the
// keys of a tree, Delete, the filter, a rename and the Binding Editor's
// bindings; and a form of 100,000 components, of which the tree holds only
// the rows in view.

import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { before, beforeEach, describe, it } from 'node:test';

import { axeViolations, chooseInInspector, designerSuite, press, settle, state } from './harness.mjs';
import * as harness from './harness.mjs';

const SERVER = 'TZvTCPServer';
const CLIENT = 'TZvTCPClient';
const FORM = 'Form1: TForm';

// The rows drawn, in order: [level, text, selected] ("-" when a row has no
// selection of its own).
function drawnRows(page) {
  return page.locator('#tree [role=treeitem]').evaluateAll((els) => els
    .sort((a, b) => parseFloat(a.style.top) - parseFloat(b.style.top))
    .map((el) => [Number(el.getAttribute('aria-level')), el.textContent, el.getAttribute('aria-selected') ?? '-']));
}

// The text of the tree's current row (its active descendant).
function currentRow(page) {
  return page.locator('#tree').evaluate((tree) => document.getElementById(tree.getAttribute('aria-activedescendant'))?.textContent ?? null);
}

const row = (page, text) => page.locator('#tree [role=treeitem]', { hasText: new RegExp(`^${text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}$`) });

describe('the component tree', () => {
  let page;
  let names;
  const { hostCommand } = designerSuite((p) => { page = p; }, { closeDialogs: true });

  beforeEach(async () => {
    names = [];
    for (const cls of [SERVER, CLIENT, SERVER]) names.push((await hostCommand({ cmd: 'place', class: cls })).name);
    await page.locator('#tree-filter').fill('');
    await settle(page);
  });

  it('shows the form and its components, the one placed last selected and current', async () => {
    const [a, b, c] = names;
    assert.deepEqual(await drawnRows(page), [
      [1, FORM, 'false'], [2, `${a}: ${SERVER}`, 'false'], [2, `${b}: ${CLIENT}`, 'false'], [2, `${c}: ${SERVER}`, 'true'],
    ]);
    assert.equal(await currentRow(page), `${c}: ${SERVER}`);
    assert.deepEqual(await axeViolations(page), []);
  });

  it('selects with a click and Ctrl+click, and the form and the inspector show it', async () => {
    const [a, b] = names;
    await row(page, `${a}: ${SERVER}`).click();
    await settle(page);
    assert.deepEqual((await state(page)).selection, [a]);
    assert.equal(await page.locator(`#surface [data-component="${a}"]`).getAttribute('aria-selected'), 'true');
    assert.equal(await page.locator('#inspector-component').inputValue(), `${a}: ${SERVER}`);
    assert.equal(await page.getByRole('textbox', { name: 'Name', exact: true }).inputValue(), a);
    await row(page, `${b}: ${CLIENT}`).click({ modifiers: ['Control'] });
    await settle(page);
    assert.deepEqual((await state(page)).selection, [a, b]);
    await row(page, `${a}: ${SERVER}`).click({ modifiers: ['Shift'] });
    await settle(page);
    assert.deepEqual((await state(page)).selection, [b], 'Shift+click takes away as on the form');
    await row(page, FORM).click();
    await settle(page);
    const s = await state(page);
    assert.deepEqual([s.selection, s.form.selected], [[], true], 'the form\'s row selects the form itself');
    assert.equal(await row(page, FORM).getAttribute('aria-selected'), 'true');
    assert.equal(await page.getByRole('textbox', { name: 'Name', exact: true }).inputValue(), 'Form1');
  });

  it('follows a selection made on the form and in the inspector\'s list', async () => {
    const [a, b] = names;
    await page.locator(`#surface [data-component="${b}"]`).click();
    await settle(page);
    assert.equal(await currentRow(page), `${b}: ${CLIENT}`);
    assert.equal(await row(page, `${b}: ${CLIENT}`).getAttribute('aria-selected'), 'true');
    await chooseInInspector(page, a);
    assert.equal(await currentRow(page), `${a}: ${SERVER}`);
    assert.deepEqual((await drawnRows(page)).map((r) => r[2]), ['false', 'true', 'false', 'false']);
  });

  it('moves with the keys of a tree, selecting as it goes, and Delete deletes the selection', async () => {
    const [a, b, c] = names;
    await page.locator('#tree').focus();
    await press(page, 'Home');
    await press(page, 'ArrowLeft');
    assert.deepEqual((await drawnRows(page)).map((r) => r[1]), [FORM], 'the form\'s row closed');
    await press(page, 'ArrowRight');
    assert.equal((await drawnRows(page)).length, 4, 'and opened again');
    const steps = [
      ['Home', FORM, []], ['ArrowDown', `${a}: ${SERVER}`, [a]], ['End', `${c}: ${SERVER}`, [c]],
      ['ArrowUp', `${b}: ${CLIENT}`, [b]], ['ArrowLeft', FORM, []], ['ArrowRight', `${a}: ${SERVER}`, [a]],
      ['Control+ArrowDown', `${b}: ${CLIENT}`, [a]], ['Control+Space', `${b}: ${CLIENT}`, [a, b]],
      ['z', `${c}: ${SERVER}`, [c]], ['z', `${a}: ${SERVER}`, [a]], ['Control+ArrowDown', `${b}: ${CLIENT}`, [a]],
      ['Control+Space', `${b}: ${CLIENT}`, [a, b]],
    ];
    for (const [key, current, selection] of steps) {
      await press(page, key);
      assert.equal(await currentRow(page), current, `${key}: the current row`);
      assert.deepEqual((await state(page)).selection, selection, `${key}: the selection`);
    }
    await press(page, 'Delete');
    const s = await harness.waitForState(page, (x) => x.components.length === 1, 'the selection deleted');
    assert.deepEqual(s.components.map((x) => x.name), [c]);
    assert.deepEqual((await drawnRows(page)).map((r) => r[1]), [FORM, `${c}: ${SERVER}`]);
  });

  it('shows a rename made in the inspector, the component open as it was', async () => {
    const [a] = names;
    await hostCommand({ cmd: 'set', component: a, property: 'Bindings', value: '0.0.0.0:80' });
    await row(page, `${a}: ${SERVER}`).click();
    await press(page, 'ArrowRight');
    const field = page.getByRole('textbox', { name: 'Name', exact: true });
    await field.fill('Listener');
    await field.press('Enter');
    await settle(page);
    assert.deepEqual((await drawnRows(page)).slice(1, 4).map((r) => r[1]), [`Listener: ${SERVER}`, 'Bindings', '0.0.0.0:80']);
    assert.equal(await currentRow(page), `Listener: ${SERVER}`);
  });

  it('finds components by name or class in its filter box, across changes, until Escape', async () => {
    const [a, b, c] = names;
    const filter = page.getByRole('searchbox', { name: 'Find component:' });
    await filter.fill('server');
    assert.deepEqual((await drawnRows(page)).map((r) => r[1]), [FORM, `${a}: ${SERVER}`, `${c}: ${SERVER}`]);
    await filter.fill('CLIENT');
    assert.deepEqual((await drawnRows(page)).map((r) => r[1]), [FORM, `${b}: ${CLIENT}`]);
    const d = (await hostCommand({ cmd: 'place', class: CLIENT })).name;
    assert.deepEqual((await drawnRows(page)).map((r) => r[1]), [FORM, `${b}: ${CLIENT}`, `${d}: ${CLIENT}`]);
    await filter.press('Escape');
    assert.equal(await filter.inputValue(), '');
    assert.equal((await drawnRows(page)).length, 5);
  });

  it('shows a server\'s bindings under it, as the Binding Editor leaves them after OK', async () => {
    const [a] = names;
    await row(page, `${a}: ${SERVER}`).click();
    await settle(page);
    const field = page.getByRole('textbox', { name: 'Bindings', exact: true });
    await field.fill('0.0.0.0:80');
    await field.press('Enter');
    await settle(page);
    await page.locator('#tree').focus();
    await press(page, 'ArrowRight');
    const under = async () => (await drawnRows(page)).slice(2, -2).map((r) => [r[0], r[1]]);
    assert.deepEqual(await under(), [[3, 'Bindings'], [4, '0.0.0.0:80']]);

    await page.getByRole('button', { name: 'Edit Bindings', exact: true }).click();
    const dialog = page.getByRole('dialog', { name: 'Binding Editor' });
    await dialog.waitFor();
    await dialog.locator('[data-control="btnNew"]').click();
    await settle(page);
    assert.deepEqual(await under(), [[3, 'Bindings'], [4, '0.0.0.0:80']], 'not before OK');
    await dialog.locator('[data-control="btnOk"]').click();
    await harness.waitClosed(page, dialog);
    const port = (await state(page)).inspector.find((r) => r.name === 'DefaultPort').value;
    assert.deepEqual(await under(), [[3, 'Bindings'], [4, '0.0.0.0:80'], [4, `0.0.0.0:${port}`]]);
    assert.deepEqual(await axeViolations(page), []);

    // A click on an item selects its component; Left goes up to its collection.
    await page.locator(`#surface [data-component="${names[1]}"]`).click();
    await settle(page);
    await row(page, `0.0.0.0:${port}`).click();
    await settle(page);
    assert.deepEqual((await state(page)).selection, [a]);
    await press(page, 'ArrowLeft');
    assert.equal(await currentRow(page), 'Bindings');
    await press(page, 'ArrowLeft');
    assert.deepEqual(await under(), [[3, 'Bindings']], 'the collection closed');
    // Enter on a collection runs its property's editor.
    await press(page, 'Enter');
    await dialog.waitFor();
    await press(page, 'Escape');
    await harness.waitClosed(page, dialog);
  });
});

describe('the component tree of a form of 100,000 components', () => {
  const COUNT = 100_000;
  const MOST_ROWS = 200;
  let host;
  let page;
  designerSuite((p, h) => { page = p; host = h; }, { fresh: false });

  before(async () => {
    const objects = [];
    for (let i = 0; i < COUNT; i++) objects.push(`  object ZvTCPClient${i + 1}: ${CLIENT}\n    Port = 0\n  end\n`);
    writeFileSync(join(host.cwd, 'big.form'), `object Form1: TForm\n${objects.join('')}end\n`);
    await harness.hostCommand(page, { cmd: 'open', file: 'big.form' });
    await settle(page);
  });

  it('holds only the rows in view and a margin, and its keys reach the whole form', async () => {
    const rows = () => page.locator('#tree [role=treeitem]').count();
    assert.ok(await rows() <= MOST_ROWS, `${await rows()} rows in the document`);
    await page.locator('#tree').focus();
    await press(page, 'End');
    const last = `ZvTCPClient${COUNT}`;
    assert.equal(await currentRow(page), `${last}: ${CLIENT}`);
    assert.deepEqual((await state(page)).selection, [last]);
    assert.ok(await rows() <= MOST_ROWS, `${await rows()} rows at the end`);
    const inView = await row(page, `${last}: ${CLIENT}`).evaluate((el) => {
      const box = el.getBoundingClientRect();
      const view = el.parentElement.getBoundingClientRect();
      return box.top >= view.top && box.bottom <= view.bottom;
    });
    assert.ok(inView, 'the last row shows');
    assert.equal(await row(page, `${last}: ${CLIENT}`).getAttribute('aria-posinset'), String(COUNT));
    await press(page, 'PageUp');
    await press(page, 'Home');
    assert.equal(await currentRow(page), FORM);
    assert.deepEqual(page.problems, []);
  });
});
