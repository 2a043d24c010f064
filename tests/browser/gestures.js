// A quick waiter's fingers on the real server in headless Chromium, as a
// phone: every button of the road tapped twice (60 and 200 ms apart) gives
// what one tap gives, as the second tap lands on what the first one brought;
// taps on a screen that did not change are all taken; a deliberate tap later
// is taken as always. The deliberate fast taps of a waiter who knows the
// road are in fast_taps.js.
'use strict';
const assert = require('assert');
const {query} = require('./database');
const {run} = require('./real_server');

// The page's double tap time, and a wait longer than it: a tap this long
// after the one before is a deliberate one.
const kDoubleTapMs = 300;
const kDeliberateMs = 500;

const count = (database, table, mesa) =>
  Number(/COUNT\s+(\d+)/.exec(query(database, `select count(*) from ${table} where mesa = '${mesa}';`))[1]);

run('gestures', async ({page, database, screen, tap, message, keypad, home, signIn, openTable, startOrder, chooseProduct}) => {
  const box = page.locator('.tm-box-text');
  const top = page.locator('section.tm-form:not([hidden])');
  const button = (name, caption) => screen(name).getByRole('button', {name: caption, exact: true});
  const idle = () => page.waitForFunction(() => !document.querySelector('.tm-taken'));
  // What a late second tap would have done has been sent and answered.
  const settled = async () => {
    await idle();
    await page.waitForTimeout(kDeliberateMs);
    await idle();
  };
  const showing = async (name) => {
    await page.locator(`section.tm-form[data-name="${name}"]:not([hidden])`).waitFor();
  };

  // A finger's taps at the middle of each target, gap ms apart.
  const touch = async (targets, gap) => {
    const points = [];
    for (const target of targets) {
      await target.scrollIntoViewIfNeeded();
      const b = await target.boundingBox();
      points.push({x: b.x + b.width / 2, y: b.y + b.height / 2});
    }
    const start = Date.now();
    for (let i = 0; i < points.length; ++i) {
      const wait = start + i * gap - Date.now();
      if (wait > 0) await page.waitForTimeout(wait);
      await page.touchscreen.tap(points[i].x, points[i].y);
    }
  };

  const produtos = screen('frmProdutos');
  const addItems = async (mesa, names) => {
    await startOrder(mesa);
    await tap('frmMenuPedidos', 'LANCHES');
    for (const name of names) {
      await chooseProduct(name);
      await tap('frmProdutos', 'Confirmar');
      await message('Produto gravado com Sucesso!');
    }
  };
  const review = async (mesa, names) => {
    await addItems(mesa, names);
    await tap('frmProdutos', 'Fechar');
    await tap('frmMenuPedidos', 'Finalizar Pedido');
    await screen('frmFecharPedido').getByRole('heading', {name: `Extrato Mesa: ${mesa}`}).waitFor();
  };
  const book = async (mesa, names) => {
    await review(mesa, names);
    await tap('frmFecharPedido', 'Confirmar Pedido');
    await showing('MainmForm');
  };
  const tableRow = (m) => screen('frmMesasAbertas').locator('.tm-row').filter({
    has: page.locator('.tm-cell', {hasText: new RegExp(`^${m}$`)})});
  const reviewRows = () => screen('frmFecharPedido').locator('.tm-row');
  // The clients list, filled by a search: the registration adds to its rows.
  const clients = async () => {
    await tap('MainmForm', 'Clientes');
    await screen('frmClientes').locator('[data-name="edtBuscaCliente"]').pressSequentially('silva');
    await screen('frmClientes').locator('.tm-row', {hasText: 'JOÃO DA SILVA'}).waitFor();
  };
  const chosen = () => produtos.locator('[data-name="edtProduto"]').textContent();

  // The tables: one for the orders (an order starts by emptying the table's
  // unsent items), one with a booked item for its statement, and one with a
  // booked and an unsent item, opened last: its row in the open tables sits
  // low on the screen, where the statement's buttons come.
  const pedido = '10';
  const extrato = '12';
  const aberta = '19';

  // Each case: the road to its target (from the main menu) for its table,
  // the targets of the finger's taps, and what one tap gives.
  const cases = [
    {name: '"Finalizar Pedido"',
     setup: async (m) => { await addItems(m, ['X-BURGUER']); await tap('frmProdutos', 'Fechar'); },
     targets: () => [button('frmMenuPedidos', 'Finalizar Pedido')],
     top: 'frmFecharPedido',
     check: async (m) => assert.strictEqual(count(database, 'mercespera', m), 0, 'nothing booked')},
    {name: '"Extratos" keypad "Confirmar"', mesa: extrato,
     setup: async (m) => { await tap('MainmForm', 'Extratos'); await keypad('frmSelMesa', m); },
     targets: () => [button('frmSelMesa', 'Confirmar')],
     top: 'frmExtrato',
     check: async (m) => assert.strictEqual(count(database, 'mercesperawebtemp', m), 0, 'no repeated sale')},
    {name: 'a row of "Mesas Abertas"', mesa: aberta,
     setup: async (m) => {
       await tap('MainmForm', 'Mesas Abertas');
       // Low on the screen, where the statement's buttons come.
       await tableRow(m).evaluate((row) => row.scrollIntoView({block: 'end'}));
     },
     targets: (m) => [tableRow(m)],
     top: 'frmExtrato',
     check: async (m) => assert.strictEqual(count(database, 'mercesperawebtemp', m), 1, 'unsent items kept')},
    {name: '"Pedidos" keypad "Confirmar"',
     setup: async (m) => { await tap('MainmForm', 'Pedidos'); await keypad('frmSelMesa', m); },
     targets: () => [button('frmSelMesa', 'Confirmar')],
     top: 'frmMenuPedidos'},
    {name: '"Pedidos" on the menu',
     setup: async () => {},
     targets: () => [button('MainmForm', 'Pedidos')],
     top: 'frmSelMesa',
     check: async () => assert.strictEqual(
         await screen('frmSelMesa').locator('[data-name="edtMesa"]').textContent(), '')},
    {name: '"Cadastrar Novo"',
     setup: clients,
     targets: () => [button('frmClientes', 'Cadastrar Novo')],
     top: 'frmClientesCadastrar'},
    {name: '"Todos Produtos"',
     setup: async (m) => startOrder(m),
     targets: () => [button('frmMenuPedidos', 'Todos Produtos')],
     top: 'frmProdutos'},
    {name: '"Inserir Item"',
     setup: async (m) => review(m, ['X-BURGUER']),
     targets: () => [button('frmFecharPedido', 'Inserir Item')],
     top: 'frmMenuPedidos'},
    {name: 'the registration\'s "Salvar"',
     setup: async () => {
       await clients();
       await tap('frmClientes', 'Cadastrar Novo');
       await screen('frmClientesCadastrar').locator('[data-name="UnimDBEdit1"]').pressSequentially('gesto');
     },
     targets: () => [button('frmClientesCadastrar', 'Salvar')],
     top: 'frmClientes'},
    {name: 'a message box\'s OK',
     setup: async (m) => {
       await startOrder(m);
       await tap('frmMenuPedidos', 'LANCHES');
       await chooseProduct('X-SALADA');
       await tap('frmProdutos', 'Confirmar');
       await box.waitFor();
     },
     targets: () => [page.getByRole('button', {name: 'OK', exact: true})],
     top: 'frmProdutos',
     check: async () => assert.strictEqual(await chosen(), '', 'no product chosen')},
    // A double tap cancels one item, and so does a triple tap within the
    // double tap's time; a third tap 300 ms or more after the first is a
    // deliberate one, on the list the waiter has seen reloaded: it cancels
    // the next item. Under latency the later taps wait for the first one's
    // answer, then are not sent: one item whatever the gap.
    ...[{name: 'the review\'s "Cancelar Item"', products: ['X-BURGUER', 'X-SALADA'], cancels: () => 1},
        {name: 'a triple tap on "Cancelar Item"', taps: 3, products: ['X-BURGUER', 'X-SALADA', 'X-BACON'],
         cancels: (gap) => (2 * gap < kDoubleTapMs ? 1 : 2)},
        {name: 'a triple tap on "Cancelar Item" under 800 ms of latency', taps: 3, latency: 800,
         products: ['X-BURGUER', 'X-SALADA', 'X-BACON'], cancels: () => 1},
        // The second tap waits and is not sent, the third comes after the answer.
        {name: 'a triple tap on "Cancelar Item" under 100 ms of latency', taps: 3, latency: 100,
         products: ['X-BURGUER', 'X-SALADA', 'X-BACON'], cancels: (gap) => (2 * gap < kDoubleTapMs ? 1 : 2)}].map(({products, cancels, ...c}) => Object.assign(c, {
      setup: async (m) => review(m, products),
      targets: () => [button('frmFecharPedido', 'Cancelar Item')],
      top: 'frmFecharPedido',
      check: async (m, gap) => {
        assert.strictEqual(count(database, 'mercesperawebtemp', m), products.length - cancels(gap));
        assert.strictEqual(await reviewRows().count(), products.length - cancels(gap));
      }})),
    // Within the double tap's time, the same with a screen: its second tap
    // waits, and is not sent once the review covers its button; the third
    // lands on the review.
    {name: 'a triple tap on "Finalizar Pedido" under 100 ms of latency', taps: 3, latency: 100,
     when: (gap) => 2 * gap < kDoubleTapMs,
     setup: async (m) => { await addItems(m, ['X-BURGUER']); await tap('frmProdutos', 'Fechar'); },
     targets: () => [button('frmMenuPedidos', 'Finalizar Pedido')],
     top: 'frmFecharPedido',
     check: async (m) => assert.strictEqual(count(database, 'mercespera', m), 0, 'nothing booked')},
    // A screen that did not change: every tap is taken.
    {name: '"+" twice',
     setup: async (m) => {
       await startOrder(m);
       await tap('frmMenuPedidos', 'LANCHES');
       await chooseProduct('X-SALADA');
     },
     targets: () => [produtos.locator('[data-name="UnimImage2"]')],
     top: 'frmProdutos',
     check: async () => assert.strictEqual(await produtos.locator('[data-name="edtQuant"]').inputValue(), '3')},
    {name: 'the keypad\'s digits typed quickly',
     setup: async () => tap('MainmForm', 'Pedidos'),
     targets: () => ['1', '1', '2'].map((d) => button('frmSelMesa', d)),
     top: 'frmSelMesa',
     check: async () => assert.strictEqual(
         await screen('frmSelMesa').locator('[data-name="edtMesa"]').textContent(), '112')},
  ];

  // The network's latency, while a case's taps wait for their answers.
  let latency = 0;
  await page.route('**/m/event', async (route) => {
    if (latency) await new Promise((done) => setTimeout(done, latency));
    await route.continue();
  });

  await signIn('001', '001', '123');
  await showing('MainmForm');
  // The gap between the taps: both, or the one the command line names.
  const gaps = process.argv[4] ? [Number(process.argv[4])] : [60, 200];
  for (const m of [pedido, extrato, '13', '14', '15', '16', '17', '18', aberta]) await openTable(m);
  await book(extrato, ['X-BURGUER']);
  await book(aberta, ['X-BURGUER']);
  await addItems(aberta, ['X-SALADA']);
  await home();

  const failures = [];
  for (const gap of gaps) {
    for (const c of cases.filter((k) => !k.when || k.when(gap))) {
      const m = c.mesa || pedido;
      const what = `${c.name} at ${gap} ms`;
      try {
        await c.setup(m);
        await idle();
        await page.waitForTimeout(kDeliberateMs);  // the first tap is a deliberate one
        let targets = c.targets(m);
        if (targets.length === 1) targets = Array(c.taps || 2).fill(targets[0]);
        latency = c.latency || 0;
        await touch(targets, gap);
        await showing(c.top);
        await settled();
        assert.strictEqual(await box.count(), 0, 'no message box');
        assert.strictEqual(await top.getAttribute('data-name'), c.top);
        if (c.check) await c.check(m, gap);
      } catch (e) {
        failures.push(`${what}: ${e.message.split('\n')[0]}`);
      }
      latency = 0;
      await home();
    }
  }
  assert.deepStrictEqual(failures, []);

  // A deliberate tap after the review showed confirms the order: 900 ms after
  // the tap that brought it, and well after it showed on a loaded machine.
  await addItems(pedido, ['X-BURGUER']);
  await tap('frmProdutos', 'Fechar');
  await idle();
  await page.waitForTimeout(kDeliberateMs);
  const finalizar = Date.now();
  await touch([button('frmMenuPedidos', 'Finalizar Pedido')], 0);
  await showing('frmFecharPedido');
  await page.waitForTimeout(Math.max(900 - (Date.now() - finalizar), kDeliberateMs));
  await touch([button('frmFecharPedido', 'Confirmar Pedido')], 0);
  await showing('MainmForm');
  assert.strictEqual(count(database, 'mercespera', pedido), 1, 'booked');
}, {viewport: {width: 360, height: 640}, hasTouch: true, isMobile: true});
