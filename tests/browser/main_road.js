// The main road on the real server in headless Chromium: sign in, open a
// table, order a product and an add-on, review and confirm; then the booked
// items, the print queue and the table's total are in the database.
'use strict';
const assert = require('assert');
const {query} = require('./database');
const {run} = require('./real_server');

run('main road', async ({database, screen, tap, message, signIn, openTable, startOrder, chooseProduct}) => {
  await signIn('001', '001', '123');
  await openTable('21');
  await startOrder('21');

  const produtos = screen('frmProdutos');
  const order = async (group, product, pluses) => {
    await tap('frmMenuPedidos', group);
    await chooseProduct(product);
    for (let i = 0; i < pluses; ++i) await produtos.locator('[data-name="UnimImage2"]').click();
    await produtos.locator('[data-name="edtQuant"]').waitFor();
    await tap('frmProdutos', 'Confirmar');
    await message('Produto gravado com Sucesso!');
    await tap('frmProdutos', 'Fechar');
  };
  await order('LANCHES', 'X-BURGUER', 1);
  await order('ADICIONAIS', 'ADIC BACON', 0);

  await tap('frmMenuPedidos', 'Finalizar Pedido');
  const review = screen('frmFecharPedido');
  await review.getByRole('heading', {name: 'Extrato Mesa: 21'}).waitFor();
  assert.strictEqual(await review.locator('.tm-row').count(), 2);
  await tap('frmFecharPedido', 'Confirmar Pedido');
  await review.waitFor({state: 'detached'});
  await screen('MainmForm').getByRole('button', {name: 'Pedidos', exact: true}).waitFor();

  const booked = query(database,
      "select item, cdmrc, descrmerc, qtde, prvenda," +
      " iif(descrmerc starting with '     ADIC', 'indented', 'not') as addon" +
      " from mercespera where mesa = '21' order by item;");
  assert.match(booked, /ITEM\s+1\s+CDMRC\s+101\s+DESCRMERC\s+X-BURGUER\s+QTDE\s+2\s+PRVENDA\s+18.90\s+ADDON\s+not/);
  assert.match(booked, /ITEM\s+2\s+CDMRC\s+101\s+DESCRMERC\s+ADIC BACON\s+QTDE\s+1\s+PRVENDA\s+4.00\s+ADDON\s+indented/);
  const queued = query(database,
      "select item, cdmrc, total, impresso, garcom from mercesperaweb where mesa = '21' order by item;");
  assert.match(queued, /ITEM\s+1\s+CDMRC\s+101\s+TOTAL\s+37.80\s+IMPRESSO\s+0\s+GARCOM\s+ANA/);
  assert.match(queued, /ITEM\s+2\s+CDMRC\s+101\s+TOTAL\s+4.00\s+IMPRESSO\s+0\s+GARCOM\s+ANA/);
  const head = query(database,
      "select cast(totalvenda as numeric(18,2)) as total, vendedor from cabespera where mesa = '21';" +
      "select count(*) as unsent from mercesperawebtemp;");
  assert.match(head, /TOTAL\s+41.80\s+VENDEDOR\s+ANA\s+UNSENT\s+0/);
});
