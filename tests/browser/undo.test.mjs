// Undo and redo from the page: every kind of change undone and done again
// with the keys, the toolbar and the Edit menu, the buttons and items
// enabled only when there is something to undo or redo, and the modified
// mark that follows the stack back to the point where the form was saved.

import assert from 'node:assert/strict';
import { describe, it } from 'node:test';

import { designerSuite, press, settle, state } from './harness.mjs';

const SERVER = 'TZvTCPServer';

describe('undo and redo', () => {
  let page;
  const { hostCommand, component, valueInput } = designerSuite((p) => { page = p; }, { clipboard: true });

  const toolbar = (name) => page.getByRole('toolbar').getByRole('button', { name, exact: true });

  // What a change may touch: the components, their places, the property
  // the cases set (of the selected one), the selection.
  const look = (s) => JSON.stringify({
    components: s.components.map((c) => [c.name, c.class, c.left, c.top]),
    port: s.inspector.find((r) => r.name === 'DefaultPort')?.value ?? null,
    selection: s.selection,
  });

  async function chooseEdit(item) {
    await page.getByRole('menuitem', { name: 'Edit', exact: true }).click();
    await page.getByRole('menu', { name: 'Edit' }).getByRole('menuitem', { name: item, exact: true }).click();
    await settle(page);
  }

  // Three ways each, taken in turn.
  const undoes = [
    async () => { await page.locator('#surface').focus(); await press(page, 'Control+z'); },
    async () => { await toolbar('Undo').click(); await settle(page); },
    () => chooseEdit('Undo'),
  ];
  const redoes = [
    async () => { await page.locator('#surface').focus(); await press(page, 'Control+y'); },
    async () => { await page.locator('#surface').focus(); await press(page, 'Control+Shift+Z'); },
    () => chooseEdit('Redo'),
  ];

  async function placeFromPalette() {
    const s = await state(page);
    const tab = s.palette.find((p) => p.classes.some((c) => c.name === SERVER)).page;
    await page.getByRole('tab', { name: tab, exact: true }).click();
    await page.getByRole('button', { name: SERVER, exact: true }).dblclick();
    await settle(page);
  }

  async function setValue(property, value) {
    const field = valueInput(property);
    await field.fill(value);
    await field.press('Enter');
    await settle(page);
  }

  // Each change made as a user makes it, on a form of two servers.
  const CHANGES = [
    ['a placement', placeFromPalette],
    ['a delete', async ({ a }) => { await component(a).click(); await press(page, 'Delete'); }],
    ['a delete of two', async () => { await page.locator('#surface').focus(); await press(page, 'Delete'); },
      ({ a, b }) => [a, b]],
    ['a rename', async ({ a }) => { await component(a).click(); await settle(page); await setValue('Name', 'Renamed'); }],
    ['a property set', async ({ a }) => { await component(a).click(); await settle(page); await setValue('DefaultPort', '8123'); }],
    ['a move', async ({ a }) => { await component(a).click(); await press(page, 'Control+ArrowDown'); }],
    ['a paste', async ({ a }) => { await component(a).click(); await press(page, 'Control+c'); await press(page, 'Control+v'); }],
  ];

  // A change's third field: what is selected before it, else the first server.
  for (const [i, [what, change, selected = ({ a }) => [a]]] of CHANGES.entries()) {
    it(`undoes and redoes ${what}`, async () => {
      const a = (await hostCommand({ cmd: 'place', class: SERVER })).name;
      const b = (await hostCommand({ cmd: 'place', class: SERVER })).name;
      await hostCommand({ cmd: 'select', names: selected({ a, b }) });
      await settle(page);
      const before = look(await state(page));
      await change({ a, b });
      const changed = await state(page);
      assert.notEqual(look(changed), before, 'the change changed the form');
      assert.equal(changed.form.canUndo, true);
      assert.equal(await toolbar('Undo').isEnabled(), true);
      assert.equal(await toolbar('Redo').isEnabled(), false);

      await undoes[i % undoes.length]();
      const undone = await state(page);
      assert.equal(look(undone), before, 'undo puts the form back');
      assert.equal(undone.form.canRedo, true);
      assert.equal(await toolbar('Redo').isEnabled(), true);

      await redoes[i % redoes.length]();
      assert.equal(look(await state(page)), look(changed), 'redo makes the change again');
      assert.equal(await toolbar('Redo').isEnabled(), false);
    });
  }

  it('has nothing to undo on a new form: buttons and items disabled, the keys do nothing', async () => {
    const s = await state(page);
    assert.deepEqual([s.form.canUndo, s.form.canRedo], [false, false]);
    assert.equal(await toolbar('Undo').isEnabled(), false);
    assert.equal(await toolbar('Redo').isEnabled(), false);
    await page.getByRole('menuitem', { name: 'Edit', exact: true }).click();
    const menu = page.getByRole('menu', { name: 'Edit' });
    for (const item of ['Undo', 'Redo']) {
      assert.equal(await menu.getByRole('menuitem', { name: item, exact: true }).getAttribute('aria-disabled'), 'true', item);
    }
    await page.keyboard.press('Escape');
    await page.keyboard.press('Escape');
    await page.locator('#surface').focus();
    await press(page, 'Control+z');
    assert.equal((await state(page)).version, s.version, 'no command went to the host');
    assert.deepEqual(page.problems, []);
  });

  it('shows the form unmodified exactly at the point where it was saved', async () => {
    const modified = async () => {
      const s = await state(page);
      const title = await page.title();
      assert.equal(/\*$/.test(title), s.form.modified, `the title "${title}" follows the host`);
      assert.equal(await page.locator('#status-modified').textContent(), s.form.modified ? 'Modified' : '');
      return s.form.modified;
    };
    await placeFromPalette();
    assert.equal(await modified(), true);
    await hostCommand({ cmd: 'save', file: 'saved.form' });
    assert.equal(await modified(), false);
    await placeFromPalette();
    assert.equal(await modified(), true);
    await page.locator('#surface').focus();
    await press(page, 'Control+z');
    assert.equal(await modified(), false, 'back at the saved point');
    await press(page, 'Control+z');
    assert.equal(await modified(), true, 'before the saved point');
    assert.deepEqual((await state(page)).components, []);
    await press(page, 'Control+y');
    assert.equal(await modified(), false, 'at the saved point again');
    await press(page, 'Control+y');
    assert.equal(await modified(), true);
    assert.equal((await state(page)).components.length, 2);
  });

  it('hands the focus to the form when the Undo button that had it has nothing more to undo', async () => {
    await hostCommand({ cmd: 'place', class: SERVER });
    await toolbar('Undo').focus();
    await press(page, 'Enter');
    assert.deepEqual((await state(page)).components, []);
    assert.equal(await toolbar('Undo').isEnabled(), false);
    assert.equal(await page.evaluate(() => document.activeElement.id), 'surface');
    await press(page, 'Control+y');
    assert.equal((await state(page)).components.length, 1, 'the keys work there at once');
  });

  it('leaves Ctrl+Z to a text box of the inspector', async () => {
    const a = (await hostCommand({ cmd: 'place', class: SERVER })).name;
    await hostCommand({ cmd: 'select', names: [a] });
    const field = valueInput('DefaultPort');
    await field.fill('77');
    const { version } = await state(page);
    await field.press('Control+z');
    await settle(page);
    const s = await state(page);
    assert.equal(s.version, version, 'nothing was undone on the form');
    assert.deepEqual(s.components.map((c) => c.name), [a]);
  });
});
