// Draws docs/designer.png, the README's picture of the browser designer: both
// packages installed, a TCP server placed from the palette with its bindings
// set in the Binding Editor, an SMTP client with a SASL mechanism assigned in
// the SASL list editor, both open in the component tree, and the server's
// properties in the object inspector. Run by hand after a change to the page's look:
//   ZV_BUILD_DIR=build node tests/browser/screenshot.mjs

import { join } from 'node:path';

import { closeDesigner, hostCommand, openDesigner, root, settle, startHost, state } from './harness.mjs';

const host = await startHost();
let page;
try {
  page = await openDesigner(host, { width: 1280, height: 800 });
  // The tree a little taller than it starts, to show what it holds.
  await page.locator('#split-tree').focus();
  await page.keyboard.press('Shift+ArrowDown');
  await page.keyboard.press('Shift+ArrowDown');
  const placeFrom = async (className) => {
    const { palette } = await state(page);
    const tab = palette.find((p) => p.classes.some((c) => c.name === className)).page;
    await page.getByRole('tab', { name: tab, exact: true }).click();
    await page.locator('#palette-panel').getByRole('button', { name: className, exact: true }).dblclick();
    await settle(page);
  };
  await placeFrom('TZvSMTP');
  await placeFrom('TZvSASLPlain');
  await placeFrom('TZvTCPServer');
  const server = (await state(page)).selection[0];
  const port = page.getByRole('textbox', { name: 'DefaultPort', exact: true });
  await port.fill('8080');
  await port.press('Enter');
  await settle(page);

  await page.getByRole('button', { name: 'Edit Bindings', exact: true }).click();
  const editor = page.getByRole('dialog', { name: 'Binding Editor' });
  await editor.waitFor();
  await editor.locator('[data-control="btnNew"]').click();
  await settle(page);
  await editor.locator('[data-control="btnNew"]').click();
  await settle(page);
  await editor.locator('[data-control="rdoBindingType"] label').nth(1).click();
  await settle(page);
  await editor.locator('[data-control="btnOk"]').click();
  await editor.waitFor({ state: 'detached' });
  await settle(page);

  await page.locator('#tree').focus();
  await page.keyboard.press('ArrowRight');

  const client = (await state(page)).components.find((c) => c.class === 'TZvSMTP').name;
  await page.locator('#tree [role=treeitem]', { hasText: `${client}: TZvSMTP` }).click();
  await settle(page);
  await page.getByRole('button', { name: 'Edit SASLMechanisms', exact: true }).click();
  const sasl = page.getByRole('dialog', { name: `Editing SASL List for ${client}` });
  await sasl.waitFor();
  await sasl.locator('[data-control="lbAvailable"] [role=option]').first().click();
  await settle(page);
  await sasl.locator('[data-control="sbAdd"]').click();
  await settle(page);
  await sasl.locator('[data-control="Button2"]').click();
  await sasl.waitFor({ state: 'detached' });
  await settle(page);
  await page.locator('#tree').focus();
  await page.keyboard.press('ArrowRight');
  await page.locator(`#surface [data-component="${server}"]`).click();
  await settle(page);
  await page.getByRole('tab', { name: 'Zarvo Servers', exact: true }).click();
  await page.mouse.move(0, 0);
  await settle(page);
  const file = join(root, 'docs', 'designer.png');
  await page.screenshot({ path: file });
  console.log(file);
} finally {
  if (page) await closeDesigner(page);
  await host.stop();
}
