'use strict';
// The browser cases: the desktop suite's behaviour where it applies to a
// page, and what only a page has (device scale, the DOM mirror, the end of
// the program). Tables instead of near-copies. Every case runs in every
// engine through the driver's page (drivers/page.js) unless it says, in
// `notIn`, why it cannot mean anything in an engine; `known` names the
// engines where it is known to fail today and why (reported, never hidden:
// a known failure that passes fails the run, so the mark comes off).
// `page` holds the page's options: viewport width and height, ratio, touch;
// `plainServer` serves it as a host without isolation headers does;
// `problemsExpected`, that the page is meant to report what went wrong.

const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { pathToFileURL } = require('node:url');
const h = require('./harness');

// The keyboard order, written once for every suite (tests/shared), with
// what the page calls each control and how Playwright names each key.
const TABLE = require('../shared/focus_walk.json');
const NAME = {
  BtnBlue: '青', BtnYellow: '黄', BtnRed: '赤', BtnReset: 'リセット', BitBtn1: '閉じる(C)', BtnContinue: '連続',
  ScrollBar1: 'scroll bar', BtnStart: '自動：開始', BtnStop: '自動：終了',
};
const KEY = {
  'Tab': 'Tab', 'Shift+Tab': 'Shift+Tab', 'Left': 'ArrowLeft', 'Right': 'ArrowRight', 'Up': 'ArrowUp',
  'Down': 'ArrowDown', 'Space': 'Space', 'Enter': 'Enter',
};

// Keys from the first view, and the lamp lit afterwards (as on the desktop).
const KEY_PRESSES = TABLE.keyPresses.map(([keys, lamp]) => [keys.map((k) => KEY[k]), lamp]);

// Focus walks from 青, with the control that has the focus after each key.
const FOCUS_WALKS = Object.fromEntries(Object.entries(TABLE.walks).map(
  ([walk, steps]) => [walk, steps.map(([key, control]) => [KEY[key], NAME[control]])]));

// The window's parts at 96 dpi as the mirror places them: name (a label's
// caption), left, top, width, height, in the mirror's order.
const LAYOUT_AT_96_DPI = [
  ['Form1', 0, 0, 692, 249],
  ['青', 16, 16, 129, 113], ['黄', 144, 16, 129, 113], ['赤', 272, 16, 129, 113],
  ['速い', 16, 200, 46, 24], ['遅い', 360, 200, 46, 24], ['Label3', 256, 203, 76, 24],
  ['ただ今の速さ(msec)', 88, 208, 167, 19], ['shingo 信号機デモ', 536, 224, 99, 12],
  ['青', 432, 56, 57, 33], ['黄', 432, 96, 57, 33], ['赤', 432, 136, 57, 33], ['リセット', 416, 8, 89, 41],
  ['閉じる(C)', 528, 136, 137, 49], ['連続', 416, 176, 89, 41], ['ただ今の速さ(msec)', 32, 168, 353, 25],
  ['自動：開始', 528, 8, 137, 49], ['自動：終了', 528, 64, 137, 49],
];

// The keyboard events each engine sends for the program's keys, written
// once for this suite and the unit tests of the key mapping.
const KEY_EVENTS = require('../shared/key_events.json');

// Keys on the scroll bar (reached with six Tabs; its position starts at
// 1000) and the position after each.
const SCROLL_KEYS = [
  ['Home', 1], ['ArrowRight', 2], ['ArrowDown', 3], ['PageDown', 103], ['ArrowLeft', 102], ['ArrowUp', 101],
  ['PageUp', 1], ['End', 1000], ['PageDown', 1000], ['PageUp', 900],
];

// Every road out of the program, each from a fresh page.
const CLOSINGS = {
  '閉じる(C) clicked': async (page) => h.clickButton(page, '閉じる(C)'),
  'Alt+C': async (page) => page.press('Alt+KeyC'),
  'C': async (page) => page.press('KeyC'),
  'Tab to 閉じる(C) and Space': async (page) => {
    for (let i = 0; i < 4; ++i) await page.press('Tab');
    await page.press('Space');
  },
  'while stepping at 1 ms': async (page) => {
    await toScrollBar(page);
    await page.press('Home');
    await h.clickButton(page, '自動：開始');
    await page.pause(300);
    await h.clickButton(page, '閉じる(C)');
  },
};

const ALLOWED_REQUESTS = ['', 'loader.js', 'sw.js', 'shingo.js', 'shingo.wasm', 'shingo-gothic.woff2', 'shingo.webmanifest',
  'icons/shingo-48.png', 'icons/shingo-128.png', 'icons/shingo-256.png'];

// The least steps a second at 1 ms that each engine must give on a loaded
// machine: well above the ~250 of the browsers' 4 ms clamp (the precise
// figures are the benchmark's). WebKitGTK has no shared memory, and on a
// loaded machine its rate swings from about 350 to 850 a second from one run
// to the next (near 1000 on a quieter one): there the page's own note where
// it falls short is what is checked.
const MIN_STEPS_AT_1_MS = { chromium: 400, firefox: 400, webkit: null };

// Which lamps are lit, as the canvas shows them and the mirror says them.
// The mirror changes with the state and the canvas at the next frame, so
// the two are given a few frames to agree.
async function lit(page) {
  const names = { blue: '青', yellow: '黄', red: '赤' };
  for (let frame = 0; ; ++frame) {
    const pixels = await h.litLamps(page);
    const mirror = await h.litByMirror(page);
    const agree = mirror.length === pixels.length && pixels.every((p, i) => names[p] === mirror[i]);
    if (agree || frame === 10) {
      assert.deepEqual(mirror, pixels.map((p) => names[p]), 'the mirror tells the lamps the canvas shows');
      return pixels.length === 0 ? 'none' : pixels.join('+');
    }
    await h.settle(page);
  }
}

async function toScrollBar(page) {
  for (let i = 0; i < 6; ++i) await page.press('Tab');
  await h.waitFor('the scroll bar to have the focus', async () => (await h.focusedName(page)) === 'scroll bar');
}

async function sliderValue(page) {
  return Number(await page.eval(() => document.querySelector('[role="slider"]').getAttribute('aria-valuenow')));
}

