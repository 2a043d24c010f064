// The browser side: renders the session's screens as a stack of full-screen
// layers and sends one event at a time, with the entries changed since the
// last one. A tapped control shows at once that it was taken, until its
// answer. Taps made meanwhile wait, and are dropped when the answer closes or
// hides their control or brings a message box. A lost connection is retried
// with the same event, so the server never runs it twice. Another tab of the
// session may have moved on meanwhile: this one then takes the session's
// state and sends the tap again only where its screen still shows the same.
// The rest of a double tap never acts on what its first tap brought under
// the finger.
'use strict';
(function () {
  const body = document.body;
  const meta = document.querySelector('meta[name="tramonda-session"]');
  let sid = meta ? meta.content : '';
  const app = document.getElementById('app');
  const forms = new Map();      // id -> screen
  let stack = [];               // ids, last on top
  let boxes = [];               // open boxes, first shown
  let seq = 0;
  const queue = [];             // {event, source}: events waiting for the one under way
  let busy = false;
  const values = new Map();     // "form/control" -> {form, control, value}
  const changeTimers = new Map();
  // Makes this tab's events its own: only the very event sent again gets its stored answer.
  const tab = Array.from(crypto.getRandomValues(new Uint32Array(2)), (n) => n.toString(36)).join('');

  function el(tag, cls, text) {
    const e = document.createElement(tag);
    if (cls) e.className = cls;
    if (text !== undefined) e.textContent = text;
    return e;
  }

  // --- gestures --------------------------------------------------------------
  // The platforms' own rule for a double tap (Android: 300 ms, 100 dp): a tap
  // is the rest of a double tap only when it comes less than kDoubleTapMs
  // after the finger's previous taken tap, within kDoubleTapSlopPx of it, and
  // lands on something that tap brought: a screen, a box, a control shown,
  // what a closing box uncovers, a button whose list its answer reloaded.
  // The time is between the taps themselves, never from when an answer
  // showed; a swallowed tap is no tap of its own: it opens no window and
  // moves none. Every other tap is taken, and a swallowed one shows it.
  const kDoubleTapMs = 300;
  const kDoubleTapSlopPx = 100;
  const arrivals = new WeakMap();  // element -> when it came: what a waiting tap was aimed at changed
  const bringers = new WeakMap();  // element -> the tap that brought it
  let pointer = 'mouse';           // the kind of the last pointer that went down
  let lastTap = null;              // the finger's last taken tap: {time, x, y, before}
  let tapping = null;              // the tap whose click is being handled
  let drawing = null;              // the tap whose answer (or refresh) is being drawn

  // What draw() shows (an answer, the session's state), the entry's tap brought.
  async function drawnFor(entry, draw) {
    drawing = entry.tap;
    try {
      await draw();
    } finally {
      drawing = null;
    }
  }

  function cameUnderFinger(element, at = performance.now()) {
    if (!element) return;
    arrivals.set(element, at);
    const by = tapping || drawing;
    if (by) bringers.set(element, by); else bringers.delete(element);
  }

  function arrivalOf(element) {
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
  function notSent(tap) {
    if (!tap) return;
    tap.dropped = true;
    while (lastTap && lastTap.dropped) lastTap = lastTap.before;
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

  // A control that stays in place while the answer to a tap on it reloaded
  // the list it acts on ("Cancelar Item": the first row becomes current): the
  // rest of the gesture on it is not a choice of that row.
  function retargeted(entry, answer) {
    const event = entry.event;
    if (!entry.source || !entry.source.isConnected || !event.control || event.args) return;
    const reloaded = (answer.controls || []).some(
        (c) => c.form === event.form && c.name !== event.control &&
               (c.kind === 'dbgrid' || c.kind === 'dblistgrid') && (c.rows !== undefined || c.current !== undefined));
    if (reloaded) cameUnderFinger(entry.source);
  }

  let shownBox = null;
  function boxUnderFinger(box) {
    const id = box ? box.id : null;
    if (id === shownBox) return;
    shownBox = id;
    const top = forms.get(stack[stack.length - 1]);
    cameUnderFinger(box ? boxLayer : top && top.el);  // a closed box uncovers the screen
  }

  let shownTop = null;
  function topUnderFinger() {
    const top = forms.get(stack[stack.length - 1]);
    if (!top || top.el === shownTop) return;
    shownTop = top.el;
    cameUnderFinger(top.el);
  }

  // --- the connection --------------------------------------------------------
  const overlay = el('div', 'tm-connection');
  overlay.append(el('div', 'tm-connection-error', body.dataset.errorText || 'Connection Error'),
                 el('div', 'tm-connection-retry', body.dataset.retryText || 'Retrying...'));
  overlay.hidden = true;
  body.append(overlay);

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

  async function loadState() {
    const r = await request('/m/state', {headers: {'X-Tramonda-Session': sid}});
    if (!r) return;
    const state = await r.json();
    const place = placeShown();
    app.textContent = '';
    forms.clear();
    seq = state.seq;
    state.forms.forEach(makeForm);
    setStack(state.stack);
    restoreUnsent();
    keepTyped();
    boxes = state.boxes;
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

  // --- what was typed and not yet sent ---------------------------------------
  // Kept in the tab's storage for its session until an answered event carried
  // it: a reload, or Back then Forward, brings it back into its entry, and the
  // next event sends it.
  const kUnsentKey = 'tramonda-unsent';
  const unsent = new Map();  // "form/control" -> {value, seq}: seq of the event under way that carries it

  // What the waiter changed: sent with the next event, and kept until then.
  function typed(key, value, secret) {
    values.set(key, value);
    if (secret) return;  // a password is never stored
    unsent.set(key, {value, seq: 0});
    storeUnsent();
  }

  // The session, not its id: the id stays out of the storage.
  function sessionTag() {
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

  function carrying(payload) {
    for (const v of payload.values) {
      const u = unsent.get(v.form + '/' + v.control);
      if (u && u.value === v) u.seq = payload.seq;
    }
    storeUnsent();
  }

  // The event's answer: the server has what it carried, unless it refused
  // the event; then it goes with the next one.
  function delivered(payload, taken) {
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
  function restoreUnsent() {
    searched.clear();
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

  // --- searches --------------------------------------------------------------
  // An entry's change event (a search at each letter) waits for the one under
  // way: at most one waits, and it carries the text as it is when it is sent;
  // a text just searched is not searched again.
  const searched = new Map();  // "form/control" -> the text its last change event carried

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

  // --- events ----------------------------------------------------------------

  // The control that was tapped (source) shows it was taken until its answer;
  // what the answer brings, the tap being handled brought.
  function send(event, source) {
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
  function dropScreenEvents() {
    for (let i = queue.length - 1; i >= 0; --i) {
      if (queue[i].event.box !== undefined) continue;
      released(queue[i]);
      notSent(queue[i].tap);
      queue.splice(i, 1);
    }
  }

  function reachable(event) {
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

  // A mask over the screens while an event takes long (a sign-in, a search).
  const mask = el('div', 'tm-mask x-mask');
  const maskPicture = el('div', 'tm-mask x-mask-overlay');
  mask.hidden = maskPicture.hidden = true;
  body.append(mask, maskPicture);
  let maskTimer = 0;
  function masked(on) {
    clearTimeout(maskTimer);
    if (on) maskTimer = setTimeout(() => { mask.hidden = maskPicture.hidden = false; }, 500);
    else mask.hidden = maskPicture.hidden = true;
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
      const r = await request('/m/event', {
        method: 'POST',
        headers: {'Content-Type': 'application/json', 'X-Tramonda-Session': sid},
        body: JSON.stringify(payload),
      });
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
      seq = answer.seq;
      await drawnFor(entry, () => {
        apply(answer);
        retargeted(entry, answer);
      });
      delivered(payload, !answer.refused);
    }
    masked(false);
    busy = false;
  }

  // --- a tab behind the session ----------------------------------------------
  // The session moved on in another tab (or this one missed answers): take its
  // state, keep what was typed here and not taken, and send the tap again when
  // the screen it was made on still shows what this tab showed; otherwise the
  // waiter is told, and taps again on what is shown now. A tap whose answer was
  // lost meanwhile ran: the state shows it.
  const kStaleTries = 3;
  async function catchUp(entry, sent, answer) {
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
      markTaken(entry.source);
      // The refresh rebuilt what the tap was made on, as it was: its place did not change.
      entry.time = performance.now();
      queue.unshift(entry);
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

  // What this tab typed and has not had taken stays in its entry (and its tab) across a refresh.
  function keepTyped() {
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

  // One line over the screens, until the waiter's next touch or typing.
  const staleNotice = el('div', 'tm-stale', 'A tela foi atualizada. Toque novamente.');
  staleNotice.setAttribute('role', 'status');
  staleNotice.hidden = true;
  body.append(staleNotice);
  function showStale() { staleNotice.hidden = false; }
  function hideStale() { staleNotice.hidden = true; }
  document.addEventListener('pointerdown', hideStale, true);
  document.addEventListener('input', hideStale, true);

  function apply(answer) {
    if (answer.sid) sid = answer.sid;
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
      boxes = boxes.concat(answer.boxes);
      dropScreenEvents();
      showBox();
    }
  }

  // --- screens ---------------------------------------------------------------
  function makeForm(f) {
    const old = forms.get(f.id);
    if (old) old.el.remove();
    const form = {id: f.id, data: f, controls: new Map()};
    form.el = el('section', 'tm-form');
    form.el.dataset.name = f.name;
    form.title = el('header', 'tm-title');
    form.close = el('button', 'tm-close');
    form.close.type = 'button';
    form.close.setAttribute('aria-label', 'Fechar');
    form.close.onclick = () => send({form: f.id, control: '', event: 'close'}, form.close);
    form.caption = el('h1', 'tm-caption');
    form.title.append(form.close, form.caption);
    form.body = el('div', 'tm-body');
    form.body.append(el('div', 'tm-spacer'));
    form.dock = el('footer', 'tm-dock');  // the screen's bottom bar: always in reach
    form.el.append(form.title, form.body, form.dock);
    forms.set(f.id, form);
    app.append(form.el);
    updateForm(form, f);
    f.controls.forEach((c) => makeControl(form, c));
  }

  function updateForm(form, f) {
    form.data = Object.assign(form.data, f);
    form.caption.textContent = f.caption;
    form.title.hidden = !f.titleVisible;
    form.close.hidden = !f.closeButton;
    form.close.classList.toggle('tm-close-icon', !!f.closeIcon);
    form.close.textContent = f.closeIcon ? '' : 'Fechar';  // without its icon, still seen
    form.el.classList.toggle('tm-modal', !!f.modal);
  }

  function setStack(ids) {
    stack = ids;
    for (const [id, form] of forms) {
      if (!ids.includes(id)) { form.el.remove(); forms.delete(id); }
    }
    ids.forEach((id, i) => {
      const form = forms.get(id);
      form.el.style.zIndex = String(10 + i);
      form.el.hidden = i !== ids.length - 1;
    });
    topUnderFinger();
  }

  // --- controls --------------------------------------------------------------
  function host(form, c) {
    const parent = c.parent ? form.controls.get(c.parent) : null;
    if (parent) return parent.inner;
    return c.align === 'bottom' ? form.dock : form.body;
  }

  function makeControl(form, c) {
    const control = {data: c, inner: null};
    const key = form.id + '/' + c.name;
    switch (c.kind) {
      case 'button':
      case 'bitbtn':
        if (c.onClick) {
          control.el = el('button', 'tm-button');
          control.el.type = 'button';
          control.el.onclick = () => send({form: form.id, control: c.name, event: 'click'}, control.el);
        } else {  // nothing to tap: it only shows its value
          control.el = el('output', 'tm-display');
        }
        break;
      case 'label':
        control.el = el('div', 'tm-label');
        break;
      case 'edit':
      case 'dbedit': {
        const input = control.el = el('input', 'tm-edit');
        input.autocomplete = 'off';
        // A phone keyboard composing a word replaces the text again and again;
        // rewriting it meanwhile makes the keyboard insert the word once more.
        // So capitals show by style while a word is composed, the text is
        // upper-cased once the word is done, and what is sent always is.
        control.composing = false;
        input.addEventListener('compositionstart', () => { control.composing = true; });
        input.addEventListener('compositionend', () => {
          control.composing = false;
          if (control.data.upper) upperCaseKeepingCaret(input);
        });
        input.oninput = (event) => {
          control.composing = event.isComposing;
          if (control.data.upper && !control.composing) upperCaseKeepingCaret(input);
          const value = control.data.upper ? input.value.toUpperCase() : input.value;
          typed(key, {form: form.id, control: c.name, value}, control.data.password);
          if (control.data.onChange) {
            const old = changeTimers.get(key);
            if (old) clearTimeout(old.id);
            const event = {form: form.id, control: c.name, event: 'change'};
            changeTimers.set(key, {event, id: setTimeout(() => { changeTimers.delete(key); send(event); }, 300)});
          }
        };
        break;
      }
      case 'image':
        control.el = el('img', 'tm-image');
        control.el.alt = '';
        control.el.onclick = () => { if (control.data.onClick) send({form: form.id, control: c.name, event: 'click'}, control.el); };
        break;
      case 'panel':
      case 'containerpanel':
        control.el = el('div', 'tm-panel tm-' + c.kind);
        control.inner = control.el;
        control.el.append(el('div', 'tm-spacer'));
        break;
      case 'tabpanel':
        control.el = el('div', 'tm-tabpanel x-tabpanel');
        control.bar = el('div', 'tm-tabbar x-tabbar');
        control.inner = el('div', 'tm-pages');
        control.el.append(control.bar, control.inner);
        break;
      case 'tabsheet': {
        control.el = el('div', 'tm-tabsheet');
        control.inner = control.el;
        const panel = form.controls.get(c.parent);
        control.tab = el('button', 'tm-tab x-tab');
        control.tab.type = 'button';
        control.tab.onclick = () => {
          panel.data.active = c.name;
          typed(form.id + '/' + panel.data.name, {form: form.id, control: panel.data.name, value: c.name});
          showPage(panel);
        };
        panel.bar.append(control.tab);
        break;
      }
      case 'dbgrid':
      case 'dblistgrid':
        control.el = el('div', 'tm-grid tm-' + c.kind);
        break;
      default:
        control.el = el('div', 'tm-unknown');
    }
    control.el.dataset.name = c.name;
    form.controls.set(c.name, control);
    host(form, c).append(control.el);
    updateControl(form, control, c);
  }

  // The caret stays after the letter it followed, also where upper-casing
  // makes a letter longer.
  function upperCaseKeepingCaret(input) {
    const upper = input.value.toUpperCase();
    if (upper === input.value) return;
    const caret = (at) => input.value.slice(0, at).toUpperCase().length;
    const start = caret(input.selectionStart);
    const end = caret(input.selectionEnd);
    input.value = upper;
    input.setSelectionRange(start, end);
  }

  function showPage(panel) {
    for (const sheet of panel.sheets || []) {
      const active = sheet.data.name === panel.data.active;
      if (sheet.el.hidden && active && sheet.data.visible) cameUnderFinger(sheet.el);
      sheet.el.hidden = !active || !sheet.data.visible;
      sheet.tab.classList.toggle('tm-tab-active', active);
      sheet.tab.classList.toggle('x-tab-active', active);
    }
  }

  function updateControl(form, control, c) {
    control.data = c;
    const e = control.el;
    if (e.hidden && c.visible) cameUnderFinger(e);
    e.hidden = !c.visible;
    e.classList.toggle('tm-disabled', !c.enabled);
    e.classList.toggle('tm-client', c.align === 'client');
    e.classList.toggle('tm-bottom', c.align === 'bottom');
    e.style.gridColumn = c.span ? 'span ' + c.span : '';
    e.classList.toggle('tm-fixed', c.width > 0);
    if (c.kind !== 'image') e.style.width = c.width ? c.width + 'px' : '';
    if (!c.parent && e.parentNode !== host(form, c)) host(form, c).append(e);
    switch (c.kind) {
      case 'button':
      case 'bitbtn':
        e.textContent = c.caption;
        if (c.onClick) e.disabled = !c.enabled;
        break;
      case 'label':
        e.textContent = c.caption;
        e.style.textAlign = c.alignment;
        break;
      case 'edit':
      case 'dbedit': {
        // What the waiter is typing, or typed since the last event, is newer than the answer.
        const key = form.id + '/' + c.name;
        const typing = control.composing || values.has(key) || changeTimers.has(key);
        if (e.value !== c.caption && !typing) {
          e.value = c.caption;
          searched.delete(key);  // the screen put another text there: not what was searched
        }
        // The column's width: what the entry shows is what is stored.
        if (c.maxLength > 0) e.maxLength = c.maxLength; else e.removeAttribute('maxlength');
        e.placeholder = c.emptyText;
        e.type = c.password ? 'password' : 'text';
        e.inputMode = c.inputType === 'number' ? 'numeric' : 'text';
        e.readOnly = c.readOnly;
        e.disabled = !c.enabled;
        e.style.textTransform = c.upper ? 'uppercase' : '';
        break;
      }
      case 'image':
        if (c.url) e.src = c.url; else e.removeAttribute('src');
        e.classList.toggle('tm-center', c.center);
        e.classList.toggle('tm-stretch', c.stretch);
        e.classList.toggle('tm-tappable', c.onClick);
        e.style.width = c.width ? c.width + 'px' : '';
        e.style.height = c.height ? c.height + 'px' : '';
        break;
      case 'panel':
      case 'containerpanel':
        e.classList.toggle('tm-columns', c.columns > 0);
        e.classList.toggle('tm-horizontal', !!c.horizontal);
        // minmax(0, 1fr): a long caption wraps, it never pushes a column off the screen
        e.style.gridTemplateColumns = c.columns > 0 ? 'repeat(' + c.columns + ', minmax(0, 1fr))' : '';
        break;
      case 'tabpanel':
        showPage(control);
        break;
      case 'tabsheet': {
        const panel = form.controls.get(c.parent);
        panel.sheets = panel.sheets || [];
        if (!panel.sheets.includes(control)) panel.sheets.push(control);
        control.tab.textContent = c.caption;
        control.tab.hidden = !c.tabVisible;
        showPage(panel);
        break;
      }
      case 'dbgrid':
      case 'dblistgrid':
        renderGrid(form, control, c);
        break;
    }
  }

  // One pass over the rows, into the grid at once: the columns' template is the
  // grid's, alignments are classes, and one handler on the grid takes every tap.
  // Rows go in blocks that the browser styles and lays out only near the screen.
  const kRowsPerBlock = 100;
  function renderGrid(form, control, c) {
    const e = control.el;
    // Classes toggled, not replaced: the layout's (tm-client, ...) stay.
    const classes = (text) => (text || '').split(' ').filter(Boolean);
    e.classList.remove(...classes(control.cssClass));
    e.classList.add(...classes(c.cssClass));
    control.cssClass = c.cssClass;
    e.classList.toggle('tm-striped', !!c.striped);
    e.hidden = !c.visible;
    if (!control.rows) {
      control.rows = [];
      control.rowEls = [];
      e.addEventListener('click', (event) => tapRow(form, control, event));
    }
    if (c.rows === undefined) {  // rows kept: only the current row moved, or the query edits a row
      if (c.current !== undefined) markCurrent(control, c.current);
      return;
    }
    control.rows = c.rows;
    control.columns = c.columns;
    control.rendering = c.rendering;
    e.style.setProperty('--tm-columns',
                        c.columns.map((col) => (col.width ? col.width + 'px' : 'minmax(0, 1fr)')).join(' '));
    const all = document.createDocumentFragment();
    if (c.kind === 'dbgrid' && c.columns.some((col) => col.title)) {
      const head = el('div', 'tm-grid-head');
      for (const col of c.columns) head.append(el('div', 'tm-cell tm-align-' + col.titleAlign, col.title));
      all.append(head);
    }
    const cellClass = c.columns.map((col) => 'tm-cell tm-align-' + col.align + (col.picture ? ' tm-picture-cell' : ''));
    const rowEls = [];
    let block = null;
    for (const row of c.rows) {
      if (rowEls.length % kRowsPerBlock === 0) {
        block = document.createElement('div');
        block.className = 'tm-rows';
        all.appendChild(block);
      }
      const r = document.createElement('div');
      r.className = 'tm-row';
      for (let j = 0; j < row.length; ++j) {
        const cell = document.createElement('div');
        cell.className = cellClass[j];
        if (!c.columns[j].picture) {
          cell.textContent = row[j];
        } else if (row[j]) {
          const img = document.createElement('img');
          img.className = 'tm-picture';
          img.src = row[j];
          img.alt = '';
          img.loading = 'lazy';
          cell.appendChild(img);
        }
        r.appendChild(cell);
      }
      block.appendChild(r);
      rowEls.push(r);
    }
    e.textContent = '';
    e.appendChild(all);
    control.rowEls = rowEls;
    control.currentRow = null;
    markCurrent(control, c.current);
  }

  function markCurrent(control, current) {
    control.current = current;
    if (control.currentRow) control.currentRow.classList.remove('tm-current');
    control.currentRow = control.rowEls[current - 1] || null;
    if (control.currentRow) control.currentRow.classList.add('tm-current');
  }

  // The tap names the row by its place in the rows shown and by the cells it
  // shows: when the rows changed meanwhile, the server finds it by its cells.
  // A row that shows what another also shows is named by its place alone.
  function tapRow(form, control, event) {
    const r = event.target.closest('.tm-row');
    const index = r ? control.rowEls.indexOf(r) : -1;
    if (index < 0) return;
    const args = {row: index + 1, rendering: control.rendering};
    send({form: form.id, control: control.data.name, event: 'click', args}, r);
  }

  // --- boxes -----------------------------------------------------------------
  const boxLayer = el('div', 'tm-box-layer');
  boxLayer.hidden = true;
  body.append(boxLayer);

  function showBox() {
    boxLayer.textContent = '';
    const box = boxes[0];
    boxUnderFinger(box);
    boxLayer.hidden = !box;
    if (!box) return;
    const panel = el('div', 'tm-box tm-box-' + box.kind);
    panel.append(el('div', 'tm-box-text', box.text));
    const buttons = el('div', 'tm-box-buttons');
    for (const b of box.buttons) {
      const button = el('button', 'tm-box-button', b.label);
      button.type = 'button';
      button.onclick = () => {
        boxes.shift();
        showBox();
        send({box: box.id, result: b.result});
      };
      buttons.append(button);
    }
    panel.append(buttons);
    boxLayer.append(panel);
  }

  if (sid) loadState();
})();
