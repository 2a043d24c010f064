// Signing in on the real server in headless Chromium: the entries take no
// more than their columns, a wrong password is refused with its message, the
// demo waiter reaches the menu.
'use strict';
const assert = require('assert');
const {run} = require('./real_server');

run('sign-in', async ({page, screen, message, signIn}) => {
  assert.strictEqual(new URL(page.url()).pathname, '/m');
  assert.strictEqual(await page.title(), 'Ostrelo');

  const widths = [['edtUsuario', 3, '0012'], ['edtLoja', 3, '0019'], ['edtSenha', -1, '12345678901']];
  for (const [name, width, typed] of widths) {
    const entry = page.locator(`[data-name="${name}"]`);
    assert.strictEqual(await entry.evaluate((i) => i.maxLength), width, name);
    await entry.pressSequentially(typed);
    assert.strictEqual(await entry.inputValue(), width < 0 ? typed : typed.slice(0, width), name);
  }

  await signIn('001', '001', '999');
  await message('Usuário/Senha Invalida!');
  assert.ok(await screen('UnimLoginForm1').isVisible());

  await page.locator('[data-name="edtSenha"]').fill('123');
  await page.getByRole('button', {name: 'Entrar'}).click();
  const menu = screen('MainmForm');
  await menu.getByRole('heading', {name: 'Restaurante Ostrelo Centro'}).waitFor();
  // The waiter's name only shows: a display, not a button.
  assert.ok(await menu.locator('output[data-name="UnimButtonGarcom"]', {hasText: 'Garçom: ANA'}).isVisible());
  for (const caption of ['Clientes', 'Abrir Mesas', 'Pedidos', 'Extratos', 'Mesas Abertas'])
    assert.ok(await menu.getByRole('button', {name: caption, exact: true}).isVisible(), caption);
});
