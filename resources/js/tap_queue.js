// One event at a time, with the entries changed since the last one. A tapped
// control shows at once that it was taken, until its answer. Taps made
// meanwhile wait, and are dropped when the answer closes or hides their
// control, changes their place or brings a message box.
import {boxes} from './boxes.js';
import {masked} from './busy_mask.js';
import {postEvent} from './connection.js';
import {arrivalOf, drawnFor, notSent, retargeted, tapping} from './double_tap.js';
import {forms, stack} from './screens.js';
import {apply, seq} from './session_state.js';
import {catchUp} from './stale_tab.js';
import {carrying, delivered, values} from './typed_text.js';

const queue = [];  // {event, source}: events waiting for the one under way
let busy = false;
// Makes this tab's events its own: only the very event sent again gets its stored answer.
const tab = Array.from(crypto.getRandomValues(new Uint32Array(2)), (n) => n.toString(36)).join('');

// --- searches ----------------------------------------------------------------
// An entry's change event (a search at each letter) waits for the one under
// way: at most one waits, and it carries the text as it is when it is sent;
// a text just searched is not searched again.
const changeTimers = new Map();
const searched = new Map();  // "form/control" -> the text its last change event carried

// The entry's change event, once its typing pauses.
export function changeSoon(key, event) {
  const old = changeTimers.get(key);
  if (old) clearTimeout(old.id);
  changeTimers.set(key, {event, id: setTimeout(() => { changeTimers.delete(key); send(event); }, 300)});
}

export function changePending(key) { return changeTimers.has(key); }

// The screen put another text in the entry: not what was searched.
export function notSearched(key) { searched.delete(key); }

// The screens were drawn anew.
export function forgetSearches() { searched.clear(); }

function flushChanges() {
  for (const [key, timer] of changeTimers) {
    clearTimeout(timer.id);
    enqueue({event: timer.event, source: null});
    changeTimers.delete(key);
  }
}

function enqueue(entry) {
  const e = entry.event;
  const same = (q) => q.event.event === 'change' && q.event.form === e.form && q.event.control === e.control;
  if (e.event === 'change' && queue.some(same)) return;
  queue.push(entry);
}

// The text the entry's next event carries.
function textToSend(event) {
  const typed = values.get(event.form + '/' + event.control);
  if (typed) return typed.value;
  const form = forms.get(event.form);
  const control = form && form.controls.get(event.control);
  if (!control) return undefined;
  return control.data.upper ? control.el.value.toUpperCase() : control.el.value;
}

// Whether the event is still to be sent; a search sent counts as searched.
function searchNeeded(event) {
  if (event.event !== 'change') return true;
  const key = event.form + '/' + event.control;
  const text = textToSend(event);
  if (searched.has(key) && searched.get(key) === text) return false;
  searched.set(key, text);
  return true;
}

// --- events ------------------------------------------------------------------

// The control that was tapped (source) shows it was taken until its answer;
// what the answer brings, the tap being handled brought.
export function send(event, source) {
  markTaken(source);
  const entry = {event, source, time: performance.now(), tap: tapping};
  if (event.box !== undefined) {  // the box's answer before what was typed meanwhile
    enqueue(entry);
    flushChanges();
  } else {
    flushChanges();
    enqueue(entry);
  }
  pump();
}

// A tap brought up to date goes first, taken again.
export function sendAgain(entry) {
  markTaken(entry.source);
  queue.unshift(entry);
}

// Taken until the answer to its last tap: a second tap on it still waits.
const waiting = new WeakMap();  // control -> its taps waiting or under way
function markTaken(source) {
  if (!source) return;
  source.classList.add('tm-taken');
  waiting.set(source, (waiting.get(source) || 0) + 1);
}
function released(entry) {
  if (!entry.source) return;
  const left = waiting.get(entry.source) - 1;
  waiting.set(entry.source, left);
  if (!left) entry.source.classList.remove('tm-taken');
}

// A box is modal: what was tapped before it showed is not sent.
export function dropScreenEvents() {
  for (let i = queue.length - 1; i >= 0; --i) {
    if (queue[i].event.box !== undefined) continue;
    released(queue[i]);
    notSent(queue[i].tap);
    queue.splice(i, 1);
  }
}

// Whether the event's control is there to be tapped: on the top screen, no
// box over it, shown and enabled.
export function reachable(event) {
  if (event.box !== undefined) return true;
  if (boxes.length) return false;
  const form = forms.get(event.form);
  if (!form || stack[stack.length - 1] !== event.form) return false;  // covered meanwhile
  if (!event.control) return true;
  let c = form.controls.get(event.control);
  if (!c) return false;
  for (; c; c = c.data.parent ? form.controls.get(c.data.parent) : null) {
    if (!c.data.visible || !c.data.enabled || c.data.tabVisible === false) return false;
  }
  return true;
}

// A tap that waited while the answer under way changed its place (brought
// its screen, showed its control, changed what it acts on) was aimed at
// what the waiter saw before: it is not sent.
function overtaken(entry) {
  if (!entry.source) return false;
  let place = entry.source;
  if (!place.isConnected) {  // its rows were drawn again: the grid stays
    const form = forms.get(entry.event.form);
    const control = form && form.controls.get(entry.event.control);
    place = control ? control.el : form && form.el;
  }
  return arrivalOf(place) > entry.time;
}

async function pump() {
  if (busy) return;
  busy = true;
  masked(true);
  while (queue.length) {
    const entry = queue.shift();
    const event = entry.event;
    if (!reachable(event) || overtaken(entry)) {  // its control went away or changed meanwhile
      released(entry);
      notSent(entry.tap);
      continue;
    }
    if (!searchNeeded(event)) continue;
    const sent = Array.from(values.values());
    const payload = Object.assign({seq: seq + 1, tab, values: sent}, event);
    values.clear();
    carrying(payload);
    const r = await postEvent(payload);
    released(entry);
    if (!r) break;
    if (r.status === 409) {
      const stale = await r.json().catch(() => ({}));
      delivered(payload, !!stale.ran);  // a stale tab's event was not taken; a lost answer's was
      await catchUp(entry, sent, stale);
      continue;
    }
    if (!r.ok) { delivered(payload, false); console.warn('event refused', r.status); continue; }
    const answer = await r.json();
    await drawnFor(entry, () => {
      apply(answer);
      retargeted(entry, answer);
    });
    delivered(payload, !answer.refused);
  }
  masked(false);
  busy = false;
}
