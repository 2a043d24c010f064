// Every screen on the phones a waiter carries (320x568, 360x640, 412x915), and
// on two of them held sideways (640x360, 568x320), in headless Chromium with
// touch: nothing past the sides and no sideways scroll, the bottom bar and the
// controls that matter on screen, every list showing a whole row (its first
// one, unless scrolled), rows that hold their content, touch targets of 44x44
// or more, text on buttons and boxes at 4.5:1 contrast, and no picture
// missing. Screenshots go to the folder given, for a person to see.
// A new screen joins by a row of `screens`: how to get there from the row
// before it, and which screen (or box) to look at.
// Usage: node layout.js <tramonda> <tramonda-createdb> <screenshot folder>
'use strict';
const assert = require('assert');
const fs = require('fs');
const path = require('path');
const {run} = require('./real_server');

const phones = [{width: 320, height: 568}, {width: 360, height: 640}, {width: 412, height: 915},
                {width: 640, height: 360}, {width: 568, height: 320}];  // the last two held sideways

// reach(gestures) leads from the row before; bar: the controls of the
// screen's bottom bar, and others that matter, which must be on screen without
// scrolling; allInReach: every control is.
const screens = [
  {name: 'sign-in', screen: 'UnimLoginForm1', allInReach: true,
   reach: async ({page}) => page.getByRole('button', {name: 'Entrar'}).waitFor()},
  {name: 'main menu', screen: 'MainmForm', allInReach: true, bar: ['UnimButtonGarcom'],
   reach: async ({screen, signIn}) => {
     await signIn('001', '001', '123');
     await screen('MainmForm').getByRole('heading', {name: 'Restaurante Ostrelo Centro'}).waitFor();
   }},
  {name: 'opening a table', screen: 'frmAbrirMesa', allInReach: true,
   reach: async ({tap, keypad}) => {
     await tap('MainmForm', 'Abrir Mesas');
     await keypad('frmAbrirMesa', '80');
   }},
  {name: 'message box', box: true,
   reach: async ({tap, box}) => {
     await tap('frmAbrirMesa', 'Confirmar');
     await box.waitFor();
   }},
  {name: 'table keypad', screen: 'frmSelMesa', allInReach: true,
   reach: async ({page, tap, keypad, box}) => {
     await page.getByRole('button', {name: 'OK'}).click();
     await box.waitFor({state: 'detached'});
     await tap('MainmForm', 'Pedidos');
     await keypad('frmSelMesa', '80');
   }},
  {name: 'group menu', screen: 'frmMenuPedidos', bar: ['UnimContainerPanel1'],
   reach: async ({screen, tap}) => {
     await tap('frmSelMesa', 'Confirmar');
     await screen('frmMenuPedidos').getByRole('heading', {name: 'Menu Pedidos - Mesa 80'}).waitFor();
   }},
  {name: 'products', screen: 'frmProdutos', bar: ['pnBotoes', 'pnProduto', 'pnQuantidade'],
   reach: async ({page, screen, tap}) => {
     await tap('frmMenuPedidos', 'Todos Produtos');
     const produtos = screen('frmProdutos');
     await produtos.locator('.tm-row', {hasText: 'X-BURGUER'}).click();
     await produtos.locator('[data-name="edtValor"]', {hasText: '18.90'}).waitFor();
     await produtos.locator('[data-name="UnimImage2"]').click();
     await produtos.locator('[data-name="edtValor"]', {hasText: '37.80'}).waitFor();
     await page.waitForFunction(() => [...document.querySelectorAll('.tm-current img.tm-picture')]
         .some((i) => i.complete && i.naturalWidth > 0));
   }},
  {name: 'observations', screen: 'frmProdutos', bar: ['pnBotoes'],
   reach: async ({screen}) => {
     await screen('frmProdutos').getByRole('button', {name: 'Observ.', exact: true}).click();
     await screen('frmProdutos').locator('[data-name="edtObs1"]').fill('sem cebola');
   }},
  {name: 'order review', screen: 'frmFecharPedido',
   bar: ['UnimButton2', 'UnimButton3', 'UnimButton1', 'btConfirmarPedido'],
   reach: async ({screen, tap, message}) => {
     await screen('frmProdutos').getByRole('button', {name: 'Produtos', exact: true}).click();
     await tap('frmProdutos', 'Confirmar');
     await message('Produto gravado com Sucesso!');
     await tap('frmProdutos', 'Fechar');
     await tap('frmMenuPedidos', 'Finalizar Pedido');
     await screen('frmFecharPedido').getByRole('heading', {name: 'Extrato Mesa: 80'}).waitFor();
   }},
  {name: 'open tables', screen: 'frmMesasAbertas', bar: ['UnimButton6'],
   reach: async ({screen, tap}) => {
     await tap('frmFecharPedido', 'Confirmar Pedido');
     await screen('frmFecharPedido').waitFor({state: 'detached'});
     await tap('MainmForm', 'Mesas Abertas');
     await screen('frmMesasAbertas').locator('.tm-row', {hasText: '80'}).waitFor();
   }},
  {name: 'statement', screen: 'frmExtrato', bar: ['BtReImprimir', 'btVender', 'BtNovavenda', 'UnimBitBtn1'],
   reach: async ({screen}) => {
     await screen('frmMesasAbertas').locator('.tm-row', {hasText: '80'}).click();
     await screen('frmExtrato').getByRole('heading', {name: 'Extrato Mesa: 80'}).waitFor();
     await screen('frmExtrato').locator('.tm-row', {hasText: 'X-BURGUER'}).waitFor();
   }},
  {name: 'clients', screen: 'frmClientes', bar: ['pnBotoes', 'edtBuscaCliente'],
   reach: async ({screen, tap}) => {
     await screen('frmExtrato').locator('[data-name="UnimBitBtn1"]').click();  // its own "Fechar"
     await screen('frmExtrato').waitFor({state: 'detached'});
     await tap('MainmForm', 'Clientes');
     await screen('frmClientes').locator('[data-name="edtBuscaCliente"]').pressSequentially('a');
     await screen('frmClientes').locator('.tm-row', {hasText: 'MARIANA'}).waitFor();
   }},
  {name: 'client registration', screen: 'frmClientesCadastrar', bar: ['pnBotoes'],
   reach: async ({screen, tap}) => {
     await tap('frmClientes', 'Cadastrar Novo');
     await screen('frmClientesCadastrar').getByRole('heading', {name: 'Clientes - Cadastrar'}).waitFor();
   }},
];

