// A tab behind the session: the session moved on in another tab (or this one
// missed answers), and refused this tab's event. Take its state, keep what
// was typed here and not taken, and send the tap again when the screen it was
// made on still shows what this tab showed; otherwise the waiter is told, and
// taps again on what is shown now. A tap whose answer was lost meanwhile ran:
// the state shows it.
import {boxes} from './boxes.js';
import {drawnFor} from './double_tap.js';
import {el} from './element.js';
import {forms} from './screens.js';
import {loadState} from './session_state.js';
import {dropScreenEvents, reachable, sendAgain} from './tap_queue.js';
import {values} from './typed_text.js';

const kStaleTries = 3;
export async function catchUp(entry, sent, answer) {
  if (answer.ran) { await drawnFor(entry, loadState); return; }
  for (const v of sent) {  // typed since then is newer
    const key = v.form + '/' + v.control;
    if (!values.has(key)) values.set(key, v);
  }
  const own = ownControls();
  const before = showing(entry.event, own);
  const place = sourcePlace(entry);
  await drawnFor(entry, loadState);  // the session's state, as the answer to the tap
  entry.tries = (entry.tries || 0) + 1;
  if (before !== null && entry.tries < kStaleTries && showing(entry.event, own) === before) {
    entry.source = sourceAt(entry.event, place);
    // The refresh rebuilt what the tap was made on, as it was: its place did not change.
    entry.time = performance.now();
    sendAgain(entry);
    return;
  }
  dropScreenEvents();  // made on the same screens as this one
  showStale();
}

// The controls this tab changed and has not had taken: their text is its own.
function ownControls() {
  const own = new Set();
  for (const v of values.values()) own.add(v.form + '/' + v.control);
  return own;
}

// What the event's screen (or box) shows, as one text to compare; null when
// it is not there to be tapped.
function showing(event, own) {
  if (event.box !== undefined) return boxes.length && boxes[0].id === event.box ? 'box' : null;
  if (!reachable(event)) return null;
  const form = forms.get(event.form);
  const seen = [form.data.caption, form.data.titleVisible, form.data.closeButton];
  for (const [name, control] of form.controls) {
    const d = control.data;
    const item = {name, visible: d.visible, enabled: d.enabled, tab: d.tabVisible};
    if (!own.has(form.id + '/' + name)) {
      if (d.kind === 'edit' || d.kind === 'dbedit') item.text = d.password ? '' : control.el.value;
      else if (d.kind === 'tabpanel') item.text = d.active;
      else if (d.kind === 'image') item.text = d.url;
      else item.text = d.caption;
    }
    if (control.rows) {
      item.rows = control.rows;
      item.current = control.current;
    }
    seen.push(item);
  }
  return JSON.stringify(seen);
}

// Where the tapped element was (its control, and its row in a grid), to mark it again once rebuilt.
function sourcePlace(entry) {
  const form = forms.get(entry.event.form);
  const control = form && form.controls.get(entry.event.control);
  if (!entry.source || !control) return null;
  return {row: control.rowEls ? control.rowEls.indexOf(entry.source) : -1};
}

function sourceAt(event, place) {
  const form = forms.get(event.form);
  const control = form && form.controls.get(event.control);
  if (!place || !control) return null;
  return place.row >= 0 ? control.rowEls[place.row] || null : control.el;
}

// One line over the screens, until the waiter's next touch or typing.
const staleNotice = el('div', 'tm-stale', 'A tela foi atualizada. Toque novamente.');
staleNotice.setAttribute('role', 'status');
staleNotice.hidden = true;
document.body.append(staleNotice);
function showStale() { staleNotice.hidden = false; }
function hideStale() { staleNotice.hidden = true; }
document.addEventListener('pointerdown', hideStale, true);
document.addEventListener('input', hideStale, true);
