// The About box in the page, against the real host: opened with the About
// verb from a placed component's context menu, drawn from its control model
// (bounds, pictures, labels' lines, fonts, the credits), switched to Kitchen
// Sink mode and back with clicks on the logo (the sound played through an
// <audio> element), closed with Escape and with Enter, the form left
// unmodified.

import assert from 'node:assert/strict';
import { before, beforeEach, describe, it } from 'node:test';

import { axeViolations, designerSuite, drawnBounds, screenshot, settle, state } from './harness.mjs';
import * as harness from './harness.mjs';

const COMPONENT = 'TZvTCPServer';
const VERB = 'About Wire&quay (Zarvo) 10.0.52...';
const VERB_TEXT = 'About Wirequay (Zarvo) 10.0.52...';
const GREY = 'rgb(128, 128, 128)';
const WHITE = 'rgb(255, 255, 255)';
const SERIF = 'Zv Liberation Serif';
const SANS = 'Zv Liberation Sans';

// The lines each label draws, and the font it draws them in where the box
// asks for its own.
const LABELS = [
  { name: 'lblProductName', lines: 1, font: { family: SERIF, size: '19px', weight: '700' } },
  { name: 'lblVersion', lines: 1, font: { family: SERIF, size: '13px', weight: '700' } },
  { name: 'lblCopyright', lines: 4 },
  { name: 'lblPleaseVisit', lines: 1 },
  { name: 'lblURL', lines: 1 },
];
const KITCHEN_SINK = { name: 'lblKitchenSink', lines: 5, font: { family: SERIF, size: '19px', weight: '700' } };

