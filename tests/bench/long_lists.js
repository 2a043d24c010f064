// Long lists in headless Chromium on a 360x640 phone against the real server:
// 20,000 active clients listed by one search, a tap on one of those rows, and
// the statement's tap over an open-tables list of 150 tables. Times run from
// the event's request to the frame after the page shows its answer, as ratios
// to anchors of the same run: JSON.parse of the same answer in the page, a
// 100-row list of the same screen, a tap on one of its rows.
// Run by hand: node tests/bench/long_lists.js build/server/tramonda build/db/tramonda-createdb
'use strict';
const {execFileSync} = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const {launchChromium, prepareFolder, startServer, stopServer} = require('../browser/real_server');

const kClients = 20000;
const kTables = 150;
const kRounds = 5;
const kSyllables = ['BA', 'CE', 'DI', 'LO', 'MA', 'NU', 'RA', 'TE', 'VO', 'ZI'];

// 100 first names, each with 200 surnames: every name holds an "A"; a surname lists 100.
const firstName = (k) => kSyllables[Math.floor(k / 10)] + kSyllables[k % 10] + 'NA';
const surname = (j) => kSyllables[j % 10] + kSyllables[Math.floor(j / 10) % 10] +
                       kSyllables[Math.floor(j / 100) % 10];

function fillDatabase(database) {
  const lines = ['set autoddl off;'];
  for (let i = 0; i < kClients; ++i) {
    const nome = `${firstName(i % 100)} ${surname(Math.floor(i / 100))}`;
    const celular = `119${String(10000000 + i * 37)}`;
    lines.push(`insert into clientes (cdclie, nome, fantasia, celres, status, tipo) values` +
               ` (${1000 + i}, '${nome}', '${nome}', '${celular}', 'A', 'F');`);
  }
  for (let t = 1; t <= kTables; ++t)
    lines.push(`insert into cabespera (mesa, cdclie, nome, totalvenda) values` +
               ` ('${t}', ${1000 + t}, '${firstName(t % 100)} ${surname(t)}', ${t * 10.5});`);
  for (let item = 1; item <= 20; ++item)
    lines.push(`insert into mercespera (mesa, item, cdmrc, descrmerc, qtde, prvenda, desconto)` +
               ` values ('1', ${item}, '101', 'X-BURGUER', 1, 18.90, 0);`);
  lines.push('commit;');
  execFileSync('isql-fb', ['-q', '-user', 'SYSDBA', database], {input: lines.join('\n') + '\n'});
}

const median = (values) => values.slice().sort((a, b) => a - b)[Math.floor(values.length / 2)];

// The page's requests, timed where the page starts them.
function timeRequests() {
  const fetched = window.fetch;
  window.benchEvents = [];
  window.fetch = (url, options) => {
    if (!String(url).endsWith('/m/event')) return fetched(url, options);
    const event = {start: performance.now()};
    window.benchEvents.push(event);
    return fetched(url, options).then((r) => {
      event.answered = performance.now();
      return r;
    });
  };
}

// Resolves with the time of the frame after the grid holds from `count` to
// `count` + 10 rows (the demo's own clients may join a search).
function gridHolds({selector, count}) {
  return new Promise((done) => {
    const grid = document.querySelector(selector);
    const rows = grid.getElementsByClassName('tm-row');
    const holds = () => rows.length >= count && rows.length <= count + 10;
    const frame = () => requestAnimationFrame(() => requestAnimationFrame(() => done(performance.now())));
    if (holds()) return frame();
    const watch = new MutationObserver(() => {
      if (!holds()) return;
      watch.disconnect();
      frame();
    });
    watch.observe(grid, {childList: true, subtree: true});
  });
}

// Resolves with the time of the frame after the grid marks the row showing `text` current.
function markedCurrent({selector, text}) {
  return new Promise((done) => {
    const check = () => {
      const current = document.querySelector(`${selector} .tm-current`);
      if (current && current.textContent.includes(text) && !document.querySelector('.tm-taken'))
        return requestAnimationFrame(() => done(performance.now()));
      requestAnimationFrame(check);
    };
    check();
  });
}

const lastEventStart = (page) => page.evaluate(() => window.benchEvents[window.benchEvents.length - 1].start);

