'use strict';
// Debian's firefox-esr, headless, driven by puppeteer-core over WebDriver
// BiDi (Playwright cannot drive a stock Firefox). One browser for the whole
// run; each case gets a browser context of its own (its own storage,
// service workers and cache).

const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const puppeteer = require('puppeteer-core');
const { Page, splitChord } = require('./page');

// Puppeteer names keys by KeyboardEvent.key where the code would be
// ambiguous to it.
const KEYS = { Space: ' ' };

class FirefoxPage extends Page {
  constructor(context, page, options) {
    super('firefox', options);
    this.context = context;
    this.page = page;
    page.on('console', (message) => {
      if (['error', 'warn', 'warning'].includes(message.type())) this.noise.push(`${message.type()}: ${message.text()}`);
    });
    page.on('pageerror', (error) => this.noise.push('pageerror: ' + error));
    page.on('requestfailed', (request) => this.failedRequests.push(request.url()));
    page.on('response', (response) => { if (response.status() >= 400) this.failedRequests.push(response.url()); });
  }

  async goto(url) { await this.page.goto(url); }
  async reload() { await this.page.reload(); }
  async eval(fn, arg) { return this.page.evaluate(fn, arg); }
  async press(chord) {
    const { modifiers, key } = splitChord(chord);
    for (const modifier of modifiers) await this.page.keyboard.down(modifier);
    await this.page.keyboard.press(KEYS[key] || key);
    for (const modifier of [...modifiers].reverse()) await this.page.keyboard.up(modifier);
  }
  async mouseMove(x, y) { await this.page.mouse.move(x, y); }
  async mouseDown() { await this.page.mouse.down(); }
  async mouseUp() { await this.page.mouse.up(); }
  async touchDown(x, y) { this.touchHandle = await this.page.touchscreen.touchStart(x, y); }
  async touchMove(x, y) { await this.touchHandle.move(x, y); }
  async touchUp() { await this.touchHandle.end(); this.touchHandle = null; }
  async setViewport(width, height) {
    await this.page.setViewport({ width, height, deviceScaleFactor: this.options.ratio || 1,
      hasTouch: Boolean(this.options.touch) });
  }
  async deviceScreenshot() { return Buffer.from(await this.page.screenshot({ type: 'png' })); }
  async setRatio(ratio) {
    this.options = { ...this.options, ratio };
    const { width, height } = this.page.viewport();
    await this.setViewport(width, height);
  }
  async screenshot(selector, file) { await (await this.page.$(selector)).screenshot({ path: file }); }
  async close() { await this.context.close(); }
}

async function launch() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'shingo-firefox-'));
  const browser = await puppeteer.launch({
    browser: 'firefox', executablePath: '/usr/bin/firefox-esr', headless: true, userDataDir: profile,
  });
  return {
    name: 'firefox',
    // Any ratio (BiDi's viewport emulation), touch, a viewport.
    async newPage(options = {}) {
      const context = await browser.createBrowserContext();
      const page = await context.newPage();
      const ffPage = new FirefoxPage(context, page, options);
      await ffPage.setViewport(options.width || 900, options.height || 420);
      return ffPage;
    },
    async close() {
      await browser.close();
      fs.rmSync(profile, { recursive: true, force: true });
    },
  };
}

module.exports = { launch };
