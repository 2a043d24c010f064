// The session's screens: a stack of full-screen layers, the top one shown,
// each with its title bar (caption, close button), its body and its bottom
// bar.
import {makeControl} from './controls.js';
import {topUnderFinger} from './double_tap.js';
import {el} from './element.js';
import {send} from './tap_queue.js';

const app = document.getElementById('app');
export const forms = new Map();  // id -> screen
export let stack = [];           // ids, last on top

export function clearScreens() {
  app.textContent = '';
  forms.clear();
}

export function topForm() { return forms.get(stack[stack.length - 1]); }

export function makeForm(f) {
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

export function updateForm(form, f) {
  form.data = Object.assign(form.data, f);
  form.caption.textContent = f.caption;
  form.title.hidden = !f.titleVisible;
  form.close.hidden = !f.closeButton;
  form.close.classList.toggle('tm-close-icon', !!f.closeIcon);
  form.close.textContent = f.closeIcon ? '' : 'Fechar';  // without its icon, still seen
  form.el.classList.toggle('tm-modal', !!f.modal);
}

export function setStack(ids) {
  stack = ids;
  for (const [id, form] of forms) {
    if (!ids.includes(id)) { form.el.remove(); forms.delete(id); }
  }
  ids.forEach((id, i) => {
    const form = forms.get(id);
    form.el.style.zIndex = String(10 + i);
    form.el.hidden = i !== ids.length - 1;
  });
  const top = topForm();
  topUnderFinger(top && top.el);
}