// What is wrong with the shown screen (or box), as texts; runs in the page.
function faults({screen, box, allInReach, bar}) {
  const found = [];
  const W = innerWidth;
  const H = innerHeight;
  const scope = box ? document.querySelector('.tm-box-layer')
                    : document.querySelector(`section.tm-form[data-name="${screen}"]`);
  if (!scope || scope.hidden) return [`${screen || 'the box'} is not shown`];
  const shown = (e) => {
    const r = e.getBoundingClientRect();
    return r.width > 0 && r.height > 0 && getComputedStyle(e).visibility !== 'hidden';
  };
  const name = (e) => e.dataset.name || `${e.tagName.toLowerCase()}.${e.className} "${e.textContent.slice(0, 24)}"`;
  const all = [...scope.querySelectorAll('*')].filter(shown);

  const page = document.scrollingElement;
  if (page.scrollWidth > W) found.push(`the page scrolls sideways (${page.scrollWidth} px)`);
  for (const e of all) {
    const r = e.getBoundingClientRect();
    if (r.left < -0.5 || r.right > W + 0.5) found.push(`${name(e)} runs past the side (${r.left}..${r.right})`);
    const style = getComputedStyle(e);
    if (/auto|scroll/.test(style.overflowX) && e.scrollWidth > e.clientWidth + 1)
      found.push(`${name(e)} scrolls sideways`);
  }

  const inReach = (e) => {
    const r = e.getBoundingClientRect();
    return r.top >= -0.5 && r.bottom <= H + 0.5 && r.left >= -0.5 && r.right <= W + 0.5;
  };
  const tappable = all.filter((e) => e.matches(
      'button:not(:disabled), input, .tm-row, img.tm-tappable'));
  if (allInReach || box) for (const e of tappable) if (!inReach(e)) found.push(`${name(e)} is out of reach`);
  for (const part of bar || []) {
    const e = scope.querySelector(`[data-name="${part}"]`);
    if (!e || !shown(e)) { found.push(`the bottom bar's ${part} is not shown`); continue; }
    for (const b of [e, ...e.querySelectorAll('button')])
      if (!inReach(b)) found.push(`the bottom bar's ${name(b)} is out of reach`);
  }

  // A list squeezed to nothing is not "shown" above: every list not hidden.
  for (const list of scope.querySelectorAll('.tm-grid')) {
    const rows = list.querySelectorAll('.tm-row');
    if (!list.checkVisibility() || !rows.length) continue;
    const box = list.getBoundingClientRect();
    const whole = (r) => {
      const b = r.getBoundingClientRect();
      return b.height > 0 && b.top >= Math.max(0, box.top) - 0.5 && b.bottom <= Math.min(H, box.bottom) + 0.5;
    };
    if (list.scrollTop > 0 ? ![...rows].some(whole) : !whole(rows[0]))
      found.push(`${name(list)} shows ${list.scrollTop > 0 ? 'no row' : 'not even its first row'} whole`);
  }

  for (const row of all.filter((e) => e.matches('.tm-row'))) {
    const outer = row.getBoundingClientRect();
    for (const part of row.querySelectorAll('*')) {
      const r = part.getBoundingClientRect();
      if (r.top < outer.top - 0.5 || r.bottom > outer.bottom + 0.5)
        found.push(`${name(part)} spills out of its row "${row.textContent.slice(0, 24)}"`);
    }
  }

  for (const e of tappable) {
    const r = e.getBoundingClientRect();
    if (r.width < 44 || r.height < 44) found.push(`${name(e)} is ${r.width}x${r.height}, under 44x44`);
  }

  // WCAG contrast of text against what lies behind it.
  const rgba = (text) => {
    const m = text.match(/[\d.]+/g).map(Number);
    return {r: m[0], g: m[1], b: m[2], a: m.length > 3 ? m[3] : 1};
  };
  const over = (top, under) => {
    const a = top.a + under.a * (1 - top.a);
    const mix = (k) => (top[k] * top.a + under[k] * under.a * (1 - top.a)) / a;
    return {r: mix('r'), g: mix('g'), b: mix('b'), a};
  };
  const background = (e) => {
    const layers = [];
    for (let at = e; at && layers.every((l) => l.a < 1); at = at.parentElement)
      layers.push(rgba(getComputedStyle(at).backgroundColor));
    return layers.reduceRight((under, top) => over(top, under), {r: 255, g: 255, b: 255, a: 1});
  };
  const luminance = ({r, g, b}) => {
    const lin = (v) => (v /= 255) <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4;
    return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b);
  };
  const texts = all.filter((e) => e.matches(
      'button:not(:disabled), .tm-box-text, .tm-display, .tm-caption') && e.textContent.trim());
  for (const e of texts) {
    const back = background(e);
    const fore = over(rgba(getComputedStyle(e).color), back);
    const [l1, l2] = [luminance(fore), luminance(back)].sort((x, y) => y - x);
    const ratio = (l1 + 0.05) / (l2 + 0.05);
    if (ratio < 4.5) found.push(`${name(e)} has contrast ${ratio.toFixed(2)}:1`);
  }
  return found;
}

