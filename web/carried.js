// The objects of the form that the designer carries as it read them but does
// not design (the state's "carried": another IDE's panels, buttons, image
// lists, an object inside another), as the tree and the form surface show
// them: where each stands in the form's tree, how its row reads, and the
// outlines of those with bounds. Worked out once per carried part, kept
// while the part is the same object; a form without any costs nothing.
//
// None of them is a component: their names are never sent to a command.

import { S } from './state.js';

const EMPTY = {
  list: [], keys: [], byKey: new Map(), children: [], groups: [], inComponent: new Map(), outlines: [], count: 0,
};
let made = { carried: undefined, model: EMPTY };

const push = (map, key, value) => { const at = map.get(key); if (at) at.push(value); else map.set(key, [value]); };

// list: the entries; keys[i]: entry i's key (its path in lower case, made
// unique); children[i]: the entries inside entry i; groups: the children of
// the form by the place among the components they stand before, [{before,
// entries}] in order; inComponent: the entries directly inside each
// designed component, by its lower-case name; outlines: those with bounds.
export function carriedModel() {
  const carried = S?.carried;
  if (made.carried === carried) return made.model;
  const list = Array.isArray(carried) ? carried : [];
  if (!list.length) {
    made = { carried, model: EMPTY };
    return EMPTY;
  }
  const keys = [];
  const byKey = new Map();
  const children = list.map(() => []);
  const tops = new Map();
  const inComponent = new Map();
  const outlines = [];
  list.forEach((o, i) => {
    const base = String(o.path ?? o.name ?? i).toLowerCase();
    let key = base;
    for (let n = 1; byKey.has(key); n++) key = `${base}#${n}`;
    keys.push(key);
    byKey.set(key, i);
    if (Number.isInteger(o.parent) && o.parent >= 0 && o.parent < i) children[o.parent].push(i);
    else if (typeof o.component === 'string' && o.component) push(inComponent, o.component.toLowerCase(), i);
    else push(tops, Number.isInteger(o.before) && o.before > 0 ? o.before : 0, i);
    const b = o.bounds;
    if (b && [b.left, b.top, b.width, b.height].every(Number.isFinite) && b.width > 0 && b.height > 0) {
      outlines.push({ i, left: b.left, top: b.top, width: b.width, height: b.height });
    }
  });
  const groups = [...tops].sort((a, b) => a[0] - b[0]).map(([before, entries]) => ({ before, entries }));
  const model = { list, keys, byKey, children, groups, inComponent, outlines, count: list.length };
  made = { carried, model };
  return model;
}

// "Name: Class", or "<Class>" for an unnamed one.
export function carriedText(o) {
  return o.name ? `${o.name}: ${o.class}` : `<${o.class}>`;
}

// Why the designer only carries it: its class is not installed, or (an
// installed class inside another object, or unnamed) it is kept as read.
export function carriedNote(o) {
  return o.installed ? 'kept as it is' : 'not installed';
}

export function carriedLabel(o) {
  return `${carriedText(o)} (${carriedNote(o)})`;
}
