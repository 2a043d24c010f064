// The statement road on the real server in headless Chromium: a booked order,
// then the open tables, a tap on the table, its statement, a reprint answered
// "Sim", one more of the item, the review and the confirmation; then the print
// queue and the booked items are in the database.
'use strict';
const assert = require('assert');
const {query} = require('./database');
const {run} = require('./real_server');

run('statement and open tables', async ({page, database, screen, tap, message, signIn, openTable, startOrder, chooseProduct}) => {
  await signIn('001', '001', '123');
  await openTable('21');
  await startOrder('21');
  await tap('frmMenuPedidos', 'LANCHES');
  const produtos = screen('frmProdutos');
  await chooseProduct('X-BURGUER');
  await produtos.locator('[data-name="UnimImage2"]').click();
  await tap('frmProdutos', 'Confirmar');
  await message('Produto gravado com Sucesso!');
  await tap('frmProdutos', 'Fechar');
  await tap('frmMenuPedidos', 'Finalizar Pedido');
  await tap('frmFecharPedido', 'Confirmar Pedido');
  await screen('frmFecharPedido').waitFor({state: 'detached'});

  // The open tables: a tap on table 21 shows its statement over the list.
  await tap('MainmForm', 'Mesas Abertas');
  const lista = screen('frmMesasAbertas');
  await lista.getByRole('heading', {name: 'Mesas Abertas'}).waitFor();
  await lista.locator('.tm-row', {hasText: '21'}).click();
  const extrato = screen('frmExtrato');
  await extrato.getByRole('heading', {name: 'Extrato Mesa: 21'}).waitFor();
  assert.strictEqual(await extrato.locator('.tm-row').count(), 1);
  assert.match(await extrato.locator('[data-name="lblTotal"]').textContent(), /^37[.,]80$/);

  // The reprint asks first; "Sim" marks the item.
  await extrato.locator('.tm-row', {hasText: 'X-BURGUER'}).click();
  await tap('frmExtrato', 'Re-imprimir');
  const box = page.locator('.tm-box-text');
  await box.waitFor();
  assert.strictEqual(await box.textContent(), 'Confirma re-impressão desse item?');
  await page.getByRole('button', {name: 'Sim', exact: true}).click();
  await box.waitFor({state: 'detached'});

  // One more of the item: the review lists it, the message stands over it.
  await tap('frmExtrato', 'Repetir Venda desse item');
  await message('Produto gravado com Sucesso!');
  const review = screen('frmFecharPedido');
  await review.getByRole('heading', {name: 'Extrato Mesa: 21'}).waitFor();
  assert.strictEqual(await review.locator('.tm-row').count(), 1);
  await tap('frmFecharPedido', 'Confirmar Pedido');
  await review.waitFor({state: 'detached'});
  await screen('MainmForm').getByRole('button', {name: 'Mesas Abertas', exact: true}).waitFor();
  assert.strictEqual(await extrato.count(), 0);
  assert.strictEqual(await lista.count(), 0);

  const queued = query(database,
      "select item, cdmrc, qtde, imprimir, impresso from mercesperaweb where mesa = '21' order by item;");
  assert.match(queued, /ITEM\s+1\s+CDMRC\s+101\s+QTDE\s+2\s+IMPRIMIR\s+2\s+IMPRESSO\s+0/);
  assert.match(queued, /ITEM\s+2\s+CDMRC\s+101\s+QTDE\s+1\s+IMPRIMIR\s+1\s+IMPRESSO\s+0/);
  const booked = query(database,
      "select item, cdmrc, qtde, prvenda from mercespera where mesa = '21' order by item;" +
      "select cast(totalvenda as numeric(18,2)) as total from cabespera where mesa = '21';");
  assert.match(booked, /ITEM\s+1\s+CDMRC\s+101\s+QTDE\s+2\s+PRVENDA\s+18.90/);
  assert.match(booked, /ITEM\s+2\s+CDMRC\s+101\s+QTDE\s+1\s+PRVENDA\s+18.90/);
  assert.match(booked, /TOTAL\s+56.70/);
});
