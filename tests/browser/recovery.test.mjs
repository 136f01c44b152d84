// Unsaved work that a designer ended with kept, offered by the next one's
// page: the bar names the form, Restore (with the keyboard) brings it back
// modified, Discard lets it go.

import assert from 'node:assert/strict';
import { mkdtempSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, describe, it } from 'node:test';

import { closeDesigner, hostCommand, openDesigner, press, settle, startHost, state } from './harness.mjs';

describe('kept unsaved work', () => {
  const stateHome = mkdtempSync(join(tmpdir(), 'zv-recovery-'));
  const copies = () => readdirSync(join(stateHome, 'zarvo-ide')).filter((n) => n.endsWith('.recovery'));
  after(() => rmSync(stateHome, { recursive: true, force: true }));

  // A designer with a placed server, ended with SIGTERM: it keeps the copy.
  async function leaveWork() {
    const host = await startHost([], { stateHome });
    const page = await openDesigner(host);
    await hostCommand(page, { cmd: 'place', class: 'TZvTCPServer' });
    await closeDesigner(page);
    const result = await host.stop();
    assert.equal(result.code, 0);
    assert.match(host.stderr(), /unsaved changes are kept in .*\.recovery/);
  }

  it('is offered, and restored from the keyboard', async () => {
    await leaveWork();
    const host = await startHost([], { stateHome });
    const page = await openDesigner(host);
    try {
      const bar = page.getByRole('region', { name: 'Kept unsaved work' });
      await bar.waitFor();
      assert.match(await bar.textContent(), /Unsaved work of a new form was kept when the designer ended/);
      assert.equal((await state(page)).form.modified, false);
      await bar.getByRole('button', { name: 'Restore', exact: true }).focus();
      await press(page, 'Enter');
      await bar.waitFor({ state: 'hidden' });
      const s = await state(page);
      assert.deepEqual(s.recovery, []);
      assert.deepEqual(s.components.map((c) => c.name), ['ZvTCPServer1']);
      assert.equal(s.form.modified, true);
      await page.locator('#surface [data-component="ZvTCPServer1"]').waitFor();
      // Only this designer's own copy is left.
      assert.equal(copies().length, 1);
      assert.deepEqual(page.problems, []);
    } finally {
      await closeDesigner(page);
      await host.stop();
    }
  });

  it('is discarded', async () => {
    // The restored form's designer ended with it unsaved: kept again.
    assert.equal(copies().length, 1);
    const host = await startHost([], { stateHome });
    const page = await openDesigner(host);
    try {
      const bar = page.getByRole('region', { name: 'Kept unsaved work' });
      await bar.waitFor();
      await bar.getByRole('button', { name: 'Discard', exact: true }).click();
      await settle(page);
      await bar.waitFor({ state: 'hidden' });
      const s = await state(page);
      assert.deepEqual(s.recovery, []);
      assert.deepEqual(s.components, []);
      assert.deepEqual(copies(), []);
      assert.deepEqual(page.problems, []);
    } finally {
      await closeDesigner(page);
      await host.stop();
    }
  });
});
