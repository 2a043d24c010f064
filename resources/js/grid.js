// A data grid as a list of tappable rows, and the tap on one of them.
import {el} from './element.js';
import {send} from './tap_queue.js';

// One pass over the rows, into the grid at once: the columns' template is the
// grid's, alignments are classes, and one handler on the grid takes every tap.
// Rows go in blocks that the browser styles and lays out only near the screen.
const kRowsPerBlock = 100;
export function renderGrid(form, control, c) {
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
