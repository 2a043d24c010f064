// Words composed by a phone keyboard on the real server in headless Chromium:
// each word is shown, searched, sent and stored once, in capitals, with the
// caret where the waiter left it. The client search, the registration's name,
// the product search (whose answers arrive while the word is being composed)
// and an observation; the name and the observation read from the database.
'use strict';
const assert = require('assert');
const {query} = require('./database');
const {compose} = require('./keyboard');
const {run} = require('./real_server');

async function expectEntry(entry, text, caret = text.length) {
  const state = await entry.evaluate((e) => ({value: e.value, start: e.selectionStart, end: e.selectionEnd}));
  assert.deepStrictEqual(state, {value: text, start: caret, end: caret});
}

run('composition', async ({page, database, screen, tap, message, signIn, openTable, startOrder}) => {
  await signIn('001', '001', '123');

  // The client search, then the registration's name.
  await tap('MainmForm', 'Clientes');
  const busca = screen('frmClientes');
  const buscaCliente = busca.locator('[data-name="edtBuscaCliente"]');
  await compose(page, buscaCliente, 'silva');
  await expectEntry(buscaCliente, 'SILVA');
  await busca.locator('.tm-row', {hasText: 'JOÃO DA SILVA'}).waitFor();
  await tap('frmClientes', 'Cadastrar Novo');
  const cadastro = screen('frmClientesCadastrar');
  const nome = cadastro.locator('[data-name="UnimDBEdit1"]');
  await compose(page, nome, 'ana');
  await expectEntry(nome, 'ANA');
  await tap('frmClientesCadastrar', 'Salvar');
  await cadastro.waitFor({state: 'detached'});
  await busca.locator('.tm-row', {hasText: 'ANA'}).first().waitFor();
  assert.match(query(database, 'select nome from clientes order by cdclie desc rows 1;'), /^NOME\s+ANA\s*$/m);
  await busca.locator('[data-name="btConfirmarPedido"]').click();
  await busca.waitFor({state: 'detached'});

  await openTable('7');
  await startOrder('7');
  await tap('frmMenuPedidos', 'LANCHES');

  // The search runs at every letter, for the word as shown; its answers arrive mid-word.
  const produtos = screen('frmProdutos');
  const pesquisa = produtos.locator('[data-name="edtPesquisa"]');
  const lista = produtos.locator('[data-name="ListGrupos"]');
  await lista.locator('.tm-row').first().waitFor();
  const searched = [];
  page.on('request', (r) => {
    if (!r.url().endsWith('/m/event')) return;
    const event = JSON.parse(r.postData());
    for (const v of event.values) if (v.control === 'edtPesquisa') searched.push(v.value);
  });
  const answer = () => page.waitForResponse((r) => r.url().endsWith('/m/event'));
  await compose(page, pesquisa, 'suco', answer);
  await expectEntry(pesquisa, 'SUCO');
  await lista.locator('.tm-row', {hasText: 'SUCO DE MARACUJÁ'}).waitFor();
  await page.waitForFunction(() => !document.querySelector('.tm-taken'));
  await lista.locator('.tm-row', {hasText: 'SUCO DE LARANJA'}).click();
  await produtos.locator('[data-name="edtProduto"]', {hasText: 'SUCO DE LARANJA'}).waitFor();
  assert.strictEqual(await lista.locator('.tm-row').count(), 2);
  assert.strictEqual(await pesquisa.inputValue(), 'SUCO');
  assert.deepStrictEqual(searched.slice(0, 4), ['S', 'SU', 'SUC', 'SUCO']);
  assert.ok(searched.every((v) => v === v.toUpperCase()), searched.join());

  // An observation, stored with the item.
  await produtos.getByRole('button', {name: 'Observ.', exact: true}).click();
  const obs = produtos.locator('[data-name="edtObs1"]');
  await compose(page, obs, 'gelo');
  await expectEntry(obs, 'GELO');
  // A word composed before what was typed: the caret stays after it.
  const obs2 = produtos.locator('[data-name="edtObs2"]');
  await obs2.pressSequentially(' cebola');
  await obs2.press('Home');
  await compose(page, obs2, 'sem');
  await expectEntry(obs2, 'SEM CEBOLA', 3);
  await tap('frmProdutos', 'Confirmar');
  await message('Produto gravado com Sucesso!');
  const item = query(database, "select cdmrc, complemento from mercesperawebtemp where mesa = '7';");
  assert.match(item, /^CDMRC\s+402\s+COMPLEMENTO\s+GELO<\/lf>   SEM CEBOLA\s*$/m);
});
