'use strict';
// Debian's chromium, headless, driven by playwright-core over the DevTools
// protocol. One browser for the whole run; each case gets a context of its
// own (its own storage, service workers and cache), as isolated as a fresh
// profile and far cheaper to open.

const { chromium } = require('playwright-core');
const { Page, splitChord } = require('./page');

const FLAGS = [
  '--no-sandbox', '--disable-gpu', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
];

class ChromiumPage extends Page {
  constructor(context, page, options) {
    super('chromium', options);
    this.context = context;
    this.page = page;
    page.on('console', (message) => {
      if (['error', 'warning'].includes(message.type())) this.noise.push(`${message.type()}: ${message.text()}`);
    });
    page.on('pageerror', (error) => this.noise.push('pageerror: ' + error));
    page.on('requestfailed', (request) => this.failedRequests.push(request.url()));
    page.on('response', (response) => { if (response.status() >= 400) this.failedRequests.push(response.url()); });
  }

  async goto(url) { await this.page.goto(url); }
  async reload() { await this.page.reload(); }
  async eval(fn, arg) { return this.page.evaluate(fn, arg); }
  async press(chord) { await this.page.keyboard.press(chord); }
  async mouseMove(x, y) { await this.page.mouse.move(x, y); }
  async mouseDown() { await this.page.mouse.down(); }
  async mouseUp() { await this.page.mouse.up(); }

  // Touch through the DevTools protocol: Playwright's own touchscreen only taps.
  async touchDown(x, y) { await this.touch('touchStart', [{ x, y }]); this.touchAt = [x, y]; }
  async touchMove(x, y) { await this.touch('touchMove', [{ x, y }]); this.touchAt = [x, y]; }
  async touchUp() { await this.touch('touchEnd', []); }
  async touch(type, touchPoints) {
    if (!this.cdp) this.cdp = await this.context.newCDPSession(this.page);
    await this.cdp.send('Input.dispatchTouchEvent', { type, touchPoints });
  }

  async setViewport(width, height) { await this.page.setViewportSize({ width, height }); }
  async deviceScreenshot() {
    // Under the protocol's own override Playwright's screenshot knows only
    // the context's scale; the protocol's knows the emulated one.
    if (this.emulated) return Buffer.from((await this.cdp.send('Page.captureScreenshot', { format: 'png' })).data, 'base64');
    return this.page.screenshot({ scale: 'device', type: 'png' });
  }
  async setRatio(ratio) {
    if (!this.cdp) this.cdp = await this.context.newCDPSession(this.page);
    // Chromium's emulation tells a page of a new scale (media queries'
    // change events included) only together with a new viewport: one pixel
    // wider or narrower each time.
    const { width, height } = this.page.viewportSize();
    this.ratioChanges = (this.ratioChanges || 0) + 1;
    this.emulated = true;
    await this.cdp.send('Emulation.setDeviceMetricsOverride',
      { width: width + (this.ratioChanges % 2), height, deviceScaleFactor: ratio, mobile: false });
  }
  async screenshot(selector, file) { await this.page.locator(selector).screenshot({ path: file }); }
  async ariaSnapshot(selector) { return this.page.locator(selector).ariaSnapshot(); }
  async close() { await this.context.close(); }
}

async function launch() {
  const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', headless: true, args: FLAGS });
  return {
    name: 'chromium',
    // Playwright's context options: any ratio, touch, a viewport.
    async newPage(options = {}) {
      const context = await browser.newContext({
        viewport: { width: options.width || 900, height: options.height || 420 },
        deviceScaleFactor: options.ratio || 1,
        hasTouch: Boolean(options.touch),
        isMobile: false,
      });
      const page = await context.newPage();
      return new ChromiumPage(context, page, options);
    },
    async close() { await browser.close(); },
  };
}

module.exports = { launch, splitChord };
