// A data-aware entry takes no more than its column holds, on the real server
// in headless Chromium: the client registration's four entries typed at and
// past their columns' widths (and a word composed at the end of a full name)
// store exactly what they show.
'use strict';
const assert = require('assert');
const {query} = require('./database');
const {compose} = require('./keyboard');
const {run} = require('./real_server');

const name60 = 'maria aparecida dos santos oliveira pereira da costa e silva'; // 60
assert.strictEqual(name60.length, 60);

// entry, column and width; what is typed at the width and past it.
const entries = [
  {entry: 'UnimDBEdit1', column: 'NOME', width: 60, at: name60, past: name60 + ' junior'},
  {entry: 'UnimDBEdit2', column: 'CPF', width: 11, at: '12345678909', past: '123.456.789-09'},
  {entry: 'UnimDBEdit4', column: 'CGC', width: 14, at: '12345678000195', past: '12.345.678/0001-95'},
  {entry: 'UnimDBEdit3', column: 'CELRES', width: 15, at: '(11) 91234-5678', past: '+55 (11) 91234-5678'},
];

// The newest client's columns, as isql lists them.
function newestClient(database) {
  const listed = query(database,
      'select nome, cpf, cgc, celres from clientes order by cdclie desc rows 1;');
  const row = {};
  for (const line of listed.split('\n')) {
    const m = /^(NOME|CPF|CGC|CELRES) +(.*?)\s*$/.exec(line);
    if (m) row[m[1]] = m[2];
  }
  return row;
}

run('entry_widths', async ({page, database, screen, tap, signIn}) => {
  await signIn('001', '001', '123');
  await tap('MainmForm', 'Clientes');
  await screen('frmClientes').locator('[data-name="edtBuscaCliente"]').pressSequentially('silva');
  await screen('frmClientes').locator('.tm-row', {hasText: 'JOÃO DA SILVA'}).waitFor();
  const cadastro = screen('frmClientesCadastrar');
  const register = async (typed, type) => {
    await tap('frmClientes', 'Cadastrar Novo');
    await cadastro.getByRole('heading', {name: 'Clientes - Cadastrar'}).waitFor();
    const shown = {};
    for (const e of entries) {
      const entry = cadastro.locator(`[data-name="${e.entry}"]`);
      assert.strictEqual(await entry.evaluate((i) => i.maxLength), e.width, e.column);
      await type(entry, typed(e));
      shown[e.column] = await entry.inputValue();
    }
    await tap('frmClientesCadastrar', 'Salvar');
    await cadastro.waitFor({state: 'detached'});
    assert.deepStrictEqual(newestClient(database), shown);
    return shown;
  };
  const press = (entry, text) => entry.pressSequentially(text);

  const at = await register((e) => e.at, press);
  for (const e of entries) assert.strictEqual(at[e.column], e.at.toUpperCase(), e.column);

  const past = await register((e) => e.past, press);
  for (const e of entries) assert.strictEqual(past[e.column], e.past.slice(0, e.width).toUpperCase(), e.column);

  // A word composed where only part of it fits: the part that fits, once.
  const composed = await register((e) => e.at.slice(0, e.width - 2), async (entry, text) => {
    await press(entry, text);
    await compose(page, entry, '123');
  });
  for (const e of entries) {
    assert.strictEqual(composed[e.column], (e.at.slice(0, e.width - 2) + '12').toUpperCase(), e.column);
  }
});
