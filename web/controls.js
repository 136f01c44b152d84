// The controls of the packages' dialogs, drawn from the control model, one
// builder per kind. `view` is the control's dialog as dialogs.js keeps it,
// with what a control's own events do there (view.chooseRow, copySelection,
// showCaret, togglePopup).

import { captionNodes, h, parseCaption } from './dom.js';
import { input } from './connection.js';
import { showPicture } from './pictures.js';

const FONT_FAMILIES = {
  'ms sans serif': '"Pixelated MS Sans Serif", "Zv Liberation Sans", Arial, sans-serif',
  'ms shell dlg': '"Pixelated MS Sans Serif", "Zv Liberation Sans", Arial, sans-serif',
  'ms shell dlg 2': '"Pixelated MS Sans Serif", "Zv Liberation Sans", Arial, sans-serif',
  'times new roman': '"Zv Liberation Serif", "Liberation Serif", serif',
  arial: '"Zv Liberation Sans", "Liberation Sans", Arial, sans-serif',
  'courier new': '"Liberation Mono", monospace',
};

function fontFamily(name) {
  const known = FONT_FAMILIES[String(name).toLowerCase()];
  return known ?? `"${String(name).replace(/["\\]/g, '')}", "Zv Liberation Sans", sans-serif`;
}

function fontPx(points) { return Math.round((points * 96) / 72); }

export function applyFont(el, font) {
  if (!font) return;
  el.style.fontFamily = fontFamily(font.name);
  el.style.fontSize = `${fontPx(font.size)}px`;
  el.style.fontWeight = font.bold ? '700' : '400';
  el.style.fontStyle = font.italic ? 'italic' : 'normal';
  el.style.textDecoration = font.underline ? 'underline' : 'none';
  el.style.color = font.color;
  el.style.setProperty('--fg', font.color);
}

const CURSORS = {
  crHandPoint: 'pointer', crIBeam: 'text', crHourGlass: 'wait', crAppStart: 'progress', crCross: 'crosshair',
  crNo: 'not-allowed', crHelp: 'help', crSizeAll: 'move', crSizeNS: 'ns-resize', crSizeWE: 'ew-resize', crDrag: 'copy',
};

function boundsStyle(el, c) {
  el.style.left = `${c.left}px`;
  el.style.top = `${c.top}px`;
  el.style.width = `${c.width}px`;
  el.style.height = `${c.height}px`;
}

export function findControl(controls, name) {
  for (const c of controls || []) {
    if (c.name === name) return c;
    const inner = findControl(c.controls, name);
    if (inner) return inner;
  }
  return null;
}

function allControls(controls, out = []) {
  for (const c of controls || []) { out.push(c); allControls(c.controls, out); }
  return out;
}

// The accessible name of a control that has no caption: the label that
// points at it, else the label just before it, else its hint or name.
export function nameFor(view, c) {
  const labels = allControls(view.form.controls).filter((l) => l.kind === 'label' && l.visible !== false);
  let label = labels.find((l) => l.focusControl === c.name);
  if (!label) {
    label = labels.find((l) => l.top + l.height <= c.top && c.top - (l.top + l.height) <= 8
      && l.left < c.left + c.width && l.left + l.width > c.left);
  }
  if (!label) {
    label = labels.find((l) => Math.abs(l.top - c.top) <= 6 && l.left + l.width <= c.left && c.left - (l.left + l.width) <= 12);
  }
  if (label) return parseCaption(label.caption).plain;
  return c.hint || c.name;
}

export function controlId(view, name) { return `f${view.id}-${name}`; }

export function buildControl(view, c) {
  const builder = BUILDERS[c.kind] ?? buildUnknown;
  const el = builder(view, c);
  el.classList.add('zv-control');
  el.dataset.control = c.name;
  el.dataset.kind = c.kind;
  boundsStyle(el, c);
  if (c.visible === false) el.hidden = true;
  // As on the platform, a hint pops up only where it is to be shown.
  if (c.hint && c.showHint) el.title = c.hint;
  if (c.cursor && CURSORS[c.cursor]) el.style.cursor = CURSORS[c.cursor];
  return el;
}

export function applyLook(el, c, { background = true } = {}) {
  applyFont(el, c.font);
  // A disabled control's text is drawn greyed and embossed (the style sheet's
  // look), whatever its font's colour.
  if (c.enabled === false) el.style.color = '';
  if (background && c.color) el.style.backgroundColor = c.color;
  if (c.alignment) el.style.textAlign = c.alignment;
}

function noFocusOnPress(e) { e.preventDefault(); }

// A kind this page does not know yet still takes its place and bounds.
function buildUnknown() {
  return h('div', {});
}

