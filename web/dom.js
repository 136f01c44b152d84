// Small helpers for building and keeping the page's elements.

// Small helpers

export function h(tag, attrs = {}, ...children) {
  const el = document.createElement(tag);
  for (const [key, value] of Object.entries(attrs)) {
    if (value === null || value === undefined || value === false) continue;
    if (key === 'class') el.className = value;
    else if (key === 'dataset') Object.assign(el.dataset, value);
    else if (key.startsWith('on')) el.addEventListener(key.slice(2), value);
    else if (key in PROPERTY_ATTRS) el[PROPERTY_ATTRS[key]] = value;
    else el.setAttribute(key, value === true ? '' : String(value));
  }
  for (const child of children.flat(Infinity)) {
    if (child === null || child === undefined || child === false) continue;
    el.append(child instanceof Node ? child : String(child));
  }
  return el;
}
const PROPERTY_ATTRS = { value: 'value', checked: 'checked', disabled: 'disabled', tabIndex: 'tabIndex' };

export const byId = (id) => document.getElementById(id);
export const same = (a, b) => JSON.stringify(a) === JSON.stringify(b);
let idSerial = 0;
export const newId = (prefix) => `${prefix}-${++idSerial}`;

// "&Add" -> A underlined; "&&" is a literal ampersand.
export function parseCaption(raw) {
  const text = String(raw ?? '');
  let plain = '';
  let accel = -1;
  for (let i = 0; i < text.length; i++) {
    if (text[i] === '&' && i + 1 < text.length) {
      i++;
      if (text[i] !== '&' && accel < 0) accel = plain.length;
    }
    plain += text[i];
  }
  return { plain, accel, key: accel >= 0 ? plain[accel].toUpperCase() : null };
}

// One node, whatever lays out its parent: in a flex box (a label of the
// page's style sheet is one) each loose text beside the <u> would be an item
// of its own, whose blanks at either end are dropped ("IPv4 (::1)" drawn
// as "IPv4(::1)").
export function captionNodes(raw) {
  const { plain, accel } = parseCaption(raw);
  if (accel < 0) return [plain];
  return [h('span', {}, plain.slice(0, accel), h('u', {}, plain[accel]), plain.slice(accel + 1))];
}

// Makes `nodes` the children of `parent`, moving only what is out of place,
// so that a node that stays keeps its focus and a click in progress.
export function reconcile(parent, nodes) {
  const keep = new Set(nodes);
  for (const child of [...parent.children]) if (!keep.has(child)) child.remove();
  nodes.forEach((node, i) => { if (parent.children[i] !== node) parent.insertBefore(node, parent.children[i] ?? null); });
}

export function setBodyData(key, value) { document.body.dataset[key] = String(value); }
