// The session's screens as this tab shows them: drawn whole from the
// session's state (after a page load, or when this tab fell behind), back
// where the waiter was; then changed by each event's answer.
import {addBoxes, setBoxes, showBox} from './boxes.js';
import {fetchState, renewSessionId} from './connection.js';
import {updateControl} from './controls.js';
import {clearScreens, forms, makeForm, setStack, updateForm} from './screens.js';
import {dropScreenEvents, forgetSearches} from './tap_queue.js';
import {keepTyped, restoreUnsent} from './typed_text.js';

export let seq = 0;  // the session's last event that the screens shown include

export async function loadState() {
  const r = await fetchState();
  if (!r) return;
  const state = await r.json();
  const place = placeShown();
  clearScreens();
  seq = state.seq;
  state.forms.forEach(makeForm);
  setStack(state.stack);
  forgetSearches();
  restoreUnsent();
  keepTyped();
  setBoxes(state.boxes);
  showBox();
  backInPlace(place);
  const loading = document.getElementById('loading');
  if (loading) loading.hidden = true;
}

// Where the waiter was on the screens drawn again: how far each list (and
// screen) was scrolled, and the entry that had the keyboard, with its caret.
function placeShown() {
  const scrolled = [];
  for (const form of forms.values()) {
    const parts = [['', form.body], ...Array.from(form.controls, ([name, c]) => [name, c.el])];
    for (const [name, e] of parts) {
      if (e.scrollTop || e.scrollLeft) scrolled.push({form: form.id, name, top: e.scrollTop, left: e.scrollLeft});
    }
  }
  let focused = null;
  const active = document.activeElement;
  for (const form of active && active.tagName === 'INPUT' ? forms.values() : []) {
    for (const [name, c] of form.controls) {
      if (c.el === active) focused = {form: form.id, name, start: active.selectionStart, end: active.selectionEnd};
    }
  }
  return {scrolled, focused};
}

function backInPlace({scrolled, focused}) {
  const element = (formId, name) => {
    const form = forms.get(formId);
    const control = form && form.controls.get(name);
    return name ? control && control.el : form && form.body;
  };
  for (const s of scrolled) {
    const e = element(s.form, s.name);
    if (e) { e.scrollTop = s.top; e.scrollLeft = s.left; }
  }
  const input = focused && element(focused.form, focused.name);
  if (!input || input.disabled || !input.getClientRects().length) return;
  input.focus({preventScroll: true});
  try { input.setSelectionRange(focused.start, focused.end); } catch (e) { /* no caret in this entry */ }
}

export function apply(answer) {
  seq = answer.seq;
  if (answer.sid) renewSessionId(answer.sid);
  if (answer.refused) console.warn(answer.refused);
  (answer.forms || []).forEach(makeForm);
  for (const f of answer.update || []) {
    const form = forms.get(f.id);
    if (form) updateForm(form, f);
  }
  for (const c of answer.controls || []) {
    const form = forms.get(c.form);
    const control = form && form.controls.get(c.name);
    if (control) updateControl(form, control, c);
  }
  if (answer.stack) setStack(answer.stack);
  if (answer.boxes && answer.boxes.length) {
    addBoxes(answer.boxes);
    dropScreenEvents();
    showBox();
  }
}
