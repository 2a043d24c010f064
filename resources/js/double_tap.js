// The platforms' own rule for a double tap (Android: 300 ms, 100 dp): a tap
// is the rest of a double tap only when it comes less than kDoubleTapMs
// after the finger's previous taken tap, within kDoubleTapSlopPx of it, and
// lands on something that tap brought: a screen, a box, a control shown,
// what a closing box uncovers, a button whose list its answer reloaded.
// The time is between the taps themselves, never from when an answer
// showed; a swallowed tap is no tap of its own: it opens no window and
// moves none. Every other tap is taken, and a swallowed one shows it.
// What comes on screen says so here (cameUnderFinger), with the tap that
// brought it.
const kDoubleTapMs = 300;
const kDoubleTapSlopPx = 100;
const arrivals = new WeakMap();  // element -> when it came: what a waiting tap was aimed at changed
const bringers = new WeakMap();  // element -> the tap that brought it
let pointer = 'mouse';           // the kind of the last pointer that went down
let lastTap = null;              // the finger's last taken tap: {time, x, y, before}
export let tapping = null;       // the tap whose click is being handled
let drawing = null;              // the tap whose answer (or refresh) is being drawn

// What draw() shows (an answer, the session's state), the entry's tap brought.
export async function drawnFor(entry, draw) {
  drawing = entry.tap;
  try {
    await draw();
  } finally {
    drawing = null;
  }
}

export function cameUnderFinger(element, at = performance.now()) {
  if (!element) return;
  arrivals.set(element, at);
  const by = tapping || drawing;
  if (by) bringers.set(element, by); else bringers.delete(element);
}

// When the element, or what holds it, last came on screen.
export function arrivalOf(element) {
  let latest = -Infinity;
  for (let e = element; e; e = e.parentElement) latest = Math.max(latest, arrivals.get(e) ?? -Infinity);
  return latest;
}

function broughtBy(element, tap) {
  for (let e = element; e; e = e.parentElement) if (bringers.get(e) === tap) return true;
  return false;
}

// A finger's tap, or a mouse's double click. A click from the keyboard
// (detail 0) is always taken, and so is a mouse's single click. The tap
// counts from when the finger made it (a busy phone may handle it much
// later), to the millisecond: the browser blurs its times by a fraction.
function restOfGesture(click, tap) {
  if (click.detail === 0 || (pointer === 'mouse' && click.detail < 2)) return false;
  const before = lastTap;
  return !!before && Math.round(tap.time - before.time) < kDoubleTapMs &&
         Math.hypot(tap.x - before.x, tap.y - before.y) < kDoubleTapSlopPx && broughtBy(click.target, before);
}

// The sign of a swallowed tap: what it landed on greys for a moment, where
// a taken one shows it was taken until its answer.
function showSwallowed(target) {
  const what = target.closest && target.closest('button, .tm-row, img.tm-tappable');
  if (!what) return;
  what.classList.remove('tm-swallowed');
  void what.offsetWidth;  // starts the sign again
  what.classList.add('tm-swallowed');
  setTimeout(() => what.classList.remove('tm-swallowed'), kDoubleTapMs);
}

window.addEventListener('pointerdown', (e) => { pointer = e.pointerType || 'mouse'; }, true);
window.addEventListener('click', (e) => {
  const keyboard = e.detail === 0;
  const tap = {time: e.timeStamp || performance.now(), x: keyboard ? NaN : e.clientX, y: keyboard ? NaN : e.clientY};
  if (restOfGesture(e, tap)) {
    e.stopImmediatePropagation();
    e.preventDefault();
    showSwallowed(e.target);
    return;
  }
  tap.before = lastTap;
  for (let t = tap; t.before; t = t.before) {  // only a gesture's own taps are kept
    if (tap.time - t.before.time > 10 * kDoubleTapMs) { t.before = null; break; }
  }
  lastTap = tapping = tap;
  setTimeout(() => { if (tapping === tap) tapping = null; });
}, true);
window.addEventListener('click', () => { tapping = null; });  // after the click's own handlers

// A tap that waited and is not sent (its place changed or went away, a box
// came) was aimed at what the waiter saw before: as a swallowed one, it is
// not the finger's last tap.
export function notSent(tap) {
  if (!tap) return;
  tap.dropped = true;
  while (lastTap && lastTap.dropped) lastTap = lastTap.before;
}

// A control that stays in place while the answer to a tap on it reloaded
// the list it acts on ("Cancelar Item": the first row becomes current): the
// rest of the gesture on it is not a choice of that row.
export function retargeted(entry, answer) {
  const event = entry.event;
  if (!entry.source || !entry.source.isConnected || !event.control || event.args) return;
  const reloaded = (answer.controls || []).some(
      (c) => c.form === event.form && c.name !== event.control &&
             (c.kind === 'dbgrid' || c.kind === 'dblistgrid') && (c.rows !== undefined || c.current !== undefined));
  if (reloaded) cameUnderFinger(entry.source);
}

// A box shown came under the finger; a closed one uncovers the screen beneath.
let shownBox = null;
export function boxUnderFinger(box, layer, screen) {
  const id = box ? box.id : null;
  if (id === shownBox) return;
  shownBox = id;
  cameUnderFinger(box ? layer : screen);
}

let shownTop = null;
export function topUnderFinger(screen) {
  if (!screen || screen === shownTop) return;
  shownTop = screen;
  cameUnderFinger(screen);
}
