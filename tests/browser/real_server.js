// What the browser tests of the real server share: a fresh demo database in a
// working folder with its own ../QuiravoWeb.ini, the server on a free port,
// headless Chromium on a phone-sized page, and the waiter's gestures.
'use strict';
const {spawn, execFileSync} = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const assert = require('assert');
const {chromium} = require('playwright-core');

function prepareFolder(createdb) {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'tramonda-browser-'));
  const database = path.join(root, 'demo.fdb');
  execFileSync(createdb, ['--demo', database], {stdio: 'inherit'});
  fs.mkdirSync(path.join(root, 'run'));
  fs.writeFileSync(path.join(root, 'QuiravoWeb.ini'),
                   `[Web]\r\nDatabase=${database}\r\nServidor=\r\nPorta=3050\r\nProtocolo=Local\r\n`);
  return {root, database};
}

// Resolves once the server says which port the system gave it.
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

// Debian's Chromium, headless, on a phone-sized page (options may name
// another phone); no traffic of its own (the machine's closed network refuses it).
function launchChromium(profile, options = {}) {
  return chromium.launchPersistentContext(profile, Object.assign({
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-background-networking',
           '--disable-component-update', '--disable-sync', '--no-first-run'],
    viewport: {width: 390, height: 844},
  }, options));
}

// The gestures of a waiter on the page.
function waiter(page) {
  const screen = (name) => page.locator(`section.tm-form[data-name="${name}"]`);
  const tap = (name, caption) =>
    screen(name).getByRole('button', {name: caption, exact: true}).click();
  const box = page.locator('.tm-box-text');
  // Waits for a message box with this text and closes it.
  const message = async (text) => {
    await box.waitFor();
    assert.strictEqual(await box.textContent(), text);
    await page.getByRole('button', {name: 'OK'}).click();
    await box.waitFor({state: 'detached'});
  };
  const keypad = async (name, number) => {
    for (const digit of number) await tap(name, digit);
    await screen(name).locator('[data-name="edtMesa"]', {hasText: number}).waitFor();
  };
  return {
    screen,
    tap,
    box,
    message,
    keypad,
    // From the main menu: "Abrir Mesas" for that table, back on the main menu.
    async openTable(number) {
      await tap('MainmForm', 'Abrir Mesas');
      await keypad('frmAbrirMesa', number);
      await tap('frmAbrirMesa', 'Confirmar');
      await message('Mesa Aberta com Sucesso!');
    },
    // From the main menu: "Pedidos" for that open table, up to its group menu.
    async startOrder(number) {
      await tap('MainmForm', 'Pedidos');
      await keypad('frmSelMesa', number);
      await tap('frmSelMesa', 'Confirmar');
    },
    // On the products screen: a tap on the product's row, until it is the chosen one.
    async chooseProduct(name) {
      const produtos = screen('frmProdutos');
      await produtos.locator('.tm-row', {hasText: name}).click();
      await produtos.locator('[data-name="edtProduto"]', {hasText: name}).waitFor();
    },
    // Back to the main menu, whatever is shown: boxes answered, screens closed.
    async home() {
      const top = page.locator('section.tm-form:not([hidden])');
      for (let step = 0; step < 10; ++step) {
        await page.waitForFunction(() => !document.querySelector('.tm-taken'));
        if (await box.count()) {
          await page.locator('.tm-box-button').last().click();
          await box.waitFor({state: 'detached'});
          continue;
        }
        const name = await top.getAttribute('data-name');
        if (name === 'MainmForm') return;
        if (name === 'frmProdutos') await tap('frmProdutos', 'Fechar');
        else await top.locator('.tm-close').click();
        await page.locator(`section.tm-form[data-name="${name}"]:not([hidden])`).waitFor({state: 'detached'});
      }
      throw new Error('the main menu did not come back');
    },
    async signIn(code, store, password) {
      await page.locator('[data-name="edtUsuario"]').fill(code);
      await page.locator('[data-name="edtLoja"]').fill(store);
      await page.locator('[data-name="edtSenha"]').fill(password);
      await page.getByRole('button', {name: 'Entrar'}).click();
    },
  };
}

// Runs test({page, port, database, errors, ...gestures}) against a fresh server
// and page (browser: options of launchChromium); cleans everything up; exits
// the process with 1 on a failure.
// Usage of a test script: node <script> <tramonda binary> <tramonda-createdb binary> [...]
function run(name, test, browser = {}) {
  (async () => {
    const [binary, createdb] = process.argv.slice(2);
    const {root, database} = prepareFolder(createdb);
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'tramonda-chromium-'));
    let server;
    let context;
    try {
      const started = await startServer(binary, path.join(root, 'run'));
      server = started.server;
      context = await launchChromium(profile, browser);
      const page = context.pages()[0] || await context.newPage();
      const errors = [];
      page.on('pageerror', (e) => errors.push(e.message));
      // Whatever the page's policy refuses shows as a console message.
      page.on('console', (m) => { if (/Content Security Policy/.test(m.text())) errors.push(m.text()); });
      await page.goto(`http://127.0.0.1:${started.port}/`);
      await test(Object.assign({page, port: started.port, database, errors}, waiter(page)));
      assert.deepStrictEqual(errors, []);
      console.log(`${name} passed`);
    } finally {
      if (context) await context.close();
      if (server) await stopServer(server);
      fs.rmSync(profile, {recursive: true, force: true});
      fs.rmSync(root, {recursive: true, force: true});
    }
  })().catch((e) => {
    console.error(e);
    process.exit(1);
  });
}

module.exports = {run, launchChromium, prepareFolder, startServer, stopServer};
