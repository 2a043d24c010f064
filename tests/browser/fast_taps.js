// A waiter who knows the road taps fast, on purpose, on the real server in
// headless Chromium as a phone (real touch taps, stamped with their times):
// the next step 350 or 450 ms after the last is taken, on every step of the
// road, also when the answer came late; a table number typed at 150-350 ms a
// digit is shown whole. The page's rule for a double tap is the platforms'
// own: a tap is the rest of one only when it comes less than 300 ms after
// the finger's taken tap, within about 100 px of it, on what that tap
// brought; a swallowed tap opens no window of its own, and shows it was
// swallowed; a tap elsewhere is taken.
'use strict';
const assert = require('assert');
const {query} = require('./database');
const {run} = require('./real_server');
const {finger} = require('./finger');

// The page's reach for a double tap (its time is 300 ms), and a wait longer than the time.
const kDoubleTapSlopPx = 100;
const kDeliberateMs = 500;

const count = (database, table, mesa) =>
  Number(/COUNT\s+(\d+)/.exec(query(database, `select count(*) from ${table} where mesa = '${mesa}';`))[1]);

run('fast_taps', async ({page, database, tap, message, keypad, home, signIn, openTable, startOrder, chooseProduct}) => {
  const {taps, tapAt, middle} = finger(page);
  const box = page.locator('.tm-box-text');
  const top = page.locator('section.tm-form:not([hidden])');
  const shown = (name) => page.locator(`section.tm-form[data-name="${name}"]:not([hidden])`);
  const button = (name, caption) => shown(name).getByRole('button', {name: caption, exact: true});
  const key = (name, digit) => shown(name).locator('[data-name="pnTeclado"]').getByRole('button', {name: digit, exact: true});
  const okButton = () => page.locator('.tm-box-layer').getByRole('button', {name: 'OK', exact: true});
  const row = (name, text) => shown(name).locator('.tm-row').filter({
    has: page.locator('.tm-cell', {hasText: new RegExp(`^${text}$`)})});
  const idle = () => page.waitForFunction(() => !document.querySelector('.tm-taken'));
  const settled = async () => {
    await idle();
    await page.waitForTimeout(kDeliberateMs);
    await idle();
  };
  const display = (name) => shown(name).locator('[data-name="edtMesa"]').textContent();
  const chosen = () => shown('frmProdutos').locator('[data-name="edtProduto"]').textContent();
  const until = async (what, check) => {
    for (const end = Date.now() + 5000; ;) {
      const got = await check();
      if (got === true) return;
      if (Date.now() > end) throw new Error(`${what}: ${got}`);
      await page.waitForTimeout(50);
    }
  };
  const topIs = (name) => until(`the top screen is ${name}`, async () => {
    if (await box.count()) return `a box: ${await box.textContent()}`;
    const now = await top.getAttribute('data-name');
    return now === name || `the top screen is ${now}`;
  });

  const addItems = async (mesa, names) => {
    await startOrder(mesa);
    await tap('frmMenuPedidos', 'LANCHES');
    for (const name of names) {
      await chooseProduct(name);
      await tap('frmProdutos', 'Confirmar');
      await message('Produto gravado com Sucesso!');
    }
  };
  const boxOver = async (mesa) => {
    await startOrder(mesa);
    await tap('frmMenuPedidos', 'LANCHES');
    await chooseProduct('X-SALADA');
    await tap('frmProdutos', 'Confirmar');
    await box.waitFor();
  };

  // The tables: one for the orders (a new order empties its unsent items),
  // and one booked, for the statement.
  const pedido = '30';
  const aberta = '31';

  // Each step of the road: from the main menu, the road up to the first tap;
  // the first tap and the second, deliberate one; what the second gives.
  const steps = [
    {name: '"Pedidos" then a digit', setup: async () => {},
     first: () => button('MainmForm', 'Pedidos'), second: () => key('frmSelMesa', '2'),
     check: async () => until('the keypad shows "2"', async () => (await display('frmSelMesa')) === '2')},
    {name: '"Abrir Mesas" then a digit', setup: async () => {},
     first: () => button('MainmForm', 'Abrir Mesas'), second: () => key('frmAbrirMesa', '2'),
     check: async () => until('the keypad shows "2"', async () => (await display('frmAbrirMesa')) === '2')},
    {name: '"Extratos" then a digit', setup: async () => {},
     first: () => button('MainmForm', 'Extratos'), second: () => key('frmSelMesa', '2'),
     check: async () => until('the keypad shows "2"', async () => (await display('frmSelMesa')) === '2')},
    {name: 'the keypad\'s "Confirmar" then a group',
     setup: async () => { await tap('MainmForm', 'Pedidos'); await keypad('frmSelMesa', pedido); },
     first: () => button('frmSelMesa', 'Confirmar'), second: () => button('frmMenuPedidos', 'LANCHES'),
     check: async () => {
       await topIs('frmProdutos');
       await row('frmProdutos', 'X-BURGUER').waitFor();
     }},
    {name: 'a group then a product', setup: async () => startOrder(pedido),
     first: () => button('frmMenuPedidos', 'LANCHES'), second: () => row('frmProdutos', 'X-BURGUER'),
     check: async () => until('X-BURGUER is chosen', async () => (await chosen()) === 'X-BURGUER' || await chosen())},
    {name: '"Todos Produtos" then a product', setup: async () => startOrder(pedido),
     first: () => button('frmMenuPedidos', 'Todos Produtos'), second: () => shown('frmProdutos').locator('.tm-row').first(),
     check: async () => {
       const first = await shown('frmProdutos').locator('.tm-row').first().locator('.tm-cell').nth(1).textContent();
       await until(`${first} is chosen`, async () => (await chosen()) === first || await chosen());
     }},
    {name: 'a box\'s OK then a product', setup: async () => boxOver(pedido),
     first: okButton, second: () => row('frmProdutos', 'X-BURGUER'),
     check: async () => until('X-BURGUER is chosen', async () => (await chosen()) === 'X-BURGUER' || await chosen())},
    {name: 'a box\'s OK then "Fechar"', setup: async () => boxOver(pedido),
     first: okButton, second: () => button('frmProdutos', 'Fechar'),
     check: async () => topIs('frmMenuPedidos')},
    {name: '"Finalizar Pedido" then "Confirmar Pedido"',
     setup: async () => { await addItems(pedido, ['X-BURGUER']); await tap('frmProdutos', 'Fechar'); },
     first: () => button('frmMenuPedidos', 'Finalizar Pedido'), second: () => button('frmFecharPedido', 'Confirmar Pedido'),
     before: () => count(database, 'mercespera', pedido),
     check: async (booked) => {
       await topIs('MainmForm');
       await idle();
       assert.strictEqual(count(database, 'mercespera', pedido), booked + 1, 'booked');
     }},
    {name: '"Mesas Abertas" then a row', setup: async () => {},
     first: () => button('MainmForm', 'Mesas Abertas'), second: () => row('frmMesasAbertas', aberta),
     check: async () => {
       await topIs('frmExtrato');
       await shown('frmExtrato').getByRole('heading', {name: `Extrato Mesa: ${aberta}`}).waitFor();
     }},
    {name: '"Clientes" then "Fechar"', setup: async () => {},
     first: () => button('MainmForm', 'Clientes'), second: () => shown('frmClientes').locator('[data-name="pnBotoes"]').getByRole('button', {name: 'Fechar'}),
     check: async () => topIs('MainmForm')},
  ];

  // The network's latency, while a step's taps wait for their answers.
  let latency = 0;
  await page.route('**/m/event', async (route) => {
    if (latency) await new Promise((done) => setTimeout(done, latency));
    await route.continue();
  });

  await signIn('001', '001', '123');
  await shown('MainmForm').waitFor();
  for (const m of [pedido, aberta]) await openTable(m);
  await addItems(aberta, ['X-BURGUER']);
  await tap('frmProdutos', 'Fechar');
  await tap('frmMenuPedidos', 'Finalizar Pedido');
  await tap('frmFecharPedido', 'Confirmar Pedido');
  await shown('MainmForm').waitFor();

  const failures = [];
  const attempt = async (what, body) => {
    try {
      await body();
    } catch (e) {
      failures.push(`${what}: ${e.message.split('\n')[0]}`);
    }
    latency = 0;
    await home();
  };
  // Tapped as a deliberate first tap: the page has been still for a while.
  const deliberately = async (sequence) => {
    await settled();
    return taps(sequence);
  };

  for (const gap of [350, 450]) {
    for (const s of steps) {
      await attempt(`${s.name} ${gap} ms apart`, async () => {
        await s.setup();
        const before = s.before && s.before();
        const {late} = await deliberately([{target: s.first()}, {target: s.second(), after: gap}]);
        assert.ok(late[1] < 100, `the second tap made ${late[1]} ms late`);
        await s.check(before);
      });
    }
  }

  // Under 800 ms of latency: a tap 350 ms after the keypad showed (more than
  // a second after "Pedidos") is taken.
  await attempt('a digit 350 ms after the keypad showed late', async () => {
    latency = 800;
    await deliberately([{target: button('MainmForm', 'Pedidos')}]);
    const showed = await (await page.waitForFunction(() => {  // when the page drew it, at the next frame
      const keypad = document.querySelector('section.tm-form[data-name="frmSelMesa"]:not([hidden])');
      return keypad && performance.timeOrigin + performance.now();
    }, null, {polling: 'raf'})).jsonValue();
    const two = await middle(key('frmSelMesa', '2'));
    const at = showed + 350;
    await new Promise((done) => setTimeout(done, Math.max(0, at - Date.now())));
    await tapAt(two, at);
    await until('the keypad shows "2"', async () => (await display('frmSelMesa')) === '2' || await display('frmSelMesa'));
  });

  // A table number typed quickly, from soon after "Pedidos": every digit is
  // taken, the first one too.
  const typings = [
    {digits: '22222', start: 300, every: 300},
    {digits: '22222', start: 350, every: 350},
    {digits: '250', start: 350, every: 150},
    {digits: '255', start: 350, every: 250},
  ];
  for (const t of typings) {
    await attempt(`"${t.digits}" every ${t.every} ms from ${t.start} ms after "Pedidos"`, async () => {
      await deliberately([{target: button('MainmForm', 'Pedidos')},
                          ...[...t.digits].map((d, i) => ({target: key('frmSelMesa', d), after: i ? t.every : t.start}))]);
      await settled();
      assert.strictEqual(await display('frmSelMesa'), t.digits);
    });
  }

  // The rule's edges, on the keypad "Pedidos" brings: its "2" close to where
  // "Pedidos" was, its "9" far from it.
  await attempt('the keypad\'s "2" is near "Pedidos", its "9" far', async () => {
    const pedidos = await middle(button('MainmForm', 'Pedidos'));
    await tap('MainmForm', 'Pedidos');
    const from = async (target) => {
      const p = await middle(target);
      return Math.hypot(p.x - pedidos.x, p.y - pedidos.y);
    };
    const [two, nine] = [await from(key('frmSelMesa', '2')), await from(key('frmSelMesa', '9'))];
    assert.ok(two < kDoubleTapSlopPx * 0.8 && nine > kDoubleTapSlopPx * 1.2, `"2" ${two} px away, "9" ${nine} px`);
  });
  await attempt('the rest of a double tap is swallowed, and shows it', async () => {
    await deliberately([{target: button('MainmForm', 'Pedidos')}, {target: key('frmSelMesa', '2'), after: 200}]);
    await shown('frmSelMesa').locator('.tm-swallowed').filter({hasText: '2'}).waitFor();
    await settled();
    assert.strictEqual(await display('frmSelMesa'), '', 'nothing typed');
    assert.strictEqual(await shown('frmSelMesa').locator('.tm-swallowed').count(), 0, 'the sign is gone');
  });
  await attempt('a swallowed tap opens no window of its own', async () => {
    // 200 ms after "Pedidos" it is swallowed; 200 ms later, 400 ms after "Pedidos", it is taken.
    await deliberately([{target: button('MainmForm', 'Pedidos')}, {target: key('frmSelMesa', '2'), after: 200},
                        {target: key('frmSelMesa', '2'), after: 200}]);
    await settled();
    assert.strictEqual(await display('frmSelMesa'), '2');
  });
  await attempt('a tap far from the one before is taken', async () => {
    await deliberately([{target: button('MainmForm', 'Pedidos')}, {target: key('frmSelMesa', '9'), after: 150}]);
    await settled();
    assert.strictEqual(await display('frmSelMesa'), '9');
  });
  assert.deepStrictEqual(failures, []);
}, {viewport: {width: 360, height: 640}, hasTouch: true, isMobile: true});
