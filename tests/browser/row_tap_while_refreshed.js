// A quick waiter on the real server in headless Chromium: a search typed
// letter by letter, and a tap on a row the moment it shows, while the list is
// being refreshed for the last letters. The row tapped is the one taken,
// wherever it moved; a row the refresh left out is taken by no one, and the
// waiter is told. The same for the clients and the products lists.
'use strict';
const assert = require('assert');
const {query} = require('./database');
const {run} = require('./real_server');

run('row_tap_while_refreshed', async ({page, database, screen, tap, message, signIn, openTable, startOrder}) => {
  const idle = () => page.waitForFunction(() => !document.querySelector('.tm-taken'));
  await signIn('001', '001', '123');

  // The clients list: "O" shown (four clients), then "R" typed and the fourth
  // tapped at once: "OR" lists two, that one second.
  await tap('MainmForm', 'Clientes');
  const clientes = screen('frmClientes');
  const nomes = clientes.locator('[data-name="UnimDBGrid1"]');
  const padaria = nomes.locator('.tm-row', {hasText: 'PADARIA SÃO JORGE'});
  await clientes.locator('[data-name="edtBuscaCliente"]').pressSequentially('o');
  await padaria.waitFor();
  await idle();
  assert.strictEqual(await nomes.locator('.tm-row').count(), 4);
  await clientes.locator('[data-name="edtBuscaCliente"]').pressSequentially('r');
  await padaria.click();
  await nomes.locator('.tm-row.tm-current', {hasText: 'PADARIA SÃO JORGE'}).waitFor();
  assert.strictEqual(await nomes.locator('.tm-row').count(), 2);
  await tap('frmClientes', 'Selecionar');
  await clientes.waitFor({state: 'detached'});
  await openTable('9');
  assert.match(query(database, "select cdclie from cabespera where mesa = '9';"), /CDCLIE\s+4\s/);

  await startOrder('9');
  await tap('frmMenuPedidos', 'Todos Produtos');
  const produtos = screen('frmProdutos');
  const lista = produtos.locator('[data-name="ListGrupos"]');
  const busca = produtos.locator('[data-name="edtPesquisa"]');
  const row = (text) => lista.locator('.tm-row', {hasText: text});
  await row('X-BURGUER').waitFor();
  const todos = await lista.locator('.tm-row').count();

  // The search typed 40 ms a letter; the tap right after the last one, on the
  // row as the list showed it then (the whole list, or an earlier letter's).
  const tries = [
    {search: 'SUCO', tapped: 'SUCO DE MARACUJÁ', code: '403'},
    {search: 'X-B', tapped: 'X-BURGUER', code: '101'},
    {search: 'FRITA', tapped: 'MANDIOCA FRITA', code: '202'},
    {search: 'AGUA', tapped: 'ÁGUA DE COCO', code: null},  // "AGUA" lists no "ÁGUA"
  ];
  for (const t of tries) {
    await busca.fill('');
    await page.waitForFunction((n) => document.querySelectorAll(
        'section[data-name="frmProdutos"] [data-name="ListGrupos"] .tm-row').length >= n, todos);
    await idle();
    await row(t.tapped).scrollIntoViewIfNeeded();
    await busca.pressSequentially(t.search, {delay: 40});
    await row(t.tapped).click();
    if (!t.code) {
      await message('Registro não está mais na lista!');
      assert.strictEqual(await produtos.locator('[data-name="edtProduto"]').textContent(), '', t.search);
      continue;
    }
    await produtos.locator('[data-name="edtProduto"]', {hasText: t.tapped}).waitFor();
    assert.strictEqual(await produtos.locator('[data-name="edtCod"]').textContent(), t.code);
    await lista.locator('.tm-row.tm-current', {hasText: t.tapped}).waitFor();
    assert.strictEqual(await busca.inputValue(), t.search);
    await tap('frmProdutos', 'Confirmar');
    await message('Produto gravado com Sucesso!');
  }
  const stored = query(database, "select cdmrc from mercesperawebtemp where mesa = '9' order by item;");
  assert.deepStrictEqual(stored.match(/CDMRC\s+\S+/g).map((l) => l.split(/\s+/)[1]),
                         tries.filter((t) => t.code).map((t) => t.code));
});
