// Message boxes over everything, the first shown one at a time; a button
// closes its box and sends its result.
import {boxUnderFinger} from './double_tap.js';
import {el} from './element.js';
import {topForm} from './screens.js';
import {send} from './tap_queue.js';

export let boxes = [];  // open boxes, first shown

const boxLayer = el('div', 'tm-box-layer');
boxLayer.hidden = true;
document.body.append(boxLayer);

export function setBoxes(list) { boxes = list; }
export function addBoxes(list) { boxes = boxes.concat(list); }

export function showBox() {
  boxLayer.textContent = '';
  const box = boxes[0];
  const top = topForm();
  boxUnderFinger(box, boxLayer, top && top.el);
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
