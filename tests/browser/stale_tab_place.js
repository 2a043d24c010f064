// Two tabs of one phone on the real server in headless Chromium: when tab B,
// behind the session, is brought up to date, its screens are drawn again
// where the waiter left them: the list scrolled as it was, and the entry that
// had the keyboard still has it, its caret where it was, so typing goes on.
'use strict';
const assert = require('assert');
const {run} = require('./real_server');

run('stale_tab_place', async ({page, port, errors, signIn, openTable, startOrder, tap}) => {
  await signIn('001', '001', '123');
  await openTable('7');
  await startOrder('7');
  await tap('frmMenuPedidos', 'Todos Produtos');  // a list longer than the screen

  const other = await page.context().newPage();
  other.on('pageerror', (e) => errors.push(e.message));
  let staleAnswers = 0;
  other.on('response', (r) => { if (r.url().endsWith('/m/event') && r.status() === 409) ++staleAnswers; });
  await other.goto(`http://127.0.0.1:${port}/m`);

  const tabOf = (p) => {
    const produtos = p.locator('section.tm-form[data-name="frmProdutos"]');
    const field = (name) => produtos.locator(`[data-name="${name}"]`);
    return {
      page: p,
      field,
      product: (text) => field('ListGrupos').locator('.tm-row', {hasText: text}),
      idle: () => p.waitForFunction(() => !document.querySelector('.tm-taken')),
      sheet: (caption) => produtos.getByRole('button', {name: caption, exact: true}),
      // What the refresh could lose: the list's scroll, the entry with the keyboard and its caret.
      place: () => p.evaluate(() => {
        const list = document.querySelector('section[data-name="frmProdutos"] [data-name="ListGrupos"]');
        const e = document.activeElement;
        return {scroll: list.scrollTop, focused: e && e.dataset.name, caret: e && e.selectionStart, value: e && e.value};
      }),
    };
  };
  const a = tabOf(page);
  const b = tabOf(other);
  const caught = async () => {
    await b.page.waitForFunction(() => !document.querySelector('.tm-taken'));
    assert.strictEqual(staleAnswers, 1, 'B was behind');
  };

  // B scrolls the list down; A chooses a product meanwhile; B taps a row
  // that its scrolled list shows. B is told to tap again, on the list as it
  // was scrolled.
  await b.product('BAURU').waitFor();
  const scrolled = await b.field('ListGrupos').evaluate((list) => {
    list.scrollTop = list.scrollHeight / 2;
    return list.scrollTop;
  });
  assert.ok(scrolled > 200, `the list scrolls (${scrolled} px)`);
  await a.product('X-BURGUER').click();
  await a.field('edtProduto').filter({hasText: 'X-BURGUER'}).waitFor();
  staleAnswers = 0;
  const row = await b.field('ListGrupos').evaluate((list) => {  // the first one whole on screen
    const rows = [...list.querySelectorAll('.tm-row')];
    return rows.findIndex((r) => r.getBoundingClientRect().top >= list.getBoundingClientRect().top);
  });
  assert.ok(row > 3, `a row low in the list (${row})`);
  await b.field('ListGrupos').locator('.tm-row').nth(row).click();
  await b.page.locator('.tm-stale').waitFor();
  await caught();
  const afterTap = await b.place();
  assert.ok(Math.abs(afterTap.scroll - scrolled) <= 1, `the list scrolled ${afterTap.scroll} px, was ${scrolled}`);

  // B taps "+", and while its answer is on the way the waiter types an
  // observation; A takes a step meanwhile. B's refresh keeps the entry and
  // its caret: the typing goes on in it.
  await b.page.reload();
  await b.product('BAURU').waitFor();
  let release;
  const held = new Promise((done) => { release = done; });
  await other.route('**/m/event', async (route) => {
    await held;
    await route.continue();
  }, {times: 1});
  staleAnswers = 0;
  await b.field('UnimImage2').click();
  await b.sheet('Observ.').click();
  await b.field('edtObs1').click();
  await b.page.keyboard.type('sem');
  await a.field('UnimImage2').click();
  await a.idle();
  release();
  await caught();
  const afterTyping = await b.place();
  assert.deepStrictEqual(afterTyping, {scroll: afterTyping.scroll, focused: 'edtObs1', caret: 3, value: 'SEM'});
  await b.page.keyboard.type(' sal');
  assert.strictEqual(await b.field('edtObs1').inputValue(), 'SEM SAL');
});
