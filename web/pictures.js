// Pictures and bitmaps of the host, fetched with the token.

import { h } from './dom.js';
import { beginRequest, endRequest, S, subscribe } from './state.js';
import { hostFetch } from './connection.js';

// An <img> or <audio> cannot send the token, so each picture is fetched and
// shown from a blob URL. A picture's URL names it for good (palette bitmaps
// by class, the others by an ID that changes with the picture), so each is
// fetched once and kept while the state refers to it; the rest are revoked
// after each drawing that changed a part naming pictures, and the memory
// held follows what the state shows.
const pictures = new Map();  // host URL -> { blobUrl, ready, dropped }

export async function fetchBlobUrl(url) {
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
export function showPicture(img, url) {
  img.dataset.url = url;
  const entry = picture(url);
  if (entry.blobUrl) { img.src = entry.blobUrl; return; }
  entry.ready.then((blobUrl) => { if (blobUrl && img.dataset.url === url) img.src = blobUrl; });
}

// The pictures held that the state still shows. The components are looked
// at last, and only until each picture held is found: a form shows the
// bitmaps of a few classes, however many components it has.
function picturesInUse() {
  const urls = new Set();
  for (const p of S.palette) for (const c of p.classes) if (c.bitmap) urls.add(c.bitmap);
  const walk = (controls) => {
    for (const c of controls || []) {
      if (c.picture?.url) urls.add(c.picture.url);
      if (c.glyph?.url) urls.add(c.glyph.url);
      walk(c.controls);
    }
  };
  for (const form of S.dialogs || []) walk(form.controls);
  let missing = 0;
  for (const url of pictures.keys()) if (!urls.has(url)) missing++;
  for (const c of S.components) {
    if (!missing) break;
    if (c.bitmap && !urls.has(c.bitmap)) {
      urls.add(c.bitmap);
      if (pictures.has(c.bitmap)) missing--;
    }
  }
  return urls;
}

let released = null;          // the parts that the last release looked at

// After every part that draws pictures.
export function subscribePictures() { subscribe(['palette', 'components', 'dialogs'], releasePictures); }

function releasePictures() {
  if (released && released.palette === S.palette && released.components === S.components && released.dialogs === S.dialogs) return;
  released = { palette: S.palette, components: S.components, dialogs: S.dialogs };
  const used = picturesInUse();
  for (const [url, entry] of pictures) {
    if (used.has(url)) continue;
    pictures.delete(url);
    entry.dropped = true;
    if (entry.blobUrl) URL.revokeObjectURL(entry.blobUrl);
  }
}

export function bitmapNode(url) {
  if (!url) return h('span', { class: 'no-bitmap', 'aria-hidden': 'true' }, '?');
  const img = h('img', { class: 'bitmap', alt: '', draggable: 'false' });
  showPicture(img, url);
  return img;
}
