'use strict';
// What every engine's page offers a case. A driver supplies the primitives
// (goto, reload, eval, press, the mouse and touch, the viewport);
// the rest is built here once on top of them. Coordinates are CSS pixels
// of the viewport; keys are named as KeyboardEvent.code names them, joined
// with '+' for a chord ('Shift+Tab', 'Alt+KeyC').

class Unsupported extends Error {}

// 'Shift+Tab' -> { modifiers: ['Shift'], key: 'Tab' }; a lone '+' is a key.
function splitChord(chord) {
  const parts = chord === '+' ? ['+'] : chord.split('+');
  return { modifiers: parts.slice(0, -1), key: parts[parts.length - 1] };
}

class Page {
  constructor(engine, options) {
    this.engine = engine;
    this.options = options;
    this.noise = [];           // console errors and warnings, page errors
    this.failedRequests = [];  // requests refused or answered with an error
    this.notes = [];           // what the harness did that a case did not ask for
  }

  async click(x, y) {
    await this.mouseMove(x, y);
    await this.mouseDown();
    await this.mouseUp();
  }

  async tap(x, y) {
    await this.touchDown(x, y);
    await this.touchUp();
  }

  async pause(ms) { await new Promise((resolve) => setTimeout(resolve, ms)); }

  async title() { return this.eval(() => document.title); }

  // Polls `fn(arg)` in the page until it returns something truthy. A page
  // that is loading again (the page reloads itself once for its service
  // worker) cannot be read for a moment: that is waited out as well.
  async waitFor(what, fn, arg, timeoutMs = 5000) {
    const end = Date.now() + timeoutMs;
    let unreadable = null;
    for (;;) {
      try {
        const value = await this.eval(fn, arg);
        if (value) return value;
        unreadable = null;
      } catch (error) {
        unreadable = error;
      }
      if (Date.now() > end) {
        throw new Error('timed out waiting for ' + what +
          (unreadable ? ' (the page could not be read: ' + unreadable.name + ': ' + unreadable.message + ')' : ''));
      }
      await this.pause(20);
    }
  }

  // What went wrong in the page that no case asked for: console errors and
  // warnings, uncaught errors, failed requests. Engines whose driver hears
  // no console read what the page itself recorded (index.html keeps every
  // error it shows in window.shingoProblems).
  async problems() {
    return [...this.noise, ...this.failedRequests.map((url) => 'failed request: ' + url)];
  }

  // A driver without these says so; a case that needs them is marked for
  // the engines that have them.
  async screenshot() { throw new Unsupported(`${this.engine}: no element screenshot here`); }
  // The viewport as the screen shows it, in device pixels, as a PNG.
  async deviceScreenshot() { throw new Unsupported(`${this.engine}: no screenshot in device pixels here`); }
  // The device pixel ratio becomes `ratio` under the running page.
  async setRatio() { throw new Unsupported(`${this.engine}: the ratio cannot change under a running page here`); }
  async ariaSnapshot() { throw new Unsupported(`${this.engine}: no ARIA snapshot here`); }
}

module.exports = { Page, Unsupported, splitChord };
