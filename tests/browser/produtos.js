// Entering an item on the real server in headless Chromium: from the group
// menu a group, a product of its list (with its picture), plus twice, an
// observation, "Confirmar" and the success box.
'use strict';
const assert = require('assert');
const {run} = require('./real_server');

run('produtos', async ({page, screen, tap, message, signIn, openTable, startOrder}) => {
  await signIn('001', '001', '123');
  await openTable('7');
  await startOrder('7');
  await tap('frmMenuPedidos', 'LANCHES');

  const produtos = screen('frmProdutos');
  const lista = produtos.locator('[data-name="ListGrupos"]');
  const burguer = lista.locator('.tm-row', {hasText: 'X-BURGUER'});
  await burguer.waitFor();
  assert.strictEqual(await lista.locator('.tm-row').count(), 8);

  // The picture comes by its own request, as a PNG the browser may keep.
  const img = burguer.locator('img.tm-picture');
  await img.scrollIntoViewIfNeeded();
  const picture = await img.evaluate(async (i) => {
    const r = await fetch(i.src);
    return {type: r.headers.get('content-type'), cache: r.headers.get('cache-control')};
  });
  assert.strictEqual(picture.type, 'image/png');
  assert.ok(picture.cache, 'cacheable');
  await page.waitForFunction(
      () => [...document.querySelectorAll('img.tm-picture')].some((i) => i.naturalWidth > 0));

  await burguer.click();
  await produtos.locator('[data-name="edtProduto"]', {hasText: 'X-BURGUER'}).waitFor();
  await produtos.locator('[data-name="edtValor"]', {hasText: '18.90'}).waitFor();
  for (let i = 0; i < 2; ++i) await produtos.locator('[data-name="UnimImage2"]').click();
  await produtos.locator('[data-name="edtValor"]', {hasText: '56.70'}).waitFor();
  assert.strictEqual(await produtos.locator('[data-name="edtQuant"]').inputValue(), '3');

  await produtos.getByRole('button', {name: 'Observ.', exact: true}).click();
  await produtos.locator('[data-name="edtObs1"]').fill('sem cebola');
  await tap('frmProdutos', 'Confirmar');
  await message('Produto gravado com Sucesso!');
  assert.strictEqual(await produtos.locator('[data-name="edtQuant"]').inputValue(), '1');
  assert.strictEqual(await produtos.locator('[data-name="edtProduto"]').textContent(), '');
});
