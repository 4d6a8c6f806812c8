// The mirror of the program's accessible tree in the page (put in front of
// the compiled program with emcc --pre-js). A canvas says nothing to a
// screen reader, so every accessible node has an element with its ARIA
// role, name, value and state, placed over the canvas where the control is
// drawn but not painted itself. The keyboard focus is kept on the element
// of the focused control; a screen reader's click or focus on an element
// goes back to the program as the node's action.

Module.shingoA11y = (function () {
  'use strict';

  const elements = new Map();  // element id -> element
  let focusingByProgram = false;

  function create(windowId, id, parentId, role, publisher) {
    const w = Module.shingoWindows.get(windowId);
    if (!w) return;
    const element = document.createElement('div');
    element.id = 'shingo-node-' + id;
    element.className = 'shingo-node';
    if (role) element.setAttribute('role', role);
    element.dataset.window = windowId;
    element.addEventListener('click', (event) => {
      event.preventDefault();
      Module._shingo_web_a11y_action(publisher, id);
      Module.shingoRuntime.wake();
    });
    element.addEventListener('focus', () => {
      if (focusingByProgram) return;
      Module._shingo_web_a11y_page_focus(publisher, id);
      Module.shingoRuntime.wake();
    });
    const parent = parentId === 0 ? w.mirror : elements.get(parentId);
    (parent || w.mirror).appendChild(element);
    elements.set(id, element);
  }

  // Sets (or with null removes) an attribute; "text" is the text content.
  function set(id, name, value) {
    const element = elements.get(id);
    if (!element) return;
    if (name === 'text') {
      if (element.textContent !== value) element.textContent = value === null ? '' : value;
    } else if (value === null) {
      element.removeAttribute(name);
    } else if (element.getAttribute(name) !== value) {
      element.setAttribute(name, value);
    }
  }

  // Places an element over its node, in the window's client pixels (the
  // window's element is shrunk to the page as a whole). A slider (the
  // scroll bar) gets a zone of its own over the canvas where the browser
  // leaves a touch to the program (touch-action: none), so that its thumb
  // can be dragged; everywhere else a touch may pan and pinch the page.
  function place(id, left, top, width, height) {
    const element = elements.get(id);
    if (!element) return;
    const w = Module.shingoWindows.get(Number(element.dataset.window));
    const box = [left + 'px', top + 'px', width + 'px', height + 'px'];
    const style = element.style;
    if (style.left !== box[0] || style.top !== box[1] || style.width !== box[2] || style.height !== box[3])
      [style.left, style.top, style.width, style.height] = box;
    if (w && element.getAttribute('role') === 'slider') {
      if (!element.shingoDragZone) {
        const zone = document.createElement('div');
        zone.className = 'shingo-drag-zone';
        zone.setAttribute('aria-hidden', 'true');
        w.root.insertBefore(zone, w.mirror);
        w.dragZones.add(zone);
        element.shingoDragZone = zone;
      }
      const zone = element.shingoDragZone.style;
      // Within the window: the slider's parent is the window's own element.
      [zone.left, zone.top, zone.width, zone.height] = box;
      zone.display = element.hidden ? 'none' : '';
    }
  }

  function setFocusable(id, focusable) {
    const element = elements.get(id);
    if (!element) return;
    if (focusable) element.tabIndex = -1;
    else element.removeAttribute('tabindex');
  }

  // Moves the page's focus to the element, if the page's focus is with the
  // program (on its window or on the page itself), never from elsewhere.
  function focus(id) {
    const element = elements.get(id);
    if (!element) return;
    const w = Module.shingoWindows.get(Number(element.dataset.window));
    w.focusedNode = id;
    const active = document.activeElement;
    if (active && active !== document.body && !(w && w.root.contains(active))) return;
    if (active === element) return;
    focusingByProgram = true;
    try {
      element.focus({ preventScroll: true });
    } finally {
      focusingByProgram = false;
    }
  }

  // After a press on the canvas: the focus goes to the focused control's
  // element, or to the window.
  function refocus(windowId) {
    const w = Module.shingoWindows.get(windowId);
    if (!w) return;
    const element = w.focusedNode ? elements.get(w.focusedNode) : null;
    focusingByProgram = true;
    try {
      (element || w.root).focus({ preventScroll: true });
    } finally {
      focusingByProgram = false;
    }
  }

  function forget(element) {
    const id = Number(element.id.slice(12));
    if (element.shingoDragZone) {
      const w = Module.shingoWindows.get(Number(element.dataset.window));
      if (w) w.dragZones.delete(element.shingoDragZone);
      element.shingoDragZone.remove();
    }
    elements.delete(id);
  }

  function remove(id) {
    const element = elements.get(id);
    if (!element) return;
    for (const child of element.querySelectorAll('.shingo-node')) forget(child);
    forget(element);
    element.remove();
  }

  return { create, set, place, setFocusable, focus, refocus, remove };
})();
