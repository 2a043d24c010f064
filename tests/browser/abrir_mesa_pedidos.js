// Opening a table and taking an order for it, in headless Chromium against the
// real server on a fresh demo database: sign-in, "Abrir Mesas", the number on
// the keypad, "Confirmar", then "Pedidos" through the table keypad to the
// group menu.
// Usage: node abrir_mesa_pedidos.js <tramonda binary> <tramonda-createdb binary>
'use strict';
const {spawn, execFileSync} = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const assert = require('assert');
const {chromium} = require('playwright-core');

// A working folder with its own ../QuiravoWeb.ini naming a fresh demo database.
function prepareFolder(createdb) {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'tramonda-abrir-mesa-'));
  const database = path.join(root, 'demo.fdb');
  execFileSync(createdb, ['--demo', database], {stdio: 'inherit'});
  fs.mkdirSync(path.join(root, 'run'));
  fs.writeFileSync(path.join(root, 'QuiravoWeb.ini'),
                   `[Web]\r\nDatabase=${database}\r\nServidor=\r\nPorta=3050\r\nProtocolo=Local\r\n`);
  return root;
}

// The server on a port the system picks; resolves once it says which.
function startServer(binary, cwd) {
  return new Promise((resolve, reject) => {
    const env = Object.assign({}, process.env, {
      TRAMONDA_PORT: '0', TRAMONDA_SESSION_WAIT_MS: '0', TRAMONDA_LOG_REQUESTS: '0'});
    const server = spawn(binary, [], {cwd, env, stdio: ['ignore', 'inherit', 'pipe']});
    server.on('error', reject);
    server.on('exit', (code) => reject(new Error(`the server ended with ${code}`)));
    let said = '';
    server.stderr.on('data', (data) => {
      said += String(data);
      const port = /serving on port (\d+)/.exec(said);
      if (port) resolve({server, port: parseInt(port[1], 10)});
    });
  });
}

function stopServer(server) {
  return new Promise((resolve) => {
    if (server.exitCode !== null) return resolve();
    server.removeAllListeners('exit');
    server.on('exit', resolve);
    server.kill('SIGTERM');
  });
}

async function main() {
  const [binary, createdb] = process.argv.slice(2);
  const root = prepareFolder(createdb);
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'tramonda-chromium-'));
  let server;
  let context;
  try {
    const started = await startServer(binary, path.join(root, 'run'));
    server = started.server;
    context = await chromium.launchPersistentContext(profile, {
      executablePath: '/usr/bin/chromium',
      headless: true,
      args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-background-networking',
             '--disable-component-update', '--disable-sync', '--no-first-run'],
      viewport: {width: 390, height: 844},
    });
    const page = context.pages()[0] || await context.newPage();
    const errors = [];
    page.on('pageerror', (e) => errors.push(e.message));
    const screen = (name) => page.locator(`section.tm-form[data-name="${name}"]`);
    const tap = (name, caption) => screen(name).getByRole('button', {name: caption, exact: true}).click();
    const box = page.locator('.tm-box-text');
    async function message(text) {
      await box.waitFor();
      assert.strictEqual(await box.textContent(), text);
      await page.getByRole('button', {name: 'OK'}).click();
      await box.waitFor({state: 'detached'});
    }
    async function keypad(name, number) {
      for (const digit of number) await tap(name, digit);
      await screen(name).locator('[data-name="edtMesa"]', {hasText: number}).waitFor();
    }

    await page.goto(`http://127.0.0.1:${started.port}/m`);
    await page.locator('[data-name="edtUsuario"]').fill('001');
    await page.locator('[data-name="edtLoja"]').fill('001');
    await page.locator('[data-name="edtSenha"]').fill('123');
    await page.getByRole('button', {name: 'Entrar'}).click();
    await screen('MainmForm').getByRole('heading', {name: 'Restaurante Ostrelo Centro'}).waitFor();

    // Opening the table 12 brings the main menu back.
    await tap('MainmForm', 'Abrir Mesas');
    await screen('frmAbrirMesa').getByRole('heading', {name: 'Abrir Mesa'}).waitFor();
    const zero = await screen('frmAbrirMesa').getByRole('button', {name: '0', exact: true}).boundingBox();
    const nine = await screen('frmAbrirMesa').getByRole('button', {name: '9', exact: true}).boundingBox();
    assert.ok(nine.height >= 48, `key height ${nine.height}`);
    assert.ok(zero.width > 1.5 * nine.width, `the 0 key is ${zero.width} wide, the 9 key ${nine.width}`);
    await keypad('frmAbrirMesa', '12');
    await tap('frmAbrirMesa', 'Confirmar');
    await message('Mesa Aberta com Sucesso!');
    await screen('MainmForm').waitFor();
    assert.strictEqual(await screen('frmAbrirMesa').count(), 0);

    // Ordering for it: the keypad finds the table and shows its group menu.
    await tap('MainmForm', 'Pedidos');
    await screen('frmSelMesa').getByRole('heading', {name: 'Selecionar Mesa'}).waitFor();
    await keypad('frmSelMesa', '12');
    await tap('frmSelMesa', 'Confirmar');
    await screen('frmMenuPedidos').getByRole('heading', {name: 'Menu Pedidos - Mesa 12'}).waitFor();
    for (const group of ['ADICIONAIS', 'LANCHES', 'SOBREMESAS'])
      assert.ok(await screen('frmMenuPedidos').getByRole('button', {name: group}).isVisible(), group);
    assert.ok(await screen('frmMenuPedidos').getByRole('button', {name: 'Finalizar Pedido'}).isVisible());

    assert.deepStrictEqual(errors, []);
    console.log('abrir mesa and pedidos passed');
  } finally {
    if (context) await context.close();
    if (server) await stopServer(server);
    fs.rmSync(profile, {recursive: true, force: true});
    fs.rmSync(root, {recursive: true, force: true});
  }
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
