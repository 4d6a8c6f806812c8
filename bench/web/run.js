'use strict';
// The browser build's benchmarks, each figure beside a floor from the same
// run: what a visitor downloads (gzip), the time from navigation to the
// first complete frame beside a plain-JavaScript page drawing three arcs,
// and the steps a second delivered by the program's timer beside a bare
// loop with the same waiting and setInterval. Prints the table and writes
// docs/benchmarks-web.md.
//
//   node bench/web/run.js --site build-web

const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const zlib = require('node:zlib');
const h = require('../../tests/web/harness');
const chromium = require('../../tests/web/drivers/chromium');

const RUNS = 7;
const SECONDS = 3;
const PERIODS = [1, 2, 5, 10];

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

async function programRate(engine, url, period) {
  const page = await engine.newPage();
  try {
    await h.openProgram(page, url);
    for (let i = 0; i < 6; ++i) await page.press('Tab');
    await page.press('Home');
    for (let i = 1; i < period; ++i) await page.press('ArrowRight');
    await h.waitFor(`period ${period}`, async () => Number(await page.eval(() =>
      document.querySelector('[role="slider"]').getAttribute('aria-valuenow'))) === period);
    await page.eval(() => {
      window.benchSteps = 0;
      const observer = new MutationObserver((records) => {
        for (const r of records) if (r.target.getAttribute('aria-description') === '点灯') ++window.benchSteps;
      });
      for (const lamp of document.querySelectorAll('[role="img"]'))
        observer.observe(lamp, { attributes: true, attributeFilter: ['aria-description'] });
    });
    await h.clickButton(page, '自動：開始');
    await page.pause(300);
    const sample = () => page.eval(() => [window.benchSteps, performance.now()]);
    const [n0, t0] = await sample();
    await page.pause(SECONDS * 1000);
    const [n1, t1] = await sample();
    return (n1 - n0) / ((t1 - t0) / 1000);
  } finally {
    await page.close();
  }
}

async function floorRates(engine, url, period) {
  const page = await engine.newPage();
  try {
    await page.goto(url + 'timers.html');
    const bare = await page.eval(([p, s]) => window.bareLoop(p, s), [period, SECONDS]);
    const interval = await page.eval(([p, s]) => window.interval(p, s), [period, SECONDS]);
    return { bare, interval };
  } finally {
    await page.close();
  }
}

function sizes(site) {
  const rows = [];
  for (const file of ['shingo.wasm', 'shingo.js', 'shingo-gothic.woff2', 'index.html']) {
    const data = fs.readFileSync(path.join(site, file));
    // The font is compressed already; a server sends it as it is.
    const sent = file.endsWith('.woff2') ? data.length : zlib.gzipSync(data, { level: 9 }).length;
    rows.push([file, data.length, sent]);
  }
  return rows;
}

async function main() {
  const siteArg = process.argv.indexOf('--site');
  const site = path.resolve(siteArg >= 0 ? process.argv[siteArg + 1] : 'build-web');
  const program = await h.serve(site);
  const floors = await h.serve(path.resolve(__dirname));
  const engine = await chromium.launch();
  const lines = [];
  const out = (line) => { console.log(line); lines.push(line); };
  try {
    const load = os.loadavg().map((v) => v.toFixed(2)).join(' ');
    out('# The browser build\'s benchmarks');
    out('');
    out(`Measured by \`make bench\` (\`bench/web/run.js\`) in Debian's chromium, headless, on a machine with ${os.cpus().length} cores`);
    out(`and a load average of ${load} at the start; every figure stands beside a floor measured in the same run.`);
    out('');
    out('## What a visitor downloads');
    out('');
    out('| file | bytes | sent (gzip) |');
    out('|---|---:|---:|');
    const rows = sizes(site);
    for (const [file, raw, sent] of rows) out(`| ${file} | ${raw} | ${sent} |`);
    const total = rows.reduce((sum, r) => sum + r[2], 0);
    out(`| all | ${rows.reduce((sum, r) => sum + r[1], 0)} | ${total} (goal: under ${300 * 1024}) |`);
    out('');
    out(`## Navigation to the first complete frame (median of ${RUNS}, ms)`);
    out('');
    const shingo = [];
    const arcs = [];
    for (let i = 0; i < RUNS; ++i) {
      shingo.push(await firstFrame(engine, program.url));
      arcs.push(await firstFrame(engine, floors.url));
    }
    const [s, a] = [median(shingo), median(arcs)];
    out('| page | first frame | ratio to the floor |');
    out('|---|---:|---:|');
    out(`| shingo | ${s.toFixed(0)} | ${(s / a).toFixed(2)} (goal: at most 2) |`);
    out(`| floor: three arcs in plain JavaScript | ${a.toFixed(0)} | 1 |`);
    out('');
    out(`## Steps a second (${SECONDS} s at each period)`);
    out('');
    out('| period | shingo | floor: bare loop, same waiting | floor: setInterval | shingo / bare loop |');
    out('|---:|---:|---:|---:|---:|');
    for (const period of PERIODS) {
      const rate = await programRate(engine, program.url, period);
      const floor = await floorRates(engine, floors.url, period);
      out(`| ${period} ms | ${rate.toFixed(0)} | ${floor.bare.toFixed(0)} | ${floor.interval.toFixed(0)} | ${(rate / floor.bare).toFixed(2)} |`);
    }
    out('');
    out('Goal at 1 ms: 950 steps a second (95 % of 1000), or the bare loop\'s rate where the browser gives less.');
  } finally {
    await engine.close();
    program.stop();
    floors.stop();
  }
  fs.writeFileSync(path.join(h.REPO, 'docs', 'benchmarks-web.md'), lines.join('\n') + '\n');
  return 0;
}

main().then((status) => { process.exitCode = status; }, (error) => {
  console.error('web bench: ' + (error && error.stack ? error.stack : error));
  process.exitCode = 2;
});
