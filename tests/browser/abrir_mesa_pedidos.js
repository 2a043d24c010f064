// Opening a table and taking an order for it on the real server in headless
// Chromium: sign-in, "Abrir Mesas", the number on the keypad, "Confirmar",
// then "Pedidos" through the table keypad to the group menu.
'use strict';
const assert = require('assert');
const {run} = require('./real_server');

run('abrir mesa and pedidos', async ({screen, tap, message, keypad, signIn}) => {
  await signIn('001', '001', '123');
  await screen('MainmForm').getByRole('heading', {name: 'Restaurante Ostrelo Centro'}).waitFor();

  // Opening the table 12 brings the main menu back.
  await tap('MainmForm', 'Abrir Mesas');
  const abrir = screen('frmAbrirMesa');
  await abrir.getByRole('heading', {name: 'Abrir Mesa'}).waitFor();
  const zero = await abrir.getByRole('button', {name: '0', exact: true}).boundingBox();
  const nine = await abrir.getByRole('button', {name: '9', exact: true}).boundingBox();
  assert.ok(nine.height >= 48, `key height ${nine.height}`);
  assert.ok(zero.width > 1.5 * nine.width, `the 0 key is ${zero.width} wide, the 9 key ${nine.width}`);
  await keypad('frmAbrirMesa', '12');
  await tap('frmAbrirMesa', 'Confirmar');
  await message('Mesa Aberta com Sucesso!');
  await screen('MainmForm').waitFor();
  assert.strictEqual(await abrir.count(), 0);

  // Ordering for it: the keypad finds the table and shows its group menu.
  await tap('MainmForm', 'Pedidos');
  await screen('frmSelMesa').getByRole('heading', {name: 'Selecionar Mesa'}).waitFor();
  await keypad('frmSelMesa', '12');
  await tap('frmSelMesa', 'Confirmar');
  const menu = screen('frmMenuPedidos');
  await menu.getByRole('heading', {name: 'Menu Pedidos - Mesa 12'}).waitFor();
  for (const group of ['ADICIONAIS', 'LANCHES', 'SOBREMESAS'])
    assert.ok(await menu.getByRole('button', {name: group}).isVisible(), group);
  assert.ok(await menu.getByRole('button', {name: 'Finalizar Pedido'}).isVisible());
});
