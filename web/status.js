// The page's title and status bar.

import { byId } from './dom.js';
import { drawn, S } from './state.js';

export let lastStatus = 'Connecting...';
export function setStatus(text) { lastStatus = text; setStatusRaw(text); }
export function setStatusRaw(text) { byId('status-text').textContent = text; }

export function renderTitle() {
  if (drawn.form === S.form) return;
  drawn.form = S.form;
  const { name, file, modified } = S.form;
  const title = `Zarvo Designer - ${name}${modified ? ' *' : ''}`;
  if (document.title !== title) document.title = title;
  byId('app-title').textContent = title;
  byId('form-title').textContent = `${name}${modified ? ' *' : ''}`;
  byId('status-file').textContent = file || 'Not saved';
  byId('status-modified').textContent = modified ? 'Modified' : '';
}
