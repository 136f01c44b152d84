// Talking to the host.
//
// Requests go out one at a time in the order the user made them, so typed
// characters reach a dialog in order. After an answer the page shows at least
// the state version the answer names.
//
// The first state is whole; after it the host sends changes: the top-level
// parts of the state that changed, each in full (the components perhaps as
// their splice, the dialogs as their patch), from the version before. A page
// that missed one asks for what changed since the version it shows.
//
// Every request carries the run's token in the X-Zv-Token header, never in a
// cookie: a host's cookies reach all of its ports, so a page served on any
// other port of 127.0.0.1 could plant or receive one. The printed address
// brings the token in its fragment, which no request carries; the page keeps
// it for the tab and takes it out of the address bar.
//
// One event stream per browser, not per tab: a browser opens only six
// connections to one host and port, and each stream keeps one. The tabs of
// a run form a group (tabs.js). Its leader reads /api/events and relays on
// the group's channel each event as it read it ({kind: 'event', type,
// data}), whether its stream is open ({kind: 'stream', open}; also in
// answer to a new tab's {kind: 'hello'}), and that it still hears the host
// ({kind: 'alive'}, on a ping or any piece of the stream when it has
// relayed nothing for a few seconds). The other tabs, its followers, take
// each event through the code that takes a stream's own: a change that does
// not follow the version shown is fetched by version, and a follower's first
// state is GET /api/state. A follower says that the connection is lost when
// its leader says so, or has said nothing for as long as a dead stream is
// silent. When the leader's tab closes, the next tab leads with a stream of
// its own, whose whole state comes first. A tab that finds the designer
// ended or its token refused tells the group ({kind: 'refused', ended}, also
// in answer to a hello), and every tab says so; a refused leader keeps the
// lead, so that no tab of the run tries the host again. Each tab sends its
// own requests, one at a time in its user's order.

import { byId } from './dom.js';
import { applies, applyChange, applyState, beginRequest, endRequest, S } from './state.js';
import { lastStatus, setStatus, setStatusRaw } from './status.js';
import { joinGroup } from './tabs.js';

export let queueTail = Promise.resolve();

// What the connection has to tell the user is shown by the page's upper
// parts, which main.js hands in: an error that the host answered a request
// with, and that the page sends nothing any more (refuse()), which takes
// input from every layer.
const tellers = { error: () => {}, refused: () => {} };

export function setTellers({ error, refused }) {
  tellers.error = error;
  tellers.refused = refused;
}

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

export const token = takeToken();
export let refused = false;         // the host refused the token, or there is none, or it has ended
let refusedEnded = false;           // refused because the designer has ended

