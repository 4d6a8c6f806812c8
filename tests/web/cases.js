'use strict';
// The browser cases: the desktop suite's behaviour where it applies to a
// page, and what only a page has (device scale, the DOM mirror, the end of
// the program). Tables instead of near-copies.

const assert = require('node:assert/strict');
const h = require('./harness');

const TAB_ORDER = ['青', '黄', '赤', 'リセット', '閉じる(C)', '連続', 'scroll bar', '自動：開始', '自動：終了'];

// Keys from the first view, and the lamp lit afterwards (as on the desktop).
const KEY_PRESSES = [
  [['Enter'], 'blue'],
  [['Space'], 'blue'],
  [['Tab', 'Space'], 'yellow'],
  [['Tab', 'Tab', 'Enter'], 'red'],
  [[...Array(9).fill('Tab'), 'Enter'], 'blue'],
  [[...Array(7).fill('Shift+Tab'), 'Space'], 'red'],
  [[...Array(9).fill('Shift+Tab'), 'Space'], 'blue'],
  [[...Array(11).fill('Tab'), 'Space'], 'red'],
  [['ArrowRight', 'Space'], 'yellow'],
  [['ArrowDown', 'ArrowDown', 'Enter'], 'red'],
  [['ArrowRight', 'ArrowLeft', 'Space'], 'blue'],
  [['Tab', 'ArrowUp', 'Space'], 'blue'],
  [['Enter', 'Tab', 'Tab', 'Tab', 'Space'], 'none'],
  [['Enter', 'ArrowRight', 'ArrowDown', 'ArrowRight', 'Enter'], 'none'],
];

// Focus walks from 青, with the control that has the focus after each key.
const FOCUS_WALKS = {
  'Tab': [...TAB_ORDER.slice(1), TAB_ORDER[0]].map((name) => ['Tab', name]),
  'Shift+Tab': [...TAB_ORDER].reverse().map((name) => ['Shift+Tab', name]),
  'arrows': [['ArrowRight', '黄'], ['ArrowDown', '赤'], ['ArrowDown', 'リセット'], ['ArrowRight', '閉じる(C)'],
    ['ArrowRight', '連続'], ['ArrowLeft', '閉じる(C)'], ['ArrowUp', 'リセット'], ['ArrowRight', '閉じる(C)'],
    ['ArrowRight', '連続'], ['ArrowDown', 'scroll bar'], ['Tab', '自動：開始'], ['ArrowRight', '自動：終了'],
    ['ArrowDown', '青'], ['ArrowUp', '自動：終了'], ['ArrowLeft', '自動：開始'], ['ArrowUp', 'scroll bar']],
};

// Keys on the scroll bar (reached with six Tabs; its position starts at
// 1000) and the position after each.
const SCROLL_KEYS = [
  ['Home', 1], ['ArrowRight', 2], ['ArrowDown', 3], ['PageDown', 103], ['ArrowLeft', 102], ['ArrowUp', 101],
  ['PageUp', 1], ['End', 1000], ['PageDown', 1000], ['PageUp', 900],
];

// Every road out of the program, each from a fresh page.
const CLOSINGS = {
  '閉じる(C) clicked': async (page) => h.clickButton(page, '閉じる(C)'),
  'Alt+C': async (page) => page.keyboard.press('Alt+KeyC'),
  'C': async (page) => page.keyboard.press('KeyC'),
  'Tab to 閉じる(C) and Space': async (page) => {
    for (let i = 0; i < 4; ++i) await page.keyboard.press('Tab');
    await page.keyboard.press('Space');
  },
  'while stepping at 1 ms': async (page) => {
    await toScrollBar(page);
    await page.keyboard.press('Home');
    await h.clickButton(page, '自動：開始');
    await page.waitForTimeout(300);
    await h.clickButton(page, '閉じる(C)');
  },
};

const ALLOWED_REQUESTS = ['', 'shingo.js', 'shingo.wasm', 'shingo-gothic.woff2'];

async function lit(page) {
  const pixels = await h.litLamps(page);
  const mirror = await h.litByMirror(page);
  const names = { blue: '青', yellow: '黄', red: '赤' };
  assert.deepEqual(mirror, pixels.map((p) => names[p]), 'the mirror tells the lamps the canvas shows');
  return pixels.length === 0 ? 'none' : pixels.join('+');
}

