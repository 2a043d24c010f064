// The connection to the server, with the session's id. A request lost (no
// answer, or a server error) goes again, the same, after a growing pause,
// while "Connection Error" / "Retrying..." shows over the screens: an event
// sent again is the same event, so the server never runs it twice. A session
// that ended reloads the page.
import {el} from './element.js';

const body = document.body;
const meta = document.querySelector('meta[name="tramonda-session"]');
let sid = meta ? meta.content : '';

const overlay = el('div', 'tm-connection');
overlay.append(el('div', 'tm-connection-error', body.dataset.errorText || 'Connection Error'),
               el('div', 'tm-connection-retry', body.dataset.retryText || 'Retrying...'));
overlay.hidden = true;
body.append(overlay);

export function sessionId() { return sid; }

// A sign-in gives the session a new id, with the answer to its event.
export function renewSessionId(id) { sid = id; }

async function request(url, options) {
  for (let delay = 500; ; delay = Math.min(delay * 2, 5000)) {
    try {
      const r = await fetch(url, options);
      if (r.status === 410) { location.reload(); return null; }
      if (r.status < 500) { overlay.hidden = true; return r; }
    } catch (e) { /* lost connection: retried below */ }
    overlay.hidden = false;
    await new Promise((done) => setTimeout(done, delay));
  }
}

// The session's whole picture; null when the session ended.
export function fetchState() {
  return request('/m/state', {headers: {'X-Tramonda-Session': sid}});
}

// One event; null when the session ended.
export function postEvent(payload) {
  return request('/m/event', {
    method: 'POST',
    headers: {'Content-Type': 'application/json', 'X-Tramonda-Session': sid},
    body: JSON.stringify(payload),
  });
}