describe('the About box in the page', () => {
  let page;
  let component;
  const { hostCommand } = designerSuite((p) => { page = p; }, { closeDialogs: true });

  const dialog = () => page.getByRole('dialog', { name: 'About' });
  const control = (name) => dialog().locator(`[data-control="${name}"]`);

  async function topForm() {
    const s = await state(page);
    assert.equal(s.dialogs.length, 1, 'the box shows');
    return s.dialogs[0];
  }

  // Every control of the box with its parent's name, panels' children too.
  function flatten(controls, parent = null, out = []) {
    for (const c of controls) {
      out.push({ ...c, parent });
      flatten(c.controls || [], c.name, out);
    }
    return out;
  }

  async function model(name) {
    const c = flatten((await topForm()).controls).find((x) => x.name === name);
    assert.ok(c, `the box has ${name}`);
    return c;
  }

  async function open() {
    await page.locator(`#surface [data-component="${component}"]`).click({ button: 'right' });
    const item = page.getByRole('menu').getByRole('menuitem', { name: VERB_TEXT, exact: true });
    await item.click();
    await dialog().waitFor();
    await settle(page);
  }

  async function click(name) {
    await control(name).click();
    await settle(page);
  }

  const press = (key) => harness.press(page, key);

  const waitClosed = () => harness.waitClosed(page, dialog());

  // The form's modified flag as the host has it and as the page marks it.
  async function modified() {
    const s = await state(page);
    const mark = await page.locator('#status-modified').textContent();
    const title = await page.title();
    assert.equal(mark === 'Modified', s.form.modified, 'the status bar marks the host\'s flag');
    assert.equal(title.endsWith(' *'), s.form.modified, 'the title marks the host\'s flag');
    return s.form.modified;
  }

  async function shown(name) {
    return control(name).evaluate((e) => e.checkVisibility());
  }

  async function background(name) {
    return control(name).evaluate((e) => getComputedStyle(e).backgroundColor);
  }

  const clientBackground = () => dialog().locator('.zv-client').evaluate((e) => getComputedStyle(e).backgroundColor);

  // The logo as decoded by the browser and as drawn.
  async function logo() {
    const img = control('imgLogo').locator('img');
    await img.evaluate((e) => e.decode());
    return img.evaluate((e) => {
      const box = e.getBoundingClientRect();
      return { natural: [e.naturalWidth, e.naturalHeight], drawn: [box.width, box.height] };
    });
  }

  // The caption as drawn: its text lines (line boxes at distinct heights),
  // the text's rectangle and the rectangle it may show in (the label's box
  // within its parent's, which clips).
  async function drawnCaption(name) {
    return control(name).evaluate((e) => {
      const range = document.createRange();
      range.selectNodeContents(e);
      const tops = new Set([...range.getClientRects()].filter((r) => r.width > 0).map((r) => Math.round(r.top)));
      const text = range.getBoundingClientRect();
      const box = e.getBoundingClientRect();
      const clip = e.parentElement.getBoundingClientRect();
      return {
        lines: tops.size,
        text: e.innerText,
        inside: text.left >= Math.max(box.left, clip.left) - 0.5 && text.right <= Math.min(box.right, clip.right) + 0.5
          && text.top >= Math.max(box.top, clip.top) - 0.5 && text.bottom <= Math.min(box.bottom, clip.bottom) + 0.5,
        sizes: { text: [text.width, text.height], box: [box.width, box.height] },
      };
    });
  }

  async function assertCaption({ name, lines }) {
    const drawn = await drawnCaption(name);
    const caption = (await model(name)).caption;
    assert.equal(drawn.text, caption.replace(/\r\n|\n\r|\r|\n/g, '\n'), `${name} draws its caption with its line breaks`);
    assert.equal(drawn.lines, lines, `${name} draws ${lines} lines`);
    assert.ok(drawn.inside, `${name}'s text ${JSON.stringify(drawn.sizes)} shows within its bounds`);
  }

  async function drawnFont(locator) {
    return locator.evaluate((e) => {
      const s = getComputedStyle(e);
      return { family: s.fontFamily.split(',')[0].trim().replace(/^"|"$/g, ''), size: s.fontSize, weight: s.fontWeight };
    });
  }

  // The page's web fonts that the browser has loaded, as "FAMILY WEIGHT".
  async function loadedFaces() {
    return page.evaluate(async () => {
      await document.fonts.ready;
      return [...document.fonts].filter((f) => f.status === 'loaded').map((f) => `${f.family.replace(/"/g, '')} ${f.weight}`);
    });
  }

  async function creditLines() {
    return control('redtCredits').locator('.line').allInnerTexts();
  }

  // The sounds the page has played since it was loaded: each <audio> element
  // added to the sound layer, with the host's URL it was fetched from, its
  // own source, and how it ended (it removes itself then).
  async function watchSounds() {
    await page.evaluate(() => {
      window.zvPlayed = [];
      new MutationObserver((changes) => {
        for (const change of changes) {
          for (const node of change.addedNodes) {
            if (node.tagName !== 'AUDIO') continue;
            const played = { url: node.dataset.url, src: node.src, name: node.dataset.sound, events: [] };
            for (const event of ['playing', 'ended', 'error']) node.addEventListener(event, () => played.events.push(event));
            window.zvPlayed.push(played);
          }
        }
      }).observe(document.getElementById('sound-layer'), { childList: true });
    });
  }

  const played = () => page.evaluate(() => window.zvPlayed);

  before(async () => {
    await watchSounds();
  });

  // Each test starts on a new form with one component, saved, so that
  // anything that marks it modified shows.
  beforeEach(async () => {
    component = (await hostCommand({ cmd: 'place', class: COMPONENT })).name;
    await hostCommand({ cmd: 'save', file: 'about.form' });
    assert.equal(await modified(), false);
  });

  it('opens from the context menu and draws every control from its model', async () => {
    await page.locator(`#surface [data-component="${component}"]`).click({ button: 'right' });
    const menu = page.getByRole('menu');
    await menu.waitFor();
    assert.deepEqual((await state(page)).verbs, [{ index: 0, caption: VERB }]);
    const item = menu.getByRole('menuitem').first();
    assert.equal(await item.textContent(), VERB_TEXT);
    assert.equal(await item.locator('u').textContent(), 'q', 'the accelerator is underlined');
    await page.keyboard.press('Escape');
    await menu.waitFor({ state: 'detached' });

    await open();
    const form = await topForm();
    assert.equal(await dialog().locator('.title-bar-text').textContent(), 'About');
    assert.deepEqual([form.clientWidth, form.clientHeight], [435, 384]);
    assert.deepEqual(await dialog().locator('.title-bar-controls button').evaluateAll((bs) => bs.map((b) => b.getAttribute('aria-label'))),
      ['Close'], 'only the close box');
    assert.equal(await clientBackground(), GREY);

    const controls = flatten(form.controls);
    const showing = controls.filter((c) => c.visible && (!c.parent || controls.find((p) => p.name === c.parent).visible));
    assert.deepEqual(controls.filter((c) => !showing.includes(c)).map((c) => c.name), ['lblKitchenSink']);
    for (const c of showing) {
      assert.deepEqual(await drawnBounds(page, form.id, c.name), { left: c.left, top: c.top, width: c.width, height: c.height },
        `${c.name}'s bounds`);
    }
    assert.equal(await shown('lblKitchenSink'), false);

    const picture = (await model('imgLogo')).picture;
    assert.deepEqual([picture.width, picture.height], [215, 133]);
    assert.deepEqual(await logo(), { natural: [215, 133], drawn: [215, 133] });

    for (const label of LABELS) {
      await assertCaption(label);
      if (label.font) assert.deepEqual(await drawnFont(control(label.name)), label.font, `${label.name}'s font`);
    }
    assert.deepEqual(await control('lblURL').evaluate((e) => {
      const s = getComputedStyle(e);
      return { color: s.color, underline: s.textDecorationLine, cursor: s.cursor };
    }), { color: 'rgb(255, 0, 0)', underline: 'underline', cursor: 'pointer' });

    const credits = await model('redtCredits');
    const lines = await creditLines();
    assert.equal(lines.length, 94);
    assert.equal(lines[0], 'Project Coordinator');
    assert.deepEqual(lines, credits.lines.map((l) => l.text || '\u00a0'), 'the credits draw the model\'s lines');
    const first = control('redtCredits').locator('.line').first();
    assert.equal(await first.evaluate((e) => getComputedStyle(e).textAlign), 'center');
    assert.deepEqual(await drawnFont(first.locator('span')), { family: SANS, size: '19px', weight: '700' });
    assert.equal(await background('redtCredits'), WHITE);

    const faces = await loadedFaces();
    for (const face of [`${SERIF} 700`, `${SANS} 700`]) assert.ok(faces.includes(face), `${face} is loaded (${faces})`);
  });

  it('switches to Kitchen Sink mode with a click on the logo, with its sound, and back with the next', async () => {
    await open();
    const credits = await creditLines();
    const soundsBefore = (await state(page)).sounds;
    const playedBefore = (await played()).length;

    await click('imgLogo');
    const form = await topForm();
    assert.equal(await clientBackground(), WHITE);
    assert.deepEqual(await logo(), { natural: [419, 221], drawn: [419, 221] });
    assert.deepEqual(await drawnBounds(page, form.id, 'imgLogo'), { left: 8, top: 8, width: 419, height: 221 });
    assert.equal(await shown('pnlTitle'), false);
    assert.equal(await shown('redtCredits'), false);
    assert.equal(await shown('lblKitchenSink'), true);
    assert.equal(await background('lblKitchenSink'), WHITE, 'the label follows the form\'s colour');
    assert.equal(await background('pnlBottom'), WHITE, 'the bottom panel follows the form\'s colour');
    await assertCaption(KITCHEN_SINK);
    assert.deepEqual(await drawnFont(control(KITCHEN_SINK.name)), KITCHEN_SINK.font);

    const { sounds } = await state(page);
    assert.equal(sounds.length, soundsBefore.length + 1, 'one sound played');
    const sound = sounds[sounds.length - 1];
    assert.equal(sound.name, 'TZVDRAIN');
    assert.ok(!soundsBefore.some((s) => s.id >= sound.id), 'with a new ID');
    await page.waitForFunction((n) => window.zvPlayed.length > n && window.zvPlayed[n].events.length > 0, playedBefore);
    const audio = (await played()).slice(playedBefore);
    assert.equal(audio.length, 1, 'the page plays it once');
    assert.equal(audio[0].url, sound.url);
    assert.match(audio[0].src, /^blob:/, 'played from the fetched blob (an <audio> cannot send the token)');
    assert.equal(audio[0].name, 'TZVDRAIN');
    assert.ok(!audio[0].events.includes('error'), `the browser plays it (${audio[0].events})`);
    const wave = await harness.hostGet(page, sound.url);
    assert.equal(wave.status(), 200);
    assert.equal(wave.headers()['content-type'], 'audio/wav');
    assert.equal((await wave.body()).subarray(0, 4).toString('latin1'), 'RIFF');

    await click('imgLogo');
    assert.equal(await clientBackground(), GREY);
    assert.deepEqual(await logo(), { natural: [215, 133], drawn: [215, 133] });
    assert.equal(await shown('pnlTitle'), true);
    assert.equal(await shown('redtCredits'), true);
    assert.equal(await shown('lblKitchenSink'), false);
    assert.deepEqual(await creditLines(), credits, 'the credits are back as they were');
    assert.deepEqual((await state(page)).sounds, sounds, 'no sound on the way back');
    assert.equal((await played()).length, playedBefore + 1, 'the page plays nothing more');
  });

  it('does nothing on a click on the address; Escape and Enter close it and the form stays unmodified', async () => {
    await open();
    const before = await topForm();
    const { sounds } = await state(page);
    await click('lblURL');
    assert.deepEqual(await topForm(), before, 'the box is as it was');
    assert.deepEqual((await state(page)).sounds, sounds);
    assert.equal(page.context().pages().length, 1, 'no page opened');
    assert.equal(new URL(page.url()).pathname, '/');

    await press('Escape');
    await waitClosed();
    await open();
    await press('Enter');
    await waitClosed();
    assert.equal(await modified(), false);
  });

  // The credits are longer than their box: Tab reaches them (after the
  // logo's stop) as the model's focused control, the browser's scrolling
  // keys scroll them, and the scroll stays where the keys left it while the
  // focus goes on round the box.
  it('scrolls the credits with the keys, reached by Tab', async () => {
    await open();
    const credits = control('redtCredits');
    const focusedControl = () => harness.focusedControl(page);
    assert.equal(await focusedControl(), 'btnOk');
    for (let tabs = 0; tabs < 3 && await focusedControl() !== 'redtCredits'; tabs++) await press('Tab');
    assert.equal(await focusedControl(), 'redtCredits', 'Tab reaches the credits');
    assert.equal((await topForm()).focused, 'redtCredits', 'the model has them focused');
    assert.equal(await credits.getAttribute('tabindex'), '0', 'announced as a Tab stop');
    const maxScroll = await credits.evaluate((el) => el.scrollHeight - el.clientHeight);
    assert.ok(maxScroll > 500, `the credits are ${maxScroll} px longer than their box`);
    let last = await credits.evaluate((el) => el.scrollTop);
    assert.equal(last, 0);
    for (const key of ['PageDown', 'ArrowDown', 'PageDown', 'End']) {
      const now = await harness.scrollByKey(page, credits, key);
      assert.ok(now > last, `${key} scrolls down (${last} to ${now})`);
      last = now;
    }
    assert.ok(Math.abs(last - maxScroll) <= 1, `End scrolls to the end (${last} of ${maxScroll})`);
    const up = await harness.scrollByKey(page, credits, 'PageUp');
    assert.ok(up < last, `PageUp scrolls up (${last} to ${up})`);
    await press('Tab');
    assert.equal(await focusedControl(), 'lblURL', 'Tab goes on to the address');
    assert.equal(await credits.evaluate((el) => el.scrollTop), up, 'the credits stay scrolled');
    await press('Escape');
    await waitClosed();
    assert.equal(await modified(), false);
  });

  // Whether the page can still show a picture from `src` (a blob URL).
  const showable = (src) => page.evaluate((url) => new Promise((done) => {
    const img = new Image();
    img.onload = () => done(true);
    img.onerror = () => done(false);
    img.src = url;
  }), src);

  it('fetches each picture once, draws it again from memory and lets go of it once it no longer shows', async () => {
    const fetched = [];
    const listen = (r) => {
      const path = new URL(r.url()).pathname;
      if (/^\/api\/(bitmap|image)\//.test(path)) fetched.push(path);
    };
    page.on('request', listen);
    try {
      const filter = page.getByRole('searchbox', { name: 'Find:' });
      const button = () => page.locator(`#palette-panel [data-class="${COMPONENT}"] img`).getAttribute('src');
      await filter.fill(COMPONENT);
      const bitmap = await button();
      assert.match(bitmap, /^blob:/);
      await filter.fill('');
      await filter.fill(COMPONENT);
      assert.equal(await button(), bitmap, 'the palette drawn again from the same blob');
      await filter.fill('');

      await open();
      const picture = () => control('imgLogo').locator('img').getAttribute('src');
      const grey = await picture();
      assert.match(grey, /^blob:/);
      assert.equal(await showable(grey), true);
      await click('imgLogo');
      const sink = await picture();
      assert.equal(await showable(sink), true);
      assert.equal(await showable(grey), false, 'the picture that no longer shows is let go');
      await press('Escape');
      await waitClosed();
      assert.equal(await showable(sink), false, 'the closed box\'s picture is let go');
      assert.equal(await showable(bitmap), true, 'the palette\'s bitmap stays');
      assert.deepEqual(fetched.filter((p) => p.startsWith('/api/bitmap/')), [], 'no bitmap fetched again');
      assert.equal(new Set(fetched).size, fetched.length, `each picture fetched once: ${fetched}`);
      // The two tries of a let-go blob above, as the browser reports them.
      const missing = /Failed to load resource: net::ERR_FILE_NOT_FOUND/;
      assert.equal(page.problems.filter((p) => missing.test(p)).length, 2);
      page.problems = page.problems.filter((p) => !missing.test(p));
    } finally {
      page.off('request', listen);
    }
  });

  // The address is drawn in the box's own colours, red on the grey form
  // (1.01:1) and on white (4.0:1), short of the 4.5:1 that small text needs:
  // that is the product's look, kept as it is. Every other finding counts.
  const addressContrast = (v) => v.startsWith('color-contrast ') && /^ {4}div\[data-control="lblURL"\]:/m.test(v)
    && v.split('\n').filter((l) => /^ {4}\S/.test(l)).length === 1;

  it('passes an accessibility scan in both displays and is drawn as screenshots', async () => {
    await open();
    await screenshot(dialog(), 'about-box.png');
    assert.deepEqual((await axeViolations(page)).filter((v) => !addressContrast(v)), []);
    await click('imgLogo');
    await screenshot(dialog(), 'about-kitchen-sink.png');
    assert.deepEqual((await axeViolations(page)).filter((v) => !addressContrast(v)), []);
  });
});
