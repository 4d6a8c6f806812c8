'use strict';
// What every browser case shares, whatever the engine: the page served by
// tools/web-serve.py, and the program's window read back from its canvas
// and from its accessible mirror through the driver's page (drivers/).

const { spawn } = require('node:child_process');
const path = require('node:path');

const REPO = path.resolve(__dirname, '..', '..');

// The client area at 96 dpi, and where things are in it (client pixels).
const CLIENT = { width: 692, height: 249 };
const LAMPS = {
  blue: { rect: [16, 16, 129, 113], lit: [0, 0, 255], dark: [0, 0, 0x44] },
  yellow: { rect: [144, 16, 129, 113], lit: [255, 255, 0], dark: [0x55, 0x55, 0] },
  red: { rect: [272, 16, 129, 113], lit: [255, 0, 0], dark: [0x66, 0, 0] },
};
const BUTTONS = {
  '青': [432, 56, 57, 33],
  '黄': [432, 96, 57, 33],
  '赤': [432, 136, 57, 33],
  'リセット': [416, 8, 89, 41],
  '閉じる(C)': [528, 136, 137, 49],
  '連続': [416, 176, 89, 41],
  '自動：開始': [528, 8, 137, 49],
  '自動：終了': [528, 64, 137, 49],
};
const SCROLL_BAR = [32, 168, 353, 25];
const FACE = [0xd4, 0xd0, 0xc8];

// Serves `directory` with tools/web-serve.py on a free port; `plain` as the
// plainest static host does (no isolation headers, files as they are).
async function serve(directory, { plain = false } = {}) {
  const child = spawn('/usr/bin/python3', [path.join(REPO, 'tools', 'web-serve.py'),
    '--directory', directory, '--port', '0', '--quiet', ...(plain ? ['--plain'] : [])],
  { stdio: ['ignore', 'pipe', 'inherit'] });
  const url = await new Promise((resolve, reject) => {
    let text = '';
    const timer = setTimeout(() => reject(new Error('the server did not start')), 10000);
    child.stdout.on('data', (chunk) => {
      text += chunk;
      const match = /http:\/\/127\.0\.0\.1:\d+\//.exec(text);
      if (match) {
        clearTimeout(timer);
        resolve(match[0]);
      }
    });
    child.on('exit', (code) => reject(new Error('the server ended with status ' + code)));
  });
  // Stopped, the port is closed once the promise resolves.
  const stop = () => new Promise((resolve) => {
    if (child.exitCode !== null || child.signalCode !== null) return resolve();
    child.once('exit', () => resolve());
    child.kill('SIGTERM');
  });
  return { url, stop };
}

// The program's page, loaded and showing its first complete frame.
async function openProgram(page, url) {
  const windowShown = () => page.waitFor('the program\'s window',
    () => document.querySelector('[role="button"][aria-label="青"]') !== null, undefined, 20000);
  await page.goto(url);
  try {
    await windowShown();
  } catch (error) {
    // Now and then (about one full run in five, only in the case that
    // opens the page six times over) WebKitGTK's driver could not read a
    // page it had just opened for the whole 20 s, with an empty message;
    // the same case passed at once on its own. That is opened once more,
    // and the run says so; a page that can be read but shows no window
    // still fails at once.
    if (!/could not be read/.test(error.message)) throw error;
    page.notes.push(`opened ${url} again: ${error.message}`);
    await page.goto(url);
    await windowShown();
  }
  await settle(page);
  return page;
}

// Waits until the program has painted what it has to paint: two animation
// frames with nothing new on the canvas.
async function settle(page) {
  await page.eval(() => new Promise((resolve) => {
    requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(resolve, 30)));
  }));
}

