// The page side of a top-level window (put in front of the compiled program
// with emcc --pre-js): its elements, its size on the page, the pointer
// and the screen's scale.
//
// The canvas holds the window's client pixels one to one with the screen's
// device pixels: the program lays the window out for the screen's real
// resolution (96 dpi times the device pixel ratio), and the canvas is
// shrunk by the ratio, starting on a whole device pixel, so that no edge
// is blended. Where the page is narrower than the window
// (a phone) the window is shown smaller as a whole instead, so that all of
// it can be seen.

Module.shingoWindowPage = (function () {
  'use strict';

  function ratio() { return window.devicePixelRatio || 1; }

  // The bit of PointerEvent.buttons for PointerEvent.button.
  const BUTTON_BITS = [1, 4, 2];
  const POINTER_DOWN = 0, POINTER_MOVE = 1, POINTER_UP = 2, POINTER_LOST = 3;

  function create(id, self) {
    const host = document.getElementById('shingo') || document.body;
    const root = document.createElement('div');
    root.id = 'shingo-window-' + id;
    root.className = 'shingo-window';
    // In the page's tab order, so that the keyboard can come back in; the
    // focus then goes on to the control that has the program's focus.
    root.tabIndex = 0;
    root.hidden = true;
    const canvas = document.createElement('canvas');
    canvas.id = 'shingo-canvas-' + id;
    canvas.className = 'shingo-canvas';
    canvas.setAttribute('aria-hidden', 'true');
    const mirror = document.createElement('div');
    mirror.className = 'shingo-mirror';
    root.append(canvas, mirror);
    host.appendChild(root);
    const w = {
      id, self, host, root, canvas, mirror, ctx: canvas.getContext('2d'), dpr: ratio(),
      width: 0, height: 0, fit: 1, lamps: new Map(), images: new Map(), dragZones: new Set(),
      pointer: null, held: 0,
    };
    Module.shingoWindows.set(id, w);

    root.addEventListener('focus', (event) => {
      if (event.target === root) Module.shingoA11y.refocus(id);
    });
    const ours = (target) => target === canvas || w.dragZones.has(target);
    // A press on the window keeps the page from selecting or focusing
    // anything of its own; the program decides where the focus goes.
    root.addEventListener('mousedown', (event) => { if (ours(event.target)) event.preventDefault(); });
    root.addEventListener('contextmenu', (event) => { if (ours(event.target)) event.preventDefault(); });

    // Mouse, touch and pen alike, one pointer at a time: a press, the
    // moves with the pointer captured (wherever it goes) and the release.
    // A pointer the browser takes back (a pan or pinch that began on the
    // window) ends the press without a release.
    const where = (event) => {
      const r = canvas.getBoundingClientRect();
      if (r.width <= 0 || r.height <= 0) return [0, 0];
      return [Math.floor((event.clientX - r.left) * canvas.width / r.width),
        Math.floor((event.clientY - r.top) * canvas.height / r.height)];
    };
    const send = (type, event, button) => {
      const [x, y] = where(event);
      Module._shingo_web_pointer(self, type, x, y, button);
      Module.shingoRuntime.wake();
    };
    root.addEventListener('pointerdown', (event) => {
      if (!ours(event.target) || !event.isPrimary) return;
      if (w.pointer !== null && w.pointer !== event.pointerId) return;
      if (event.button < 0 || event.button > 2) return;
      w.pointer = event.pointerId;
      w.held = event.buttons;
      try {
        event.target.setPointerCapture(event.pointerId);
      } catch (error) {
        // A pointer that is already gone: its release comes all the same.
      }
      Module.shingoA11y.refocus(id);
      send(POINTER_DOWN, event, event.button);
    });
    root.addEventListener('pointermove', (event) => {
      if (w.pointer !== event.pointerId) {
        // A mouse moving over the window with no button held.
        if (w.pointer === null && event.pointerType === 'mouse' && ours(event.target))
          send(POINTER_MOVE, event, -1);
        return;
      }
      // Another mouse button pressed or released during the press.
      if (event.button >= 0 && event.button <= 2) {
        const down = (event.buttons & BUTTON_BITS[event.button]) !== 0;
        send(down ? POINTER_DOWN : POINTER_UP, event, event.button);
      } else {
        send(POINTER_MOVE, event, -1);
      }
    });
    const release = (event) => {
      if (w.pointer !== event.pointerId) return;
      if (event.buttons === 0) w.pointer = null;
      send(POINTER_UP, event, event.button);
    };
    root.addEventListener('pointerup', release);
    root.addEventListener('pointercancel', (event) => {
      if (w.pointer !== event.pointerId) return;
      w.pointer = null;
      send(POINTER_LOST, event, -1);
    });
    root.addEventListener('lostpointercapture', (event) => {
      if (w.pointer !== event.pointerId) return;
      // The capture goes with the release too; only a loss before it counts.
      if (event.buttons !== 0) {
        w.pointer = null;
        send(POINTER_LOST, event, -1);
      }
    });

    // The scale of the screen: a query for the ratio in force, asked again
    // after every change (a window moved to another screen, a page zoomed);
    // a resize of the browser's window may change it too.
    const arm = () => {
      const query = window.matchMedia('(resolution: ' + ratio() + 'dppx)');
      query.addEventListener('change', () => {
        scaleMayHaveChanged(w);
        arm();
      }, { once: true });
    };
    arm();
    w.onResize = () => scaleMayHaveChanged(w);
    window.addEventListener('resize', w.onResize);
  }

  function scaleMayHaveChanged(w) {
    if (!Module.shingoWindows.has(w.id)) return;
    if (ratio() !== w.dpr) {
      place(w);
      Module._shingo_web_scale_changed(w.self, Math.round(96 * ratio()));
      Module.shingoRuntime.wake();
    } else {
      place(w);
    }
  }

  function destroy(id) {
    const w = Module.shingoWindows.get(id);
    if (!w) return;
    window.removeEventListener('resize', w.onResize);
    w.root.remove();
    Module.shingoWindows.delete(id);
  }

  // The client area is `width` x `height` device pixels.
  function size(id, width, height) {
    const w = Module.shingoWindows.get(id);
    w.width = width;
    w.height = height;
    w.canvas.width = Math.max(1, width);
    w.canvas.height = Math.max(1, height);
    place(w);
  }

  // The window's size and place on the page for the ratio in force. The
  // window's element is as many CSS pixels as the client area has device
  // pixels, shrunk by the ratio with a transform: a transform maps the
  // canvas onto the device pixels exactly, where a CSS size of, say,
  // 436 / 1.75 pixels cannot be held exactly and the browser would stretch
  // the picture by a fraction of a pixel. The host element takes the
  // window's size on the page.
  function place(w) {
    const dpr = ratio();
    w.dpr = dpr;
    const cssWidth = w.width / dpr;
    const cssHeight = w.height / dpr;
    const root = w.root;
    root.style.width = w.canvas.style.width = w.width + 'px';
    root.style.height = w.canvas.style.height = w.height + 'px';
    // Narrower than the page allows: the whole window, smaller.
    const page = document.documentElement.clientWidth;
    const left = w.host.getBoundingClientRect().left;
    const room = page - 2 * Math.max(0, left);
    w.fit = room > 0 && cssWidth > room ? room / cssWidth : 1;
    root.style.transform = 'scale(' + w.fit / dpr + ')';
    w.host.style.width = cssWidth * w.fit + 'px';
    w.host.style.height = cssHeight * w.fit + 'px';
    root.style.left = root.style.top = '0px';
    if (w.fit < 1) return;
    // The window starts on a whole device pixel, or the browser would
    // resample it.
    const r = w.host.getBoundingClientRect();
    const nudge = (v) => (Math.ceil(v * dpr - 1e-6) - v * dpr) / dpr;
    root.style.left = nudge(r.left + window.scrollX) + 'px';
    root.style.top = nudge(r.top + window.scrollY) + 'px';
  }

  function show(id, visible) {
    const w = Module.shingoWindows.get(id);
    w.root.hidden = !visible;
    if (!visible) return;
    // Its place can be worked out only now that it is on the page.
    place(w);
    // The program has the keyboard when its window opens, as on a desktop.
    w.root.focus({ preventScroll: true });
  }

  // Esc leaves the program's window for the rest of the page: the focus
  // goes to the note after the window, from where Tab goes on and Shift+Tab
  // comes back. Nothing changes in the program.
  function leave(id) {
    const w = Module.shingoWindows.get(id);
    if (!w) return;
    const after = document.getElementById('shingo-after');
    if (after) {
      after.focus();
    } else if (document.activeElement && w.root.contains(document.activeElement)) {
      document.activeElement.blur();
    }
  }

  return { create, destroy, size, show, leave, ratio };
})();
