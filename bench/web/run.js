'use strict';
// The browser build's benchmarks, in each engine the suite drives (Debian's
// chromium, firefox-esr and WebKitGTK), each figure beside a floor from the
// same run:
//  - what a visitor downloads, as the build precompressed it (brotli, gzip)
//    and as each engine counted it in the page;
//  - the time from navigation to the first complete frame, beside a plain
//    JavaScript canvas page drawing three circles and a line of text;
//  - the steps a second at 1 ms on each kind of host (sending the isolation
//    headers; a plain static host; the plain host gone, after a reload
//    offline), beside a bare loop in the same page: the program's own timer
//    worker, the same waiting, ticks counted and nothing else done, and
//    setInterval.
// The engines run one after the other, so they never share the machine with
// each other. Prints the tables and writes docs/benchmarks-web.md.
//
//   node bench/web/run.js --site build-web [--engines chromium,firefox,webkit]
//        [--out FILE] [--runs N] [--label TEXT] [--runtime runtime.js the build was linked with]

const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const zlib = require('node:zlib');
const h = require('../../tests/web/harness');

const DRIVERS = {
  chromium: () => require('../../tests/web/drivers/chromium'),
  firefox: () => require('../../tests/web/drivers/firefox'),
  webkit: () => require('../../tests/web/drivers/webkit'),
};
const HOSTS = ['headers', 'plain', 'offline'];
const HOST_NAMES = {
  headers: 'with the isolation headers',
  plain: 'plain static host',
  offline: 'offline, after a reload',
};
const SECONDS = 3;
const PERIOD = 1;
const PAGE_FILES = ['index.html', 'loader.js', 'shingo.js', 'shingo.wasm', 'shingo-gothic.woff2', 'shingo.webmanifest'];

function parseArguments(argv) {
  const options = {
    site: 'build-web', engines: Object.keys(DRIVERS), out: null, runs: 7, label: null,
    runtime: path.join(h.REPO, 'classlib', 'backends', 'web', 'js', 'runtime.js'),
  };
  for (let i = 0; i < argv.length; ++i) {
    const next = () => argv[++i];
    switch (argv[i]) {
      case '--site': options.site = next(); break;
      case '--engines': options.engines = next().split(','); break;
      case '--out': options.out = next(); break;
      case '--runs': options.runs = Number(next()); break;
      case '--label': options.label = next(); break;
      case '--runtime': options.runtime = next(); break;
      default: throw new Error('unknown argument ' + argv[i]);
    }
  }
  return options;
}