// A label breaks its caption's lines where the platform's text drawing
// does: at CR LF, LF CR, and a CR or LF alone. Its lines are as high as the
// font's cells (the character height and its leading).
function buildLabel(view, c) {
  const caption = String(c.caption ?? '').replace(/\r\n|\n\r|\r|\n/g, '\n');
  const multiline = caption.includes('\n');
  // One drawn as a link takes the keyboard's focus from the page (dialogs.js).
  const link = c.enabled && c.cursor === 'crHandPoint';
  const el = h('div', {
    class: `zv-label${c.enabled ? '' : ' disabled'}${c.wordWrap ? ' wrap' : ''}${multiline ? ' multiline' : ''}`,
    tabIndex: link ? -1 : null,
    onmousedown: noFocusOnPress,
    onclick: () => { if (c.enabled) input(view.form, 'click', { control: c.name }); },
  }, captionNodes(caption));
  applyLook(el, c, { background: !c.transparent });
  if (c.font) el.style.lineHeight = `${Math.round(fontPx(c.font.size) * 1.15)}px`;
  return el;
}

function buildButton(view, c) {
  const { key } = parseCaption(c.caption);
  const el = h('button', {
    type: 'button', id: controlId(view, c.name), disabled: !c.enabled, tabIndex: -1,
    'aria-keyshortcuts': key ? `Alt+${key}` : null,
    onmousedown: noFocusOnPress,
    onclick: () => input(view.form, 'click', { control: c.name }),
  }, captionNodes(c.caption));
  applyLook(el, c, { background: false });
  return el;
}

function buildListBox(view, c) {
  const items = c.items || [];
  const cursor = c.index >= 0 ? c.index : 0;
  const el = h('div', {
    class: `sunken-panel zv-listbox${c.enabled ? '' : ' disabled'}`, role: 'listbox', id: controlId(view, c.name),
    tabIndex: -1, 'aria-label': nameFor(view, c), 'aria-disabled': c.enabled ? null : 'true',
    'aria-activedescendant': items.length ? `${controlId(view, c.name)}-row-${cursor}` : null,
    onmousedown: (e) => {
      e.preventDefault();
      if (!c.enabled) return;
      const row = e.target.closest('[role=option]');
      if (row) view.chooseRow(c.name, Number(row.dataset.row));
      else input(view.form, 'focus', { control: c.name });
    },
  }, items.map((item, i) => h('div', {
    role: 'option', id: `${controlId(view, c.name)}-row-${i}`, 'aria-selected': i === c.index ? 'true' : 'false',
    class: i === cursor ? 'cursor' : null, dataset: { row: i },
  }, item || '\u00a0')));
  applyLook(el, c);
  const rowHeight = c.itemHeight ?? Math.round(fontPx(c.font?.size ?? 8) * 1.2);
  for (const row of el.children) { row.style.height = `${rowHeight}px`; row.style.lineHeight = `${rowHeight}px`; }
  return el;
}

function buildComboBox(view, c) {
  const label = nameFor(view, c);
  const id = controlId(view, c.name);
  if (c.style === 'csDropDownList') {
    const select = h('select', {
      id, disabled: !c.enabled, tabIndex: -1, 'aria-label': label,
      onchange: () => input(view.form, 'choose', { control: c.name, row: select.selectedIndex }),
    }, (c.items || []).map((item, i) => h('option', { value: String(i) }, item)));
    select.selectedIndex = c.index;
    const el = h('div', { class: 'zv-combo' }, select);
    applyLook(select, c);
    return el;
  }
  const popupId = `${id}-list`;
  const field = h('input', {
    type: 'text', id, disabled: !c.enabled, tabIndex: -1, value: c.text ?? '', spellcheck: 'false', autocomplete: 'off',
    role: 'combobox', 'aria-label': label, 'aria-expanded': view.popup?.control === c.name ? 'true' : 'false', 'aria-controls': popupId, 'aria-autocomplete': 'none',
    onpaste: (e) => {
      e.preventDefault();
      if (!c.enabled) return;
      const text = e.clipboardData.getData('text/plain');
      // With a caret, a paste replaces the selection, as typing does.
      input(view.form, 'paste', { control: c.name, text, ...(c.selStart !== undefined ? { selection: true } : {}) });
    },
    onbeforeinput: (e) => e.preventDefault(),
    oncopy: (e) => {
      if (c.selStart === undefined) return;
      e.preventDefault();
      view.copySelection(c.name, 'C');
    },
    oncut: (e) => {
      e.preventDefault();
      if (c.selStart !== undefined && c.enabled) view.copySelection(c.name, 'X');
    },
    // The model's caret, not where the mouse put the browser's.
    onmouseup: (e) => { if (c.selStart !== undefined && document.activeElement === e.target) view.showCaret(e.target); },
    ondrop: (e) => e.preventDefault(),
  });
  const drop = c.style === 'csSimple' ? null : h('button', {
    type: 'button', class: 'drop', tabIndex: -1, 'aria-label': `Open the list of ${label}`, disabled: !c.enabled,
    onmousedown: noFocusOnPress,
    onclick: () => view.togglePopup(c.name),
  });
  if (!drop) field.removeAttribute('aria-controls');
  const el = h('div', { class: `zv-combo${drop ? '' : ' simple'}` }, field, drop);
  applyLook(field, c);
  return el;
}

