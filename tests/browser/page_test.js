// The page in headless Chromium against the tests' own server: loads /m,
// types into entries, taps buttons and reads the answers and message boxes.
// Usage: node page_test.js <test server binary>
'use strict';
const {spawn} = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const assert = require('assert');
const {launchChromium} = require('./real_server');

function startServer(binary) {
  return new Promise((resolve, reject) => {
    const server = spawn(binary, [], {stdio: ['ignore', 'pipe', 'inherit']});
    server.on('error', reject);
    server.stdout.once('data', (data) => resolve({server, port: parseInt(String(data), 10)}));
  });
}

async function main() {
  const {server, port} = await startServer(process.argv[2]);
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'tramonda-chromium-'));
  let context;
  try {
    context = await launchChromium(profile);
    const page = context.pages()[0] || await context.newPage();
    const errors = [];
    page.on('pageerror', (e) => errors.push(e.message));
    page.on('console', (m) => { if (/Content Security Policy/.test(m.text())) errors.push(m.text()); });

    // A desktop address lands on the mobile application.
    await page.goto(`http://127.0.0.1:${port}/`);
    assert.strictEqual(new URL(page.url()).pathname, '/m');
    assert.strictEqual(await page.title(), 'Ostrelo');
    const entrar = page.getByRole('button', {name: 'Entrar'});
    await entrar.waitFor();
    assert.strictEqual(await page.locator('#loading').isHidden(), true);
    // The server's style element is let in by the page's policy.
    assert.strictEqual(await page.locator('#loading').evaluate((e) => getComputedStyle(e).color),
                       'rgb(255, 0, 0)');

    // Upper case as typed; the password stays as typed.
    const usuario = page.locator('[data-name="edtUsuario"]');
    await usuario.pressSequentially('joão');
    assert.strictEqual(await usuario.inputValue(), 'JOÃO');
    assert.strictEqual(await usuario.getAttribute('placeholder'), 'CÓDIGO GARÇOM');
    await page.locator('[data-name="edtSenha"]').fill('Segredo');
    await entrar.click();
    const box = page.locator('.tm-box-text');
    await box.waitFor();
    assert.strictEqual(await box.textContent(), 'Olá, JOÃO (Segredo)');
    await page.getByRole('button', {name: 'OK'}).click();
    await box.waitFor({state: 'detached'});

    // Another screen over the first; boxes keep their line breaks.
    await page.getByRole('button', {name: 'Menu'}).click();
    await page.getByRole('heading', {name: 'Menu de Teste'}).waitFor();
    assert.strictEqual(await page.locator('[data-name="lblMostrada"]:visible').textContent(), 'Mostrada 1');
    await page.getByRole('button', {name: 'Duas'}).click();
    await box.waitFor();
    assert.strictEqual(await box.textContent(), 'Primeira');
    await page.getByRole('button', {name: 'OK'}).click();
    assert.strictEqual(await box.textContent(), 'Linha 1\r\nLinha 2');
    await page.getByRole('button', {name: 'OK'}).click();

    // A reload shows the same session as it was.
    await page.reload();
    await page.getByRole('heading', {name: 'Menu de Teste'}).waitFor();

    // Touch targets are big enough for a thumb.
    const size = await page.getByRole('button', {name: 'Perguntar'}).boundingBox();
    assert.ok(size.height >= 48, `button height ${size.height}`);

    // A question answers through its callback.
    await page.getByRole('button', {name: 'Perguntar'}).click();
    await page.getByRole('button', {name: 'Sim'}).click();
    await page.locator('[data-name="lblResposta"]:visible', {hasText: 'sim'}).waitFor();
    assert.deepStrictEqual(errors, []);
    console.log('page test passed');
  } finally {
    if (context) await context.close();
    server.kill('SIGTERM');
    fs.rmSync(profile, {recursive: true, force: true});
  }
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
