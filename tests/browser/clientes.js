// Choosing a registered client on the real server in headless Chromium:
// search, register a client whose CPF starts with zeros on the numeric
// keypad, select it, open a table; the head row carries that client.
'use strict';
const assert = require('assert');
const {query} = require('./database');
const {run} = require('./real_server');

run('clientes', async ({page, database, screen, tap, signIn, openTable}) => {
  await signIn('001', '001', '123');
  await tap('MainmForm', 'Clientes');
  const busca = screen('frmClientes');
  await busca.getByRole('heading', {name: 'Clientes'}).waitFor();
  const lista = busca.locator('[data-name="UnimDBGrid1"]');
  assert.strictEqual(await lista.locator('.tm-row').count(), 0);

  await busca.locator('[data-name="edtBuscaCliente"]').pressSequentially('silva');
  await lista.locator('.tm-row', {hasText: 'JOÃO DA SILVA'}).waitFor();
  assert.strictEqual(await lista.locator('.tm-row').count(), 1);

  await tap('frmClientes', 'Cadastrar Novo');
  const cadastro = screen('frmClientesCadastrar');
  await cadastro.getByRole('heading', {name: 'Clientes - Cadastrar'}).waitFor();
  const entry = (name) => cadastro.locator(`[data-name="${name}"]`);
  for (const numero of ['UnimDBEdit2', 'UnimDBEdit4', 'UnimDBEdit3']) {
    assert.strictEqual(await entry(numero).getAttribute('type'), 'text', numero);
    assert.strictEqual(await entry(numero).evaluate((e) => e.inputMode), 'numeric', numero);
  }
  await entry('UnimDBEdit1').pressSequentially('joana teste');
  await entry('UnimDBEdit2').pressSequentially('00123456789');
  await entry('UnimDBEdit3').pressSequentially('(11) 91234-5678');
  assert.strictEqual(await entry('UnimDBEdit1').inputValue(), 'JOANA TESTE');
  assert.strictEqual(await entry('UnimDBEdit2').inputValue(), '00123456789');
  await tap('frmClientesCadastrar', 'Salvar');
  await cadastro.waitFor({state: 'detached'});

  // The list now holds the new name; a tap on it and "Selecionar".
  const novo = lista.locator('.tm-row', {hasText: 'JOANA TESTE'});
  await novo.waitFor();
  assert.strictEqual(await busca.locator('[data-name="edtBuscaCliente"]').inputValue(), 'JOANA TESTE');
  await novo.click();
  await lista.locator('.tm-row.tm-current', {hasText: 'JOANA TESTE'}).waitFor();
  await tap('frmClientes', 'Selecionar');
  await busca.waitFor({state: 'detached'});

  await openTable('31');

  const head = query(database,
      "select h.nome, c.cpf, c.celres, c.tipo from cabespera h" +
      " join clientes c on c.cdclie = h.cdclie where h.mesa = '31';");
  assert.match(head, /NOME\s+JOANA TESTE\s+CPF\s+00123456789\s+CELRES\s+\(11\) 91234-5678\s+TIPO\s+F/);
  assert.ok(await page.locator('section.tm-form[data-name="MainmForm"]').isVisible());
});
