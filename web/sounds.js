// Sounds that the designer played, played in the page.

import { byId, h } from './dom.js';
import { S, subscribe } from './state.js';
import { fetchBlobUrl } from './pictures.js';

let lastSoundId = 0;
let soundTail = Promise.resolve();

// The sounds that the first state names were played before this page came:
// only those after them are played.
export function subscribeSounds() {
  subscribe(['sounds'], (previous) => {
    if (!previous) skipPlayedSounds();
    playSounds();
  });
}

function skipPlayedSounds() {
  lastSoundId = Math.max(0, ...(S.sounds || []).map((s) => s.id));
}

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