function buildRadioGroup(view, c) {
  const items = c.items || [];
  const captionId = `${controlId(view, c.name)}-caption`;
  const group = `${controlId(view, c.name)}-group`;
  const textHeight = Math.round(fontPx(c.font?.size ?? 8) * 1.2);
  const frame = h('div', { class: 'frame', 'aria-hidden': 'true' });
  frame.style.top = `${Math.floor(textHeight / 2)}px`;
  const caption = h('div', { class: 'caption', id: captionId }, captionNodes(c.caption));
  const el = h('div', {
    class: `zv-radiogroup${c.enabled ? '' : ' disabled'}`, role: 'radiogroup', 'aria-labelledby': captionId,
    id: controlId(view, c.name), 'aria-disabled': c.enabled ? null : 'true',
  }, frame, c.caption ? caption : null);
  applyLook(el, c);
  if (c.color) caption.style.backgroundColor = c.color;
  // Laid out as the widgetset does: one column of rows of equal height under the caption.
  const free = c.height - textHeight - 5;
  const rowHeight = items.length ? Math.floor(free / items.length) : 0;
  const topMargin = textHeight + 1 + Math.floor((items.length ? free % items.length : 0) / 2);
  items.forEach((item, i) => {
    const inputId = `${controlId(view, c.name)}-item-${i}`;
    const { key } = parseCaption(item);
    const radio = h('input', {
      type: 'radio', id: inputId, name: group, checked: i === c.index, tabIndex: -1, disabled: !c.enabled,
      dataset: { row: i }, 'aria-keyshortcuts': key ? `Alt+${key}` : null,
    });
    const chooseItem = (e) => {
      e.preventDefault();
      if (c.enabled) view.chooseRow(c.name, i);
    };
    const labelEl = h('label', { for: inputId, onmousedown: noFocusOnPress, onclick: chooseItem }, captionNodes(item));
    radio.addEventListener('click', chooseItem);
    const row = h('div', { class: 'zv-radio' }, radio, labelEl);
    row.style.left = '8px';
    row.style.top = `${topMargin + i * rowHeight}px`;
    row.style.width = `${c.width - 10}px`;
    row.style.height = `${rowHeight}px`;
    el.append(row);
  });
  return el;
}

function buildSpeedButton(view, c) {
  const { key } = parseCaption(c.caption);
  const { plain } = parseCaption(c.caption);
  const el = h('button', {
    type: 'button', class: `zv-speed${c.flat ? ' flat' : ''}`, tabIndex: -1, disabled: !c.enabled,
    'aria-label': plain || c.hint || c.name, 'aria-keyshortcuts': key ? `Alt+${key}` : null,
    onmousedown: noFocusOnPress,
    onclick: () => input(view.form, 'click', { control: c.name }),
  });
  applyLook(el, c, { background: false });
  if (c.glyph?.url) el.append(glyphCanvas(c.glyph));
  if (plain) el.append(h('span', {}, captionNodes(c.caption)));
  return el;
}

// One cell of a glyph strip, with the transparent colour keyed out.
function glyphCanvas(glyph) {
  const canvas = h('canvas', { 'aria-hidden': 'true', width: '1', height: '1' });
  const image = new Image();
  image.addEventListener('load', () => {
    const cells = Math.max(1, glyph.cells || 1);
    const width = Math.floor(image.naturalWidth / cells);
    const height = image.naturalHeight;
    canvas.width = width;
    canvas.height = height;
    canvas.style.width = `${width}px`;
    canvas.style.height = `${height}px`;
    const g = canvas.getContext('2d');
    g.drawImage(image, (glyph.cell || 0) * width, 0, width, height, 0, 0, width, height);
    if (glyph.transparent) {
      const key = glyph.transparent.replace('#', '');
      const r = parseInt(key.slice(0, 2), 16);
      const gr = parseInt(key.slice(2, 4), 16);
      const b = parseInt(key.slice(4, 6), 16);
      const pixels = g.getImageData(0, 0, width, height);
      const d = pixels.data;
      for (let i = 0; i < d.length; i += 4) if (d[i] === r && d[i + 1] === gr && d[i + 2] === b) d[i + 3] = 0;
      g.putImageData(pixels, 0, 0);
    }
  });
  showPicture(image, glyph.url);
  return canvas;
}

