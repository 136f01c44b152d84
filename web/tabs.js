// The tabs of one browser that show one run of the designer, as a group.
//
// An event stream holds its HTTP connection for good, and a browser opens
// only a few connections to one host and port (Chromium six): with a stream
// per tab, six tabs would leave none for a request, and a seventh would never
// draw. So the tabs of a run share one stream. They elect a leader with
// a Web Lock, which the browser hands to the next waiting tab as soon as the
// leader's tab closes, crashes or goes elsewhere (and a tab that holds a
// lock others wait for is not frozen in the background); only the leader
// reads the stream, and it relays what it reads to the other tabs of the
// group on a BroadcastChannel, whose messages reach them in the order sent.
//
// The lock and the channel are named after a hash of the run's token: a
// designer started again on the same port has a new token, and its tabs
// form a group apart from those of the old run, whose token it refuses.
//
// What the messages mean is the caller's; this module knows no state and
// no view.

const supported = () => typeof BroadcastChannel === 'function' && typeof navigator.locks?.request === 'function'
  && typeof crypto?.subtle?.digest === 'function';

async function groupName(token) {
  const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', new TextEncoder().encode(token)));
  return `zv-events-${Array.from(digest.subarray(0, 16), (b) => b.toString(16).padStart(2, '0')).join('')}`;
}

export class TabGroup {
  constructor(name, onMessage) {
    this.name = name;
    this.channel = new BroadcastChannel(name);
    this.channel.onmessage = (e) => onMessage(e.data);
    this.resigned = new AbortController();
  }

  // To every other tab of the group.
  post(message) {
    this.channel.postMessage(message);
  }

  // Runs `lead` once this tab holds the lock, which it keeps until the
  // promise that `lead` answers settles. When another tab leads at first,
  // `follow` is called at once, and `lead` later, should that tab go.
  // Resolves when the lead has ended or the tab has resigned.
  async run(lead, follow) {
    const led = await navigator.locks.request(this.name, { ifAvailable: true }, async (lock) => {
      if (!lock) return false;
      await lead();
      return true;
    });
    if (led || this.resigned.signal.aborted) return;
    follow();
    try {
      await navigator.locks.request(this.name, { signal: this.resigned.signal }, () => lead());
    } catch {
      // Resigned while waiting.
    }
  }

  // No claim to the lead any more: a tab that waits for it stops waiting;
  // a lead under way ends only with its promise. Messages still come and go.
  resign() {
    this.resigned.abort();
  }
}

// The group of this run's tabs, or null where the browser offers no locks
// (a page that is not a secure context): then each tab keeps its own stream.
export async function joinGroup(token, onMessage) {
  if (!supported()) return null;
  return new TabGroup(await groupName(token), onMessage);
}
