// A client search typed on a slow network, on the real server in headless
// Chromium as a phone: at most one search waits behind the one under way and
// none is sent for a text already searched; a tap made while the busy mask is
// up is sent after the answer, and chooses the client the last search listed.
'use strict';
const assert = require('assert');
const {query} = require('./database');
const {run} = require('./real_server');

const kLatencyMs = 800;
const kLetterMs = 350;

run('slow search', async ({page, database, screen, tap, signIn, openTable}) => {
  await signIn('001', '001', '123');
  await tap('MainmForm', 'Clientes');
  const clientes = screen('frmClientes');
  await clientes.getByRole('heading', {name: 'Clientes'}).waitFor();

  // Every event as it was sent, and the search text each search ran for.
  const sent = [];
  const searched = [];
  let text = '';
  page.on('request', (r) => {
    if (!r.url().endsWith('/m/event')) return;
    const event = JSON.parse(r.postData());
    sent.push(event);
    for (const v of event.values) if (v.control === 'edtBuscaCliente') text = v.value;
    if (event.control === 'edtBuscaCliente' && event.event === 'change') searched.push(text);
  });
  let slow = true;
  await page.route('**/m/event', async (route) => {
    if (slow) await new Promise((done) => setTimeout(done, kLatencyMs));
    await route.continue();
  });

  await clientes.locator('[data-name="edtBuscaCliente"]').pressSequentially('silva', {delay: kLetterMs});
  // "Selecionar" tapped once the mask covers the page, searches still waiting.
  const mask = page.locator('.x-mask-overlay');
  await mask.waitFor({state: 'visible'});
  const selecionar = await clientes.getByRole('button', {name: 'Selecionar', exact: true}).boundingBox();
  await page.touchscreen.tap(selecionar.x + selecionar.width / 2, selecionar.y + selecionar.height / 2);
  await clientes.waitFor({state: 'detached'});
  slow = false;

  assert.deepStrictEqual(searched, [...new Set(searched)], `a text searched twice: ${searched.join(', ')}`);
  assert.strictEqual(searched[searched.length - 1], 'SILVA');
  const last = sent[sent.length - 1];
  assert.strictEqual(last.control, 'UnimButton2', 'Selecionar, after the searches');
  await openTable('9');
  assert.match(query(database, "select cdclie from cabespera where mesa = '9';"), /CDCLIE\s+2\s/, 'JOÃO DA SILVA');
}, {viewport: {width: 360, height: 640}, hasTouch: true, isMobile: true});
