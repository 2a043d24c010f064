// An answer at every tap on a slow network, on the real server in headless
// Chromium: the tapped control shows at once that it was taken, the busy mask
// with its spinner comes while the answer is late, and a second tap made
// before a message box showed is not sent after it.
'use strict';
const assert = require('assert');
const {run} = require('./real_server');

// Wide enough that the mask, shown 500 ms into a wait, is seen on a loaded machine.
const kLatencyMs = 1500;

run('tap answer', async ({page, screen, tap, message, signIn, box, openTable, startOrder, chooseProduct}) => {
  // While slow, every event travels as over a poor phone network.
  let events = 0;
  let slow = true;
  await page.route('**/m/event', async (route) => {
    ++events;
    if (slow) await new Promise((done) => setTimeout(done, kLatencyMs));
    await route.continue();
  });

  const entrar = await page.getByRole('button', {name: 'Entrar'}).elementHandle();
  await signIn('001', '001', '123');
  assert.ok(await entrar.evaluate((e) => e.classList.contains('tm-taken')), 'taken at once');
  const mask = page.locator('.x-mask-overlay');
  await mask.waitFor({state: 'visible', timeout: kLatencyMs});
  const spinner = await mask.evaluate(async (e) => {
    const url = getComputedStyle(e).backgroundImage.replace(/^url\("?|"?\)$/g, '');
    return {url, status: (await fetch(url)).status};
  });
  assert.match(spinner.url, /loading\/03\.gif$/);
  assert.strictEqual(spinner.status, 200);
  await screen('MainmForm').getByRole('heading', {name: 'Restaurante Ostrelo Centro'}).waitFor();
  await mask.waitFor({state: 'hidden'});
  assert.ok(!await entrar.evaluate((e) => e.classList.contains('tm-taken')), 'released by its answer');
  slow = false;

  await openTable('9');
  await startOrder('9');
  await tap('frmMenuPedidos', 'LANCHES');
  const produtos = screen('frmProdutos');
  await chooseProduct('X-SALADA');

  // A double tap on "Confirmar": the second waits for the first, whose answer
  // brings the box; then it is dropped, not sent.
  const confirmar = produtos.getByRole('button', {name: 'Confirmar', exact: true});
  slow = true;
  const before = events;
  await confirmar.click();
  await confirmar.click();
  await message('Produto gravado com Sucesso!');
  await page.waitForTimeout(2 * kLatencyMs);
  assert.strictEqual(await box.count(), 0, 'no box after the success');
  assert.strictEqual(events - before, 2, 'the confirmation and the box\'s answer only');
}, {viewport: {width: 360, height: 640}, hasTouch: true, isMobile: true});