// The canvas's pixels of a rectangle of the layout at 96 dpi, as
// {width, height, scale, data (RGBA)}.
async function grab(page, rect = [0, 0, CLIENT.width, CLIENT.height]) {
  return page.eval(([x, y, w, h, width]) => {
    const canvas = document.querySelector('canvas.shingo-canvas');
    // The window is laid out for the screen's resolution: a place of the
    // layout at 96 dpi is this many of the canvas's pixels along.
    const scale = canvas.width / width;
    // Copied to a canvas of the test's own that is made for reading back,
    // so the program's canvas is never read and the browser has nothing
    // to say about it.
    const [sx, sy, sw, sh] = [x, y, w, h].map((v) => Math.round(v * scale));
    window.shingoReadback = window.shingoReadback || document.createElement('canvas');
    const copy = window.shingoReadback;
    copy.width = sw;
    copy.height = sh;
    const context = copy.getContext('2d', { willReadFrequently: true });
    context.drawImage(canvas, sx, sy, sw, sh, 0, 0, sw, sh);
    const image = context.getImageData(0, 0, sw, sh);
    return { width: image.width, height: image.height, scale, data: Array.from(image.data) };
  }, [...rect, CLIENT.width]);
}

// The canvas's own pixels of a rectangle given in device pixels.
async function grabDevice(page, rect) {
  return page.eval(([x, y, w, hh]) => {
    const canvas = document.querySelector('canvas.shingo-canvas');
    window.shingoReadback = window.shingoReadback || document.createElement('canvas');
    const copy = window.shingoReadback;
    copy.width = w;
    copy.height = hh;
    const context = copy.getContext('2d', { willReadFrequently: true });
    context.clearRect(0, 0, w, hh);
    context.drawImage(canvas, x, y, w, hh, 0, 0, w, hh);
    const image = context.getImageData(0, 0, w, hh);
    return { width: image.width, height: image.height, data: Array.from(image.data) };
  }, rect);
}

function pixel(image, x, y) {
  const i = 4 * (y * image.width + x);
  return [image.data[i], image.data[i + 1], image.data[i + 2]];
}

// Which lamps are lit, from the pixel at each lamp's centre.
async function litLamps(page) {
  const lit = [];
  for (const [name, lamp] of Object.entries(LAMPS)) {
    const [x, y, w, h] = lamp.rect;
    const image = await grab(page, [x + Math.floor(w / 2), y + Math.floor(h / 2), 1, 1]);
    const colour = pixel(image, 0, 0);
    if (same(colour, lamp.lit)) lit.push(name);
    else if (!same(colour, lamp.dark)) throw new Error(`the ${name} lamp shows ${colour}`);
  }
  return lit;
}

function same(a, b) {
  return a.length === b.length && a.every((v, i) => v === b[i]);
}

// The lamps as the mirror says: which have the description 点灯.
async function litByMirror(page) {
  return page.eval(() => Array.from(document.querySelectorAll('[role="img"]'))
    .filter((e) => e.getAttribute('aria-description') === '点灯')
    .map((e) => e.getAttribute('aria-label')));
}

// Where the program's client area starts in the viewport (CSS pixels).
async function clientOrigin(page) {
  return page.eval(() => {
    const box = document.querySelector('canvas.shingo-canvas').getBoundingClientRect();
    return [box.left, box.top];
  });
}

async function clickClient(page, x, y) {
  const [left, top] = await clientOrigin(page);
  await page.click(left + x, top + y);
}

async function clickButton(page, caption) {
  const [x, y, w, h] = BUTTONS[caption];
  await clickClient(page, x + Math.floor(w / 2), y + Math.floor(h / 2));
}

// The accessible name of the element with the page's focus.
async function focusedName(page) {
  return page.eval(() => {
    const e = document.activeElement;
    if (!e) return null;
    if (e.getAttribute('role') === 'slider') return 'scroll bar';
    return e.getAttribute('aria-label') || e.id || e.tagName;
  });
}

// Polls `predicate` (on this side) until it holds.
async function waitFor(what, predicate, timeoutMs = 3000) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const value = await predicate();
    if (value) return value;
    if (Date.now() > end) throw new Error('timed out waiting for ' + what);
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}

module.exports = {
  REPO, CLIENT, LAMPS, BUTTONS, SCROLL_BAR, FACE, serve, openProgram, settle, grab, grabDevice, pixel,
  litLamps, litByMirror, same, clientOrigin, clickClient, clickButton, focusedName, waitFor,
};