async function readout(page) {
  return page.eval(() => document.querySelector('#shingo [role="status"]:not(.shingo-status-line)').textContent);
}

// The window's status line, where status messages are said: its live-region
// attributes, its text (without the no-break space that makes the same
// words twice a change), whether it is in the accessibility tree at all
// (not display:none, visibility:hidden or aria-hidden), and how many times
// its text has changed since watchStatusLine.
async function statusLine(page) {
  return page.eval(() => {
    const e = document.querySelector('#shingo .shingo-status-line');
    if (!e) return null;
    const style = getComputedStyle(e);
    return {
      role: e.getAttribute('role'), live: e.getAttribute('aria-live'), atomic: e.getAttribute('aria-atomic'),
      text: e.textContent.replace(/\u00a0/g, ''),
      inTree: style.display !== 'none' && style.visibility !== 'hidden' && e.closest('[aria-hidden="true"]') === null,
      changes: window.shingoStatusChanges ?? null,
    };
  });
}

async function watchStatusLine(page) {
  await page.eval(() => {
    window.shingoStatusChanges = 0;
    const e = document.querySelector('#shingo .shingo-status-line');
    let last = e.textContent;
    new MutationObserver(() => {
      if (e.textContent !== last) ++window.shingoStatusChanges;
      last = e.textContent;
    }).observe(e, { childList: true, characterData: true, subtree: true });
  });
}

// Presses `key` and waits for the status line to change and say `words`.
async function pressAndHear(page, key, words) {
  const before = (await statusLine(page)).changes;
  await page.press(key);
  return h.waitFor(`"${words}" after ${key}`, async () => {
    const now = await statusLine(page);
    return now.changes > before && now.text === words && now;
  });
}

// Reloads the page and waits for the program to have the focus again.
async function reloadProgram(page) {
  await page.reload();
  await page.waitFor('the focus on 青', () => document.activeElement?.getAttribute('aria-label') === '青',
    undefined, 20000);
}

