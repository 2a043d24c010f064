// The browser side: renders the session's screens as a stack of full-screen
// layers and sends one event at a time, with the entries changed since the
// last one. Taps made meanwhile wait, and are dropped when the answer closes
// or hides their control. A lost connection is retried with the same event
// number, so the server never runs it twice.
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
  const queue = [];             // events waiting for the one under way
  let busy = false;
  const values = new Map();     // "form/control" -> {form, control, value}
  const changeTimers = new Map();

  function el(tag, cls, text) {
    const e = document.createElement(tag);
    if (cls) e.className = cls;
    if (text !== undefined) e.textContent = text;
    return e;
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
    app.textContent = '';
    forms.clear();
    seq = state.seq;
    state.forms.forEach(makeForm);
    setStack(state.stack);
    boxes = state.boxes;
    showBox();
    const loading = document.getElementById('loading');
    if (loading) loading.hidden = true;
  }

  // --- events ----------------------------------------------------------------
  function flushChanges() {
    for (const [key, timer] of changeTimers) {
      clearTimeout(timer.id);
      queue.push(timer.event);
      changeTimers.delete(key);
    }
  }

  function send(event) {
    flushChanges();
    queue.push(event);
    pump();
  }

  function reachable(event) {
    if (event.box !== undefined) return true;
    const form = forms.get(event.form);
    if (!form || !stack.includes(event.form)) return false;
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
      const event = queue.shift();
      if (!reachable(event)) continue;  // its control went away meanwhile
      const payload = Object.assign({seq: seq + 1, values: Array.from(values.values())}, event);
      values.clear();
      const r = await request('/m/event', {
        method: 'POST',
        headers: {'Content-Type': 'application/json', 'X-Tramonda-Session': sid},
        body: JSON.stringify(payload),
      });
      if (!r) break;
      if (r.status === 409) { await loadState(); continue; }
      if (!r.ok) { console.warn('event refused', r.status); continue; }
      const answer = await r.json();
      seq = answer.seq;
      apply(answer);
    }
    masked(false);
    busy = false;
  }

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
    form.close.onclick = () => send({form: f.id, control: '', event: 'close'});
    form.caption = el('h1', 'tm-caption');
    form.title.append(form.close, form.caption);
    form.body = el('div', 'tm-body');
    form.body.append(el('div', 'tm-spacer'));
    form.el.append(form.title, form.body);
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
  }

  // --- controls --------------------------------------------------------------
  function host(form, c) {
    const parent = c.parent ? form.controls.get(c.parent) : null;
    return parent ? parent.inner : form.body;
  }

  function makeControl(form, c) {
    const control = {data: c, inner: null};
    const key = form.id + '/' + c.name;
    switch (c.kind) {
      case 'button':
      case 'bitbtn':
        control.el = el('button', 'tm-button');
        control.el.type = 'button';
        control.el.onclick = () => { if (control.data.onClick) send({form: form.id, control: c.name, event: 'click'}); };
        break;
      case 'label':
        control.el = el('div', 'tm-label');
        break;
      case 'edit':
      case 'dbedit':
        control.el = el('input', 'tm-edit');
        control.el.autocomplete = 'off';
        control.el.oninput = () => {
          const input = control.el;
          if (control.data.upper) {
            const at = input.selectionStart;
            const upper = input.value.toUpperCase();
            if (upper !== input.value) { input.value = upper; input.setSelectionRange(at, at); }
          }
          values.set(key, {form: form.id, control: c.name, value: input.value});
          if (control.data.onChange) {
            const old = changeTimers.get(key);
            if (old) clearTimeout(old.id);
            const event = {form: form.id, control: c.name, event: 'change'};
            changeTimers.set(key, {event, id: setTimeout(() => { changeTimers.delete(key); send(event); }, 300)});
          }
        };
        break;
      case 'image':
        control.el = el('img', 'tm-image');
        control.el.alt = '';
        control.el.onclick = () => { if (control.data.onClick) send({form: form.id, control: c.name, event: 'click'}); };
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
          values.set(form.id + '/' + panel.data.name, {form: form.id, control: panel.data.name, value: c.name});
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

  function showPage(panel) {
    for (const sheet of panel.sheets || []) {
      const active = sheet.data.name === panel.data.active;
      sheet.el.hidden = !active || !sheet.data.visible;
      sheet.tab.classList.toggle('tm-tab-active', active);
      sheet.tab.classList.toggle('x-tab-active', active);
    }
  }

  function updateControl(form, control, c) {
    control.data = c;
    const e = control.el;
    e.hidden = !c.visible;
    e.classList.toggle('tm-disabled', !c.enabled);
    e.classList.toggle('tm-client', c.align === 'client');
    e.classList.toggle('tm-bottom', c.align === 'bottom');
    e.style.gridColumn = c.span ? 'span ' + c.span : '';
    switch (c.kind) {
      case 'button':
      case 'bitbtn':
        e.textContent = c.caption;
        e.disabled = !c.enabled;
        break;
      case 'label':
        e.textContent = c.caption;
        e.style.textAlign = c.alignment;
        break;
      case 'edit':
      case 'dbedit': {
        const key = form.id + '/' + c.name;
        if (e.value !== c.caption && !values.has(key) && !changeTimers.has(key)) e.value = c.caption;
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
        e.style.gridTemplateColumns = c.columns > 0 ? 'repeat(' + c.columns + ', 1fr)' : '';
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

  function renderGrid(form, control, c) {
    const e = control.el;
    e.className = 'tm-grid tm-' + c.kind + (c.striped ? ' tm-striped' : '') + (c.cssClass ? ' ' + c.cssClass : '');
    e.hidden = !c.visible;
    if (c.rows === undefined) return;  // rows kept while the query edits a row
    e.textContent = '';
    const template = c.columns.map((col) => (col.width ? col.width + 'px' : '1fr')).join(' ');
    if (c.kind === 'dbgrid' && c.columns.some((col) => col.title)) {
      const head = el('div', 'tm-grid-head');
      head.style.gridTemplateColumns = template;
      c.columns.forEach((col) => { const h = el('div', 'tm-cell', col.title); h.style.textAlign = col.titleAlign; head.append(h); });
      e.append(head);
    }
    c.rows.forEach((row, i) => {
      const r = el('div', 'tm-row' + (i + 1 === c.current ? ' tm-current' : ''));
      r.style.gridTemplateColumns = template;
      row.forEach((value, j) => {
        const col = c.columns[j];
        const cell = el('div', 'tm-cell');
        cell.style.textAlign = col.align;
        if (col.picture) {
          if (value) { const img = el('img', 'tm-picture'); img.src = value; img.alt = ''; img.loading = 'lazy'; if (col.width) img.width = col.width; cell.append(img); }
        } else {
          cell.textContent = value;
        }
        r.append(cell);
      });
      r.onclick = () => send({form: form.id, control: c.name, event: 'click', args: {row: i + 1}});
      e.append(r);
    });
  }

  // --- boxes -----------------------------------------------------------------
  const boxLayer = el('div', 'tm-box-layer');
  boxLayer.hidden = true;
  body.append(boxLayer);

  function showBox() {
    boxLayer.textContent = '';
    const box = boxes[0];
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
