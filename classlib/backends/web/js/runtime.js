// The page side of the web backend, put in front of the compiled program
// (emcc --pre-js). Everything here lives on Module.shingoRuntime: waking the
// program's event loop, the timer workers, the error box and the mirror of
// the accessible tree. The canvas drawing itself is in WebCanvas.cpp.

Module.shingoRuntime = (function () {
  'use strict';

  // ---- Waking the event loop. The program's loop awaits this promise when
  // it has nothing to do; every event handler that gives it work resolves it.
  let resolveWake = null;
  let wakePending = false;
  function waitForWake() {
    if (wakePending) {
      wakePending = false;
      return Promise.resolve();
    }
    return new Promise((resolve) => { resolveWake = resolve; });
  }
  function wake() {
    if (resolveWake) {
      const resolve = resolveWake;
      resolveWake = null;
      resolve();
    } else {
      wakePending = true;
    }
  }

  // ---- Frames: the loop paints once an animation frame has come since it
  // last painted (the first time at once), and asks for one otherwise.
  let frameDue = true;
  let frameRequested = false;
  function takeFrame() {
    const due = frameDue;
    frameDue = false;
    return due;
  }
  function requestFrame() {
    if (frameRequested) return;
    frameRequested = true;
    requestAnimationFrame(() => {
      frameRequested = false;
      frameDue = true;
      wake();
    });
  }

  // ---- Timers. Browsers hold nested setTimeout calls to 4 ms and more, so
  // each timer is a worker of its own that posts each tick. Deadlines are
  // absolute, so the period does not drift, and one tick at most is on its
  // way to the page: ticks due while the page is still busy with the last one
  // come out as one.
  //
  // With shared memory (a cross-origin isolated page, in an engine that has
  // SharedArrayBuffer) the worker sleeps with Atomics.wait, exact to well
  // under a millisecond. Without it the worker uses its own setTimeout, but
  // arms each one from a MessageChannel task, never from the timeout before
  // it: the timeouts never nest, so the 4 ms clamp for nested timeouts never
  // applies. There performance.now() may be as coarse as 1 ms (Firefox and
  // WebKit outside isolation), so ticks are counted from the start rather
  // than each compared with its deadline; a tick that came late is made up
  // as soon as the program has taken the one before, up to MAKE_UP_MS
  // behind, and dropped beyond that.
  const workerSource = `
    'use strict';
    const MAKE_UP_MS = 4;
    let taken = () => {};
    onmessage = (event) => {
      if (event.data === 'taken') {
        taken();
        return;
      }
      // The first tick is one period after the program asked for the
      // timer, however long this worker took to start.
      const period = event.data.period;
      const cells = event.data.cells;  // [0]: a tick is on its way; [1]: for waiting
      const start = event.data.requested - performance.timeOrigin;
      if (cells !== null) {
        let next = start + period;
        for (;;) {
          let now = performance.now();
          while (now < next) {
            Atomics.wait(cells, 1, 0, next - now);
            now = performance.now();
          }
          if (Atomics.exchange(cells, 0, 1) === 0) postMessage(0);
          next += period;
          if (next <= now) next = now + period - ((now - next) % period);
        }
      }
      const behind = Math.max(1, Math.floor(MAKE_UP_MS / period));
      let delivered = 0;
      let inFlight = false;
      let armed = false;
      const channel = new MessageChannel();
      const deliver = () => {
        const due = Math.floor((performance.now() - start) / period);
        if (due - delivered > behind) delivered = due - 1;
        if (due > delivered && !inFlight) {
          inFlight = true;
          ++delivered;
          postMessage(0);
        }
      };
      const fire = () => {
        armed = false;
        deliver();
        channel.port2.postMessage(0);
      };
      channel.port1.onmessage = () => {
        if (armed || inFlight) return;
        armed = true;
        setTimeout(fire, Math.max(0, start + (delivered + 1) * period - performance.now()));
      };
      taken = () => {
        inFlight = false;
        deliver();
        channel.port2.postMessage(0);
      };
      channel.port2.postMessage(0);
    };`;
  let workerUrl = null;
  const workers = new Map();
  // Every tick handed to the program, for a test to set beside its steps.
  let ticksDelivered = 0;
  function startTimer(loop, id, period) {
    try {
      if (workerUrl === null)
        workerUrl = URL.createObjectURL(new Blob([workerSource], { type: 'text/javascript' }));
      const worker = new Worker(workerUrl);
      const cells = typeof SharedArrayBuffer === 'function' && self.crossOriginIsolated
        ? new Int32Array(new SharedArrayBuffer(8)) : null;
      const watch = watchRate(period);
      worker.onmessage = () => {
        if (cells !== null) Atomics.store(cells, 0, 0);
        else worker.postMessage('taken');
        if (!workers.has(id)) return;
        ++ticksDelivered;
        watch();
        Module._shingo_web_timer_due(loop, id);
        wake();
      };
      worker.postMessage({ period, cells, requested: performance.timeOrigin + performance.now() });
      workers.set(id, worker);
      return true;
    } catch (error) {
      return false;
    }
  }
  function stopTimer(id) {
    const worker = workers.get(id);
    if (worker) {
      worker.terminate();
      workers.delete(id);
    }
  }

  // ---- What the browser really gives a short period. The ticks of a timer
  // under RATE_PERIOD_MS are counted over windows of RATE_WINDOW_MS; where
  // they come to less than RATE_SHARE of what the period asks, the page says
  // so beside the form, in figures, rather than the readout naming a period
  // the browser does not keep.
  const RATE_PERIOD_MS = 10;
  const RATE_WINDOW_MS = 2000;
  const RATE_SHARE = 0.9;
  function watchRate(period) {
    if (period >= RATE_PERIOD_MS) return () => {};
    let windowStart = performance.now();
    let ticks = 0;
    return () => {
      ++ticks;
      const now = performance.now();
      if (now - windowStart < RATE_WINDOW_MS) return;
      const rate = ticks / ((now - windowStart) / 1000);
      const asked = 1000 / period;
      windowStart = now;
      ticks = 0;
      showRate(period, rate, asked, rate < RATE_SHARE * asked);
    };
  }
  function showRate(period, rate, asked, short) {
    let note = document.getElementById('shingo-timing');
    if (!short) {
      if (note && Number(note.dataset.period) === period) note.hidden = true;
      return;
    }
    if (!note) {
      note = document.createElement('p');
      note.id = 'shingo-timing';
      const host = document.getElementById('shingo');
      if (host && host.parentNode) host.parentNode.insertBefore(note, host.nextSibling);
      else document.body.appendChild(note);
    }
    const [r, a] = [Math.round(rate), Math.round(asked)];
    const japanese = document.createElement('span');
    japanese.lang = 'ja';
    japanese.textContent = `このブラウザーでは ${period} ms の周期で毎秒 ${r} 回しか進みません（求める回数は毎秒 ${a} 回）。`;
    const english = document.createElement('span');
    english.lang = 'en';
    english.textContent = ` This browser steps only ${r} times a second at ${period} ms (${a} asked).`;
    note.replaceChildren(japanese, english);
    note.dataset.period = String(period);
    note.dataset.rate = String(r);
    note.hidden = false;
  }

  // ---- The error box: a modal <dialog> with the caption, the text and one
  // OK button. The program's loop goes on running ticks while it is open.
  let openBoxes = 0;
  function showMessageBox(caption, text, isError) {
    const dialog = document.createElement('dialog');
    dialog.className = 'shingo-message';
    // An alert dialog named by its caption and described by its text, so
    // that a screen reader says both as the box opens, as a desktop
    // reader does with the system's message box.
    dialog.setAttribute('role', 'alertdialog');
    dialog.setAttribute('aria-labelledby', 'shingo-message-caption-' + openBoxes);
    dialog.setAttribute('aria-describedby', 'shingo-message-text-' + openBoxes);
    const heading = document.createElement('h2');
    heading.id = 'shingo-message-caption-' + openBoxes;
    heading.textContent = caption;
    const body = document.createElement('p');
    body.id = 'shingo-message-text-' + openBoxes;
    body.className = isError ? 'shingo-message-text shingo-error' : 'shingo-message-text';
    body.textContent = text;
    const form = document.createElement('form');
    form.method = 'dialog';
    const ok = document.createElement('button');
    ok.textContent = 'OK';
    ok.autofocus = true;
    form.appendChild(ok);
    dialog.append(heading, body, form);
    // A press behind the box (on its backdrop) leaves the focus on OK, as
    // a click on the main window leaves it in a desktop's modal box.
    dialog.addEventListener('mousedown', (event) => {
      if (event.target === dialog) event.preventDefault();
    });
    dialog.addEventListener('focus', (event) => {
      if (event.target === dialog) ok.focus();
    });
    dialog.addEventListener('click', (event) => {
      if (event.target === dialog) ok.focus();
    });
    const restoreFocus = document.activeElement;
    let closed = false;
    dialog.addEventListener('close', () => {
      closed = true;
      --openBoxes;
      dialog.remove();
      if (restoreFocus && restoreFocus.isConnected) restoreFocus.focus({ preventScroll: true });
      wake();
    });
    document.body.appendChild(dialog);
    ++openBoxes;
    dialog.showModal();
    ok.focus();
    return () => closed;
  }
  const boxes = new Map();
  let nextBox = 1;
  function openMessageBox(caption, text, isError) {
    const id = nextBox++;
    boxes.set(id, showMessageBox(caption, text, isError));
    return id;
  }
  function messageBoxClosed(id) {
    const isClosed = boxes.get(id);
    if (!isClosed || isClosed()) {
      boxes.delete(id);
      return true;
    }
    return false;
  }

  return {
    waitForWake, wake, takeFrame, requestFrame, startTimer, stopTimer, openMessageBox, messageBoxClosed,
    ticksDelivered: () => ticksDelivered,
    timerKind: () => (typeof SharedArrayBuffer === 'function' && self.crossOriginIsolated
      ? 'shared memory' : 'message channel'),
  };
})();

