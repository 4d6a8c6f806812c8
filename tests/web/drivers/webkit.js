'use strict';
// WebKitGTK's MiniBrowser through WebKitWebDriver (classic W3C WebDriver),
// driven by selenium-webdriver, on a private Xvfb. Each case gets a session
// of its own: a WebKitWebDriver and a MiniBrowser started afresh (a second
// or so), with GDK_SCALE for an integer device pixel ratio. WebDriver gives
// no console: what went wrong is read from what the page itself recorded.

const { spawn, spawnSync } = require('node:child_process');
const fs = require('node:fs');
const net = require('node:net');
const { Builder, Capabilities, Key } = require('selenium-webdriver');
const { Origin, Pointer } = require('selenium-webdriver/lib/input');
const { Page, Unsupported, splitChord } = require('./page');

const MINIBROWSER = '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';

const KEYS = {
  Shift: Key.SHIFT, Alt: Key.ALT, Control: Key.CONTROL, Meta: Key.META,
  Tab: Key.TAB, Enter: Key.ENTER, Space: ' ', Escape: Key.ESCAPE, Backspace: Key.BACK_SPACE,
  ArrowLeft: Key.ARROW_LEFT, ArrowRight: Key.ARROW_RIGHT, ArrowUp: Key.ARROW_UP, ArrowDown: Key.ARROW_DOWN,
  Home: Key.HOME, End: Key.END, PageUp: Key.PAGE_UP, PageDown: Key.PAGE_DOWN, F6: Key.F6,
};

function webdriverKey(name) {
  if (KEYS[name]) return KEYS[name];
  const letter = /^Key([A-Z])$/.exec(name);
  if (letter) return letter[1].toLowerCase();
  const digit = /^Digit([0-9])$/.exec(name);
  if (digit) return digit[1];
  if (name.length === 1) return name;
  throw new Error('webkit driver: no WebDriver key for ' + name);
}

function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

async function waitForPort(port, timeoutMs) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const open = await new Promise((resolve) => {
      const socket = net.connect(port, '127.0.0.1', () => { socket.destroy(); resolve(true); });
      socket.once('error', () => resolve(false));
    });
    if (open) return;
    if (Date.now() > end) throw new Error('WebKitWebDriver did not listen on ' + port);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

