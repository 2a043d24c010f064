// What the waiter typed (and the tab chosen on a tab panel): sent with the
// next event. Kept in the tab's storage for its session until an answered
// event carried it: a reload, or Back then Forward, brings it back into its
// entry, and the next event sends it.
import {sessionId} from './connection.js';
import {showPage} from './controls.js';
import {forms} from './screens.js';
import {seq} from './session_state.js';

export const values = new Map();  // "form/control" -> {form, control, value}: for the next event
const kUnsentKey = 'tramonda-unsent';
const unsent = new Map();  // "form/control" -> {value, seq}: seq of the event under way that carries it

// What the waiter changed: sent with the next event, and kept until then.
export function typed(key, value, secret) {
  values.set(key, value);
  if (secret) return;  // a password is never stored
  unsent.set(key, {value, seq: 0});
  storeUnsent();
}

// The session, not its id: the id stays out of the storage.
function sessionTag() {
  const sid = sessionId();
  let hash = 0x811c9dc5;
  for (let i = 0; i < sid.length; ++i) hash = Math.imul(hash ^ sid.charCodeAt(i), 0x01000193) >>> 0;
  return hash.toString(16);
}

function storeUnsent() {
  try {
    if (unsent.size) sessionStorage.setItem(kUnsentKey, JSON.stringify({session: sessionTag(), values: [...unsent]}));
    else sessionStorage.removeItem(kUnsentKey);
  } catch (e) { /* no storage (full, refused): what was typed still goes with the next event */ }
}

// The event about to go carries these values.
export function carrying(payload) {
  for (const v of payload.values) {
    const u = unsent.get(v.form + '/' + v.control);
    if (u && u.value === v) u.seq = payload.seq;
  }
  storeUnsent();
}

// The event's answer: the server has what it carried, unless it refused
// the event; then it goes with the next one.
export function delivered(payload, taken) {
  for (const [key, u] of unsent) {
    if (u.seq !== payload.seq) continue;
    if (taken) {
      unsent.delete(key);
    } else {
      u.seq = 0;
      if (!values.has(key)) values.set(key, u.value);
    }
  }
  storeUnsent();
}

// After the page drew the session's screens: what was typed comes back,
// but for what an event the server has taken carried.
export function restoreUnsent() {
  let kept = null;
  try { kept = JSON.parse(sessionStorage.getItem(kUnsentKey)); } catch (e) { /* none kept */ }
  unsent.clear();
  for (const [key, u] of kept && kept.session === sessionTag() ? kept.values : []) {
    if (u.seq && u.seq <= seq) continue;
    const form = forms.get(u.value.form);
    const control = form && form.controls.get(u.value.control);
    if (!control) continue;
    unsent.set(key, {value: u.value, seq: 0});
    values.set(key, u.value);  // keepTyped puts it back in its entry
  }
  storeUnsent();
}

// What this tab typed and has not had taken stays in its entry (and its tab) across a refresh.
export function keepTyped() {
  for (const [key, v] of values) {
    const form = forms.get(v.form);
    const control = form && form.controls.get(v.control);
    if (!control) { values.delete(key); continue; }  // its screen is gone
    if (control.data.kind === 'tabpanel') {
      control.data.active = v.value;
      showPage(control);
    } else if (control.el.tagName === 'INPUT') {
      control.el.value = v.value;
    }
  }
}
