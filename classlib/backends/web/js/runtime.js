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

  // ---- Timers. Browsers hold nested setTimeout calls to 4 ms and more, so
  // each timer is a worker that sleeps with Atomics.wait (exact to well under
  // a millisecond) until the next tick is due and then posts it. Deadlines
  // are absolute, so the period does not drift; ticks missed while the page
  // was busy are dropped rather than delivered in a burst. Shared memory
  // needs a cross-origin isolated page; without it the worker falls back to
  // setTimeout, with the browser's clamp.
  const workerSource = `
    'use strict';
    onmessage = (event) => {
      // The first tick is one period after the program asked for the
      // timer, however long this worker took to start.
      const period = event.data.period;
      const cells = event.data.cells;  // [0]: a tick is on its way; [1]: for waiting
      let next = event.data.requested - performance.timeOrigin + period;
      // One tick message at most is on its way: ticks due while the page is
      // still busy with the last one come out as one.
      const post = () => {
        if (cells === null || Atomics.exchange(cells, 0, 1) === 0) postMessage(0);
      };
      const advance = (now) => {
        next += period;
        if (next <= now) next = now + period - ((now - next) % period);
      };
      if (cells !== null) {
        for (;;) {
          let now = performance.now();
          while (now < next) {
            Atomics.wait(cells, 1, 0, next - now);
            now = performance.now();
          }
          post();
          advance(now);
        }
      } else {
        const step = () => {
          const now = performance.now();
          if (now >= next) {
            post();
            advance(now);
          }
          setTimeout(step, Math.max(0, next - performance.now()));
        };
        setTimeout(step, Math.max(0, next - performance.now()));
      }
    };`;
  let workerUrl = null;
  const workers = new Map();
  function startTimer(loop, id, period) {
    try {
      if (workerUrl === null)
        workerUrl = URL.createObjectURL(new Blob([workerSource], { type: 'text/javascript' }));
      const worker = new Worker(workerUrl);
      const cells = typeof SharedArrayBuffer === 'function' && self.crossOriginIsolated
        ? new Int32Array(new SharedArrayBuffer(8)) : null;
      worker.onmessage = () => {
        if (cells !== null) Atomics.store(cells, 0, 0);
        if (!workers.has(id)) return;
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

  // ---- The error box: a modal <dialog> with the caption, the text and one
  // OK button. The program's loop goes on running ticks while it is open.
  let openBoxes = 0;
  function showMessageBox(caption, text, isError) {
    const dialog = document.createElement('dialog');
    dialog.className = 'shingo-message';
    dialog.setAttribute('aria-labelledby', 'shingo-message-caption-' + openBoxes);
    const heading = document.createElement('h2');
    heading.id = 'shingo-message-caption-' + openBoxes;
    heading.textContent = caption;
    const body = document.createElement('p');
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
    waitForWake, wake, startTimer, stopTimer, openMessageBox, messageBoxClosed,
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
