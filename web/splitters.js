// Splitters: a bar between two panes that the mouse drags and the keyboard
// moves (a focusable separator: the arrows step 8 px, with Shift 32 px,
// Home and End go to the ends). Each size is kept for the tab's session
// (sessionStorage), so that a reload lays the designer out as it was.

const STORE_KEY = 'zv-layout';
const STEP = 8;
const BIG_STEP = 32;

function stored() {
  try { return JSON.parse(sessionStorage.getItem(STORE_KEY) ?? '{}') ?? {}; } catch { return {}; }
}

function store(name, value) {
  try {
    const sizes = stored();
    sizes[name] = value;
    sessionStorage.setItem(STORE_KEY, JSON.stringify(sizes));
  } catch { /* kept for this load only */ }
}

// `bar`: the separator element. `name`: its key in the session's sizes.
// `vertical`: a bar between panes side by side (dragged left and right).
// `size()`: the pane's size now; `limits()`: {min, max} now; `apply(px)`:
// gives the pane that size. A size from the session is applied at once.
export function makeSplitter(bar, { name, vertical, size, limits, apply }) {
  const clamp = (px) => {
    const { min, max } = limits();
    return Math.round(Math.max(min, Math.min(Math.max(min, max), px)));
  };
  const show = (px) => {
    const { min, max } = limits();
    bar.setAttribute('aria-valuemin', String(Math.round(min)));
    bar.setAttribute('aria-valuemax', String(Math.round(Math.max(min, max))));
    bar.setAttribute('aria-valuenow', String(Math.round(px)));
  };
  const set = (px, keep) => {
    const value = clamp(px);
    apply(value);
    show(value);
    if (keep) store(name, value);
    return value;
  };
  bar.setAttribute('role', 'separator');
  bar.setAttribute('aria-orientation', vertical ? 'vertical' : 'horizontal');
  bar.tabIndex = 0;
  const saved = stored()[name];
  if (typeof saved === 'number' && Number.isFinite(saved)) apply(saved);

  let drag = null;
  bar.addEventListener('pointerdown', (e) => {
    if (e.button !== 0) return;
    e.preventDefault();
    bar.focus();
    bar.setPointerCapture(e.pointerId);
    drag = { from: vertical ? e.clientX : e.clientY, start: size() };
    bar.classList.add('dragging');
  });
  bar.addEventListener('pointermove', (e) => {
    if (!drag) return;
    set(drag.start + (vertical ? e.clientX : e.clientY) - drag.from, false);
  });
  const end = (e) => {
    if (!drag) return;
    drag = null;
    bar.classList.remove('dragging');
    if (bar.hasPointerCapture(e.pointerId)) bar.releasePointerCapture(e.pointerId);
    set(size(), true);
  };
  bar.addEventListener('pointerup', end);
  bar.addEventListener('pointercancel', end);
  bar.addEventListener('keydown', (e) => {
    const step = e.shiftKey ? BIG_STEP : STEP;
    const moves = vertical ? { ArrowLeft: -step, ArrowRight: step } : { ArrowUp: -step, ArrowDown: step };
    let to = null;
    if (e.key in moves) to = size() + moves[e.key];
    else if (e.key === 'Home') to = limits().min;
    else if (e.key === 'End') to = limits().max;
    if (to === null) return;
    e.preventDefault();
    set(to, true);
  });
  // The limits follow the window's size: a pane beyond them is brought back.
  new ResizeObserver(() => {
    if (!bar.offsetParent) return;   // hidden: no limits to keep to
    const now = size();
    const within = clamp(now);
    if (within !== Math.round(now)) apply(within);
    show(within);
  }).observe(bar.parentElement);
  show(size());
  return { set: (px) => set(px, true) };
}