async function toScrollBar(page) {
  for (let i = 0; i < 6; ++i) await page.keyboard.press('Tab');
  await h.waitFor('the scroll bar to have the focus', async () => (await h.focusedName(page)) === 'scroll bar');
}

async function sliderValue(page) {
  return Number(await page.locator('[role="slider"]').getAttribute('aria-valuenow'));
}

// Records, in the page, when each lamp's description turns to 点灯.
async function recordSteps(page) {
  await page.evaluate(() => {
    window.shingoSteps = [];
    window.shingoReleases = [];
    document.addEventListener('mouseup', () => window.shingoReleases.push(performance.now()), true);
    const observer = new MutationObserver((records) => {
      for (const record of records) {
        if (record.target.getAttribute('aria-description') === '点灯')
          window.shingoSteps.push([record.target.getAttribute('aria-label'), performance.now()]);
      }
    });
    for (const lamp of document.querySelectorAll('[role="img"]'))
      observer.observe(lamp, { attributes: true, attributeFilter: ['aria-description'] });
    window.shingoStepObserver = observer;
  });
}

// Checks that every pixel of each lamp's square is the face, the pen or
// the lamp's fill (no blended edge anywhere), and that each CSS pixel is a
// uniform block of scale x scale device pixels.
async function assertLampsSharp(page, scale) {
  const canvasSize = await page.evaluate(() => {
    const c = document.querySelector('canvas.shingo-canvas');
    return [c.width, c.height, c.style.width, c.style.height];
  });
  assert.deepEqual(canvasSize, [h.CLIENT.width * scale, h.CLIENT.height * scale,
    h.CLIENT.width + 'px', h.CLIENT.height + 'px'], 'CSS size and device-pixel backing store');
  await h.clickButton(page, '青');
  await h.settle(page);
  for (const [name, lamp] of Object.entries(h.LAMPS)) {
    const image = await h.grab(page, lamp.rect);
    const fill = name === 'blue' ? lamp.lit : lamp.dark;
    const allowed = [h.FACE, [0, 0, 0], fill];
    let fillPixels = 0;
    for (let y = 0; y < image.height; ++y) {
      for (let x = 0; x < image.width; ++x) {
        const p = h.pixel(image, x, y);
        assert.ok(allowed.some((a) => h.same(a, p)), `${name} lamp pixel (${x}, ${y}) is ${p}`);
        if (h.same(p, fill)) ++fillPixels;
        const block = h.pixel(image, x - (x % scale), y - (y % scale));
        assert.ok(h.same(block, p), `${name} lamp: device pixel (${x}, ${y}) differs within its CSS pixel`);
      }
    }
    assert.ok(fillPixels > 0.6 * image.width * image.height, `${name} lamp is filled`);
  }
}

