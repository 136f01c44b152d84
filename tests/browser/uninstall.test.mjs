// Uninstalling a package from the page, against the real host: the
// packages dialog asks first when the uninstall takes other packages or
// components of the form with it (Cancel and Escape keep everything, OK
// goes on), and uninstalls at once when it takes nothing else.

import assert from 'node:assert/strict';
import { afterEach, beforeEach, describe, it } from 'node:test';

import { axeViolations, designerSuite, press, settle, state, waitForState } from './harness.mjs';

const CORE = 'ZarvoCoreDesign';
const PROTOCOLS = 'ZarvoProtocolsDesign';

describe('uninstalling a package from the page', () => {
  let page;
  const { hostCommand } = designerSuite((p) => { page = p; });

  const packagesDialog = () => page.getByRole('dialog', { name: 'Packages' });
  const question = () => page.getByRole('alertdialog', { name: 'Uninstall' });
  const installed = async () => (await state(page)).packages.map((p) => p.name);

  beforeEach(async () => {
    for (const name of [CORE, PROTOCOLS]) if (!(await installed()).includes(name)) await hostCommand({ cmd: 'install', package: name });
  });

  afterEach(async () => {
    for (const box of await page.locator('#page-layer [role=dialog], #page-layer [role=alertdialog]').all()) {
      await box.press('Escape').catch(() => {});
    }
  });

  async function uninstallButton(name) {
    await page.getByRole('button', { name: 'Uninstall...', exact: true }).first().click();
    await packagesDialog().waitFor();
    return packagesDialog().getByRole('button', { name: `Uninstall ${name}`, exact: true });
  }

  const CASES = [
    {
      what: 'a package that others require, with components of both',
      classes: ['TZvTCPServer', 'TZvSMTP', 'TZvSASLPlain'],
      uninstall: CORE,
      text: `Uninstalling ${CORE} also uninstalls ${PROTOCOLS} and deletes 3 components from the form `
        + '(ZvTCPServer1, ZvSMTP1, ZvSASLPlain1).',
      left: [],
      kept: [],
    },
    {
      what: 'a package with one component of its own on the form',
      classes: ['TZvTCPServer', 'TZvSMTP'],
      uninstall: PROTOCOLS,
      text: `Uninstalling ${PROTOCOLS} deletes 1 component from the form (ZvSMTP1).`,
      left: [CORE],
      kept: ['TZvTCPServer'],
    },
    {
      what: 'a package with twelve components on the form',
      classes: [...Array(12).keys()].map(() => 'TZvSMTP'),
      uninstall: PROTOCOLS,
      text: `Uninstalling ${PROTOCOLS} deletes 12 components from the form (`
        + `${[...Array(10).keys()].map((i) => `ZvSMTP${i + 1}`).join(', ')} and 2 more).`,
      left: [CORE],
      kept: [],
    },
  ];

  for (const c of CASES) {
    it(`asks first for ${c.what}; Cancel and Escape keep everything, OK goes on`, async () => {
      for (const cls of c.classes) await hostCommand({ cmd: 'place', class: cls });
      const before = await state(page);
      const button = await uninstallButton(c.uninstall);
      await button.click();
      await question().waitFor();
      assert.equal(await question().locator('.question-text').textContent(), c.text);
      assert.deepEqual(await axeViolations(page), []);
      for (const how of ['Cancel', 'Escape']) {
        if (how === 'Cancel') await question().getByRole('button', { name: 'Cancel' }).click();
        else await press(page, 'Escape');
        await question().waitFor({ state: 'detached' });
        await settle(page);
        const s = await state(page);
        assert.deepEqual(s.packages, before.packages, `${how}: the packages stay`);
        assert.deepEqual(s.components, before.components, `${how}: the components stay`);
        assert.ok(await button.evaluate((el) => el === document.activeElement), `${how}: back on the button`);
        if (how === 'Cancel') { await button.press('Enter'); await question().waitFor(); }
      }
      await button.click();
      await question().getByRole('button', { name: 'OK' }).click();
      const s = await waitForState(page, (x) => x.packages.length === c.left.length, 'the packages uninstalled');
      assert.deepEqual(s.packages.map((p) => p.name), c.left);
      assert.deepEqual(s.components.map((x) => x.class), c.kept);
    });
  }

  it('undoes an uninstall with its packages and components, and redoes it, twice', async () => {
    for (const cls of ['TZvTCPServer', 'TZvSMTP', 'TZvSASLPlain']) await hostCommand({ cmd: 'place', class: cls });
    await hostCommand({ cmd: 'move', moves: [{ component: 'ZvSMTP1', left: 200, top: 304 }] });
    const before = await state(page);
    await (await uninstallButton(CORE)).click();
    await question().getByRole('button', { name: 'OK' }).click();
    await waitForState(page, (x) => x.packages.length === 0, 'the packages uninstalled');
    await press(page, 'Escape');
    await packagesDialog().waitFor({ state: 'detached' });
    await page.locator('#surface').focus();
    for (let round = 0; round < 2; round++) {
      await press(page, 'Control+z');
      let s = await state(page);
      assert.deepEqual(s.packages, before.packages, `round ${round}: the packages are back`);
      assert.deepEqual(s.components, before.components, `round ${round}: the components are back as they were`);
      assert.deepEqual(s.messages, []);
      assert.ok(await page.locator('#surface [data-component="ZvSMTP1"]').isVisible());
      await press(page, 'Control+y');
      s = await state(page);
      assert.deepEqual(s.packages, [], `round ${round}: uninstalled again`);
      assert.deepEqual(s.components, []);
      assert.deepEqual(s.messages, []);
    }
  });

  it('uninstalls at once when nothing else goes with it', async () => {
    await hostCommand({ cmd: 'place', class: 'TZvTCPServer' });
    const button = await uninstallButton(PROTOCOLS);
    await button.click();
    const s = await waitForState(page, (x) => x.packages.length === 1, 'the package uninstalled');
    assert.deepEqual(s.packages.map((p) => p.name), [CORE]);
    assert.equal(s.components.length, 1);
    assert.equal(await question().count(), 0, 'no question asked');
  });
});