// ---- Text: every face is the page's Japanese Gothic web font (loaded by
// the page before the program starts), with the browser's sans-serif behind
// it; a canvas of its own measures.
Module.shingoFont = (px) => px + 'px "shingo Gothic", sans-serif';
Module.shingoMeasure = (function () {
  let context = null;
  return (px, text) => {
    if (context === null) context = document.createElement('canvas').getContext('2d');
    context.font = Module.shingoFont(px);
    return context.measureText(text);
  };
})();

// ---- Pictures: the library's 0xAARRGGBB pixels (in the program's memory at
// byte address `argb`) into a canvas of their own. With `keepAlpha` the
// alpha is kept as it is (the favicon); without it a pixel is either clear
// (alpha 0) or opaque, as the desktop backends draw a picture.
Module.shingoPictureCanvas = (argb, width, height, keepAlpha) => {
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  const data = new ImageData(width, height);
  const base = argb >> 2;
  for (let i = 0; i < width * height; ++i) {
    const p = HEAPU32[base + i];
    const alpha = p >>> 24;
    if (alpha === 0) continue;
    data.data[4 * i] = (p >>> 16) & 255;
    data.data[4 * i + 1] = (p >>> 8) & 255;
    data.data[4 * i + 2] = p & 255;
    data.data[4 * i + 3] = keepAlpha ? alpha : 255;
  }
  canvas.getContext('2d').putImageData(data, 0, 0);
  return canvas;
};