// The page's timer worker, as the runtime script the build was linked with
// holds it.
function timerWorkerSource(file) {
  const runtime = fs.readFileSync(file, 'utf8');
  return /const workerSource = `([\s\S]*?)`;/.exec(runtime)[1];
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

async function firstFrame(engine, url) {
  const page = await engine.newPage();
  try {
    await page.goto(url);
    await page.waitFor('the first frame', () => performance.getEntriesByName('shingo-first-frame').length > 0,
      undefined, 30000);
    // The frame is complete once the browser has presented it.
    return await page.eval(() => new Promise((resolve) => requestAnimationFrame(() => {
      const mark = performance.getEntriesByName('shingo-first-frame')[0].startTime;
      requestAnimationFrame(() => resolve(Math.max(mark, performance.now())));
    })));
  } finally {
    await page.close();
  }
}

// What the first visit brought over the network, as the engine counts it
// (encoded bodies; null where the engine does not say).
async function transferred(engine, url) {
  const page = await engine.newPage();
  try {
    await h.openProgram(page, url);
    return await page.eval(() => {
      const entries = [...performance.getEntriesByType('navigation'), ...performance.getEntriesByType('resource')];
      const sizes = entries.map((e) => e.encodedBodySize);
      return sizes.some((s) => s > 0) ? sizes.reduce((a, b) => a + b, 0) : null;
    });
  } finally {
    await page.close();
  }
}

// The program stepping at PERIOD on the page as it stands, then the bare
// loop and setInterval in the same page with the program's timer off.
async function rates(page, workerSource) {
  for (let i = 0; i < 6; ++i) await page.press('Tab');
  await page.press('Home');
  await h.waitFor(`period ${PERIOD}`, async () => Number(await page.eval(() =>
    document.querySelector('[role="slider"]').getAttribute('aria-valuenow'))) === PERIOD);
  await page.eval(() => {
    window.benchSteps = 0;
    const observer = new MutationObserver((records) => {
      for (const r of records) if (r.target.getAttribute('aria-description') === '点灯') ++window.benchSteps;
    });
    for (const lamp of document.querySelectorAll('[role="img"]'))
      observer.observe(lamp, { attributes: true, attributeFilter: ['aria-description'] });
  });
  await h.clickButton(page, '自動：開始');
  await page.pause(500);
  const sample = () => page.eval(() => [window.benchSteps, performance.now()]);
  const [n0, t0] = await sample();
  await page.pause(SECONDS * 1000);
  const [n1, t1] = await sample();
  await h.clickButton(page, '自動：終了');
  const program = (n1 - n0) / ((t1 - t0) / 1000);
  // A build from before the message channel named no kind.
  const kind = await page.eval(() => (Module.shingoRuntime.timerKind ? Module.shingoRuntime.timerKind()
    : typeof SharedArrayBuffer === 'function' && self.crossOriginIsolated ? 'shared memory' : 'setTimeout'));
  // Each floor is started, counted and stopped from here, so that no script
  // in the page runs for long (WebDriver takes a long one for a hang).
  await page.eval(([source, period]) => {
    let ticks = 0;
    let stop = () => {};
    window.benchFloor = {
      ticks: () => [ticks, performance.now()],
      stop: () => stop(),
      bare() {
        const worker = new Worker(URL.createObjectURL(new Blob([source], { type: 'text/javascript' })));
        const cells = typeof SharedArrayBuffer === 'function' && self.crossOriginIsolated
          ? new Int32Array(new SharedArrayBuffer(8)) : null;
        // A worker that waits for the page to have taken each tick is told.
        const told = source.includes("'taken'");
        worker.onmessage = () => {
          if (cells !== null) Atomics.store(cells, 0, 0);
          else if (told) worker.postMessage('taken');
          ++ticks;
        };
        worker.postMessage({ period, cells, requested: performance.timeOrigin + performance.now() });
        stop = () => worker.terminate();
      },
      interval() {
        const id = setInterval(() => ++ticks, period);
        stop = () => clearInterval(id);
      },
    };
  }, [workerSource, PERIOD]);
  const floors = {};
  for (const floor of ['bare', 'interval']) {
    await page.eval((f) => window.benchFloor[f](), floor);
    await page.pause(500);
    const [m0, s0] = await page.eval(() => window.benchFloor.ticks());
    await page.pause(SECONDS * 1000);
    const [m1, s1] = await page.eval(() => window.benchFloor.ticks());
    await page.eval(() => window.benchFloor.stop());
    floors[floor] = (m1 - m0) / ((s1 - s0) / 1000);
  }
  return { program, kind, ...floors };
}

async function hostRates(engine, site, host, workerSource) {
  const server = await h.serve(site, { plain: host !== 'headers' });
  const page = await engine.newPage();
  try {
    await h.openProgram(page, server.url);
    if (host === 'offline') {
      const controlled = await page.waitFor('the service worker in control',
        () => navigator.serviceWorker && navigator.serviceWorker.controller !== null, undefined, 20000)
        .catch(() => false);
      if (!controlled) return null;  // a build without a service worker
      await server.stop();
      await page.reload();
      await page.waitFor('the focus on 青', () => document.activeElement?.getAttribute('aria-label') === '青',
        undefined, 20000);
      await h.settle(page);
    }
    const isolated = await page.eval(() => crossOriginIsolated && typeof SharedArrayBuffer === 'function');
    // The machine's load as the figures were taken: WebKitGTK's rate in
    // particular falls as it rises.
    const load = os.loadavg()[0];
    return { isolated, ...(await rates(page, workerSource)), load };
  } finally {
    await page.close();
    await server.stop();
  }
}

function siteSizes(site) {
  const rows = [];
  for (const file of PAGE_FILES) {
    const full = path.join(site, file);
    if (!fs.existsSync(full)) continue;
    const data = fs.readFileSync(full);
    // The font is compressed already; a server sends it as it is.
    const packed = (suffix, compress) => file.endsWith('.woff2') ? data.length
      : fs.existsSync(full + suffix) ? fs.statSync(full + suffix).size : compress(data).length;
    rows.push([file, data.length,
      packed('.br', (d) => zlib.brotliCompressSync(d, { params: { [zlib.constants.BROTLI_PARAM_QUALITY]: 11 } })),
      packed('.gz', (d) => zlib.gzipSync(d, { level: 9 }))]);
  }
  return rows;
}

async function main() {
  const options = parseArguments(process.argv.slice(2));
  const site = path.resolve(options.site);
  const workerSource = timerWorkerSource(options.runtime);
  const floors = await h.serve(path.resolve(__dirname));
  const program = await h.serve(site);
  const lines = [];
  const out = (line) => { console.log(line); lines.push(line); };
  const results = {};
  try {
    for (const name of options.engines) {
      console.error(`[${name}] measuring`);
      const engine = await DRIVERS[name]().launch();
      try {
        const shingo = [];
        const circles = [];
        for (let i = 0; i < options.runs; ++i) {
          shingo.push(await firstFrame(engine, program.url));
          circles.push(await firstFrame(engine, floors.url));
        }
        const hosts = {};
        for (const host of HOSTS) {
          // A page that crashes under a loaded machine (WebKitGTK's web
          // process now and then) is measured once more, and the table says so.
          try {
            hosts[host] = await hostRates(engine, site, host, workerSource);
          } catch (error) {
            console.error(`[${name}] ${host}: ${error.message}; measured again`);
            hosts[host] = { ...(await hostRates(engine, site, host, workerSource)), again: error.message };
          }
        }
        results[name] = {
          shingo: median(shingo), circles: median(circles), hosts,
          transferred: await transferred(engine, program.url),
        };
      } finally {
        await engine.close();
      }
    }
  } finally {
    program.stop();
    floors.stop();
  }

  const load = os.loadavg().map((v) => v.toFixed(2)).join(' ');
  out('# The browser build\'s benchmarks');
  out('');
  out(`Measured by \`make bench-web\` (\`bench/web/run.js\`)${options.label ? ' on ' + options.label : ''} in ` +
    `${options.engines.join(', ')}, one engine after the other, on a machine with ${os.cpus().length} cores and ` +
    `a load average of ${load} at the end; every figure stands beside a floor measured in the same run.`);
  out('');
  out('## What a visitor downloads');
  out('');
  out('| file | bytes | sent (brotli) | sent (gzip) |');
  out('|---|---:|---:|---:|');
  const rows = siteSizes(site);
  for (const [file, raw, br, gz] of rows) out(`| ${file} | ${raw} | ${br} | ${gz} |`);
  const sum = (i) => rows.reduce((total, r) => total + r[i], 0);
  out(`| all | ${sum(1)} | ${sum(2)} (goal: under ${180 * 1024}) | ${sum(3)} |`);
  out('');
  out('As counted in the page on the first visit (encoded bodies of the page and every file it fetched):');
  out('');
  out('| engine | bytes |');
  out('|---|---:|');
  for (const name of options.engines)
    out(`| ${name} | ${results[name].transferred === null ? 'not said by this engine' : results[name].transferred} |`);
  out('');
  out(`## Navigation to the first complete frame (median of ${options.runs}, ms)`);
  out('');
  out('| engine | shingo | floor: three circles and a line of text in plain JavaScript | ratio |');
  out('|---|---:|---:|---:|');
  for (const name of options.engines) {
    const r = results[name];
    out(`| ${name} | ${r.shingo.toFixed(0)} | ${r.circles.toFixed(0)} | ${(r.shingo / r.circles).toFixed(2)} |`);
  }
  out('');
  out(`## Steps a second at ${PERIOD} ms (${SECONDS} s each)`);
  out('');
  out('The bare loop is the program\'s own timer worker in the same page, its ticks counted and nothing else ' +
    'done; "shared memory" waits with Atomics.wait, "message channel" with setTimeout armed from a message task.');
  out('');
  out('| engine | host | timer | shingo | floor: bare loop, same page | floor: setInterval | shingo / bare loop | load average (1 min) |');
  out('|---|---|---|---:|---:|---:|---:|---:|');
  for (const name of options.engines) {
    for (const host of HOSTS) {
      const r = results[name].hosts[host];
      if (r === null) {
        out(`| ${name} | ${HOST_NAMES[host]} | — | no service worker in this build | | | |`);
        continue;
      }
      const again = r.again ? ` (measured again: the first try ended with "${r.again}")` : '';
      out(`| ${name} | ${HOST_NAMES[host]}${again} | ${r.kind} | ${r.program.toFixed(0)} | ${r.bare.toFixed(0)} | ` +
        `${r.interval.toFixed(0)} | ${(r.program / r.bare).toFixed(2)} | ${r.load.toFixed(1)} |`);
    }
  }
  out('');
  out('Goal at 1 ms: 950 steps a second, or the bare loop\'s rate where the browser gives less; where an engine ' +
    'stays well under 1000 the page says so beside the window.');
  const file = options.out || path.join(h.REPO, 'docs', 'benchmarks-web.md');
  fs.writeFileSync(file, lines.join('\n') + '\n');
  return 0;
}

main().then((status) => { process.exitCode = status; }, (error) => {
  console.error('web bench: ' + (error && error.stack ? error.stack : error));
  process.exitCode = 2;
});