run('layout', async (gestures) => {
  const {page, port} = gestures;
  const folder = process.argv[4];
  fs.mkdirSync(folder, {recursive: true});
  const missing = [];
  page.on('response', (r) => { if (r.status() >= 400) missing.push(`${r.status()} ${r.url()}`); });

  // The pictures the style sheet names for the masks and the page's loading.
  for (const picture of ['/files/loading/03.gif', '/loading/11.gif']) {
    const r = await page.request.get(`http://127.0.0.1:${port}${picture}`);
    assert.strictEqual(r.status(), 200, picture);
  }

  const found = [];
  for (const row of screens) {
    await page.setViewportSize(phones[0]);
    await row.reach(gestures);
    for (const phone of phones) {
      await page.setViewportSize(phone);
      await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
      const size = `${phone.width}x${phone.height}`;
      await page.screenshot({path: path.join(folder, `${row.name.replace(/ /g, '-')}-${size}.png`)});
      const {screen, box, allInReach, bar} = row;
      for (const fault of await page.evaluate(faults, {screen, box, allInReach, bar})) found.push(`${row.name} at ${size}: ${fault}`);
    }
  }
  assert.deepStrictEqual(found, []);
  assert.deepStrictEqual(missing, []);
}, {viewport: phones[0], hasTouch: true, isMobile: true, deviceScaleFactor: 2});