async function bench(page) {
  const answers = [];  // in the order of the events: one is under way at a time
  page.on('response', async (r) => {
    if (!r.url().endsWith('/m/event')) return;
    const at = answers.push(null) - 1;
    answers[at] = await r.text();
  });
  const lastAnswer = async () => {
    const sent = await page.evaluate(() => window.benchEvents.length);
    while (!answers[sent - 1]) await new Promise((done) => setTimeout(done, 10));
    return answers[sent - 1];
  };
  const idle = () => page.waitForFunction(() => !document.querySelector('.tm-taken'));

  await page.locator('[data-name="edtUsuario"]').fill('001');
  await page.locator('[data-name="edtLoja"]').fill('001');
  await page.locator('[data-name="edtSenha"]').fill('123');
  await page.getByRole('button', {name: 'Entrar'}).click();
  await page.getByRole('button', {name: 'Clientes', exact: true}).click();
  const screen = 'section.tm-form[data-name="frmClientes"]';
  const grid = `${screen} [data-name="UnimDBGrid1"]`;
  const search = page.locator(`${screen} [data-name="edtBuscaCliente"]`);

  // A search, from its event's request to the frame after its rows show.
  const searched = async (text, count) => {
    await idle();
    const holds = page.evaluate(gridHolds, {selector: grid, count});
    await search.fill(text);
    const at = await holds;
    return at - await lastEventStart(page);
  };
  // A tap on the row showing `text`, from its request to the frame after its mark.
  const tapped = async (text) => {
    const row = page.locator(`${grid} .tm-row`, {hasText: text});
    await row.scrollIntoViewIfNeeded();
    await idle();
    const marked = page.evaluate(markedCurrent, {selector: grid, text});
    await row.click();
    const at = await marked;
    return {ms: at - await lastEventStart(page), bytes: Buffer.byteLength(await lastAnswer())};
  };

  const small = surname(123);
  const shownSmall = [], shownLong = [], parse = [], tapSmall = [], tapLong = [];
  let longAnswer = '';
  for (let round = 0; round < kRounds; ++round) {
    shownSmall.push(await searched(small, 100));
    tapSmall.push((await tapped(`${firstName(round * 7)} ${small}`)).ms);
    shownLong.push(await searched('A', kClients));
    longAnswer = await lastAnswer();
  }
  parse.push(...await page.evaluate(({text, rounds}) => {
    const times = [];
    for (let i = 0; i < rounds; ++i) {
      const start = performance.now();
      JSON.parse(text);
      times.push(performance.now() - start);
    }
    return times;
  }, {text: longAnswer, rounds: kRounds}));
  const tapBytes = [];
  for (const at of [3, 9000, 19990]) {
    const name = `${firstName(at % 100)} ${surname(Math.floor(at / 100))}`;
    const tap = await tapped(name);
    tapLong.push(tap.ms);
    tapBytes.push(tap.bytes);
  }

  // The statement's tap over the open-tables list.
  await idle();
  await page.locator(`${screen} [data-name="btConfirmarPedido"]`).click();
  await page.getByRole('button', {name: 'Mesas Abertas', exact: true}).click();
  const mesas = page.locator('section.tm-form[data-name="frmMesasAbertas"] .tm-row');
  await page.waitForFunction((n) => document.querySelectorAll(
      'section.tm-form[data-name="frmMesasAbertas"] .tm-row').length === n, kTables);
  await idle();
  await mesas.filter({hasText: surname(1)}).click();
  await page.locator('section.tm-form[data-name="frmExtrato"] .tm-row').first().waitFor();
  const statement = await lastAnswer();
  const list = (JSON.parse(statement).controls || []).find((c) => c.name === 'UnimDBGrid1' && c.kind === 'dbgrid' &&
                                                         c.columns.length === 3);
  await idle();
  await page.locator('section.tm-form[data-name="frmExtrato"] .tm-row').nth(4).click();
  await idle();
  const statementRow = await lastAnswer();

  const kB = (bytes) => `${(bytes / 1024).toFixed(1)} kB`;
  const ms = (v) => `${v.toFixed(1)} ms`;
  const anchorParse = median(parse), anchorSmall = median(shownSmall), anchorTap = median(tapSmall);
  console.log(`long lists: ${kClients} active clients, ${kTables} open tables, medians of ${kRounds}`);
  console.log(`  anchor: JSON.parse of the ${kClients}-row answer (${kB(Buffer.byteLength(longAnswer))}): ${ms(anchorParse)}`);
  console.log(`  anchor: a 100-row list shown: ${ms(anchorSmall)}; a tap on one of its rows: ${ms(anchorTap)}`);
  const long = median(shownLong);
  console.log(`  ${kClients} rows shown: ${ms(long)} = ${(long / anchorParse).toFixed(1)}x the parse,` +
              ` ${(long / anchorSmall).toFixed(1)}x the 100-row list (goal: within 1 s)`);
  const tap = median(tapLong);
  console.log(`  a tap on a row of the ${kClients}: answer ${kB(Math.max(...tapBytes))}, ${ms(tap)} =` +
              ` ${(tap / anchorTap).toFixed(1)}x the tap on the 100-row list (goal: under 2 kB and 50 ms)`);
  console.log(`  the statement's tap over the open tables: answer ${kB(Buffer.byteLength(statement))},` +
              ` of it the open-tables list ${kB(Buffer.byteLength(JSON.stringify(list || {})))}` +
              ` (${list && list.rows ? 'its rows sent again' : 'its current row only'})`);
  console.log(`  a tap on a row of the statement over the open tables: answer ${kB(Buffer.byteLength(statementRow))}`);
}

(async () => {
  const [binary, createdb] = process.argv.slice(2).map((p) => path.resolve(p));
  const {root, database} = prepareFolder(createdb);
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'tramonda-chromium-'));
  let server;
  let context;
  try {
    fillDatabase(database);
    const started = await startServer(binary, path.join(root, 'run'));
    server = started.server;
    context = await launchChromium(profile, {viewport: {width: 360, height: 640}, hasTouch: true,
                                             isMobile: true, deviceScaleFactor: 2});
    await context.addInitScript(timeRequests);
    const page = context.pages()[0] || await context.newPage();
    await page.goto(`http://127.0.0.1:${started.port}/`);
    page.setDefaultTimeout(120000);
    await bench(page);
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
