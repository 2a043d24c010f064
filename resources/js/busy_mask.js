// A mask over the screens while an event takes long (a sign-in, a search):
// it shows after 500 ms, with its spinner.
import {el} from './element.js';

const mask = el('div', 'tm-mask x-mask');
const maskPicture = el('div', 'tm-mask x-mask-overlay');
mask.hidden = maskPicture.hidden = true;
document.body.append(mask, maskPicture);
let maskTimer = 0;

export function masked(on) {
  clearTimeout(maskTimer);
  if (on) maskTimer = setTimeout(() => { mask.hidden = maskPicture.hidden = false; }, 500);
  else mask.hidden = maskPicture.hidden = true;
}
