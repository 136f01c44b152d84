// The browser designer's page. It draws the host's state and sends what the
// user does back to the host: designer commands to /api/command and dialog
// input to /api/input. It never changes the model itself; every change comes
// back as a new state (server-sent events on /api/events), and the page
// redraws only the parts whose data changed, keeping focus and caret.
//
// Requests go out one at a time in the order the user made them, so typed
// characters reach a dialog in order. After an answer the page shows at least
// the state version the answer names. <body> carries data-version (the state
// shown) and data-pending (requests not answered yet, the pictures and sounds
// being fetched among them) for tests and tools.
//
// Every request carries the run's token in the X-Zv-Token header, never in a
// cookie: a host's cookies reach all of its ports, so a page served on any
// other port of 127.0.0.1 could plant or receive one. The printed address
// brings the token in its fragment, which no request carries; the page keeps
// it for the tab and takes it out of the address bar.

// ---------------------------------------------------------------------------
// Small helpers

function h(tag, attrs = {}, ...children) {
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

const byId = (id) => document.getElementById(id);
const same = (a, b) => JSON.stringify(a) === JSON.stringify(b);
let idSerial = 0;
const newId = (prefix) => `${prefix}-${++idSerial}`;

// "&Add" -> A underlined; "&&" is a literal ampersand.
function parseCaption(raw) {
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

function captionNodes(raw) {
  const { plain, accel } = parseCaption(raw);
  if (accel < 0) return [plain];
  return [plain.slice(0, accel), h('u', {}, plain[accel]), plain.slice(accel + 1)];
}

// Makes `nodes` the children of `parent`, moving only what is out of place,
// so that a node that stays keeps its focus and a click in progress.
function reconcile(parent, nodes) {
  const keep = new Set(nodes);
  for (const child of [...parent.children]) if (!keep.has(child)) child.remove();
  nodes.forEach((node, i) => { if (parent.children[i] !== node) parent.insertBefore(node, parent.children[i] ?? null); });
}

function setBodyData(key, value) { document.body.dataset[key] = String(value); }

// ---------------------------------------------------------------------------
// Talking to the host

let S = null;                // the state shown
let pending = 0;
let queueTail = Promise.resolve();

function beginRequest() { pending++; setBodyData('pending', pending); }
function endRequest() { pending--; setBodyData('pending', pending); }

// --- The token ---------------------------------------------------------------

const TOKEN_KEY = 'zv-token';
const TOKEN_HEADER = 'X-Zv-Token';
const OPEN_THE_ADDRESS = 'Open the address that zarvo-ide printed';

// The token of the address's fragment (#token=T): undefined when the
// fragment names none, null when the one it names is not a token.
function tokenOfAddress() {
  const params = new URLSearchParams(location.hash.slice(1));
  if (!params.has('token')) return undefined;
  const value = params.get('token');
  return /^[0-9a-f]+$/i.test(value) ? value : null;
}

function storedToken() {
  try { return sessionStorage.getItem(TOKEN_KEY); } catch { return null; }
}

function storeToken(value) {
  try { sessionStorage.setItem(TOKEN_KEY, value); } catch { /* kept for this load only */ }
}

// The fragment's token wins over the tab's (the designer may have been
// started again); either way the fragment leaves the address bar.
function takeToken() {
  const given = tokenOfAddress();
  if (given === undefined) return storedToken();
  history.replaceState(history.state, '', `${location.pathname}${location.search}`);
  if (given) storeToken(given);
  return given || storedToken();
}

const token = takeToken();
let refused = false;         // the host refused the token, or there is none, or it has ended

// The printed address opened again in this tab changes only the fragment,
// which loads nothing: a new token starts the page over with it.
function onAddressChanged() {
  const given = tokenOfAddress();
  if (given === undefined) return;
  history.replaceState(history.state, '', `${location.pathname}${location.search}`);
  if (!given || (given === token && !refused)) return;
  storeToken(given);
  location.reload();
}

const ENDED = 'The designer has ended';
const ENDED_HELP = 'The designer that this page came from is no longer running, or another one has started in '
  + 'its place. Start it again with ./run-designer and open the address it prints.';

// From here on the page sends nothing: without a token the host takes, or
// once the designer it came from has ended (nothing answers any more, or a
// page that has drawn a state meets a 401: a designer started again has a
// new token). What the page shows says what to do.
function refuse(ended = !!S) {
  if (refused) return;
  refused = true;
  eventsController?.abort();
  if (ended) {
    byId('notice-text').textContent = ENDED;
    byId('notice-help').textContent = ENDED_HELP;
  }
  byId('notice').hidden = false;
  setStatus(ended ? ENDED : OPEN_THE_ADDRESS);
  updateLayers();
}

const refusal = () => new Response(JSON.stringify({ error: OPEN_THE_ADDRESS }), {
  status: 401, headers: { 'Content-Type': 'application/json' },
});

// Every request to the host goes through here. Cookies stay out: the host
// reads none, and one that another port's page planted must not travel.
async function hostFetch(path, init = {}) {
  if (!token || refused) {
    refuse();
    return refusal();
  }
  const response = await fetch(path, {
    ...init, credentials: 'omit', headers: { ...init.headers, [TOKEN_HEADER]: token },
  });
  if (response.status === 401) refuse();
  return response;
}

// --- Requests ------------------------------------------------------------------

function enqueue(path, body) {
  beginRequest();
  const run = queueTail.then(() => post(path, body));
  queueTail = run.catch(() => {}).finally(endRequest);
  return run;
}

async function post(path, body) {
  let response;
  let answer;
  try {
    response = await hostFetch(path, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify(body),
    });
    answer = await response.json().catch(() => ({}));
  } catch {
    // The host is on this machine: a request that reaches nothing means
    // that it has ended.
    refuse(true);
    return { failed: true, status: 401, error: ENDED };
  }
  if (!response.ok) {
    return { failed: true, status: response.status, error: answer.error || `${response.status} ${response.statusText}` };
  }
  if (typeof answer.version === 'number' && (!S || S.version < answer.version)) await refreshState();
  return answer;
}

async function refreshState() {
  try {
    const response = await hostFetch('/api/state');
    if (response.ok) applyState(await response.json());
  } catch {
    // The event stream reports a lost host.
  }
}

// A designer command. A refusal (4xx) is shown to the user in a message box;
// a refused token has its own notice.
async function command(cmd, args = {}) {
  const answer = await enqueue('/api/command', { cmd, ...args });
  if (answer.failed) {
    if (answer.status !== 401 && !refused) showLocalMessage('Error', answer.error);
    return null;
  }
  return answer;
}

// Dialog input for the topmost dialog. A dialog that has closed meanwhile
// (queued keys after Enter) refuses it; that is expected and dropped.
function input(form, kind, fields = {}) {
  return enqueue('/api/input', { form: form.id, kind, ...fields }).then((answer) => {
    if (answer.failed && !refused && ![401, 404, 409].includes(answer.status)) showLocalMessage('Error', answer.error);
    return answer;
  });
}

// --- The event stream ------------------------------------------------------------

// Server-sent events read as the HTML standard reads them: UTF-8 (a leading
// byte order mark dropped), lines ended by CR LF, LF or a lone CR (a CR at
// the end of a chunk may be the first half of a CR LF), "field: value" lines
// with one space after the colon dropped, comments from a colon, an event
// dispatched at an empty line when it has data. Fields other than event and
// data are left out: every stream starts with the whole state, so the page
// needs no last event ID, and it keeps its own retry delays.
class EventStreamParser {
  constructor(onEvent) {
    this.onEvent = onEvent;
    this.decoder = new TextDecoder();
    this.line = '';
    this.afterCR = false;
    this.type = '';
    this.data = [];
  }

  push(bytes) {
    const text = this.decoder.decode(bytes, { stream: true });
    if (!text) return;
    let start = this.afterCR && text[0] === '\n' ? 1 : 0;
    this.afterCR = false;
    const ends = /\r\n|\r|\n/g;
    ends.lastIndex = start;
    for (let m = ends.exec(text); m; m = ends.exec(text)) {
      const line = this.line + text.slice(start, m.index);
      this.line = '';
      start = ends.lastIndex;
      if (m[0] === '\r' && start === text.length) this.afterCR = true;
      this.takeLine(line);
    }
    this.line += text.slice(start);
  }

  takeLine(line) {
    if (line === '') {
      const { type, data } = this;
      this.type = '';
      this.data = [];
      if (data.length) this.onEvent({ type: type || 'message', data: data.join('\n') });
      return;
    }
    if (line[0] === ':') return;
    const colon = line.indexOf(':');
    const field = colon < 0 ? line : line.slice(0, colon);
    let value = colon < 0 ? '' : line.slice(colon + 1);
    if (value[0] === ' ') value = value.slice(1);
    if (field === 'event') this.type = value;
    else if (field === 'data') this.data.push(value);
  }
}

const RETRY_FIRST_MS = 500;
const RETRY_MOST_MS = 10_000;
// The host pings every 15 s; a stream silent for much longer is dead.
const SILENCE_MS = 45_000;
// Connections refused in a row after which the designer counts as ended.
const REFUSED_TRIES = 3;
const LOST = 'The connection to the designer host is lost; retrying...';

let eventsController = null;

const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

// The state stream, read with fetch (an EventSource cannot send the token),
// opened again after a loss, waiting longer after each failed try.
async function connectEvents() {
  let delay = RETRY_FIRST_MS;
  let unreachable = 0;
  while (!refused) {
    const controller = new AbortController();
    eventsController = controller;
    let watchdog = null;
    const heard = () => {
      clearTimeout(watchdog);
      watchdog = setTimeout(() => controller.abort(), SILENCE_MS);
    };
    try {
      let response;
      try {
        response = await hostFetch('/api/events', { headers: { Accept: 'text/event-stream' }, signal: controller.signal });
      } catch (err) {
        if (!controller.signal.aborted && ++unreachable >= REFUSED_TRIES) refuse(true);
        throw err;
      }
      unreachable = 0;
      if (!response.ok || !response.body) throw new Error(`${response.status} ${response.statusText}`);
      setStatus(lastStatus === 'Connecting...' ? 'Ready' : lastStatus);
      delay = RETRY_FIRST_MS;
      heard();
      const parser = new EventStreamParser((event) => {
        if (event.type !== 'state') return;
        applyState(JSON.parse(event.data));
        setStatus(lastStatus);
      });
      const reader = response.body.getReader();
      try {
        for (let chunk = await reader.read(); !chunk.done; chunk = await reader.read()) {
          heard();
          parser.push(chunk.value);
        }
      } finally {
        reader.cancel().catch(() => {});
      }
    } catch {
      // Lost, refused or unreadable: told below, tried again after a while.
    } finally {
      clearTimeout(watchdog);
    }
    if (refused) break;
    setStatusRaw(LOST);
    await sleep(delay);
    delay = Math.min(delay * 2, RETRY_MOST_MS);
  }
}

// --- Pictures and sounds -----------------------------------------------------------

// An <img> or <audio> cannot send the token, so each picture is fetched and
// shown from a blob URL. A picture's URL names it for good (palette bitmaps
// by class, the others by an ID that changes with the picture), so each is
// fetched once and kept while the state refers to it; the rest are revoked
// after each drawing, and the memory held follows what the state shows.
const pictures = new Map();  // host URL -> { blobUrl, ready, dropped }

async function fetchBlobUrl(url) {
  beginRequest();
  try {
    const response = await hostFetch(url);
    if (!response.ok) return null;
    return URL.createObjectURL(await response.blob());
  } catch {
    return null;
  } finally {
    endRequest();
  }
}

function picture(url) {
  let entry = pictures.get(url);
  if (entry) return entry;
  entry = { blobUrl: null, dropped: false };
  entry.ready = fetchBlobUrl(url).then((blobUrl) => {
    if (!blobUrl) {
      if (pictures.get(url) === entry) pictures.delete(url);
      return null;
    }
    if (entry.dropped) { URL.revokeObjectURL(blobUrl); return null; }
    entry.blobUrl = blobUrl;
    return blobUrl;
  });
  pictures.set(url, entry);
  return entry;
}

// Gives an <img> (or an Image) the host's picture: at once when it is here,
// else when it arrives, unless the element has been given another meanwhile.
function showPicture(img, url) {
  img.dataset.url = url;
  const entry = picture(url);
  if (entry.blobUrl) { img.src = entry.blobUrl; return; }
  entry.ready.then((blobUrl) => { if (blobUrl && img.dataset.url === url) img.src = blobUrl; });
}

function picturesInUse() {
  const urls = new Set();
  for (const p of S.palette) for (const c of p.classes) if (c.bitmap) urls.add(c.bitmap);
  for (const c of S.components) if (c.bitmap) urls.add(c.bitmap);
  const walk = (controls) => {
    for (const c of controls || []) {
      if (c.picture?.url) urls.add(c.picture.url);
      if (c.glyph?.url) urls.add(c.glyph.url);
      walk(c.controls);
    }
  };
  for (const form of S.dialogs || []) walk(form.controls);
  return urls;
}

function releasePictures() {
  const used = picturesInUse();
  for (const [url, entry] of pictures) {
    if (used.has(url)) continue;
    pictures.delete(url);
    entry.dropped = true;
    if (entry.blobUrl) URL.revokeObjectURL(entry.blobUrl);
  }
}

// ---------------------------------------------------------------------------
// Rendering from the state

const drawn = {};            // the data each part was last drawn from

function applyState(state) {
  if (S && state.version <= S.version) return;
  const first = !S;
  S = state;
  if (first) lastSoundId = Math.max(0, ...(S.sounds || []).map((s) => s.id));
  render();
  setBodyData('version', S.version);
}

function render() {
  renderTitle();
  renderPalette();
  renderSurface();
  renderInspector();
  renderForms();
  renderMessages();
  playSounds();
  updateLayers();
  placeFocus();
  releasePictures();
}

let lastStatus = 'Connecting...';
function setStatus(text) { lastStatus = text; setStatusRaw(text); }
function setStatusRaw(text) { byId('status-text').textContent = text; }

function renderTitle() {
  const { name, file, modified } = S.form;
  const title = `Zarvo Designer - ${name}${modified ? ' *' : ''}`;
  if (document.title !== title) document.title = title;
  byId('app-title').textContent = title;
  byId('form-title').textContent = `${name}${modified ? ' *' : ''}`;
  byId('status-file').textContent = file || 'Not saved';
  byId('status-modified').textContent = modified ? 'Modified' : '';
}

// --- Palette ---------------------------------------------------------------

let activePage = null;

function bitmapNode(url) {
  if (!url) return h('span', { class: 'no-bitmap', 'aria-hidden': 'true' }, '?');
  const img = h('img', { class: 'bitmap', alt: '', draggable: 'false' });
  showPicture(img, url);
  return img;
}

function renderPalette() {
  const filter = byId('palette-filter').value.trim().toLowerCase();
  const key = { palette: S.palette, filter, activePage };
  if (same(key, drawn.palette)) return;
  const pages = S.palette;
  if (!pages.some((p) => p.page === activePage)) activePage = pages.length ? pages[0].page : null;
  key.activePage = activePage;
  drawn.palette = key;

  const focusedClass = byId('palette-panel').contains(document.activeElement) ? document.activeElement.dataset.class : null;
  const tabs = byId('palette-tabs');
  const tabHadFocus = tabs.contains(document.activeElement);
  tabs.replaceChildren(...pages.map((p, i) => {
    const selected = !filter && p.page === activePage;
    return h('li', {
      role: 'tab', id: `palette-tab-${i}`, 'aria-selected': selected ? 'true' : 'false',
      'aria-controls': 'palette-panel', tabIndex: selected || (filter && i === 0) ? 0 : -1,
      dataset: { page: p.page },
      onclick: () => selectPage(p.page),
    }, h('span', {}, p.page));
  }));
  if (tabHadFocus) tabs.querySelector('[tabindex="0"]')?.focus();

  const panel = byId('palette-panel');
  let classes;
  if (filter) {
    classes = pages.flatMap((p) => p.classes.filter((c) => c.name.toLowerCase().includes(filter)
      || p.page.toLowerCase().includes(filter)).map((c) => ({ ...c, page: p.page })));
    panel.removeAttribute('aria-labelledby');
    panel.setAttribute('aria-label', `Classes matching ${filter}`);
  } else {
    const index = pages.findIndex((p) => p.page === activePage);
    classes = index >= 0 ? pages[index].classes.map((c) => ({ ...c, page: activePage })) : [];
    panel.removeAttribute('aria-label');
    if (index >= 0) panel.setAttribute('aria-labelledby', `palette-tab-${index}`);
    else panel.setAttribute('aria-label', 'No palette pages');
  }
  panel.replaceChildren(...classes.map((c) => h('button', {
    type: 'button', class: 'palette-button', 'aria-label': c.name, title: `${c.name} (${c.page})`,
    // One placement per click: the second click of a double click is no new one.
    dataset: { class: c.name }, onclick: (e) => { if (e.detail <= 1) place(c.name); },
  }, bitmapNode(c.bitmap))));
  if (!classes.length) panel.append(h('p', { class: 'note' }, filter ? 'No class matches.' : 'No package is installed.'));
  if (focusedClass) panel.querySelector(`[data-class="${CSS.escape(focusedClass)}"]`)?.focus();
}

function selectPage(page) {
  if (byId('palette-filter').value) byId('palette-filter').value = '';
  activePage = page;
  renderPalette();
}

function onTabKey(e) {
  const tabs = [...byId('palette-tabs').children];
  const at = tabs.indexOf(e.target.closest('[role=tab]'));
  if (at < 0) return;
  let to = -1;
  if (e.key === 'ArrowRight') to = (at + 1) % tabs.length;
  else if (e.key === 'ArrowLeft') to = (at - 1 + tabs.length) % tabs.length;
  else if (e.key === 'Home') to = 0;
  else if (e.key === 'End') to = tabs.length - 1;
  else if (e.key === 'Enter' || e.key === ' ') to = at;
  if (to < 0) return;
  e.preventDefault();
  selectPage(tabs[to].dataset.page);
  byId('palette-tabs').children[to]?.focus();
}

async function place(className) {
  const answer = await command('place', { class: className });
  if (answer && !answer.exception) {
    setStatus(`Placed ${answer.name || className}`);
    if (answer.name) surfaceCursor = answer.name;
    updateSurfaceCursor();
  }
}

// Whole device pixels per bitmap pixel, at any zoom.
function updateBitmapScale() {
  const ratio = window.devicePixelRatio || 1;
  const scale = Math.max(1, Math.round(ratio));
  document.documentElement.style.setProperty('--bmp', `${(24 * scale) / ratio}px`);
  matchMedia(`(resolution: ${ratio}dppx)`).addEventListener('change', updateBitmapScale, { once: true });
}

// --- Form surface ----------------------------------------------------------

let surfaceCursor = null;    // the component the keyboard is on

function isSelected(name) {
  return S.selection.some((n) => n.toLowerCase() === name.toLowerCase());
}

function renderSurface() {
  const surface = byId('surface');
  const names = S.components.map((c) => c.name);
  const selectionChanged = !same(S.selection, drawn.surface?.selection);
  const firstSelected = names.find((n) => isSelected(n));
  // While selections that the page sent are under way, a state shows one
  // the keyboard has already left: the cursor stays where the keys put it.
  if (selectionChanged && firstSelected && !selecting && !isSelected(surfaceCursor ?? '')) surfaceCursor = firstSelected;
  if (!names.includes(surfaceCursor)) surfaceCursor = firstSelected ?? names[0] ?? null;
  const key = { components: S.components, selection: S.selection };
  if (same(key, drawn.surface)) { updateSurfaceCursor(); return; }
  drawn.surface = key;

  surface.setAttribute('role', names.length ? 'listbox' : 'group');
  surface.classList.toggle('multi', S.selection.length > 1);
  // Kept by name and updated in place, so a click's target survives the
  // state that the click brings.
  const existing = new Map([...surface.querySelectorAll('[data-component]')].map((el) => [el.dataset.component, el]));
  reconcile(surface, S.components.map((c) => {
    let el = existing.get(c.name);
    if (!el || el.dataset.class !== c.class || el.dataset.bitmap !== String(c.bitmap)) {
      el = h('div', {
        role: 'option', id: `component-${c.name}`, class: 'component', title: `${c.name}: ${c.class}`,
        dataset: { component: c.name, class: c.class, bitmap: String(c.bitmap) },
      },
      h('div', { class: 'frame' }, h('div', { class: 'icon' }, bitmapNode(c.bitmap))),
      h('span', { class: 'name' }, c.name));
    }
    el.setAttribute('aria-selected', isSelected(c.name) ? 'true' : 'false');
    return el;
  }));
  if (!names.length) surface.append(h('p', { class: 'note' }, 'Choose a class on the palette to place a component.'));
  updateSurfaceCursor();
}

let scrolledTo = null;        // the component the form last scrolled to

// The keyboard's place on the form, moved without redrawing the components
// (a redraw between the two clicks of a double click would lose it). The
// form scrolls to show it whenever it moves, however it moved: a click, a
// key, the inspector's component list, a placement or another client.
function updateSurfaceCursor() {
  const surface = byId('surface');
  for (const el of surface.querySelectorAll('.component.current')) el.classList.remove('current');
  const current = surfaceCursor && byId(`component-${surfaceCursor}`);
  if (current) {
    current.classList.add('current');
    surface.setAttribute('aria-activedescendant', current.id);
    if (scrolledTo !== surfaceCursor) current.scrollIntoView({ block: 'nearest', inline: 'nearest' });
  } else {
    surface.removeAttribute('aria-activedescendant');
  }
  scrolledTo = current ? surfaceCursor : null;
}

function componentAt(target) {
  return target.closest?.('[data-component]')?.dataset.component ?? null;
}

let selecting = 0;            // select commands sent and not answered yet
let sentSelection = [];      // the selection the last of them asks for

// The selection that the next input works on: the one last sent while it is
// under way, else the host's. Keys and clicks faster than the host's answers
// build on each other this way, and none is lost.
function currentSelection() {
  return selecting ? sentSelection : S.selection;
}

async function selectNames(names) {
  selecting++;
  sentSelection = names;
  try {
    return await command('select', { names });
  } finally {
    selecting--;
  }
}

function onSurfaceClick(e) {
  const name = componentAt(e.target);
  if (!name) {
    if (!e.ctrlKey && !e.shiftKey && currentSelection().length) selectNames([]);
    return;
  }
  surfaceCursor = name;
  const selection = currentSelection();
  const selected = selection.some((n) => n.toLowerCase() === name.toLowerCase());
  if (e.ctrlKey || e.shiftKey || e.metaKey) {
    const rest = selection.filter((n) => n.toLowerCase() !== name.toLowerCase());
    selectNames(rest.length === selection.length ? [...selection, name] : rest);
  } else if (selection.length !== 1 || !selected) {
    selectNames([name]);
  } else {
    updateSurfaceCursor();
  }
}

function onSurfaceDblClick(e) {
  const name = componentAt(e.target);
  if (name) command('dblclick', { component: name });
}

async function onSurfaceContextMenu(e) {
  e.preventDefault();
  const name = componentAt(e.target) ?? (e.type === 'keydown' ? surfaceCursor : null);
  if (!name) return;
  surfaceCursor = name;
  if (!isSelected(name)) await selectNames([name]);
  let x = e.clientX;
  let y = e.clientY;
  if (!x && !y) {
    const box = byId(`component-${name}`)?.getBoundingClientRect();
    if (box) { x = box.left + box.width / 2; y = box.top + box.height / 2; }
  }
  openContextMenu(x, y);
}

function deleteSelection() {
  const names = [...currentSelection()];
  for (const name of names) command('delete', { component: name });
}

function onSurfaceKey(e) {
  const names = S.components.map((c) => c.name);
  const at = names.indexOf(surfaceCursor);
  if (e.key === 'ContextMenu' || (e.key === 'F10' && e.shiftKey)) { onSurfaceContextMenu(e); return; }
  if (e.key === 'Delete') { e.preventDefault(); deleteSelection(); return; }
  if (e.key === 'Enter' && surfaceCursor) { e.preventDefault(); command('dblclick', { component: surfaceCursor }); return; }
  if (e.key === ' ' && surfaceCursor) {
    e.preventDefault();
    if (e.ctrlKey) onSurfaceClick({ target: byId(`component-${surfaceCursor}`), ctrlKey: true });
    else selectNames([surfaceCursor]);
    return;
  }
  if (e.key === 'Escape' && currentSelection().length) { e.preventDefault(); selectNames([]); return; }
  const moves = { ArrowRight: 1, ArrowDown: 1, ArrowLeft: -1, ArrowUp: -1, Home: -Infinity, End: Infinity };
  if (!(e.key in moves) || !names.length) return;
  e.preventDefault();
  const step = moves[e.key];
  const to = Math.min(names.length - 1, Math.max(0, step === Infinity ? names.length - 1 : step === -Infinity ? 0 : at + step));
  surfaceCursor = names[to];
  updateSurfaceCursor();
  if (!e.ctrlKey) selectNames([surfaceCursor]);
}

// --- Context menu ----------------------------------------------------------

let contextMenu = null;

function openContextMenu(x, y) {
  closeContextMenu(false);
  const single = S.selection.length === 1 ? S.selection[0] : null;
  const items = [];
  for (const verb of single ? S.verbs : []) {
    items.push({ caption: verb.caption, run: () => command('verb', { component: single, index: verb.index }) });
  }
  if (items.length) items.push(null);
  items.push({ caption: '&Delete', run: deleteSelection, disabled: !S.selection.length });

  const menu = h('div', { class: 'context-menu', role: 'menu', 'aria-label': single ? `${single} commands` : 'Selection commands' });
  for (const item of items) {
    if (!item) { menu.append(h('div', { role: 'separator' })); continue; }
    const { key } = parseCaption(item.caption);
    menu.append(h('div', {
      role: 'menuitem', tabIndex: -1, 'aria-disabled': item.disabled ? 'true' : null,
      'aria-keyshortcuts': key, dataset: { key: key ?? '' },
      onclick: () => { if (!item.disabled) { closeContextMenu(true); item.run(); } },
    }, captionNodes(item.caption)));
  }
  menu.addEventListener('keydown', onContextMenuKey);
  menu.addEventListener('focusout', (e) => { if (!menu.contains(e.relatedTarget)) closeContextMenu(false); });
  byId('context-layer').append(menu);
  const box = menu.getBoundingClientRect();
  menu.style.left = `${Math.max(0, Math.min(x, innerWidth - box.width - 2))}px`;
  menu.style.top = `${Math.max(0, Math.min(y, innerHeight - box.height - 2))}px`;
  contextMenu = menu;
  menu.querySelector('[role=menuitem]:not([aria-disabled])')?.focus();
}

function closeContextMenu(refocus) {
  if (!contextMenu) return;
  const menu = contextMenu;
  contextMenu = null;
  menu.remove();
  if (refocus) byId('surface').focus();
}

function onContextMenuKey(e) {
  const items = [...contextMenu.querySelectorAll('[role=menuitem]:not([aria-disabled])')];
  const at = items.indexOf(document.activeElement);
  if (e.key === 'Escape') { e.preventDefault(); closeContextMenu(true); return; }
  if (e.key === 'ArrowDown' || e.key === 'ArrowUp') {
    e.preventDefault();
    const step = e.key === 'ArrowDown' ? 1 : -1;
    items[(at + step + items.length) % items.length]?.focus();
    return;
  }
  if (e.key === 'Enter' || e.key === ' ') { e.preventDefault(); document.activeElement?.click(); return; }
  if (e.key === 'Tab') { e.preventDefault(); return; }
  const hit = items.find((i) => i.dataset.key && i.dataset.key === e.key.toUpperCase());
  if (hit) { e.preventDefault(); hit.click(); }
}

// --- Object inspector --------------------------------------------------------

function renderInspector() {
  renderComponentChooser();
  const rows = S.inspector;
  const lastSet = S.lastSet && S.selection.length === 1
    && S.lastSet.component.toLowerCase() === S.selection[0].toLowerCase() ? S.lastSet : null;
  const body = byId('inspector-rows');
  byId('inspector-empty').hidden = rows.length > 0;
  byId('inspector-table').hidden = rows.length === 0;

  const existing = new Map([...body.querySelectorAll('tr[data-prop]')].map((tr) => [tr.dataset.prop, tr]));
  const selectionKey = S.selection.join('\n');
  const wanted = [];
  for (const row of rows) {
    const warning = lastSet && lastSet.property.toLowerCase() === row.name.toLowerCase() ? lastSet.value : null;
    const key = JSON.stringify({ row, warning, selectionKey });
    let tr = existing.get(row.name);
    if (!tr || tr.dataset.key !== key) tr = updateRow(tr, row, warning, key, selectionKey);
    wanted.push(tr);
    if (tr.warningRow) wanted.push(tr.warningRow);
  }
  // Reordered in place, so the row being edited keeps its focus.
  reconcile(body, wanted);
}

function renderComponentChooser() {
  const chooser = byId('inspector-component');
  const key = { names: S.components.map((c) => [c.name, c.class]), selection: S.selection };
  if (same(key, drawn.chooser)) return;
  drawn.chooser = key;
  const options = [];
  if (S.selection.length === 0) options.push(h('option', { value: '' }, '(no component selected)'));
  if (S.selection.length > 1) options.push(h('option', { value: '' }, `${S.selection.length} components selected`));
  for (const c of S.components) options.push(h('option', { value: c.name }, `${c.name}: ${c.class}`));
  chooser.replaceChildren(...options);
  chooser.value = S.selection.length === 1 ? S.components.find((c) => isSelected(c.name))?.name ?? '' : '';
  // A long name is cut in the closed list: the whole of it on hovering.
  chooser.title = chooser.selectedOptions[0]?.textContent ?? '';
}

function propId(name) { return `prop-${name.replace(/[^A-Za-z0-9_-]/g, '_')}`; }

function updateRow(tr, row, warning, key, selectionKey) {
  const id = propId(row.name);
  if (!tr) {
    const input = h('input', {
      type: 'text', id, spellcheck: 'false', autocomplete: 'off',
      onkeydown: (e) => onValueKey(e, tr),
      oninput: () => { tr.draft = input.value === tr.baseValue ? null : input.value; },
      onblur: () => { tr.classList.remove('selected-row'); if (tr.isConnected) commitValue(tr, { leaving: true }); },
      onfocus: () => tr.classList.add('selected-row'),
    });
    tr = h('tr', { dataset: { prop: row.name } },
      h('th', { scope: 'row', title: row.name }, h('label', { for: id }, row.name)),
      h('td', {}, h('div', { class: 'value-cell' }, input)));
    tr.input = input;
    tr.draft = null;
  }
  const { input } = tr;
  const sameSelection = tr.dataset.selection === selectionKey;
  // What the user typed and has not set (or the editor refused) stays in the
  // row while it shows the same property of the same components.
  if (!sameSelection || tr.baseValue !== row.value) tr.draft = null;
  if (tr.draft === null || tr.committing) {
    if (!tr.committing) input.value = row.value;
  } else {
    input.value = tr.draft;
  }
  tr.baseValue = row.value;
  input.title = row.value;
  tr.row = row;
  tr.dataset.selection = selectionKey;
  input.readOnly = row.readOnly;
  input.setAttribute('aria-readonly', row.readOnly ? 'true' : 'false');

  const cell = tr.querySelector('.value-cell');
  let ellipsis = cell.querySelector('button.ellipsis');
  const wantsDialog = row.attributes.includes('dialog');
  if (wantsDialog && !ellipsis) {
    ellipsis = h('button', {
      type: 'button', class: 'ellipsis', 'aria-label': `Edit ${row.name}`, title: `Edit ${row.name}`,
      onclick: () => command('edit', { component: S.selection[0], property: tr.row.name }),
    }, '…');
    cell.append(ellipsis);
  } else if (!wantsDialog && ellipsis) {
    ellipsis.remove();
  }

  if (warning !== null) {
    const warnId = `${id}-readback`;
    tr.warningRow = h('tr', { class: 'readback', dataset: { readback: row.name } },
      h('td', { colspan: '2', id: warnId }, `Read back as “${warning}”`));
    input.setAttribute('aria-describedby', warnId);
  } else {
    tr.warningRow = null;
    input.removeAttribute('aria-describedby');
  }
  tr.dataset.key = key;
  return tr;
}

function onValueKey(e, tr) {
  const { input } = tr;
  if (e.key === 'Escape') {
    e.preventDefault();
    tr.draft = null;
    tr.refused = null;
    input.value = tr.baseValue;
    input.select();
    return;
  }
  if (e.key !== 'Enter' || input.readOnly) return;
  e.preventDefault();
  commitValue(tr, { leaving: false });
}

// Sets the row's typed value, on Enter and when the row loses the focus, as
// the platform's object inspector does. A value the editor refuses stays in
// the row for correction, and leaving the row again does not offer it twice.
async function commitValue(tr, { leaving }) {
  const { input } = tr;
  if (input.readOnly || tr.committing) return;
  const value = input.value;
  if (value === tr.baseValue && tr.draft === null) return;
  if (leaving && (tr.draft === null || value === tr.refused)) return;
  const selection = tr.dataset.selection ? tr.dataset.selection.split('\n') : [];
  if (!selection.length) return;
  tr.committing = true;
  let refused = false;
  try {
    for (const name of selection) {
      const answer = await command('set', { component: name, property: tr.row.name, value });
      if (!answer || answer.exception) { refused = true; break; }
    }
  } finally {
    tr.committing = false;
  }
  if (!tr.isConnected) return;
  if (refused) {
    tr.draft = value;
    tr.refused = value;
    input.value = value;
    // Back to the row once the message box is closed, to correct the value.
    designerFocus = input;
    return;
  }
  tr.draft = null;
  tr.refused = null;
  input.value = tr.baseValue;
  if (!leaving && document.activeElement === input) input.select();
}

// --- Message boxes -----------------------------------------------------------

const localMessages = [];
let localMessageId = 0;

function showLocalMessage(title, text) {
  localMessages.push({ id: `local-${++localMessageId}`, class: title, text, local: true });
  if (S) { renderMessages(); updateLayers(); placeFocus(); }
}

function currentMessage() {
  return S?.messages?.[0] ?? localMessages[0] ?? null;
}

function renderMessages() {
  const layer = byId('message-layer');
  const message = currentMessage();
  const key = message ? message.id : null;
  if (drawn.message === key) return;
  drawn.message = key;
  if (!message) { layer.replaceChildren(); return; }
  const titleId = newId('message-title');
  const textId = newId('message-text');
  let dismissed = false;
  const dismiss = () => {
    if (dismissed) return;
    dismissed = true;
    if (message.local) {
      localMessages.splice(localMessages.indexOf(message), 1);
      renderMessages(); updateLayers(); placeFocus();
    } else {
      command('dismiss', { id: message.id });
    }
  };
  const ok = h('button', { type: 'button', class: 'default', onclick: dismiss }, 'OK');
  const box = h('div', {
    class: 'window page-dialog message-box', role: 'alertdialog', 'aria-modal': 'true',
    'aria-labelledby': titleId, 'aria-describedby': textId,
    onkeydown: (e) => {
      if (e.key === 'Enter' || e.key === 'Escape') { e.preventDefault(); e.stopPropagation(); dismiss(); }
      if (e.key === 'Tab') { e.preventDefault(); ok.focus(); }
    },
  },
  h('div', { class: 'title-bar' },
    h('h2', { class: 'title-bar-text', id: titleId }, 'Zarvo Designer'),
    h('div', { class: 'title-bar-controls' }, h('button', { type: 'button', 'aria-label': 'Close', tabIndex: -1, onclick: dismiss }))),
  h('div', { class: 'window-body' },
    h('div', { class: 'message-body' },
      h('div', { class: 'error-icon', 'aria-hidden': 'true' }, '×'),
      h('div', {},
        h('p', { class: 'message-text', id: textId }, message.text),
        message.local ? null : h('p', { class: 'message-class' }, message.class))),
    h('div', { class: 'buttons buttons-center' }, ok)));
  layer.replaceChildren(h('div', { class: 'modal-layer' }, box));
  ok.focus();
}

// --- Page dialogs: prompts, questions and the packages -----------------------

const pageDialogs = [];

function openPageDialog(title, body, buttons, { role = 'dialog', onKey } = {}) {
  const titleId = newId('page-title');
  const opener = document.activeElement;
  const box = h('div', { class: 'window page-dialog', role, 'aria-modal': 'true', 'aria-labelledby': titleId });
  const close = () => {
    box.closest('.modal-layer')?.remove();
    pageDialogs.splice(pageDialogs.indexOf(box), 1);
    updateLayers();
    if (opener?.isConnected && !opener.closest('[inert]')) opener.focus();
    else placeFocus();
  };
  box.append(
    h('div', { class: 'title-bar' },
      h('h2', { class: 'title-bar-text', id: titleId }, title),
      h('div', { class: 'title-bar-controls' }, h('button', { type: 'button', 'aria-label': 'Close', tabIndex: -1, onclick: () => box.cancel() }))),
    h('div', { class: 'window-body' }, body, h('div', { class: 'buttons' }, buttons)));
  box.addEventListener('keydown', (e) => {
    if (onKey && onKey(e)) return;
    if (e.key === 'Escape') { e.preventDefault(); box.cancel(); }
    if (e.key === 'Tab') trapTab(e, box);
  });
  box.close = close;
  box.cancel = close;
  byId('page-layer').append(h('div', { class: 'modal-layer' }, box));
  pageDialogs.push(box);
  updateLayers();
  return box;
}

function trapTab(e, box) {
  const focusable = [...box.querySelectorAll('button:not([tabindex="-1"]):not(:disabled), input:not(:disabled), select:not(:disabled)')];
  if (!focusable.length) return;
  const at = focusable.indexOf(document.activeElement);
  const to = e.shiftKey ? (at <= 0 ? focusable.length - 1 : at - 1) : (at + 1) % focusable.length;
  e.preventDefault();
  focusable[to].focus();
}

// Asks for a file path; resolves to the trimmed text, or null when cancelled.
function askPath(title, value) {
  return new Promise((resolve) => {
    const inputId = newId('path');
    const field = h('input', { type: 'text', id: inputId, value, spellcheck: 'false', autocomplete: 'off' });
    const ok = h('button', { type: 'button', class: 'default' }, 'OK');
    const cancel = h('button', { type: 'button' }, 'Cancel');
    const box = openPageDialog(title, h('div', { class: 'field-row-stacked' },
      h('label', { for: inputId }, 'File name on the designer host:'), field), [ok, cancel], {
      onKey: (e) => {
        if (e.key === 'Enter') { e.preventDefault(); ok.click(); return true; }
        return false;
      },
    });
    const finish = (result) => { box.close(); resolve(result); };
    ok.addEventListener('click', () => { if (field.value.trim()) finish(field.value.trim()); else field.focus(); });
    cancel.addEventListener('click', () => finish(null));
    box.cancel = () => finish(null);
    field.focus();
    field.select();
  });
}

// Resolves to 'yes', 'no' or 'cancel'.
function askSaveChanges() {
  return new Promise((resolve) => {
    const yes = h('button', { type: 'button', class: 'default' }, 'Yes');
    const no = h('button', { type: 'button' }, 'No');
    const cancel = h('button', { type: 'button' }, 'Cancel');
    const box = openPageDialog('Zarvo Designer', h('p', {}, `Save changes to ${S.form.name}?`), [yes, no, cancel], { role: 'alertdialog' });
    const finish = (result) => { box.close(); resolve(result); };
    yes.addEventListener('click', () => finish('yes'));
    no.addEventListener('click', () => finish('no'));
    cancel.addEventListener('click', () => finish('cancel'));
    box.cancel = () => finish('cancel');
    yes.focus();
  });
}

async function saveForm(askForName) {
  let file = S.form.file;
  if (askForName || !file) {
    file = await askPath('Save Form As', file || `${S.form.name}.form`);
    if (!file) return false;
  }
  const answer = await command('save', { file });
  if (!answer || answer.exception) return false;
  setStatus(`Saved ${file}`);
  return true;
}

async function leaveForm() {
  if (!S.form.modified) return true;
  const choice = await askSaveChanges();
  if (choice === 'cancel') return false;
  return choice === 'no' || saveForm(false);
}

async function newForm() {
  if (!(await leaveForm())) return;
  if (await command('new')) setStatus('New form');
}

async function openForm() {
  if (!(await leaveForm())) return;
  const file = await askPath('Open Form', S.form.file || '');
  if (!file) return;
  const answer = await command('open', { file });
  if (answer && !answer.exception) setStatus(`Opened ${file}`);
}

let packagesDialog = null;

function openPackages(focusInstalled) {
  if (packagesDialog) return;
  const content = h('div', { class: 'packages-content' });
  const close = h('button', { type: 'button', class: 'default' }, 'Close');
  const box = openPageDialog('Packages', content, [close]);
  packagesDialog = { box, content, drawnKey: null };
  const finish = () => { packagesDialog = null; box.close(); };
  close.addEventListener('click', finish);
  box.cancel = finish;
  renderPackages();
  const first = content.querySelector(focusInstalled ? 'button[data-uninstall]' : 'button[data-install]:not(:disabled)');
  (first ?? close).focus();
}

function renderPackages() {
  if (!packagesDialog) return;
  const key = { packages: S.packages, available: S.available };
  if (same(key, packagesDialog.drawnKey)) return;
  packagesDialog.drawnKey = key;
  const { content } = packagesDialog;
  const focused = content.contains(document.activeElement) ? document.activeElement.dataset : null;
  const installedTitle = newId('installed');
  const availableTitle = newId('available');
  const installedRows = S.packages.map((p) => h('tr', {},
    h('td', {}, p.name), h('td', { class: 'description' }, p.description),
    h('td', {}, h('button', {
      type: 'button', dataset: { uninstall: p.name }, 'aria-label': `Uninstall ${p.name}`,
      onclick: () => runPackageCommand('uninstall', p.name),
    }, 'Uninstall'))));
  const availableRows = S.available.map((p) => h('tr', {},
    h('td', {}, p.name), h('td', {}, p.file),
    h('td', {}, h('button', {
      type: 'button', dataset: { install: p.name }, disabled: p.installed,
      'aria-label': `${p.installed ? 'Installed' : 'Install'} ${p.name}`,
      onclick: () => runPackageCommand('install', p.name),
    }, p.installed ? 'Installed' : 'Install'))));
  const table = (titleId, head, rows, empty) => h('div', { class: 'sunken-panel packages-panel' },
    h('table', { class: 'packages-table', 'aria-labelledby': titleId },
      h('thead', {}, h('tr', {}, head.map((c) => h('th', { scope: 'col' }, c)))),
      h('tbody', {}, rows.length ? rows : h('tr', {}, h('td', { colspan: '3' }, empty)))));
  content.replaceChildren(
    h('h3', { id: installedTitle, class: 'group-title' }, 'Installed design packages'),
    table(installedTitle, ['Package', 'Description', 'Action'], installedRows, 'None'),
    h('h3', { id: availableTitle, class: 'group-title' }, 'Design packages in the package folder'),
    table(availableTitle, ['Package', 'File', 'Action'], availableRows, 'None'));
  if (focused?.install || focused?.uninstall) {
    const again = content.querySelector(focused.install
      ? `[data-install="${CSS.escape(focused.install)}"]` : `[data-uninstall="${CSS.escape(focused.uninstall)}"]`);
    if (again && !again.disabled) again.focus();
    else packagesDialog.box.querySelector('.buttons button')?.focus();
  }
}

async function runPackageCommand(cmd, name) {
  const answer = await command(cmd, { package: name });
  if (answer && !answer.exception) setStatus(`${cmd === 'install' ? 'Installed' : 'Uninstalled'} ${name}`);
}

// --- Dialogs of the packages -------------------------------------------------

const formViews = new Map();   // form id -> view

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

function applyFont(el, font) {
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

function renderForms() {
  const layer = byId('form-layer');
  const forms = S.dialogs || [];
  const ids = new Set(forms.map((f) => f.id));
  for (const [id, view] of formViews) {
    if (!ids.has(id)) { view.layer.remove(); formViews.delete(id); }
  }
  forms.forEach((form, i) => {
    let view = formViews.get(form.id);
    if (!view) {
      view = createFormView(form);
      formViews.set(form.id, view);
    }
    updateFormView(view, form, i === forms.length - 1, forms[0]);
    if (layer.children[i] !== view.layer) layer.insertBefore(view.layer, layer.children[i] ?? null);
  });
  fitLabelCaptions(false);
}

// The page's pixel font draws some captions a pixel or two wider than the
// model's text metric that sized their labels ("Available" takes 44 px in a
// 42 px label); such a caption is drawn that much tighter, so that it shows
// whole within the label's bounds rather than running past them. `all`
// fits again the labels already fitted (a font has loaded since).
function fitLabelCaptions(all) {
  for (const el of byId('form-layer').querySelectorAll(`.zv-label:not(.wrap):not(.multiline)${all ? '' : ':not([data-fitted])'}`)) {
    el.style.letterSpacing = '';
    const over = el.scrollWidth - el.clientWidth;
    if (over > 0) el.style.letterSpacing = `${-over / el.textContent.length}px`;
    el.dataset.fitted = '';
  }
}

function topForm() {
  const forms = S?.dialogs || [];
  return forms.length ? forms[forms.length - 1] : null;
}

function createFormView(form) {
  const titleId = `form-${form.id}-title`;
  const view = { id: form.id, form, controls: new Map(), popup: null, rows: new Map(), caretBackward: new Set() };
  view.titleText = h('h2', { class: 'title-bar-text', id: titleId });
  view.titleControls = h('div', { class: 'title-bar-controls' });
  view.titleBar = h('div', { class: 'title-bar' }, view.titleText, view.titleControls);
  view.client = h('div', { class: 'zv-client' });
  view.window = h('div', {
    class: 'window zv-form', role: 'dialog', 'aria-modal': 'true', 'aria-labelledby': titleId, tabIndex: -1,
    dataset: { form: form.id, formClass: form.class },
  }, view.titleBar, view.client);
  view.window.addEventListener('keydown', (e) => onFormKey(e, view));
  // A press outside the controls that take the browser focus leaves the
  // focus where the model has it.
  view.window.addEventListener('mousedown', (e) => {
    if (!e.target.closest('select, input[type=text], .zv-richedit')) e.preventDefault();
  });
  view.window.addEventListener('focusin', (e) => onFormFocusIn(e, view));
  view.layer = h('div', { class: 'modal-layer' }, view.window);
  return view;
}

function updateFormView(view, form, topmost, bottom) {
  const previous = view.form;
  view.form = form;
  // Centred on the page; a dialog over another keeps its offset from it.
  view.window.style.translate = `${form.left + form.width / 2 - (bottom.left + bottom.width / 2)}px ${
    form.top + form.height / 2 - (bottom.top + bottom.height / 2)}px`;
  const frame = form.frame || { left: 3, top: 22, right: 3, bottom: 3 };
  const w = view.window;
  w.style.width = `${form.width}px`;
  w.style.height = `${form.height}px`;
  w.style.paddingLeft = `${frame.left}px`;
  w.style.paddingRight = `${frame.right}px`;
  w.style.paddingBottom = `${frame.bottom}px`;
  w.style.paddingTop = `${frame.bottom}px`;
  w.dataset.focused = form.focused ?? '';
  view.titleBar.style.height = `${Math.max(0, frame.top - frame.bottom)}px`;
  view.titleBar.classList.toggle('inactive', !topmost);
  view.titleText.textContent = form.caption;
  const icons = form.borderIcons || [];
  const iconsKey = icons.join(',');
  if (view.iconsKey !== iconsKey) {
    view.iconsKey = iconsKey;
    const buttons = [];
    if (icons.includes('help')) buttons.push(h('button', { type: 'button', 'aria-label': 'Help', tabIndex: -1, disabled: true }));
    if (icons.includes('systemMenu')) {
      buttons.push(h('button', {
        type: 'button', 'aria-label': 'Close', tabIndex: -1, dataset: { action: 'close' },
        onmousedown: (e) => e.preventDefault(),
        onclick: () => input(view.form, 'close'),
      }));
    }
    view.titleControls.replaceChildren(...buttons);
  }
  view.client.style.width = `${form.clientWidth}px`;
  view.client.style.height = `${form.clientHeight}px`;
  view.client.style.backgroundColor = form.color;
  applyFont(view.client, form.font);
  view.layer.inert = !topmost;

  if (!previous || previous === form || !same(previous.controls, form.controls) || !view.built) {
    syncControls(view, view.client, form.controls, '');
    view.built = true;
  }
  updateDefaultButton(view);
  if (view.popup && !controlEntry(view, view.popup.control)?.el.isConnected) closePopup(view);
}

// Keeps the drawn controls of one parent in step with the model: a control
// is rebuilt only when its own data changed.
function syncControls(view, parent, controls, path) {
  const wanted = [];
  for (const c of controls || []) {
    const id = `${path}/${c.name}`;
    const { controls: children, ...own } = c;
    const key = JSON.stringify(own);
    let entry = view.controls.get(id);
    if (!entry || entry.key !== key) {
      const el = buildControl(view, c);
      if (entry) entry.el.replaceWith(el);
      entry = { el, key, control: c, id };
      view.controls.set(id, entry);
    } else {
      entry.control = c;
    }
    if (c.kind === 'panel') syncControls(view, entry.el, children, id);
    wanted.push(entry.el);
  }
  const keep = new Set(wanted);
  for (const child of [...parent.children]) {
    if (child.classList.contains('zv-control') && !keep.has(child)) child.remove();
  }
  for (const [id, entry] of view.controls) {
    if (!entry.el.isConnected && !keep.has(entry.el) && id.startsWith(`${path}/`) && id.lastIndexOf('/') === path.length) view.controls.delete(id);
  }
  wanted.forEach((el, i) => {
    const children = [...parent.children].filter((e) => e.classList.contains('zv-control'));
    if (children[i] !== el) parent.insertBefore(el, children[i] ?? null);
  });
}

function controlEntry(view, name) {
  for (const entry of view.controls.values()) if (entry.control.name === name) return entry;
  return null;
}

function findControl(controls, name) {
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

// Windows draws the thick default border on the focused button, else on the
// form's default button.
function updateDefaultButton(view) {
  const focused = findControl(view.form.controls, view.form.focused);
  const focusedButton = focused && focused.kind === 'button' ? focused.name : null;
  for (const entry of view.controls.values()) {
    if (entry.control.kind !== 'button') continue;
    const isDefault = focusedButton ? entry.control.name === focusedButton : !!entry.control.default;
    entry.el.classList.toggle('default', isDefault);
  }
}

// The accessible name of a control that has no caption: the label that
// points at it, else the label just before it, else its hint or name.
function nameFor(view, c) {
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

function controlId(view, name) { return `f${view.id}-${name}`; }

function buildControl(view, c) {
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

function applyLook(el, c, { background = true } = {}) {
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
  const el = h('div', {
    class: `zv-label${c.enabled ? '' : ' disabled'}${c.wordWrap ? ' wrap' : ''}${multiline ? ' multiline' : ''}`,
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
      if (row) chooseRow(view, c.name, Number(row.dataset.row));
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
      copySelection(view, c.name, 'C');
    },
    oncut: (e) => {
      e.preventDefault();
      if (c.selStart !== undefined && c.enabled) copySelection(view, c.name, 'X');
    },
    // The model's caret, not where the mouse put the browser's.
    onmouseup: (e) => { if (c.selStart !== undefined && document.activeElement === e.target) showCaret(view, e.target); },
    ondrop: (e) => e.preventDefault(),
  });
  const drop = c.style === 'csSimple' ? null : h('button', {
    type: 'button', class: 'drop', tabIndex: -1, 'aria-label': `Open the list of ${label}`, disabled: !c.enabled,
    onmousedown: noFocusOnPress,
    onclick: () => togglePopup(view, c.name),
  });
  if (!drop) field.removeAttribute('aria-controls');
  const el = h('div', { class: `zv-combo${drop ? '' : ' simple'}` }, field, drop);
  applyLook(field, c);
  return el;
}

function togglePopup(view, name) {
  if (view.popup) { const open = view.popup.control; closePopup(view); if (open === name) return; }
  const entry = controlEntry(view, name);
  if (!entry) return;
  const c = entry.control;
  const popupId = `${controlId(view, c.name)}-list`;
  const cursor = Math.max(0, c.index);
  const popup = h('div', {
    class: 'zv-popup', role: 'listbox', id: popupId, 'aria-label': nameFor(view, c),
    onmousedown: (e) => {
      e.preventDefault();
      const row = e.target.closest('[role=option]');
      if (!row) return;
      closePopup(view);
      input(view.form, 'choose', { control: c.name, row: Number(row.dataset.row) });
    },
  }, (c.items || []).map((item, i) => h('div', {
    role: 'option', id: `${popupId}-${i}`, dataset: { row: i }, 'aria-selected': i === c.index ? 'true' : 'false',
    class: i === cursor ? 'cursor' : null,
  }, item || '\u00a0')));
  applyLook(popup, c, { background: false });
  popup.style.left = `${entry.el.offsetLeft}px`;
  popup.style.top = `${entry.el.offsetTop + c.height}px`;
  popup.style.width = `${c.width}px`;
  entry.el.parentElement.append(popup);
  entry.el.querySelector('input')?.setAttribute('aria-expanded', 'true');
  view.popup = { control: name, el: popup, cursor };
  if (view.form.focused !== name) input(view.form, 'focus', { control: name });
}

function closePopup(view) {
  if (!view.popup) return;
  view.popup.el.remove();
  controlEntry(view, view.popup.control)?.el.querySelector('input')?.setAttribute('aria-expanded', 'false');
  view.popup = null;
}

// Keys while a drop-down list is open; true when handled.
function onPopupKey(e, view) {
  const { popup } = view;
  const rows = [...popup.el.children];
  if (e.key === 'Escape' || (e.key === 'ArrowUp' && e.altKey)) { e.preventDefault(); closePopup(view); return true; }
  if (e.key === 'ArrowDown' || e.key === 'ArrowUp') {
    e.preventDefault();
    rows[popup.cursor]?.classList.remove('cursor');
    popup.cursor = Math.max(0, Math.min(rows.length - 1, popup.cursor + (e.key === 'ArrowDown' ? 1 : -1)));
    rows[popup.cursor]?.classList.add('cursor');
    rows[popup.cursor]?.scrollIntoView({ block: 'nearest' });
    return true;
  }
  if (e.key === 'Enter') {
    e.preventDefault();
    const { control, cursor } = popup;
    closePopup(view);
    if (rows.length) input(view.form, 'choose', { control, row: cursor });
    return true;
  }
  return false;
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
      if (c.enabled) chooseRow(view, c.name, i);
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
  const el = h('div', {
    class: `zv-image${p?.stretch ? ' stretch' : ''}${p?.center && !p?.stretch ? ' center' : ''}`,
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

// The element that takes the browser focus for a control.
function focusTarget(view, name) {
  const entry = controlEntry(view, name);
  if (!entry || entry.el.hidden) return null;
  const { el, control } = entry;
  if (control.kind === 'radiogroup') {
    return el.querySelector('input[type=radio]:checked') ?? el.querySelector('input[type=radio]');
  }
  if (control.kind === 'combobox') return el.querySelector('input, select');
  return el;
}

let placingFocus = false;

// The model counts a text box's caret and selection in characters; the
// browser counts UTF-16 code units.
function unitsOf(text, chars) {
  let units = 0;
  let n = 0;
  for (const ch of text) {
    if (n++ >= chars) break;
    units += ch.length;
  }
  return units;
}

// A text box shows the model's caret and selection with the browser's own.
// The model names the selection, not its ends' roles: the caret is at the
// end the last Shift key moved.
function showCaret(view, field) {
  const name = field.closest('[data-control]')?.dataset.control;
  const c = name ? controlEntry(view, name)?.control : null;
  if (!c || c.selStart === undefined) {
    const end = field.value.length;
    field.setSelectionRange(end, end);
    return;
  }
  const start = unitsOf(field.value, c.selStart);
  const end = unitsOf(field.value, c.selStart + c.selLength);
  field.setSelectionRange(start, end, view.caretBackward.has(c.name) ? 'backward' : 'forward');
}

// Ctrl+C and Ctrl+X: the key to the model, which puts the selected text on
// its own clipboard (and for a cut deletes it), and that text on the
// browser's. The text is the model's selection once the inputs sent before
// the key are in, which the state drawn now may not show yet.
async function copySelection(view, name, key) {
  const before = queueTail;
  beginRequest();
  try {
    input(view.form, 'key', { control: name, key, shift: ['ctrl'] });
    await before;
    const form = (S.dialogs || []).find((f) => f.id === view.id);
    const c = form && findControl(form.controls, name);
    if (!c || !c.selLength) return;
    const text = [...(c.text ?? '')].slice(c.selStart, c.selStart + c.selLength).join('');
    await navigator.clipboard?.writeText(text).catch(() => {});
  } finally {
    endRequest();
  }
}

function focusFormControl(view) {
  const target = (view.form.focused && focusTarget(view, view.form.focused)) || view.window;
  if (document.activeElement === target) return;
  placingFocus = true;
  try {
    target.focus({ preventScroll: true });
    if (target.tagName === 'INPUT' && target.type === 'text') showCaret(view, target);
  } finally {
    placingFocus = false;
  }
}

// The browser moved the focus by itself (a click on a native select, a
// screen reader): tell the model, which decides where it really is.
function onFormFocusIn(e, view) {
  if (placingFocus) return;
  const name = e.target.closest('[data-control]')?.dataset.control;
  if (!name || name === view.form.focused) return;
  const c = controlEntry(view, name)?.control;
  if (!c || !c.enabled || !['listbox', 'combobox', 'radiogroup', 'button', 'richedit'].includes(c.kind)) return;
  input(view.form, 'focus', { control: name });
}

// The row of a list box or radio group that the next key moves from: the
// one last chosen while that choice is under way, else the model's.
function shownRow(view, c) {
  return view.rows.get(c.name)?.row ?? c.index;
}

function chooseRow(view, name, row) {
  const mark = { row };
  view.rows.set(name, mark);
  input(view.form, 'choose', { control: name, row }).finally(() => {
    if (view.rows.get(name) === mark) view.rows.delete(name);
  });
}

function isTextControl(c) {
  return (c.kind === 'combobox' && c.style !== 'csDropDownList') || (c.kind === 'richedit' && !c.readOnly);
}

function onFormKey(e, view) {
  if (e.isComposing || e.defaultPrevented) return;
  const form = view.form;
  if (view.popup && onPopupKey(e, view)) return;
  const name = e.target.closest?.('[data-control]')?.dataset.control ?? form.focused;
  const c = name ? findControl(form.controls, name) : null;
  const shift = [];
  if (e.shiftKey) shift.push('shift');

  // Keys go to the model's focused control (no "control" field): the model
  // may have moved its focus since the browser's last moved.
  if (e.key === 'Tab' || e.key === 'Enter' || e.key === 'Escape') {
    e.preventDefault();
    input(form, 'key', { key: e.key, shift });
    return;
  }
  if (e.altKey && !e.ctrlKey && !e.metaKey) {
    const m = /^(?:Key([A-Z])|Digit([0-9]))$/.exec(e.code);
    if (m) {
      e.preventDefault();
      input(form, 'key', { key: m[1] ?? m[2], shift: [...shift, 'alt'] });
      return;
    }
    if (e.key === 'ArrowDown' && c && c.kind === 'combobox' && c.style === 'csDropDown') {
      e.preventDefault();
      togglePopup(view, c.name);
    }
    return;
  }
  if (!c) return;
  if (isTextControl(c)) {
    // A text box whose model has a caret takes the caret's keys too; the
    // clipboard's keys come as the browser's copy, cut and paste events.
    const caret = c.selStart !== undefined;
    if (e.ctrlKey || e.metaKey) {
      const k = e.key.toLowerCase();
      if (caret && k === 'a' && !e.altKey) {
        e.preventDefault();
        view.caretBackward.delete(c.name);
        input(form, 'key', { control: c.name, key: 'A', shift: ['ctrl'] });
        return;
      }
      if (!['c', 'v', 'a', 'insert', ...(caret ? ['x'] : [])].includes(k)) e.preventDefault();
      return;
    }
    const caretKey = caret && { ArrowLeft: 'Left', ArrowRight: 'Right', Home: 'Home', End: 'End', Backspace: 'Backspace', Delete: 'Delete' }[e.key];
    if (caretKey) {
      e.preventDefault();
      if (e.shiftKey && (caretKey === 'Left' || caretKey === 'Home')) {
        if (!c.selLength) view.caretBackward.add(c.name);
      } else if (e.shiftKey && (caretKey === 'Right' || caretKey === 'End')) {
        if (!c.selLength) view.caretBackward.delete(c.name);
      } else {
        view.caretBackward.delete(c.name);
      }
      input(form, 'key', { control: c.name, key: caretKey, shift });
      return;
    }
    if (e.key === 'Backspace') { e.preventDefault(); input(form, 'char', { control: c.name, text: '\b' }); return; }
    if ([...e.key].length === 1) { e.preventDefault(); input(form, 'char', { control: c.name, text: e.key }); return; }
    if (e.key === 'F4' && c.kind === 'combobox' && c.style === 'csDropDown') { e.preventDefault(); togglePopup(view, c.name); return; }
    if (!['ArrowLeft', 'ArrowRight', 'Home', 'End', 'Shift', 'Control', 'Alt', 'Meta'].includes(e.key)) e.preventDefault();
    return;
  }
  if (c.kind === 'combobox') return; // a drop-down list: the browser's own select keys, reported on change
  if (e.key === ' ') { e.preventDefault(); input(form, 'key', { key: 'Space', shift }); return; }
  const step = { ArrowDown: 1, ArrowRight: 1, ArrowUp: -1, ArrowLeft: -1 }[e.key];
  if ((c.kind === 'listbox' || c.kind === 'radiogroup') && (step || e.key === 'Home' || e.key === 'End')) {
    e.preventDefault();
    const count = (c.items || []).length;
    if (!count) return;
    const index = shownRow(view, c);
    let row = e.key === 'Home' ? 0 : e.key === 'End' ? count - 1 : (index < 0 ? 0 : index + step);
    row = Math.max(0, Math.min(count - 1, row));
    if (row !== index) chooseRow(view, c.name, row);
  }
}

// --- Sounds ------------------------------------------------------------------

let lastSoundId = 0;
let soundTail = Promise.resolve();

// Each new sound is fetched at once and played from a blob URL, in the order
// the host played them; the blob goes when its <audio> does.
function playSounds() {
  for (const sound of S.sounds || []) {
    if (sound.id <= lastSoundId) continue;
    lastSoundId = sound.id;
    const fetched = fetchBlobUrl(sound.url);
    soundTail = soundTail.then(async () => {
      const blobUrl = await fetched;
      if (!blobUrl) return;
      const audio = h('audio', { src: blobUrl, preload: 'auto', dataset: { sound: sound.name, url: sound.url } });
      const done = () => { audio.remove(); URL.revokeObjectURL(blobUrl); };
      audio.addEventListener('ended', done);
      audio.addEventListener('error', done);
      byId('sound-layer').append(audio);
      audio.play().catch(() => {});
    });
  }
}

// --- Layers and focus ----------------------------------------------------------

function updateLayers() {
  const hasMessage = !!currentMessage();
  const hasPage = pageDialogs.length > 0;
  const hasForm = (S?.dialogs || []).length > 0;
  byId('designer').inert = refused || hasMessage || hasPage || hasForm;
  byId('app-title-bar').classList.toggle('inactive', hasMessage || hasPage || hasForm);
  byId('form-layer').inert = refused || hasMessage || hasPage;
  byId('page-layer').inert = refused || hasMessage;
  byId('message-layer').inert = refused;
  pageDialogs.forEach((box, i) => { box.closest('.modal-layer').inert = i !== pageDialogs.length - 1; });
  if (contextMenu && (hasMessage || hasPage || hasForm)) closeContextMenu(false);
  if (packagesDialog) renderPackages();
}

let designerFocus = null;    // where the focus was in the designer before a dialog took it

function placeFocus() {
  const active = document.activeElement;
  if (currentMessage()) {
    const box = byId('message-layer').querySelector('[role=alertdialog]');
    if (box && !box.contains(active)) box.querySelector('button.default')?.focus();
    return;
  }
  if (pageDialogs.length) {
    const box = pageDialogs[pageDialogs.length - 1];
    if (!box.contains(active)) (box.querySelector('input, button.default') ?? box).focus();
    return;
  }
  const form = topForm();
  if (form) {
    focusFormControl(formViews.get(form.id));
    return;
  }
  if (!active || active === document.body || !active.isConnected) {
    const back = designerFocus?.isConnected ? designerFocus : byId('surface');
    back.focus({ preventScroll: true });
  }
}

// ---------------------------------------------------------------------------
// Start

function wire() {
  byId('cmd-new').addEventListener('click', newForm);
  byId('cmd-open').addEventListener('click', openForm);
  byId('cmd-save').addEventListener('click', () => saveForm(false));
  byId('cmd-save-as').addEventListener('click', () => saveForm(true));
  byId('cmd-install').addEventListener('click', () => openPackages(false));
  byId('cmd-uninstall').addEventListener('click', () => openPackages(true));
  byId('palette-filter').addEventListener('input', () => { if (S) renderPalette(); });
  byId('palette-filter').addEventListener('keydown', (e) => {
    if (e.key === 'Escape' && e.target.value) { e.preventDefault(); e.target.value = ''; renderPalette(); }
    if (e.key === 'Enter') {
      e.preventDefault();
      byId('palette-panel').querySelector('button.palette-button')?.focus();
    }
  });
  byId('palette-tabs').addEventListener('keydown', onTabKey);
  byId('designer').addEventListener('focusin', (e) => { designerFocus = e.target; });
  const surface = byId('surface');
  surface.addEventListener('click', onSurfaceClick);
  surface.addEventListener('dblclick', onSurfaceDblClick);
  surface.addEventListener('contextmenu', onSurfaceContextMenu);
  surface.addEventListener('keydown', onSurfaceKey);
  byId('inspector-component').addEventListener('change', (e) => {
    if (!e.target.value) return;
    surfaceCursor = e.target.value;
    updateSurfaceCursor();
    selectNames([e.target.value]);
  });
  document.addEventListener('mousedown', (e) => {
    if (contextMenu && !contextMenu.contains(e.target)) closeContextMenu(false);
  });
  document.addEventListener('keydown', (e) => {
    if ((e.ctrlKey || e.metaKey) && e.key.toLowerCase() === 's' && !byId('designer').inert) {
      e.preventDefault();
      saveForm(e.shiftKey);
    }
  });
  document.fonts.addEventListener('loadingdone', () => fitLabelCaptions(true));
  window.addEventListener('hashchange', onAddressChanged);
  updateBitmapScale();
  if (!token) refuse();
  connectEvents();
}

wire();
