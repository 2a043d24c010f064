// Two tabs of one phone on the real server in headless Chromium: they share
// the session. Tab A takes a step on the products screen; tab B, one or two
// events behind, types an observation and taps another product. B's tap is
// taken when its screen still shows what B showed, otherwise B is told in one
// line, its typing kept; what B shows at "Confirmar" is what is stored.
'use strict';
const assert = require('assert');
const {query} = require('./database');
const {run} = require('./real_server');

const kStale = 'A tela foi atualizada. Toque novamente.';

run('second_tab', async ({page, port, database, errors, signIn, openTable, startOrder, tap}) => {
  await signIn('001', '001', '123');
  await openTable('7');
  await startOrder('7');
  await tap('frmMenuPedidos', 'LANCHES');
  await page.locator('section[data-name="frmProdutos"] .tm-row', {hasText: 'X-BURGUER'}).waitFor();

  const other = await page.context().newPage();
  other.on('pageerror', (e) => errors.push(e.message));
  let staleAnswers = 0;  // B's events that the server took for a stale tab's
  other.on('response', (r) => { if (r.url().endsWith('/m/event') && r.status() === 409) ++staleAnswers; });
  await other.goto(`http://127.0.0.1:${port}/m`);

  const tabOf = (p) => {
    const produtos = p.locator('section.tm-form[data-name="frmProdutos"]');
    const field = (name) => produtos.locator(`[data-name="${name}"]`);
    return {
      page: p,
      produtos,
      field,
      notice: p.locator('.tm-stale'),
      product: (text) => field('ListGrupos').locator('.tm-row', {hasText: text}),
      idle: () => p.waitForFunction(() => !document.querySelector('.tm-taken')),
      sheet: (caption) => produtos.getByRole('button', {name: caption, exact: true}),
    };
  };
  const a = tabOf(page);
  const b = tabOf(other);

  const cases = [
    {why: 'one event behind, the screen changed', aSteps: ['X-BURGUER'], obs: 'SEM SAL', told: true},
    {why: 'one event behind, the screen as it was', aSteps: ['+'], obs: 'SEM GELO', told: false},
    {why: 'two events behind, the screen changed', aSteps: ['X-BURGUER', '+'], obs: 'BEM PASSADO', told: true},
    {why: 'two events behind, the screen as it was', aSteps: ['+', '+'], obs: 'SEM CEBOLA', told: false},
  ];
  for (const c of cases) {
    // Both tabs up to date, on a fresh entry; then A goes ahead.
    for (const t of [a, b]) {
      await t.page.reload();
      await t.product('BAURU').waitFor();
    }
    for (const step of c.aSteps) {
      if (step === '+') await a.field('UnimImage2').click();
      else await a.product(step).click();
      await a.idle();
    }
    if (c.aSteps.includes('X-BURGUER')) {
      await a.field('edtProduto').filter({hasText: 'X-BURGUER'}).waitFor();
    }

    staleAnswers = 0;
    await b.sheet('Observ.').click();
    await b.field('edtObs1').fill(c.obs);
    await b.sheet('Produtos').click();
    await b.product('BAURU').click();
    await b.idle();
    if (c.told) {
      await b.notice.waitFor();
      assert.strictEqual(await b.notice.textContent(), kStale, c.why);
      assert.strictEqual(await b.field('edtProduto').textContent(), 'X-BURGUER', c.why);
      await b.product('BAURU').click();  // the waiter taps again
    }
    await b.field('edtProduto').filter({hasText: 'BAURU'}).waitFor();
    assert.ok(await b.notice.isHidden(), c.why);
    assert.strictEqual(staleAnswers, 1, c.why);
    await b.sheet('Observ.').click();
    assert.strictEqual(await b.field('edtObs1').inputValue(), c.obs, c.why);

    const shows = {
      cod: await b.field('edtCod').textContent(),
      qtde: await b.field('edtQuant').inputValue(),
      obs: await b.field('edtObs1').inputValue(),
    };
    await b.produtos.getByRole('button', {name: 'Confirmar', exact: true}).click();
    await b.page.locator('.tm-box-text', {hasText: 'Produto gravado com Sucesso!'}).waitFor();
    await b.page.getByRole('button', {name: 'OK'}).click();
    await b.idle();

    const row = query(database, "select first 1 cdmrc, qtde, complemento from mercesperawebtemp " +
                                "where mesa = '7' order by item desc;");
    const column = (name) => new RegExp(`^${name}\\s+(.*?)\\s*$`, 'm').exec(row)[1];
    assert.deepStrictEqual(
        {cod: column('CDMRC'), qtde: String(Number(column('QTDE'))), obs: column('COMPLEMENTO')}, shows, c.why);
    assert.strictEqual(shows.cod, '106', c.why);
    assert.strictEqual(shows.qtde, c.aSteps.includes('X-BURGUER') ? String(c.aSteps.length) : '1', c.why);
  }
  assert.strictEqual(
      query(database, "select count(*) from mercesperawebtemp where mesa = '7';").match(/COUNT\s+(\d+)/)[1],
      String(cases.length));

  // B's "+" runs but its answer is lost; A, up to date, taps "+" as well while
  // B retries: B's tap ran once, and B is not told to tap again.
  await b.product('BAURU').click();
  await b.field('edtProduto').filter({hasText: 'BAURU'}).waitFor();
  await b.idle();
  let ran;
  const answered = new Promise((done) => { ran = done; });
  let release;
  const held = new Promise((done) => { release = done; });
  await other.route('**/m/event', async (route) => {
    await route.fetch();  // the server runs it; its answer never reaches the page
    ran();
    await held;
    await route.abort('failed');
  }, {times: 1});
  staleAnswers = 0;
  await b.field('UnimImage2').click();
  await answered;
  const quantity = (t, n) => t.page.waitForFunction((q) => document.querySelector(
      'section[data-name="frmProdutos"] [data-name="edtQuant"]').value === q, n);
  await a.page.reload();
  await quantity(a, '2');
  await a.field('UnimImage2').click();
  await quantity(a, '3');
  release();
  await quantity(b, '3');
  await b.idle();
  assert.strictEqual(staleAnswers, 1);
  assert.ok(await b.notice.isHidden());
});
