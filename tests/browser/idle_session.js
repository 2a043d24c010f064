// A session whose page sent nothing for the idle bound ends on the real
// server; the phone's next tap finds it gone, and the page loads again at the
// sign-in as after a restart, under a new session.
'use strict';
const assert = require('assert');
const {run} = require('./real_server');

// Longer than a loaded machine takes from the page's load to the sign-in's tap,
// which must still find the session.
const kMaxIdleMs = 6000;
process.env.TRAMONDA_SESSION_MAX_IDLE_MS = String(kMaxIdleMs);
process.env.TRAMONDA_SESSION_MANAGER_MS = '100';

run('idle session', async ({page, screen, tap, signIn}) => {
  const sessionCookie = async () =>
    (await page.context().cookies()).find((c) => c.name === 'tramonda_sid').value;
  const menu = () =>
    screen('MainmForm').getByRole('heading', {name: 'Restaurante Ostrelo Centro'}).waitFor();
  await signIn('001', '001', '123');
  await menu();
  const signedIn = await sessionCookie();

  await page.waitForTimeout(kMaxIdleMs + 1500);
  const reloaded = page.waitForEvent('load');
  await tap('MainmForm', 'Abrir Mesas');
  await reloaded;
  await screen('UnimLoginForm1').waitFor();
  assert.strictEqual(await screen('MainmForm').count(), 0);
  assert.strictEqual(await screen('frmAbrirMesa').count(), 0);
  assert.notStrictEqual(await sessionCookie(), signedIn);

  await signIn('001', '001', '123');
  await menu();
}, {viewport: {width: 360, height: 640}, hasTouch: true, isMobile: true});
