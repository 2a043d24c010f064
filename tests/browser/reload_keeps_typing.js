// Observations typed and not yet sent, on the real server in headless
// Chromium: a reload, and Back then Forward, bring them back in their entries;
// "Confirmar" stores them with the item, and once stored they are not brought
// back again.
'use strict';
const assert = require('assert');
const {query} = require('./database');
const {run} = require('./real_server');

run('reload keeps typing', async ({page, database, screen, tap, message, signIn, openTable, startOrder, chooseProduct}) => {
  await signIn('001', '001', '123');
  await openTable('9');
  await startOrder('9');
  await tap('frmMenuPedidos', 'LANCHES');
  const produtos = screen('frmProdutos');
  await chooseProduct('X-SALADA');
  await produtos.getByRole('button', {name: 'Observ.', exact: true}).click();
  const obs = (n) => produtos.locator(`[data-name="edtObs${n}"]`);
  const shown = async (n, text) => {
    await obs(n).waitFor();
    assert.strictEqual(await obs(n).inputValue(), text, `edtObs${n}`);
  };

  await obs(1).pressSequentially('sem sal');
  await page.reload();
  await shown(1, 'SEM SAL');
  await produtos.locator('[data-name="edtProduto"]', {hasText: 'X-SALADA'}).waitFor();

  await obs(2).pressSequentially('bem passado');
  await page.goBack();
  await page.goForward();
  await shown(1, 'SEM SAL');
  await shown(2, 'BEM PASSADO');

  await tap('frmProdutos', 'Confirmar');
  await message('Produto gravado com Sucesso!');
  assert.match(query(database, "select complemento from mercesperawebtemp where mesa = '9';"),
               /^COMPLEMENTO\s+SEM SAL<\/lf>   BEM PASSADO\s*$/m);

  // Stored: a reload shows the entries as the server left them.
  await page.reload();
  await produtos.getByRole('button', {name: 'Observ.', exact: true}).click();
  await shown(1, '');
  await shown(2, '');
});
