// What the page's parts share: the host's state that the page shows, the
// data each part was last drawn from, and the count of requests not answered
// yet. <body> carries data-pending (that count, the pictures and sounds being
// fetched among them) and data-version (the state shown) for tests and tools.

import { setBodyData } from './dom.js';

export let S = null;                // the state shown
export const drawn = {};            // the data each part was last drawn from
let pending = 0;

export function setState(state) { S = state; }

export function beginRequest() { pending++; setBodyData('pending', pending); }
export function endRequest() { pending--; setBodyData('pending', pending); }