// The printed address opened again in this tab changes only the fragment,
// which loads nothing: a new token starts the page over with it.
export function onAddressChanged() {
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
// The rest of the group is told unless it told this tab.
export function refuse(ended = !!S, tell = true) {
  if (refused) return;
  refused = true;
  refusedEnded = ended;
  eventsController?.abort();
  if (tell) group?.post({ kind: 'refused', ended });
  group?.resign();
  if (ended) {
    byId('notice-text').textContent = ENDED;
    byId('notice-help').textContent = ENDED_HELP;
  }
  byId('notice').hidden = false;
  setStatus(ended ? ENDED : OPEN_THE_ADDRESS);
  tellers.refused();
}

const refusal = () => new Response(JSON.stringify({ error: OPEN_THE_ADDRESS }), {
  status: 401, headers: { 'Content-Type': 'application/json' },
});

// Every request to the host goes through here. Cookies stay out: the host
// reads none, and one that another port's page planted must not travel.
export async function hostFetch(path, init = {}) {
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

// `body` may be a function, called when the request goes out: a request
// that names the selection by the version shown names the one that the
// requests before it left.
function enqueue(path, body) {
  beginRequest();
  const run = queueTail.then(() => post(path, typeof body === 'function' ? body() : body));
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
    // What the page showed was not what the host holds (a selection changed
    // by another tab), or the request could not be carried out: the page
    // shows the host's state again, whatever it had drawn ahead of it.
    if (response.status !== 401 && S) await fetchState(S.version);
    return {
      ...answer, failed: true, status: response.status, error: answer.error || `${response.status} ${response.statusText}`,
    };
  }
  if (typeof answer.version === 'number') {
    await streamBrings(answer.version);
    await catchUp(answer.version);
  }
  return answer;
}

// The host puts a version's change on the stream before it answers the
// request that made it, but the answer may come first: while the stream is
// up, the page gives it until it has been silent for STREAM_LAG_MS (a big
// change takes a while to come) rather than fetch again what it brings.
const STREAM_LAG_MS = 2_000;
const streamWaits = new Set();   // run after each piece of the stream and each message of the leader

const streamUp = () => (leading || !group ? streamOpen === true : !leaderLost && !leaderSilent);

function streamBrings(version) {
  return new Promise((done) => {
    let timer = null;
    const end = () => {
      clearTimeout(timer);
      streamWaits.delete(check);
      done();
    };
    function check() {
      if (refused || (S && S.version >= version) || !streamUp()) {
        end();
        return;
      }
      clearTimeout(timer);
      timer = setTimeout(end, STREAM_LAG_MS);
    }
    streamWaits.add(check);
    check();
  });
}

const streamHeard = () => { for (const check of [...streamWaits]) check(); };

// --- Catching up ---------------------------------------------------------------

let catching = null;         // the catching up under way
let wanted = 0;              // the newest version the page has heard of

// Brings the page to `version` at least: what changed since the version it
// shows (GET /api/state?since=V), or the whole state when it shows none. One
// request at a time; one more while a newer version was heard meanwhile.
export function catchUp(version) {
  wanted = Math.max(wanted, version);
  if (S && S.version >= wanted) return Promise.resolve();
  if (!catching) {
    catching = (async () => {
      try {
        while (!refused && (!S || S.version < wanted)) {
          if (!(await fetchState(S ? S.version : null))) break;
        }
      } finally {
        catching = null;
      }
    })();
  }
  return catching;
}

// One fetch of the state: true when it showed a newer version. A host that
// sends only whole states answers ?since= with the whole state; one that
// takes it refuses a version that it never published (400), which the
// whole state then replaces.
async function fetchState(since) {
  const before = S?.version;
  try {
    let response = await hostFetch(since === null ? '/api/state' : `/api/state?since=${since}`);
    if (response.status === 400 && since !== null) response = await hostFetch('/api/state');
    if (!response.ok) return false;
    const answer = await response.json();
    if (answer && typeof answer.changes === 'object' && answer.changes !== null) applyChange(answer);
    else applyState(answer);
  } catch {
    // The event stream reports a lost host.
    return false;
  }
  return S?.version !== before;
}

// A change from the stream: applied when it follows the version shown,
// dropped when the page shows it already, else the page has missed one.
function takeChange(change) {
  if (typeof change?.version !== 'number' || typeof change.changes !== 'object' || change.changes === null) return;
  if (S && S.version >= change.version) return;
  if (applies(change)) applyChange(change);
  else catchUp(change.version);
}

// A designer command. A refusal (4xx) is told to the user as an error (a
// message box); a refused token has its own notice. With `tell` false a
// refusal is the caller's to tell: it gets the answer, with `failed`, the
// status and the host's fields beside the error.
// `args` may be a function, called when the command goes out.
export async function command(cmd, args = {}, { tell = true } = {}) {
  const answer = await enqueue('/api/command', () => ({ cmd, ...(typeof args === 'function' ? args() : args) }));
  if (answer.failed) {
    if (answer.status === 401 || refused) return null;
    if (!tell) return answer;
    tellers.error(answer.error);
    return null;
  }
  return answer;
}

// Dialog input for the topmost dialog. A dialog that has closed meanwhile
// (queued keys after Enter) refuses it; that is expected and dropped.
export function input(form, kind, fields = {}) {
  return enqueue('/api/input', { form: form.id, kind, ...fields }).then((answer) => {
    if (answer.failed && !refused && ![401, 404, 409].includes(answer.status)) tellers.error(answer.error);
    return answer;
  });
}

// --- The event stream ------------------------------------------------------------

// Server-sent events read as the HTML standard reads them: UTF-8 (a leading
// byte order mark dropped), lines ended by CR LF, LF or a lone CR (a CR at
// the end of a chunk may be the first half of a CR LF), "field: value" lines
// with one space after the colon dropped, comments from a colon, an event
// dispatched at an empty line when it has data. Fields other than event and
// data are left out: every stream starts with the whole state, and a missed
// change is fetched by version, so the page needs no last event ID; it
// keeps its own retry delays.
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
// How often at most a leader that relays nothing else says it hears the host.
const ALIVE_MS = 5_000;
// Connections refused in a row after which the designer counts as ended.
const REFUSED_TRIES = 3;
const LOST = 'The connection to the designer host is lost; retrying...';

let eventsController = null;
let group = null;            // this run's tabs in this browser; null: this tab reads a stream of its own
let leading = false;         // this tab reads the stream for the group
let streamOpen = null;       // the leader's stream: null before it first opened, then whether it is
let relayedAt = 0;           // when the leader last relayed anything
let leaderLost = false;      // a follower's leader says that its stream is lost
let leaderSilent = false;    // a follower's leader has said nothing for SILENCE_MS
let leaderWatch = null;

const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

// An event of the stream, this tab's own or the leader's: true when it was
// one that the page takes.
function takeEvent({ type, data }) {
  if (type === 'state') applyState(JSON.parse(data));
  else if (type === 'change') takeChange(JSON.parse(data));
  else return false;
  return true;
}

function relay(message) {
  if (!leading) return;
  relayedAt = Date.now();
  group.post(message);
}

function setStreamOpen(open) {
  streamOpen = open;
  relay({ kind: 'stream', open });
}

// A follower's status: the leader's stream, as far as this tab knows.
function showLeaderStatus() {
  if (leaderLost || leaderSilent) setStatusRaw(LOST);
  else setStatus(lastStatus === 'Connecting...' ? 'Ready' : lastStatus);
}

function heardLeader() {
  leaderSilent = false;
  clearTimeout(leaderWatch);
  leaderWatch = setTimeout(() => {
    leaderSilent = true;
    showLeaderStatus();
  }, SILENCE_MS);
}

function fromGroup(message) {
  if (typeof message !== 'object' || message === null) return;
  if (refused) {
    if (message.kind === 'hello') group.post({ kind: 'refused', ended: refusedEnded });
    return;
  }
  if (message.kind === 'refused') {
    refuse(message.ended === true || !!S, false);
    return;
  }
  if (message.kind === 'hello') {
    if (leading && streamOpen !== null) group.post({ kind: 'stream', open: streamOpen });
    return;
  }
  // What another tab relays while this one leads is that tab's last word
  // before it gave up the lead.
  if (leading) return;
  heardLeader();
  if (message.kind === 'stream') leaderLost = !message.open;
  else if (message.kind === 'event' || message.kind === 'alive') {
    // Only an open stream brings these, whatever a leader that has gone
    // said last.
    leaderLost = false;
    if (message.kind === 'event') takeEvent(message);
  } else return;
  showLeaderStatus();
  streamHeard();
}

function follow() {
  heardLeader();
  group.post({ kind: 'hello' });
  catchUp(0);
}

// Only a refusal ends the lead, and a run's token refused once is refused
// for good: the lock stays with this tab until it closes, so that no other
// tab of the run tries the host again, and one that joins later hears from
// this one (its hello answered) that the run is over.
async function lead() {
  leading = true;
  clearTimeout(leaderWatch);
  leaderLost = leaderSilent = false;
  await readEvents();
  await new Promise(() => {});
}

// The state's events: this tab's own stream, or the group's leader's.
export async function connectEvents() {
  if (refused) return;
  group = await joinGroup(token, fromGroup);
  if (refused) return;
  if (group) await group.run(lead, follow);
  else await readEvents();
}

// The state stream, read with fetch (an EventSource cannot send the token),
// opened again after a loss, waiting longer after each failed try. It starts
// with the whole state (`event: state`); each version after it comes as
// `event: change` (a host that sends only whole states sends `event: state`
// each time).
async function readEvents() {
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
      setStreamOpen(true);
      delay = RETRY_FIRST_MS;
      heard();
      const parser = new EventStreamParser((event) => {
        if (!takeEvent(event)) return;
        relay({ kind: 'event', type: event.type, data: event.data });
        setStatus(lastStatus);
      });
      const reader = response.body.getReader();
      try {
        for (let chunk = await reader.read(); !chunk.done; chunk = await reader.read()) {
          heard();
          parser.push(chunk.value);
          streamHeard();
          if (Date.now() - relayedAt >= ALIVE_MS) relay({ kind: 'alive' });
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
    setStreamOpen(false);
    streamHeard();
    await sleep(delay);
    delay = Math.min(delay * 2, RETRY_MOST_MS);
  }
}