// The panel's bevels as inset shadows: the outer one at the edge, the inner one a pixel in.
function panelBevel(outer, inner) {
  const ring = (kind, at) => {
    if (kind === 'bvRaised') return [`inset -${at}px -${at}px #808080`, `inset ${at}px ${at}px #fff`];
    if (kind === 'bvLowered') return [`inset -${at}px -${at}px #fff`, `inset ${at}px ${at}px #808080`];
    return [];
  };
  const outerWidth = outer === 'bvNone' ? 0 : 1;
  const shadows = [...ring(outer, 1), ...ring(inner, outerWidth + 1)];
  return shadows.length ? shadows.join(', ') : 'none';
}

function buildPanel(view, c) {
  const el = h('div', { class: 'zv-panel', role: 'group', 'aria-label': parseCaption(c.caption).plain || c.name });
  el.style.boxShadow = panelBevel(c.bevelOuter ?? 'bvRaised', c.bevelInner ?? 'bvNone');
  applyLook(el, c);
  if (c.caption) el.append(h('div', { class: 'caption' }, captionNodes(c.caption)));
  return el;
}

function buildImage(view, c) {
  const p = c.picture;
  // A picture takes clicks, so it takes the keyboard's focus from the page
  // (dialogs.js) and is announced as the button it is.
  const pressable = c.enabled && p;
  const el = h('div', {
    class: `zv-image${p?.stretch ? ' stretch' : ''}${p?.center && !p?.stretch ? ' center' : ''}`,
    role: pressable ? 'button' : null, tabIndex: pressable ? -1 : null,
    'aria-label': pressable ? c.hint || c.name : null,
    onmousedown: noFocusOnPress,
    onclick: () => { if (c.enabled) input(view.form, 'click', { control: c.name }); },
  });
  if (p?.url) {
    const img = h('img', { alt: c.hint || '', draggable: 'false' });
    showPicture(img, p.url);
    if (!p.stretch && p.width && p.height) { img.style.width = `${p.width}px`; img.style.height = `${p.height}px`; }
    el.append(img);
  }
  return el;
}

// A rich edit with a tab stop is announced as one (tab index 0), so that its
// scrolled lines are known to be reachable; the model still moves the focus,
// as the form's Tab never reaches the browser.
function buildRichEdit(view, c) {
  const el = h('div', {
    class: 'zv-richedit', role: 'textbox', 'aria-multiline': 'true', 'aria-readonly': c.readOnly ? 'true' : 'false',
    tabIndex: c.enabled && c.tabOrder != null ? 0 : -1,
    id: controlId(view, c.name), 'aria-label': nameFor(view, c),
  });
  applyLook(el, c);
  const bars = { ssNone: ['hidden', 'hidden'], ssHorizontal: ['auto', 'hidden'], ssVertical: ['hidden', 'auto'], ssBoth: ['auto', 'auto'] }[c.scrollBars];
  if (bars) { el.style.overflowX = bars[0]; el.style.overflowY = bars[1]; }
  if (bars && bars[0] !== 'hidden') el.style.whiteSpace = 'pre';
  for (const line of c.lines || []) {
    const div = h('div', { class: 'line' });
    if (line.alignment) div.style.textAlign = line.alignment;
    const text = line.text ?? '';
    const runs = [...(line.attributes || [])].sort((a, b) => a.start - b.start);
    let at = 0;
    for (const run of runs) {
      const start = Math.max(at, run.start);
      if (start > at) div.append(text.slice(at, start));
      div.append(richRun(run, text.slice(start, run.start + run.length)));
      at = Math.max(at, run.start + run.length);
    }
    if (at < text.length) div.append(text.slice(at));
    // An empty line is as high as the attributes it was added with.
    if (!text) div.append(runs.length ? richRun(runs[0], '\u00a0') : '\u00a0');
    el.append(div);
  }
  return el;
}

// A run of rich-edit text in its own attributes (sizes in points at 96 dpi).
function richRun(run, text) {
  const span = h('span', {}, text);
  if (run.bold !== undefined) span.style.fontWeight = run.bold ? '700' : '400';
  if (run.italic !== undefined) span.style.fontStyle = run.italic ? 'italic' : 'normal';
  if (run.underline !== undefined) span.style.textDecoration = run.underline ? 'underline' : 'none';
  if (run.size) span.style.fontSize = `${fontPx(run.size)}px`;
  if (run.color) span.style.color = run.color;
  if (run.name) span.style.fontFamily = fontFamily(run.name);
  return span;
}

const BUILDERS = {
  label: buildLabel,
  button: buildButton,
  listbox: buildListBox,
  combobox: buildComboBox,
  radiogroup: buildRadioGroup,
  speedbutton: buildSpeedButton,
  panel: buildPanel,
  image: buildImage,
  richedit: buildRichEdit,
};