// A private X server for the engine's whole run, with openbox on it so that
// the browser's window gets the focus as on a desktop (without a window
// manager nobody gives it any: document.hasFocus() stays false and keys go
// nowhere). The display number is the one Xvfb reports (-displayfd), so
// parallel runs never collide. The screen holds the largest window a case
// asks for at the largest scale (900 x 420 at 2) whole: WebDriver's
// screenshot of a window partly off the screen leaves that part out.
async function startXvfb(screen = '2400x1600') {
  const child = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', screen + 'x24', '-noreset', '-nolisten', 'tcp'],
    { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
  const display = await new Promise((resolve, reject) => {
    let text = '';
    const timer = setTimeout(() => reject(new Error('Xvfb did not start')), 15000);
    child.stdio[3].on('data', (chunk) => {
      text += chunk;
      if (text.includes('\n')) {
        clearTimeout(timer);
        resolve(':' + text.trim());
      }
    });
    child.once('exit', (code) => reject(new Error('Xvfb ended with status ' + code)));
  });
  const openbox = spawn('openbox', ['--sm-disable'], { stdio: 'ignore', env: { ...process.env, DISPLAY: display } });
  const stop = (process_) => { try { process_.kill('SIGTERM'); } catch (error) { /* gone */ } };
  // openbox is ready once it has named itself on the root window.
  const end = Date.now() + 15000;
  while (!/window id/.test(spawnSync('xprop', ['-root', '_NET_SUPPORTING_WM_CHECK'],
    { env: { ...process.env, DISPLAY: display }, encoding: 'utf8' }).stdout || '')) {
    if (Date.now() > end) {
      stop(openbox);
      stop(child);
      throw new Error('openbox did not start on ' + display);
    }
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  return { display, stop: () => { stop(openbox); stop(child); } };
}

class WebKitPage extends Page {
  constructor(driver, service, options) {
    super('webkit', options);
    this.driver = driver;
    this.service = service;
  }

  async goto(url) { await this.driver.get(url); }
  async reload() { await this.driver.navigate().refresh(); }

  async eval(fn, arg) {
    const result = await this.driver.executeAsyncScript(`
      const done = arguments[arguments.length - 1];
      Promise.resolve().then(() => (${fn.toString()})(arguments[0])).then(
        (value) => done({ value: value === undefined ? null : value }),
        (error) => done({ error: String((error && error.stack) || error) }));`, arg === undefined ? null : arg);
    if (result.error) throw new Error('in the page: ' + result.error);
    return result.value;
  }

  async press(chord) {
    const { modifiers, key } = splitChord(chord);
    let actions = this.driver.actions({ async: true });
    for (const modifier of modifiers) actions = actions.keyDown(webdriverKey(modifier));
    actions = actions.keyDown(webdriverKey(key)).keyUp(webdriverKey(key));
    for (const modifier of [...modifiers].reverse()) actions = actions.keyUp(webdriverKey(modifier));
    await actions.perform();
  }

  async mouseMove(x, y) {
    await this.driver.actions({ async: true })
      .move({ x: Math.round(x), y: Math.round(y), origin: Origin.VIEWPORT, duration: 0 }).perform();
  }
  async mouseDown() { await this.driver.actions({ async: true }).press().perform(); }
  async mouseUp() { await this.driver.actions({ async: true }).release().perform(); }

  async touchActions(...steps) {
    const actions = this.driver.actions({ async: true });
    if (!this.finger) this.finger = new Pointer('finger', Pointer.Type.TOUCH);
    actions.insert(this.finger, ...steps.map((step) => step(this.finger)));
    await actions.perform();
  }
  async touchDown(x, y) {
    await this.touchActions((f) => f.move({ x: Math.round(x), y: Math.round(y), origin: Origin.VIEWPORT, duration: 0 }),
      (f) => f.press());
  }
  async touchMove(x, y) {
    await this.touchActions((f) => f.move({ x: Math.round(x), y: Math.round(y), origin: Origin.VIEWPORT, duration: 0 }));
  }
  async touchUp() { await this.touchActions((f) => f.release()); }

  // The window is sized so that its viewport is width x height, at the
  // screen's top left corner: wherever the window manager would have put
  // it (a session's window still closing moves the next one on), it is
  // all on the screen.
  async setViewport(width, height) {
    const window = this.driver.manage().window();
    await window.setRect({ x: 0, y: 0, width, height });
    const [innerWidth, innerHeight] = await this.eval(() => [innerWidth, innerHeight]);
    if (innerWidth !== width || innerHeight !== height)
      await window.setRect({ x: 0, y: 0, width: 2 * width - innerWidth, height: 2 * height - innerHeight });
  }

  async deviceScreenshot() { return Buffer.from(await this.driver.takeScreenshot(), 'base64'); }

  async problems() {
    const recorded = await this.eval(() => [
      ...(window.shingoProblems || []),
      ...performance.getEntriesByType('resource')
        .filter((entry) => entry.responseStatus >= 400).map((entry) => 'failed request: ' + entry.name),
    ]).catch((error) => ['the page could not be read: ' + error.message]);
    return [...this.noise, ...recorded];
  }

  async close() {
    try {
      await this.driver.quit();
    } finally {
      this.service.kill('SIGTERM');
    }
  }
}

// MiniBrowser's window is never narrower than its toolbar (447 CSS px);
// a narrower viewport is a phone's screen: an X server of its own of just
// that size, the browser full-screen on it (no toolbar).
const NARROWEST_WINDOW = 447;

async function launch() {
  const xvfb = await startXvfb();
  return {
    name: 'webkit',
    async newPage(options = {}) {
      const ratio = options.ratio || 1;
      if (!Number.isInteger(ratio))
        throw new Unsupported(`WebKitGTK on X11 has integer scales only (GDK_SCALE); ${ratio} cannot be set`);
      const width = options.width || 900, height = options.height || 420;
      const phone = width < NARROWEST_WINDOW ? await startXvfb(`${width * ratio}x${height * ratio}`) : null;
      const port = await freePort();
      // SHINGO_WEBKIT_LOG=FILE keeps what WebKitWebDriver and MiniBrowser print.
      const log = process.env.SHINGO_WEBKIT_LOG ? fs.openSync(process.env.SHINGO_WEBKIT_LOG, 'a') : 'ignore';
      const service = spawn('/usr/bin/WebKitWebDriver', [`--port=${port}`, '--host=127.0.0.1'], {
        stdio: ['ignore', log, log], env: { ...process.env, DISPLAY: (phone || xvfb).display, GDK_SCALE: String(ratio) },
      });
      const stop = () => {
        service.kill('SIGTERM');
        if (phone) phone.stop();
      };
      try {
        await waitForPort(port, 15000);
        const capabilities = new Capabilities({
          browserName: 'MiniBrowser',
          'webkitgtk:browserOptions': { binary: MINIBROWSER, args: ['--automation', ...(phone ? ['--full-screen'] : [])] },
        });
        const driver = await new Builder().usingServer(`http://127.0.0.1:${port}`).withCapabilities(capabilities).build();
        await driver.manage().setTimeouts({ script: 30000, pageLoad: 30000 });
        const page = new WebKitPage(driver, { kill: stop }, options);
        if (phone) {
          const viewport = await page.eval(() => [innerWidth, innerHeight]);
          if (viewport[0] !== width || viewport[1] !== height)
            throw new Error(`the phone's screen gave a viewport of ${viewport.join(' x ')}, not ${width} x ${height}`);
        } else {
          await page.setViewport(width, height);
        }
        return page;
      } catch (error) {
        stop();
        throw error;
      }
    },
    async close() { xvfb.stop(); },
  };
}

module.exports = { launch };
