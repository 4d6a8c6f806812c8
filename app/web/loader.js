// Starts shingo in the page, and never leaves the page blank: whatever
// fails to load (the program, its WebAssembly, the font, the service
// worker), or when the page was opened as a file, the notice under the form
// says in words what happened and what to do, in Japanese and English.
// Every such message is kept in window.shingoProblems as well, for tests in
// engines whose automation hears no console.
//
// Cross-origin isolation: on a host that sends no isolation headers the
// service worker (sw.js) adds them, but only to pages it answers. The first
// visit is answered by the host, so once the worker has taken the page over
// the page is loaded once more; sessionStorage remembers the reload, so a
// browser that does not take a worker's headers is never reloaded twice.
'use strict';

(function () {
  const notice = document.getElementById('shingo-notice');
  const problems = [];
  window.shingoProblems = problems;
  const openedAsFile = location.protocol === 'file:';
  const RELOADED = 'shingo-reloaded-for-isolation';
  // How long the first visit waits for the service worker to take the page
  // over before it starts the program without it.
  const TAKEOVER_WAIT_MS = 15000;
  const SERVE = [
    'フォルダーを HTTP で配信して、そこから開いてください（例えば make web-serve の後に http://127.0.0.1:8017/）。',
    'Serve the folder over HTTP and open it from there (for example make web-serve, then http://127.0.0.1:8017/).',
  ];
  const RELOAD = [
    'ページを読み込み直してください。続くときは、フォルダーを HTTP で配信し直してください（make web-serve）。',
    'Reload the page; if it happens again, serve the folder afresh (make web-serve).',
  ];
  const NOTHING = ['', ''];

  function setState(state) { document.documentElement.dataset.shingoState = state; }

  // A line of its own in the notice, Japanese then English; a failure or a
  // warning is a problem as well.
  function say(kind, [japanese, english], [doJapanese, doEnglish] = NOTHING) {
    if (kind === 'failed' || kind === 'warning') problems.push(english + (doEnglish ? ' ' + doEnglish : ''));
    const line = document.createElement('span');
    line.className = 'shingo-notice-line';
    line.dataset.kind = kind;
    const ja = document.createElement('span');
    ja.lang = 'ja';
    ja.textContent = japanese + (doJapanese ? ' ' + doJapanese : '');
    const en = document.createElement('span');
    en.lang = 'en';
    en.textContent = ' ' + english + (doEnglish ? ' ' + doEnglish : '');
    line.append(ja, en);
    notice.querySelector('[data-kind="loading"]')?.remove();
    notice.appendChild(line);
  }

  // The page opens with a static notice, for the case that this script
  // never runs; from here on this script speaks.
  notice.replaceChildren();
  setState('loading');
  say('loading', ['shingo を読み込んでいます…', 'Loading shingo…']);
  const host = document.getElementById('shingo');
  new MutationObserver((records, observer) => {
    if (!host.querySelector('canvas')) return;
    observer.disconnect();
    notice.querySelector('[data-kind="loading"]')?.remove();
    if (document.documentElement.dataset.shingoState === 'loading') setState('running');
  }).observe(host, { childList: true, subtree: true });

  let failed = false;
  function programFailed(what) {
    if (failed) return;
    failed = true;
    setState('failed');
    if (openedAsFile) {
      say('failed', ['このページはファイルとして開かれたので、ブラウザーがプログラム（shingo.wasm）を読み込みませんでした。',
        'This page was opened as a file (file://), and the browser would not load the program (shingo.wasm) from it.'],
      SERVE);
    } else {
      say('failed', [`プログラムを読み込めなかったか、始められませんでした（${what}）。`,
        `The program could not be loaded or started (${what}).`], RELOAD);
    }
  }

  window.Module = {
    onProgramEnded(status) {
      notice.replaceChildren();
      setState('ended');
      say('ended', [`shingo は終了しました（終了コード ${status}）。もう一度始めるには、ページを読み込み直してください。`,
        `shingo has ended (exit status ${status}). Reload the page to start it again.`]);
      document.documentElement.dataset.shingoExitStatus = String(status);
    },
    onAbort(what) { programFailed(String(what)); },
  };
  const reason = (error) => String((error && error.message) || error);
  window.addEventListener('error', (event) => programFailed(reason(event.error || event.message)));
  window.addEventListener('unhandledrejection', (event) => programFailed(reason(event.reason)));

  // The captions are measured when the program starts, so the font comes
  // first; without it the program runs all the same, in the browser's font.
  async function loadFont() {
    let loaded = [];
    try {
      loaded = await document.fonts.load('24px "shingo Gothic"', '青');
    } catch (error) {
      loaded = [];
    }
    if (loaded.length === 0) {
      say('warning', [
        '字体（shingo-gothic.woff2）を読み込めなかったので、ブラウザーの字体で表示しています。',
        'The font (shingo-gothic.woff2) could not be loaded, so the captions are in the browser\'s own font.'],
      openedAsFile ? SERVE : NOTHING);
    }
  }

  // Waits until the worker being installed takes the page over (true), or
  // fails to install, or takes too long (false).
  function takeover(registration) {
    return new Promise((resolve) => {
      const timer = setTimeout(() => resolve(false), TAKEOVER_WAIT_MS);
      const done = (value) => { clearTimeout(timer); resolve(value); };
      navigator.serviceWorker.addEventListener('controllerchange', () => done(true), { once: true });
      const installing = registration.installing || registration.waiting;
      if (installing) {
        installing.addEventListener('statechange', () => {
          if (installing.state === 'redundant') done(false);
        });
      } else if (registration.active) {
        // Active but not in control of this page (a reload with the cache
        // bypassed): the page goes on as the host answered it.
        done(false);
      }
    });
  }

  // Registers the service worker; true when the page is being loaded again
  // to be answered by it.
  async function serviceWorker() {
    if (openedAsFile || !('serviceWorker' in navigator)) return false;
    let registration;
    try {
      registration = await navigator.serviceWorker.register('sw.js');
    } catch (error) {
      // Offline, the check for a newer worker fails; the one in control
      // keeps answering.
      if (!navigator.serviceWorker.controller) {
        say('warning', ['service worker を登録できなかったので、オフラインでは使えません。',
          `The service worker could not be registered, so shingo will not work offline (${reason(error)}).`]);
      }
      return false;
    }
    if (self.crossOriginIsolated || navigator.serviceWorker.controller || sessionStorage.getItem(RELOADED))
      return false;
    if (!(await takeover(registration))) return false;
    sessionStorage.setItem(RELOADED, '1');
    location.reload();
    return true;
  }

  // A page opened as a file gets its neighbours only where the browser
  // allows it (most refuse, and say nothing the page can hear about the
  // program's own fetch), so it asks first.
  async function fileNeighboursLoad() {
    try {
      await fetch('shingo.wasm', { method: 'HEAD' });
      return true;
    } catch (error) {
      return false;
    }
  }

  (async () => {
    if (await serviceWorker()) return;
    if (openedAsFile && !(await fileNeighboursLoad())) {
      programFailed('shingo.wasm');
      return;
    }
    await loadFont();
    const script = document.createElement('script');
    script.src = 'shingo.js';
    script.onerror = () => {
      if (openedAsFile) {
        programFailed('shingo.js');
        return;
      }
      failed = true;
      setState('failed');
      say('failed', ['shingo.js を読み込めませんでした（サーバーかネットワークに届きません）。',
        'shingo.js could not be loaded (the server or the network cannot be reached).'], RELOAD);
    };
    document.body.appendChild(script);
  })();
})();