// Records, in the page, when each lamp's description turns to 点灯.
async function recordSteps(page) {
  await page.eval(() => {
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

// The layout's scaling rule for a device pixel ratio: a screen of 96 r dpi,
// the window font -12 r rounded, which measures that height in the page's
// font (its line is one em), and every place times T / 12 rounded, halves
// away from zero.
function layoutAt(ratio) {
  const dpi = Math.round(96 * ratio);
  const t = Math.round(12 * dpi / 96);
  const scale = (v) => Math.round(v * t / 12);
  const box = ([x, y, w, hh]) => {
    const left = scale(x), top = scale(y);
    return [left, top, scale(x + w) - left, scale(y + hh) - top];
  };
  return { t, client: [scale(h.CLIENT.width), scale(h.CLIENT.height)], box };
}

// The circle a lamp draws in its box (its pen one pixel wide): the
// largest centred square's rectangle, right and bottom exclusive.
function circleIn([, , w, hh]) {
  const size = Math.min(w, hh);
  const x = Math.trunc((w - size) / 2), y = Math.trunc((hh - size) / 2);
  return { x, y, size };
}

// Every device pixel of each lamp's box as the program drew it on the
// canvas: only the face, the black pen and the lamp's fill, nothing
// blended; everything well inside the circle the fill, everything well
// outside the face, and the pen in the ring between. Returns what it saw.
async function assertLampsExact(page, ratio) {
  const layout = layoutAt(ratio);
  const seen = {};
  for (const [name, lamp] of Object.entries(h.LAMPS)) {
    const box = layout.box(lamp.rect);
    const image = await h.grabDevice(page, box);
    const fill = name === 'blue' ? lamp.lit : lamp.dark;
    const circle = circleIn(box);
    const centre = [circle.x + circle.size / 2, circle.y + circle.size / 2];
    const radius = circle.size / 2;
    let fillPixels = 0, penPixels = 0, blended = 0;
    const wrong = [];
    for (let y = 0; y < image.height; ++y) {
      for (let x = 0; x < image.width; ++x) {
        const p = h.pixel(image, x, y);
        const d = Math.hypot(x + 0.5 - centre[0], y + 0.5 - centre[1]);
        if (h.same(p, fill)) ++fillPixels;
        else if (h.same(p, [0, 0, 0])) ++penPixels;
        else if (!h.same(p, h.FACE)) ++blended;
        const expected = d <= radius - 2 ? fill : d >= radius + 1 ? h.FACE : null;
        if (expected !== null && !h.same(p, expected) && wrong.length < 5) wrong.push(`(${x}, ${y}) ${p}`);
      }
    }
    seen[name] = { box, fillPixels, penPixels, blended };
    assert.equal(blended, 0, `${name} lamp at ${ratio}: ${blended} blended pixels`);
    assert.deepEqual(wrong, [], `${name} lamp at ${ratio}: pixels out of place`);
    // The pen goes all the way round: at least one pixel per row it spans.
    assert.ok(penPixels >= circle.size, `${name} lamp at ${ratio}: ${penPixels} pen pixels`);
  }
  return seen;
}

// Which lamps the canvas shows lit, from the device pixel at each circle's
// centre, for the layout at `ratio`.
async function litLampsAt(page, ratio) {
  const layout = layoutAt(ratio);
  const lit = [];
  for (const [name, lamp] of Object.entries(h.LAMPS)) {
    const box = layout.box(lamp.rect);
    const circle = circleIn(box);
    const centre = Math.floor(circle.size / 2);
    const image = await h.grabDevice(page, [box[0] + circle.x + centre, box[1] + circle.y + centre, 1, 1]);
    const colour = h.pixel(image, 0, 0);
    if (h.same(colour, lamp.lit)) lit.push(name);
    else if (!h.same(colour, lamp.dark)) throw new Error(`the ${name} lamp shows ${colour} at ${ratio}`);
  }
  return lit;
}

// The window's canvas at ratio r: the client area of the layout at 96 r dpi
// in device pixels, shown at that size over r in CSS pixels, and on the
// screen exactly as the canvas holds it (a screenshot in device pixels of
// where the canvas is, compared in the page with the canvas's own pixels).
async function assertShownOneToOne(page, ratio) {
  const layout = layoutAt(ratio);
  const size = await page.eval(() => {
    const c = document.querySelector('canvas.shingo-canvas');
    const r = c.getBoundingClientRect();
    return { device: [c.width, c.height], css: [r.left, r.top, r.width, r.height] };
  });
  assert.deepEqual(size.device, layout.client, `the canvas at ${ratio} holds the client area in device pixels`);
  assert.ok(Math.abs(size.css[2] - layout.client[0] / ratio) < 0.02 &&
    Math.abs(size.css[3] - layout.client[1] / ratio) < 0.02, `CSS size at ${ratio}: ${size.css}`);
  const left = Math.round(size.css[0] * ratio), top = Math.round(size.css[1] * ratio);
  const shot = await page.deviceScreenshot();
  const differing = await page.eval(async ({ png, left, top }) => {
    const picture = new Image();
    picture.src = 'data:image/png;base64,' + png;
    await picture.decode();
    const canvas = document.querySelector('canvas.shingo-canvas');
    const read = (source, sx, sy) => {
      const copy = document.createElement('canvas');
      copy.width = canvas.width;
      copy.height = canvas.height;
      const context = copy.getContext('2d', { willReadFrequently: true });
      context.drawImage(source, sx, sy, canvas.width, canvas.height, 0, 0, canvas.width, canvas.height);
      return context.getImageData(0, 0, canvas.width, canvas.height).data;
    };
    const screen = read(picture, left, top);
    const own = read(canvas, 0, 0);
    let count = 0;
    for (let i = 0; i < own.length; i += 4) {
      if (own[i] !== screen[i] || own[i + 1] !== screen[i + 1] || own[i + 2] !== screen[i + 2]) ++count;
    }
    return count;
  }, { png: shot.toString('base64'), left, top });
  assert.equal(differing, 0, `at ${ratio}, ${differing} device pixels on the screen differ from the canvas`);
}

// The URLs the page fetched, from its own resource timing.
async function fetched(page) {
  return page.eval(() => [location.href, ...performance.getEntriesByType('resource').map((e) => e.name)]);
}

// axe-core (from the committed lock file) run over the whole page as it
// is now: the violations, each as its rule, impact and where.
const AXE = fs.readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8');
async function accessibilityViolations(page) {
  return page.eval(async (source) => {
    if (!window.axe) {
      const script = document.createElement('script');
      script.textContent = source;
      document.head.appendChild(script);
      script.remove();
    }
    const results = await window.axe.run(document, { resultTypes: ['violations'] });
    return results.violations.map((v) => `${v.id} (${v.impact}): ${v.help} at ` +
      v.nodes.map((n) => n.target.join(' ')).join(', '));
  }, AXE);
}

// The page in each state a user meets, for axe-core.
const PAGE_STATES = {
  'the first view': async () => {},
  'the period changed and a lamp lit': async (page) => {
    await toScrollBar(page);
    await page.press('PageUp');
    await h.waitFor('the slider at 900', async () => (await sliderValue(page)) === 900);
    await h.clickButton(page, '赤');
    await h.waitFor('red', async () => (await h.litByMirror(page)).join() === '赤');
  },
  // Where the browser falls short of 1 ms, with the page's note on it.
  'stepped at 1 ms for 2.5 s and stopped': async (page) => {
    await toScrollBar(page);
    await page.press('Home');
    await h.waitFor('position 1', async () => (await sliderValue(page)) === 1);
    await h.clickButton(page, '自動：開始');
    await page.pause(2500);
    await h.clickButton(page, '自動：終了');
  },
  'the focus left for the page with Esc': async (page) => {
    await page.press('Escape');
    await h.waitFor('the focus out of the window', async () => (await h.focusedName(page)) === 'shingo-after');
  },
  'the program ended': async (page) => {
    await page.press('KeyC');
    await page.waitFor('the end', () => document.documentElement.dataset.shingoExitStatus !== undefined);
  },
};

async function text(page, selector) {
  return page.eval((s) => document.querySelector(s)?.textContent ?? null, selector);
}

// Steps at 1 ms on a page showing the first view: one step per tick, the
// cycle kept, the rate counted in the page (said, and above each engine's
// least), and the page saying so beside the form where it falls short.
async function stepAtOneMs(page, engine, say) {
  await toScrollBar(page);
  await page.press('Home');
  await h.waitFor('position 1', async () => (await sliderValue(page)) === 1);
  await recordSteps(page);
  await h.clickButton(page, '自動：開始');
  // The rate is counted from the first step on: on a loaded machine the
  // click may take a while to reach the page (WebKit once took longer than
  // the whole count, just after an offline reload); a page that never
  // steps fails here, saying so.
  await h.waitFor('the first step after 自動：開始', () => page.eval(() => window.shingoSteps.length > 0), 10000);
  await page.pause(500);
  const count = () => page.eval(() => [window.shingoSteps.length, Module.shingoRuntime.ticksDelivered(),
    performance.now()]);
  const [steps0, ticks0, t0] = await count();
  await page.pause(2600);
  const [steps1, ticks1, t1] = await count();
  const seconds = (t1 - t0) / 1000;
  const rate = (steps1 - steps0) / seconds;
  const kind = await page.eval(() => Module.shingoRuntime.timerKind());
  say(`${rate.toFixed(0)} steps/s at 1 ms (${kind})`);
  // A tick or two may be between the worker and the program when counted.
  assert.ok(Math.abs((steps1 - steps0) - (ticks1 - ticks0)) <= 2,
    `${steps1 - steps0} steps for ${ticks1 - ticks0} ticks`);
  const names = (await page.eval(() => window.shingoSteps)).map((s) => s[0]);
  for (let i = 1; i < names.length; ++i) {
    const next = { '青': '黄', '黄': '赤', '赤': '青' }[names[i - 1]];
    assert.equal(names[i], next, `step ${i + 1} follows the cycle`);
  }
  if (MIN_STEPS_AT_1_MS[engine] !== null)
    assert.ok(rate >= MIN_STEPS_AT_1_MS[engine], `${rate.toFixed(0)} steps a second`);
  // Whatever the rate, the page never lets the readout's 1 stand alone
  // where the browser falls well short of it.
  await page.pause(2100);
  const [steps2, , t2] = await count();
  const lastRate = (steps2 - steps1) / ((t2 - t1) / 1000);
  const note = await page.eval(() => {
    const n = document.getElementById('shingo-timing');
    return n && !n.hidden ? { rate: Number(n.dataset.rate), text: n.textContent } : null;
  });
  if (lastRate < 0.8 * 1000) {
    assert.ok(note, `${lastRate.toFixed(0)} steps a second and the page says nothing`);
    assert.match(note.text, /1 ms/);
    assert.match(note.text, new RegExp(`毎秒 ${note.rate} 回`));
    assert.match(note.text, new RegExp(`only ${note.rate} times a second`));
  } else if (lastRate > 0.95 * 1000) {
    assert.equal(note, null, `${lastRate.toFixed(0)} steps a second and the page says ${note && note.text}`);
  }
  if (note) say(`the page says: ${note.text}`);
}

const all = [
  {
    name: 'first view: title, size, dark lamps, focus on 青, icon, nothing else fetched',
    async run({ page, url }) {
      await h.openProgram(page, url);
      assert.equal(await page.title(), 'Form1');
      // The page's own font metrics: the same text height as the desktop
      // programs (12 at 96 dpi), so the stored size, in every engine.
      assert.deepEqual(await page.eval(() => {
        const c = document.querySelector('canvas.shingo-canvas');
        const r = c.getBoundingClientRect();
        return [c.width, c.height, r.width, r.height];
      }), [692, 249, 692, 249], 'the client area is 692 x 249');
      // Every control where the layout puts it, and every label fitted to
      // its caption by the web font's own advances: the same boxes in every
      // engine (read from the accessible mirror, which the program places).
      // The status line is drawn nowhere, so it has no box to compare.
      assert.deepEqual(await page.eval(() => Array.from(document.querySelectorAll('#shingo .shingo-node:not(.shingo-status-line)'),
        (e) => [e.getAttribute('aria-label') || e.textContent,
          ...['left', 'top', 'width', 'height'].map((side) => parseFloat(e.style[side]))])), LAYOUT_AT_96_DPI);
      assert.deepEqual(await page.eval(() => Array.from(document.querySelectorAll('#shingo .shingo-status-line'),
        (e) => [e.getAttribute('aria-live'), e.textContent])), [['polite', '']],
      'one status line, polite, with nothing said before the first press');
      assert.equal(await page.eval(() => crossOriginIsolated), true, 'the page is cross-origin isolated');
      assert.equal(await lit(page), 'none');
      const corner = await h.grab(page, [2, 2, 1, 1]);
      assert.deepEqual(h.pixel(corner, 0, 0), h.FACE, 'the window is button face');
      assert.equal(await h.focusedName(page), '青', 'the program has the focus, on 青');
      const icon = await page.eval(() => document.querySelector('link[rel="icon"]').href);
      assert.match(icon, /^data:image\/png;base64,/, 'the favicon is the program icon');
      for (const request of await fetched(page)) {
        if (request.startsWith('data:') || request.startsWith('blob:')) continue;
        const file = new URL(request).pathname.slice(1);
        assert.ok(ALLOWED_REQUESTS.includes(file), 'fetched ' + request);
      }
    },
  },
  {
    name: 'every button lights its lamp (mouse), 連続 steps blue, yellow, red',
    async run({ page, url }) {
      await h.openProgram(page, url);
      const presses = [['青', 'blue'], ['黄', 'yellow'], ['赤', 'red'], ['リセット', 'none'], ['連続', 'blue'],
        ['連続', 'yellow'], ['連続', 'red'], ['連続', 'blue'], ['自動：終了', 'blue']];
      for (const [caption, expected] of presses) {
        await h.clickButton(page, caption);
        await h.waitFor(`${expected} after ${caption}`, async () => (await lit(page)) === expected);
      }
      // A press that leaves the button before the release does not click.
      const [x, y, w, hh] = h.BUTTONS['赤'];
      const [left, top] = await h.clientOrigin(page);
      await page.mouseMove(left + x + w / 2, top + y + hh / 2);
      await page.mouseDown();
      await page.mouseMove(left + x + w / 2, top + 240);
      await page.mouseUp();
      await h.settle(page);
      assert.equal(await lit(page), 'blue', 'a press dragged off 赤 and released does not click');
    },
  },
  {
    name: 'keys press the focused button (the desktop table)',
    async run({ page, url }) {
      await h.openProgram(page, url);
      for (const [keys, expected] of KEY_PRESSES) {
        await reloadProgram(page);
        for (const key of keys) await page.press(key);
        await h.settle(page);
        assert.equal(await lit(page), expected, keys.join(' '));
      }
    },
  },
  {
    name: 'keys: each engine sends the events tests/shared/key_events.json records (key and code, modifiers first)',
    async run({ page, url, engine }) {
      const expected = KEY_EVENTS.engines[engine];
      assert.ok(expected, `tests/shared/key_events.json has no events for ${engine}`);
      await h.openProgram(page, url);
      await page.eval(() => {
        window.shingoKeysSeen = [];
        window.addEventListener('keydown', (e) => window.shingoKeysSeen.push(
          { key: e.key, code: e.code, shift: e.shiftKey, control: e.ctrlKey, alt: e.altKey }), true);
      });
      const seen = {};
      // In the table's order: Esc takes the focus out of the window before
      // C, which would end the program there.
      for (const chord of Object.keys(expected)) {
        await page.eval(() => { window.shingoKeysSeen.length = 0; });
        await page.press(chord);
        await h.settle(page);
        seen[chord] = await page.eval(() => window.shingoKeysSeen);
      }
      assert.deepEqual(seen, expected);
    },
  },
  {
    name: 'the focus walks with Tab, Shift+Tab and arrows',
    async run({ page, url }) {
      await h.openProgram(page, url);
      for (const [walk, steps] of Object.entries(FOCUS_WALKS)) {
        await reloadProgram(page);
        let typed = 0;
        for (const [index, [key, expected]] of steps.entries()) {
          await page.press(key);
          await h.waitFor(`${walk} #${index + 1}: focus on ${expected}`,
            async () => (await h.focusedName(page)) === expected);
          typed += 1;
        }
        assert.equal(typed, TABLE.walks[walk].length, `the ${walk} walk typed ${typed} of the table's keys`);
      }
    },
  },
  {
    name: 'scroll bar keys move the position, the readout and the mirror',
    async run({ page, url }) {
      await h.openProgram(page, url);
      await toScrollBar(page);
      for (const [key, position] of SCROLL_KEYS) {
        await page.press(key);
        await h.waitFor(`${key} to move to ${position}`, async () => (await sliderValue(page)) === position);
        assert.equal(await readout(page), String(position), 'the readout after ' + key);
      }
    },
  },
  {
    name: 'stepping at 1000 ms: blue, yellow, red, a second apart, the first a second after 自動：開始',
    async run({ page, url }) {
      await h.openProgram(page, url);
      await recordSteps(page);
      await h.clickButton(page, '自動：開始');
      await page.pause(3400);
      await h.clickButton(page, '自動：終了');
      const steps = await page.eval(() => window.shingoSteps);
      // The click is the button's release.
      const started = await page.eval(() => window.shingoReleases[0]);
      assert.deepEqual(steps.slice(0, 3).map((s) => s[0]), ['青', '黄', '赤'], JSON.stringify(steps));
      const first = steps[0][1] - started;
      assert.ok(first > 950 && first < 1150, `first step ${first.toFixed(0)} ms after the click: ${JSON.stringify(steps)} from ${started}`);
      for (let i = 1; i < steps.length; ++i) {
        const gap = steps[i][1] - steps[i - 1][1];
        assert.ok(gap > 850 && gap < 1150, `step ${i + 1} came ${gap.toFixed(0)} ms after the one before`);
      }
      assert.equal(await readout(page), '1000');
      await page.pause(1200);
      assert.equal((await page.eval(() => window.shingoSteps)).length, steps.length, '自動：終了 stops it');
    },
  },
  ...['isolated', 'plain'].map((host) => ({
    name: `stepping at 1 ms, ${host === 'plain' ? 'from a plain static server' : 'with the isolation headers'}: ` +
      'one step per tick, the rate counted in the page, and the page saying so where it falls short',
    plainServer: host === 'plain',
    async run({ page, url, engine, say }) {
      await h.openProgram(page, url);
      await stepAtOneMs(page, engine, say);
    },
  })),
  {
    name: 'a plain static server: the service worker takes the page over, one reload makes it cross-origin isolated',
    plainServer: true,
    async run({ page, url }) {
      await h.openProgram(page, url);
      const state = await page.eval(() => ({
        controlled: navigator.serviceWorker.controller !== null,
        isolated: crossOriginIsolated,
        reloaded: sessionStorage.getItem('shingo-reloaded-for-isolation'),
        kind: Module.shingoRuntime.timerKind(),
        shared: typeof SharedArrayBuffer === 'function',
      }));
      assert.equal(state.controlled, true, 'the service worker answers the page');
      assert.equal(state.isolated, true, 'the page is cross-origin isolated');
      assert.equal(state.reloaded, '1', 'the page was loaded once more for it');
      // WebKitGTK has no SharedArrayBuffer, isolated or not.
      assert.equal(state.kind, state.shared ? 'shared memory' : 'message channel');
    },
  },
  {
    name: 'installable: the manifest names shingo, standalone, with the program\'s icons',
    async run({ page, url }) {
      await h.openProgram(page, url);
      const manifest = await page.eval(async () => {
        const link = document.querySelector('link[rel="manifest"]');
        const response = await fetch(link.href);
        const body = await response.json();
        const icons = [];
        for (const icon of body.icons) {
          const image = new Image();
          image.src = new URL(icon.src, link.href).href;
          await image.decode();
          icons.push([icon.sizes, icon.type, `${image.naturalWidth}x${image.naturalHeight}`]);
        }
        return { type: response.headers.get('Content-Type'), name: body.name, display: body.display,
          start: new URL(body.start_url, link.href).href, page: location.href, icons };
      });
      assert.match(manifest.type, /^application\/manifest\+json/);
      assert.equal(manifest.name, 'shingo');
      assert.equal(manifest.display, 'standalone');
      assert.equal(manifest.start, manifest.page, 'it starts at the page');
      assert.ok(manifest.icons.length >= 3, JSON.stringify(manifest.icons));
      for (const [sizes, type, natural] of manifest.icons) {
        assert.equal(type, 'image/png');
        assert.equal(natural, sizes, 'an icon is as large as the manifest says');
      }
    },
  },
  {
    name: 'offline after a reload: the kept files start the program, isolated, and it steps at 1 ms',
    async run({ page, engine, servers, say }) {
      // A host of the case's own (plain, as most are), so that it can go away.
      const host = await h.serve(servers.site, { plain: true });
      try {
        await h.openProgram(page, host.url);
        await page.waitFor('the service worker in control', () => navigator.serviceWorker.controller !== null,
          undefined, 20000);
        await host.stop();
        await reloadProgram(page);
        const state = await page.eval(() => ({
          isolated: crossOriginIsolated,
          controlled: navigator.serviceWorker.controller !== null,
          state: document.documentElement.dataset.shingoState,
          notice: document.getElementById('shingo-notice').textContent,
        }));
        assert.deepEqual([state.isolated, state.controlled, state.state], [true, true, 'running'],
          'offline: ' + JSON.stringify(state));
        assert.equal(await lit(page), 'none');
        await stepAtOneMs(page, engine, say);
      } finally {
        await host.stop();
      }
    },
  },
  ...Object.entries({
    'opened as a file (file://)': { file: true },
    'served without shingo.wasm': { without: 'shingo.wasm', says: /could not be loaded or started/ },
    'served without shingo.js': { without: 'shingo.js', says: /shingo\.js could not be loaded/ },
    'served without the font': { without: 'shingo-gothic.woff2', runs: true, says: /font \(shingo-gothic\.woff2\) could not be loaded/ },
  }).map(([what, row]) => ({
    name: `never a blank page: ${what}, the page says what happened and what to do`,
    problemsExpected: true,
    async run({ page, servers, say }) {
      let host = null;
      let folder = null;
      try {
        let url;
        if (row.file) {
          url = pathToFileURL(path.join(servers.site, 'index.html')).href;
        } else {
          folder = fs.mkdtempSync(path.join(os.tmpdir(), 'shingo-site-'));
          fs.cpSync(servers.site, folder, { recursive: true,
            filter: (source) => !path.basename(source).startsWith(row.without) });
          host = await h.serve(folder);
          url = host.url;
        }
        await page.goto(url);
        const state = await page.waitFor('the page to run or say why not', () => {
          const s = document.documentElement.dataset.shingoState;
          return (s === 'running' || s === 'failed') &&
            { state: s, notice: document.getElementById('shingo-notice').textContent };
        }, undefined, 20000);
        say(`${state.state}: ${state.notice}`);
        if (row.file) {
          // An engine may let a file's page load its neighbours; then it runs.
          if (state.state === 'failed') {
            assert.match(state.notice, /file:\/\//);
            assert.match(state.notice, /make web-serve/);
          }
          return;
        }
        assert.equal(state.state, row.runs ? 'running' : 'failed');
        assert.match(state.notice, row.says);
        if (!row.runs) assert.match(state.notice, /make web-serve/, 'what to do');
        // In Japanese as well.
        assert.ok(await page.eval(() => document.querySelector('#shingo-notice [lang="ja"]')?.textContent.length > 0));
      } finally {
        if (host) await host.stop();
        if (folder) fs.rmSync(folder, { recursive: true, force: true });
      }
    },
  })),
  {
    name: 'error box: a refused timer shows a <dialog> titled shingo; OK closes it and the program goes on',
    needsHooks: true,
    async run({ page, url, say }) {
      await h.openProgram(page, url);
      await h.clickButton(page, '自動：開始');
      await page.waitFor('the error box', () => document.querySelector('dialog.shingo-message[open]') !== null);
      assert.equal(await text(page, 'dialog.shingo-message[open] h2'), 'shingo');
      const message = await text(page, 'dialog.shingo-message[open] p');
      assert.ok(message.length > 0, 'the box says what went wrong');
      // An alert dialog, named by its caption and described by its text, so
      // that a screen reader says both as it opens.
      assert.deepEqual(await page.eval(() => {
        const box = document.querySelector('dialog.shingo-message[open]');
        const ref = (attribute) => document.getElementById(box.getAttribute(attribute))?.textContent ?? null;
        return [box.getAttribute('role'), ref('aria-labelledby'), ref('aria-describedby')];
      }), ['alertdialog', 'shingo', message]);
      assert.equal(await page.eval(() => document.activeElement.textContent), 'OK', 'OK has the focus');
      // Input to the program waits behind the box.
      await h.clickButton(page, '赤');
      assert.equal(await lit(page), 'none', 'a click behind the box does nothing');
      await page.press('Enter');
      await page.waitFor('the box to go', () => document.querySelector('dialog.shingo-message') === null);
      await h.clickButton(page, '青');
      await h.waitFor('blue after the box', async () => (await lit(page)) === 'blue');
      say(`the box said: ${message}`);
    },
  },
  {
    name: 'closing: every road out ends the program with status 0 and the page says so',
    async run({ page, url }) {
      await h.openProgram(page, url);
      for (const [road, close] of Object.entries(CLOSINGS)) {
        await reloadProgram(page);
        await close(page);
        await page.waitFor(road + ': the end', () => document.documentElement.dataset.shingoExitStatus !== undefined);
        assert.equal(await page.eval(() => document.documentElement.dataset.shingoExitStatus), '0', road);
        assert.match(await text(page, '#shingo-notice'), /shingo has ended \(exit status 0\)/);
        assert.equal(await page.eval(() => document.querySelectorAll('canvas').length), 0, road + ': the window is gone');
      }
    },
  },
  ...[1, 1.25, 1.5, 1.75, 2].map((ratio) => ({
    name: `device pixel ratio ${ratio}: laid out for ${Math.round(96 * ratio)} dpi, lamps exact, shown one to one`,
    page: { ratio },
    notIn: Number.isInteger(ratio) ? {} : {
      webkit: 'WebKitGTK on X11 has whole scales only (GDK_SCALE); its driver cannot set ' + ratio,
    },
    async run({ page, url, say }) {
      await h.openProgram(page, url);
      await h.clickButton(page, '青');
      await h.waitFor('blue', async () => (await h.litByMirror(page)).join() === '青');
      await h.settle(page);
      const seen = await assertLampsExact(page, ratio);
      say(`T ${layoutAt(ratio).t}, blue lamp ${seen.blue.box.join(' ')}: ${seen.blue.fillPixels} fill, ` +
        `${seen.blue.penPixels} pen, ${seen.blue.blended} blended pixels`);
      await assertShownOneToOne(page, ratio);
    },
  })),
  {
    name: 'a change of the device pixel ratio lays the window out again at the new one (1 → 2 → 1.5 → 1)',
    notIn: { webkit: 'WebKitGTK\'s scale is fixed when the browser starts (GDK_SCALE)' },
    async run({ page, url }) {
      await h.openProgram(page, url);
      await h.clickButton(page, '赤');
      for (const ratio of [2, 1.5, 1]) {
        await page.setRatio(ratio);
        const client = layoutAt(ratio).client;
        await h.waitFor(`the canvas at ${ratio}`, async () => JSON.stringify(await page.eval(() => {
          const c = document.querySelector('canvas.shingo-canvas');
          return [c.width, c.height];
        })) === JSON.stringify(client));
        await h.settle(page);
        assert.deepEqual(await h.litByMirror(page), ['赤'], 'the program kept its state');
        assert.deepEqual(await litLampsAt(page, ratio), ['red'], `the lamps drawn afresh at ${ratio}`);
        await assertShownOneToOne(page, ratio);
      }
    },
  },
  {
    name: 'accessibility: roles and names, lamp descriptions, the slider value, a screen reader click',
    async run({ page, url }) {
      await h.openProgram(page, url);
      const nodes = await page.eval(() => Array.from(document.querySelectorAll('#shingo [role]'))
        .map((e) => `${e.getAttribute('role')} ${e.getAttribute('aria-label') ?? ''}`.trim()));
      for (const node of ['group Form1', 'img 青', 'img 黄', 'img 赤', 'button 青', 'button 閉じる(C)',
        'slider ただ今の速さ(msec)', 'button 自動：終了'])
        assert.ok(nodes.includes(node), `the mirror has ${node}: ${nodes.join(', ')}`);
      const slider = () => page.eval(() => ['aria-valuemin', 'aria-valuemax', 'aria-valuenow']
        .map((a) => document.querySelector('[role="slider"][aria-label="ただ今の速さ(msec)"]').getAttribute(a)));
      assert.deepEqual(await slider(), ['1', '1000', '1000']);
      assert.equal(await readout(page), 'Label3', 'the readout is a status from the start');
      const blueLamp = () => page.eval(() =>
        document.querySelector('[role="img"][aria-label="青"]').getAttribute('aria-description'));
      assert.equal(await blueLamp(), '消灯');
      // A screen reader's click goes through the node's action.
      const domClick = (name) => page.eval((n) => document.querySelector(`[role="button"][aria-label="${n}"]`)
        .dispatchEvent(new MouseEvent('click', { bubbles: true, cancelable: true })), name);
      await domClick('赤');
      await h.waitFor('red by the DOM click', async () => (await lit(page)) === 'red');
      await domClick('青');
      await h.waitFor('blue lamp described lit', async () => (await blueLamp()) === '点灯');
      await toScrollBar(page);
      await page.press('PageUp');
      await h.waitFor('the slider at 900', async () => (await slider())[2] === '900');
      assert.equal(await readout(page), '900');
    },
  },
  {
    name: 'accessibility: axe-core finds no violation on the page (first view, lit and moved, after 1 ms stepping, Esc out, ended; the error box)',
    needsHooks: true,
    async run({ page, url, servers, say }) {
      const found = {};
      let noted = false;
      for (const [state, reach] of Object.entries(PAGE_STATES)) {
        await h.openProgram(page, servers.program.url);
        await reach(page);
        await h.settle(page);
        found[state] = await accessibilityViolations(page);
        noted = noted || await page.eval(() => document.getElementById('shingo-timing')?.hidden === false);
      }
      // The test build refuses the timer: the error box over the window.
      await h.openProgram(page, url);
      await h.clickButton(page, '自動：開始');
      await page.waitFor('the error box', () => document.querySelector('dialog.shingo-message[open]') !== null);
      found['the error box open'] = await accessibilityViolations(page);
      say(`axe-core ${await page.eval(() => window.axe.version)} (the note on the rate ${noted ? '' : 'not '}shown): ` +
        Object.entries(found).map(([state, v]) => `${state}: ${v.length}`).join('; '));
      assert.deepEqual(found, Object.fromEntries(Object.keys(found).map((state) => [state, []])));
      // It does look: the first view without its heading is found wanting.
      await h.openProgram(page, servers.program.url);
      await page.eval(() => document.querySelector('h1').remove());
      assert.match((await accessibilityViolations(page)).join('\n'), /^page-has-heading-one /);
    },
  },
  {
    name: 'accessibility: each press says the lamp lit in a polite live region, and the focus stays',
    async run({ page, url, say }) {
      await h.openProgram(page, url);
      assert.deepEqual(await statusLine(page),
        { role: 'status', live: 'polite', atomic: 'true', text: '', inTree: true, changes: null });
      await watchStatusLine(page);
      const heard = [];
      const hear = async (key, words, focus) => {
        const line = await pressAndHear(page, key, words);
        assert.equal(await h.focusedName(page), focus, `the focus after ${key} for "${words}"`);
        heard.push(`${focus} ${key}: ${line.text}`);
      };
      // Forward through the tab order only (WebKitGTK's Shift+Tab is not
      // read as one).
      const tabTo = async (name) => {
        await page.press('Tab');
        await h.waitFor(`${name} to have the focus`, async () => (await h.focusedName(page)) === name);
      };
      await hear('Space', '青 点灯', '青');
      await tabTo('黄');
      await hear('Space', '黄 点灯', '黄');
      await tabTo('赤');
      await hear('Space', '赤 点灯', '赤');
      await tabTo('リセット');
      await hear('Space', '消灯', 'リセット');
      await hear('Space', '消灯', 'リセット');  // nothing changed: said again
      await tabTo('閉じる(C)');
      await tabTo('連続');
      await hear('Space', '青 点灯', '連続');  // the first step
      await hear('Space', '黄 点灯', '連続');
      // A screen reader's click on an element goes through the node's action.
      const before = (await statusLine(page)).changes;
      await page.eval(() => document.querySelector('[role="button"][aria-label="赤"]')
        .dispatchEvent(new MouseEvent('click', { bubbles: true, cancelable: true })));
      await h.waitFor('赤 点灯 after the DOM click', async () => {
        const now = await statusLine(page);
        return now.changes > before && now.text === '赤 点灯';
      });
      assert.equal((await statusLine(page)).inTree, true);
      say(heard.join('; '));
    },
  },
  {
    name: 'accessibility: stepping at 1 ms changes the live region at the start and the stop only',
    async run({ page, url, say }) {
      await h.openProgram(page, url);
      await toScrollBar(page);
      await page.press('Home');
      await page.press('Tab');
      await h.waitFor('自動：開始 to have the focus', async () => (await h.focusedName(page)) === '自動：開始');
      await watchStatusLine(page);
      await pressAndHear(page, 'Space', '自動 開始 1 msec');
      await page.pause(3000);
      const during = await statusLine(page);
      assert.equal(during.changes, 1, 'the live region changed while stepping: ' + during.text);
      await page.press('Tab');
      await h.waitFor('自動：終了 to have the focus', async () => (await h.focusedName(page)) === '自動：終了');
      await page.press('Space');
      const stopped = await h.waitFor('the stop said', async () => {
        const now = await statusLine(page);
        return now.changes === 2 && now;
      });
      assert.match(stopped.text, /^自動 終了 (青|黄|赤) 点灯$/);
      say(`${during.changes} change in 3 s of stepping; then "${stopped.text}"`);
    },
  },
  {
    name: 'accessibility: the ARIA snapshot of the window',
    notIn: {
      firefox: 'the ARIA snapshot is Playwright\'s, and Playwright cannot drive a stock Firefox',
      webkit: 'the ARIA snapshot is Playwright\'s, and WebDriver has no such snapshot',
    },
    async run({ page, url, say }) {
      await h.openProgram(page, url);
      const snapshot = await page.ariaSnapshot('#shingo');
      say(snapshot.split('\n').join('\n     '));
      for (const line of ['- group "Form1":', '- img "青"', '- img "黄"', '- img "赤"', '- button "青"',
        '- button "閉じる(C)"', '- slider "ただ今の速さ(msec)"', '- button "自動：終了"'])
        assert.ok(snapshot.includes(line), 'the snapshot has ' + line);
      await toScrollBar(page);
      await page.press('PageUp');
      await h.waitFor('the slider at 900', async () => (await sliderValue(page)) === 900);
      const after = await page.ariaSnapshot('#shingo');
      assert.ok(after.includes('- status: "900"'), 'the readout is a status: ' + after);
      await page.press('Tab');  // to 自動：開始
      await page.press('Space');
      await h.waitFor('the start said', async () => (await statusLine(page)).text === '自動 開始 900 msec');
      const said = await page.ariaSnapshot('#shingo');
      assert.match(said, /- status: "?自動 開始 900 msec"?/, 'the status line is in the tree: ' + said);
    },
  },
  {
    name: 'keyboard: Esc leaves the window for the page and changes nothing; Shift+Tab comes back to the same control',
    async run({ page, url }) {
      await h.openProgram(page, url);
      await page.press('Tab');
      await h.waitFor('focus on 黄', async () => (await h.focusedName(page)) === '黄');
      await page.press('Escape');
      await h.waitFor('the focus out of the window', async () => (await h.focusedName(page)) === 'shingo-after');
      assert.equal(await lit(page), 'none', 'Esc did nothing in the program');
      assert.match(await text(page, '#shingo-after'), /Esc/, 'the page says how to leave');
      await page.press('Tab');
      assert.equal(await page.eval(() => document.activeElement.getAttribute('href')),
        'shingo-gothic-LICENSE.txt', 'Tab goes on to the rest of the page');
      await page.press('Shift+Tab');
      await h.waitFor('the focus back on 黄', async () => (await h.focusedName(page)) === '黄');
      await page.press('Space');
      await h.waitFor('yellow', async () => (await lit(page)) === 'yellow');
      // Inside, Tab and Shift+Tab still go round the program's controls.
      for (let i = 0; i < 9; ++i) await page.press('Shift+Tab');
      await h.waitFor('focus round to 黄', async () => (await h.focusedName(page)) === '黄');
    },
  },
  {
    name: 'phone: 375 x 667 with touch, the whole window visible, taps press buttons, a drag of the thumb sets the period',
    page: { width: 375, height: 667, ratio: 2, touch: true },
    async run({ page, url, say }) {
      await h.openProgram(page, url);
      const fit = await page.eval(() => {
        const r = document.querySelector('canvas.shingo-canvas').getBoundingClientRect();
        return { rect: [r.left, r.top, r.right, r.bottom], scrollWidth: document.documentElement.scrollWidth };
      });
      say(`the window on the page at ${fit.rect.map((v) => v.toFixed(1)).join(', ')}`);
      assert.ok(fit.rect[0] >= 0 && fit.rect[2] <= 375 && fit.rect[3] <= 667, 'the whole window is visible');
      assert.ok(fit.scrollWidth <= 375, `no horizontal scrolling (${fit.scrollWidth} px wide)`);
      // The browser keeps its pan and pinch over the window; only the
      // scroll bar's zone keeps a touch for the program.
      const touch = await page.eval(() => {
        const zone = document.querySelector('.shingo-drag-zone');
        const c = document.querySelector('canvas.shingo-canvas');
        const zr = zone.getBoundingClientRect(), cr = c.getBoundingClientRect();
        const s = cr.width / 692;
        return { canvas: getComputedStyle(c).touchAction, zone: getComputedStyle(zone).touchAction,
          zoneRect: [(zr.left - cr.left) / s, (zr.top - cr.top) / s, zr.width / s, zr.height / s] };
      });
      assert.equal(touch.canvas, 'manipulation');
      assert.equal(touch.zone, 'none');
      touch.zoneRect.forEach((v, i) => assert.ok(Math.abs(v - h.SCROLL_BAR[i]) < 0.6,
        `the drag zone lies on the scroll bar: ${touch.zoneRect}`));
      const at = async (x, y) => {
        const r = await page.eval(() => {
          const b = document.querySelector('canvas.shingo-canvas').getBoundingClientRect();
          return [b.left, b.top, b.width, b.height];
        });
        return [r[0] + x * r[2] / 692, r[1] + y * r[3] / 249];
      };
      for (const [caption, expected] of [['青', 'blue'], ['赤', 'red'], ['リセット', 'none'], ['連続', 'blue']]) {
        const [x, y, w, hh] = h.BUTTONS[caption];
        await page.tap(...await at(x + w / 2, y + hh / 2));
        await h.waitFor(`${expected} after a tap on ${caption}`, async () => (await lit(page)) === expected);
      }
      // The thumb starts at the right end; a finger takes it to the left.
      const [bx, by, bw, bh] = h.SCROLL_BAR;
      const [sx, sy] = await at(bx + bw - 17 - 8, by + bh / 2);
      const [ex] = await at(bx + 120, by + bh / 2);
      await page.touchDown(sx, sy);
      for (let i = 1; i <= 12; ++i) await page.touchMove(sx + (ex - sx) * i / 12, sy);
      await page.touchUp();
      const position = await h.waitFor('the thumb to move', async () => {
        const value = await sliderValue(page);
        return value < 1000 ? value : null;
      });
      say(`after the drag the period is ${position}`);
      assert.ok(position < 400, `the thumb followed the finger (${position})`);
      assert.equal(await readout(page), String(position));
    },
  },
];

module.exports = { all };