const all = [
  {
    name: 'first view: title, size, dark lamps, focus on 青, icon, nothing else fetched',
    async run({ browser, url, log }) {
      const page = await h.openProgram(browser, url, log);
      assert.equal(await page.title(), 'Form1');
      assert.equal(await page.evaluate(() => crossOriginIsolated), true, 'the page is cross-origin isolated');
      assert.equal(await lit(page), 'none');
      const corner = await h.grab(page, [2, 2, 1, 1]);
      assert.deepEqual(h.pixel(corner, 0, 0), h.FACE, 'the window is button face');
      assert.equal(await h.focusedName(page), '青', 'the program has the focus, on 青');
      const icon = await page.evaluate(() => document.querySelector('link[rel="icon"]').href);
      assert.match(icon, /^data:image\/png;base64,/, 'the favicon is the program icon');
      for (const request of log.requests) {
        if (request.startsWith('data:') || request.startsWith('blob:')) continue;
        const file = new URL(request).pathname.slice(1);
        assert.ok(ALLOWED_REQUESTS.includes(file), 'fetched ' + request);
      }
    },
  },
  {
    name: 'every button lights its lamp (mouse), 連続 steps blue, yellow, red',
    async run({ browser, url, log }) {
      const page = await h.openProgram(browser, url, log);
      const presses = [['青', 'blue'], ['黄', 'yellow'], ['赤', 'red'], ['リセット', 'none'], ['連続', 'blue'],
        ['連続', 'yellow'], ['連続', 'red'], ['連続', 'blue'], ['自動：終了', 'blue']];
      for (const [caption, expected] of presses) {
        await h.clickButton(page, caption);
        await h.waitFor(`${expected} after ${caption}`, async () => (await lit(page)) === expected);
      }
      // A press that leaves the button before the release does not click.
      const [x, y, w, hh] = h.BUTTONS['赤'];
      const box = await page.locator('canvas.shingo-canvas').boundingBox();
      await page.mouse.move(box.x + x + w / 2, box.y + y + hh / 2);
      await page.mouse.down();
      await page.mouse.move(box.x + x + w / 2, box.y + 240);
      await page.mouse.up();
      await h.settle(page);
      assert.equal(await lit(page), 'blue', 'a press dragged off 赤 and released does not click');
    },
  },
  {
    name: 'keys press the focused button (the desktop table)',
    async run({ browser, url, log }) {
      const page = await h.openProgram(browser, url, log);
      for (const [keys, expected] of KEY_PRESSES) {
        await page.reload();
        await page.waitForFunction(() => document.activeElement?.getAttribute('aria-label') === '青');
        for (const key of keys) await page.keyboard.press(key);
        await h.settle(page);
        assert.equal(await lit(page), expected, keys.join(' '));
      }
    },
  },
  {
    name: 'the focus walks with Tab, Shift+Tab and arrows',
    async run({ browser, url, log }) {
      const page = await h.openProgram(browser, url, log);
      for (const [walk, steps] of Object.entries(FOCUS_WALKS)) {
        await page.reload();
        await page.waitForFunction(() => document.activeElement?.getAttribute('aria-label') === '青');
        for (const [index, [key, expected]] of steps.entries()) {
          await page.keyboard.press(key);
          await h.waitFor(`${walk} #${index + 1}: focus on ${expected}`,
            async () => (await h.focusedName(page)) === expected);
        }
      }
    },
  },
  {
    name: 'scroll bar keys move the position, the readout and the mirror',
    async run({ browser, url, log }) {
      const page = await h.openProgram(browser, url, log);
      await toScrollBar(page);
      for (const [key, position] of SCROLL_KEYS) {
        await page.keyboard.press(key);
        await h.waitFor(`${key} to move to ${position}`, async () => (await sliderValue(page)) === position);
        assert.equal(await page.locator('#shingo [role="status"]').textContent(), String(position),
          'the readout after ' + key);
      }
    },
  },
  {
    name: 'stepping at 1000 ms: blue, yellow, red, a second apart, the first a second after 自動：開始',
    async run({ browser, url, log }) {
      const page = await h.openProgram(browser, url, log);
      await recordSteps(page);
      await h.clickButton(page, '自動：開始');
      await page.waitForTimeout(3400);
      await h.clickButton(page, '自動：終了');
      const steps = await page.evaluate(() => window.shingoSteps);
      // The click is the button's release.
      const started = await page.evaluate(() => window.shingoReleases[0]);
      assert.deepEqual(steps.slice(0, 3).map((s) => s[0]), ['青', '黄', '赤'], JSON.stringify(steps));
      const first = steps[0][1] - started;
      assert.ok(first > 950 && first < 1150, `first step ${first.toFixed(0)} ms after the click: ${JSON.stringify(steps)} from ${started}`);
      for (let i = 1; i < steps.length; ++i) {
        const gap = steps[i][1] - steps[i - 1][1];
        assert.ok(gap > 850 && gap < 1150, `step ${i + 1} came ${gap.toFixed(0)} ms after the one before`);
      }
      assert.equal(await page.locator('#shingo [role="status"]').textContent(), '1000');
      await page.waitForTimeout(1200);
      assert.equal((await page.evaluate(() => window.shingoSteps)).length, steps.length, '自動：終了 stops it');
    },
  },
  {
    name: 'stepping at 1 ms: the steps delivered, counted in the page (at least 300 a second)',
    async run({ browser, url, log }) {
      const page = await h.openProgram(browser, url, log);
      await toScrollBar(page);
      await page.keyboard.press('Home');
      await h.waitFor('position 1', async () => (await sliderValue(page)) === 1);
      await recordSteps(page);
      await h.clickButton(page, '自動：開始');
      await page.waitForTimeout(500);
      const count = () => page.evaluate(() => [window.shingoSteps.length, performance.now()]);
      const [before, t0] = await count();
      await page.waitForTimeout(2000);
      const [after, t1] = await count();
      const rate = (after - before) / ((t1 - t0) / 1000);
      console.log(`     ${rate.toFixed(0)} steps/s at 1 ms`);
      assert.ok(rate >= 300, `${rate.toFixed(0)} steps a second`);
      const names = (await page.evaluate(() => window.shingoSteps)).map((s) => s[0]);
      for (let i = 1; i < names.length; ++i) {
        const next = { '青': '黄', '黄': '赤', '赤': '青' }[names[i - 1]];
        assert.equal(names[i], next, `step ${i + 1} follows the cycle`);
      }
    },
  },
  {
    name: 'error box: a refused timer shows a <dialog> titled shingo; OK closes it and the program goes on',
    needsHooks: true,
    async run({ browser, url, log }) {
      const page = await h.openProgram(browser, url, log);
      await h.clickButton(page, '自動：開始');
      const dialog = page.locator('dialog.shingo-message[open]');
      await dialog.waitFor();
      assert.equal(await dialog.locator('h2').textContent(), 'shingo');
      const text = await dialog.locator('p').textContent();
      assert.ok(text.length > 0, 'the box says what went wrong');
      assert.equal(await page.evaluate(() => document.activeElement.textContent), 'OK', 'OK has the focus');
      // Input to the program waits behind the box.
      await h.clickButton(page, '赤');
      assert.equal(await lit(page), 'none', 'a click behind the box does nothing');
      await page.keyboard.press('Enter');
      await dialog.waitFor({ state: 'detached' });
      await h.clickButton(page, '青');
      await h.waitFor('blue after the box', async () => (await lit(page)) === 'blue');
      console.log(`     the box said: ${text}`);
    },
  },
  {
    name: 'closing: every road out ends the program with status 0 and the page says so',
    async run({ browser, url, log }) {
      const page = await h.openProgram(browser, url, log);
      for (const [road, close] of Object.entries(CLOSINGS)) {
        await page.reload();
        await page.waitForFunction(() => document.activeElement?.getAttribute('aria-label') === '青');
        await close(page);
        await page.waitForFunction(() => document.documentElement.dataset.shingoExitStatus !== undefined);
        assert.equal(await page.evaluate(() => document.documentElement.dataset.shingoExitStatus), '0', road);
        assert.match(await page.locator('#shingo-notice').textContent(), /shingo has ended \(exit status 0\)/);
        assert.equal(await page.locator('canvas').count(), 0, road + ': the window is gone');
      }
    },
  },
  ...[1, 2].map((scale) => ({
    name: `lamps are exact and sharp at device scale ${scale}`,
    browserOptions: { deviceScaleFactor: scale },
    async run({ browser, url, log }) {
      const page = await h.openProgram(browser, url, log);
      await assertLampsSharp(page, scale);
    },
  })),
  {
    name: 'accessibility: ARIA snapshot, lamp descriptions, the slider value, a screen reader click',
    async run({ browser, url, log }) {
      const page = await h.openProgram(browser, url, log);
      const snapshot = await page.locator('#shingo').ariaSnapshot();
      console.log(snapshot.split('\n').map((line) => '     ' + line).join('\n'));
      for (const line of ['- group "Form1":', '- img "青"', '- img "黄"', '- img "赤"', '- button "青"',
        '- button "閉じる(C)"', '- slider "ただ今の速さ(msec)"', '- button "自動：終了"'])
        assert.ok(snapshot.includes(line), 'the snapshot has ' + line);
      const slider = page.getByRole('slider', { name: 'ただ今の速さ(msec)' });
      assert.deepEqual(await Promise.all(['aria-valuemin', 'aria-valuemax', 'aria-valuenow']
        .map((a) => slider.getAttribute(a))), ['1', '1000', '1000']);
      const blueLamp = page.getByRole('img', { name: '青' });
      assert.equal(await blueLamp.getAttribute('aria-description'), '消灯');
      // A screen reader's click goes through the node's action.
      await page.getByRole('button', { name: '赤' }).dispatchEvent('click');
      await h.waitFor('red by the DOM click', async () => (await lit(page)) === 'red');
      await page.getByRole('button', { name: '青' }).dispatchEvent('click');
      await h.waitFor('blue lamp described lit', async () => (await blueLamp.getAttribute('aria-description')) === '点灯');
      await toScrollBar(page);
      await page.keyboard.press('PageUp');
      await h.waitFor('the slider at 900', async () => (await slider.getAttribute('aria-valuenow')) === '900');
      const after = await page.locator('#shingo').ariaSnapshot();
      assert.ok(after.includes('- status: "900"'), 'the readout is a status: ' + after);
      assert.equal(await page.locator('#shingo [role="status"]').textContent(), '900');
    },
  },
];

module.exports = { all };
