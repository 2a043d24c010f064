// A finger on the page: real touch taps through Chromium's DevTools
// (Input.dispatchTouchEvent), each stamped with the time it is meant to be
// made, so the page measures the gaps the test means whatever the test's own
// delays. A tap's target is found just before its time: it may be on a
// screen that only the tap before brings.
'use strict';

function finger(page) {
  let session = null;
  const cdp = async () => (session = session || await page.context().newCDPSession(page));

  // The middle of what the locator finds once it shows.
  const middle = async (target) => {
    await target.waitFor({state: 'visible'});
    const b = await target.boundingBox();
    return {x: b.x + b.width / 2, y: b.y + b.height / 2};
  };

  // A tap at the point, made at `at` (ms since the epoch). Both halves go at
  // once, as Playwright's own tap sends them: Chromium then makes them a tap.
  const tapAt = async ({x, y}, at) => {
    const c = await cdp();
    const timestamp = at / 1000;
    await Promise.all([
      c.send('Input.dispatchTouchEvent', {type: 'touchStart', touchPoints: [{x, y}], timestamp}),
      c.send('Input.dispatchTouchEvent', {type: 'touchEnd', touchPoints: [], timestamp}),
    ]);
  };

  // Taps [{target: locator, after: ms after the tap before}]; the first one
  // now. Answers: the points tapped, and how late the test made each tap
  // (the page still sees it at its time, as a busy phone would).
  const taps = async (steps) => {
    const points = [];
    const late = [];
    let at = 0;
    for (const [i, step] of steps.entries()) {
      const point = await middle(step.target);
      at = i ? at + step.after : Date.now();
      const wait = at - Date.now();
      if (wait > 0) await new Promise((done) => setTimeout(done, wait));
      late.push(Math.max(0, Date.now() - at));
      await tapAt(point, at);
      points.push(point);
    }
    return {points, late};
  };

  return {middle, tapAt, taps};
}

module.exports = {finger};
