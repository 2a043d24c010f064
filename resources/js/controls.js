// The controls of a screen, made from what the server sends and updated by
// each answer: buttons, labels, entries, images, panels, tab panels; grids
// are grid.js's.
import {cameUnderFinger} from './double_tap.js';
import {el} from './element.js';
import {renderGrid} from './grid.js';
import {changePending, changeSoon, notSearched, send} from './tap_queue.js';
import {typed, values} from './typed_text.js';

function host(form, c) {
  const parent = c.parent ? form.controls.get(c.parent) : null;
  if (parent) return parent.inner;
  return c.align === 'bottom' ? form.dock : form.body;
}

export function makeControl(form, c) {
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
        if (control.data.onChange) changeSoon(key, {form: form.id, control: c.name, event: 'change'});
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

export function showPage(panel) {
  for (const sheet of panel.sheets || []) {
    const active = sheet.data.name === panel.data.active;
    if (sheet.el.hidden && active && sheet.data.visible) cameUnderFinger(sheet.el);
    sheet.el.hidden = !active || !sheet.data.visible;
    sheet.tab.classList.toggle('tm-tab-active', active);
    sheet.tab.classList.toggle('x-tab-active', active);
  }
}

export function updateControl(form, control, c) {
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
      const typing = control.composing || values.has(key) || changePending(key);
      if (e.value !== c.caption && !typing) {
        e.value = c.caption;
        notSearched(key);  // the screen put another text there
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
