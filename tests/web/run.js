'use strict';
// The browser suite: one case list (cases.js) over three engines, each
// through a driver of its own (drivers/): Debian's chromium (playwright-core),
// firefox-esr (puppeteer-core over WebDriver BiDi) and WebKitGTK's
// MiniBrowser (WebKitWebDriver with selenium-webdriver, on a private Xvfb).
// Real mouse, touch and keyboard input through each engine's automation;
// pixels read back from the canvas, the accessible mirror read through the
// page. The engines run side by side, each with one browser for the run and
// a fresh context (or session) for each case.
//
//   node tests/web/run.js --site build-web --hooks-site build-web-testhooks/site
//        [--engines chromium,firefox,webkit] [--only NAME] [--screenshot FILE]

const fs = require('node:fs');
const path = require('node:path');
const h = require('./harness');
const cases = require('./cases');
const { Unsupported } = require('./drivers/page');

const DRIVERS = {
  chromium: () => require('./drivers/chromium'),
  firefox: () => require('./drivers/firefox'),
  webkit: () => require('./drivers/webkit'),
};
// However a driver hangs, a case ends.
const CASE_TIMEOUT_MS = 180000;

function parseArguments(argv) {
  const options = { site: 'build-web', hooksSite: null, only: null, screenshot: null, engines: Object.keys(DRIVERS) };
  for (let i = 0; i < argv.length; ++i) {
    const next = () => argv[++i];
    switch (argv[i]) {
      case '--site': options.site = next(); break;
      case '--hooks-site': options.hooksSite = next(); break;
      case '--only': options.only = next(); break;
      case '--screenshot': options.screenshot = next(); break;
      case '--engines': options.engines = next().split(','); break;
      default: throw new Error('unknown argument ' + argv[i]);
    }
  }
  for (const engine of options.engines) if (!DRIVERS[engine]) throw new Error('no driver for ' + engine);
  return options;
}

async function takeScreenshot(url, file) {
  const engine = await DRIVERS.chromium().launch();
  try {
    const page = await engine.newPage({ width: 724, height: 281 });
    await h.openProgram(page, url);
    await h.clickButton(page, '青');
    await h.settle(page);
    await page.screenshot('#shingo', file);
  } finally {
    await engine.close();
  }
}

function withTimeout(promise, ms, what) {
  let timer;
  return Promise.race([promise, new Promise((resolve, reject) => {
    timer = setTimeout(() => reject(new Error(`${what} took more than ${ms / 1000} s`)), ms);
  })]).finally(() => clearTimeout(timer));
}

// One engine's run of the selected cases; returns [passed, failed, notApplicable].
async function runEngine(name, selected, servers) {
  const tally = { passed: 0, failed: 0, notApplicable: 0 };
  const print = (line) => console.log(`[${name}] ${line}`);
  let engine;
  try {
    engine = await DRIVERS[name]().launch();
  } catch (error) {
    print(`FAIL the browser did not start: ${error && error.stack ? error.stack : error}`);
    tally.failed += selected.length;
    return tally;
  }
  try {
    for (const testCase of selected) {
      if (testCase.notIn && testCase.notIn[name]) {
        print(`n/a  ${testCase.name}: ${testCase.notIn[name]}`);
        ++tally.notApplicable;
        continue;
      }
      const known = testCase.known && testCase.known[name];
      const started = Date.now();
      const said = [];
      let page = null;
      let failure = null;
      try {
        if (testCase.needsHooks && !servers.hooks)
          throw new Error('needs --hooks-site (the test build)');  // never skipped quietly
        page = await withTimeout(engine.newPage(testCase.page || {}), 60000, 'opening a page');
        const url = testCase.needsHooks ? servers.hooks.url
          : testCase.plainServer ? servers.plain.url : servers.program.url;
        await withTimeout(testCase.run({ page, url, engine: name, servers, say: (line) => said.push(line) }),
          CASE_TIMEOUT_MS, 'the case');
        const problems = await withTimeout(page.problems(), 30000, 'reading the page\'s problems');
        if (problems.length > 0 && !testCase.problemsExpected)
          throw new Error('the page reported: ' + problems.join(' | '));
      } catch (error) {
        failure = error instanceof Unsupported ? `${error.message} (mark the case notIn ${name})`
          : (error && error.stack ? error.stack : String(error));
      } finally {
        if (page) await withTimeout(page.close(), 30000, 'closing the page').catch(() => {});
      }
      const time = `${Date.now() - started} ms`;
      for (const line of said) print(`     ${line}`);
      for (const line of page ? page.notes : []) print(`     harness: ${line}`);
      if (failure && known) {
        print(`known ${testCase.name} (${time}): ${known}\n       ${failure.split('\n')[0]}`);
        ++tally.notApplicable;
      } else if (failure) {
        print(`FAIL ${testCase.name} (${time}): ${failure}`);
        ++tally.failed;
      } else if (known) {
        print(`FAIL ${testCase.name} (${time}): passes, but is marked known to fail here (${known}): take the mark off`);
        ++tally.failed;
      } else {
        print(`ok   ${testCase.name} (${time})`);
        ++tally.passed;
      }
    }
  } finally {
    await withTimeout(engine.close(), 30000, 'closing the browser').catch((error) => print('closing: ' + error));
  }
  return tally;
}

async function main() {
  const options = parseArguments(process.argv.slice(2));
  for (const site of [options.site, options.hooksSite]) {
    if (site && !fs.existsSync(path.join(site, 'index.html')))
      throw new Error(`${site}/index.html is missing: build it first (make web, make web-test-build)`);
  }
  const servers = {
    program: await h.serve(path.resolve(options.site)),
    plain: await h.serve(path.resolve(options.site), { plain: true }),
    hooks: options.hooksSite ? await h.serve(path.resolve(options.hooksSite)) : null,
    site: path.resolve(options.site),
  };
  try {
    if (options.screenshot) {
      await takeScreenshot(servers.program.url, options.screenshot);
      console.log('wrote ' + options.screenshot);
      return 0;
    }
    const selected = cases.all.filter((c) => !options.only || c.name.includes(options.only));
    const started = Date.now();
    const tallies = await Promise.all(options.engines.map((name) => runEngine(name, selected, servers)));
    const total = { passed: 0, failed: 0, notApplicable: 0 };
    for (const [index, tally] of tallies.entries()) {
      console.log(`${options.engines[index]}: ${tally.passed} passed, ${tally.failed} failed, ` +
        `${tally.notApplicable} not applicable or known`);
      for (const key of Object.keys(total)) total[key] += tally[key];
    }
    console.log(`browser suite in ${((Date.now() - started) / 1000).toFixed(0)} s`);
    console.log(`${total.passed} passed, ${total.failed} failed`);
    return total.failed === 0 && total.passed > 0 ? 0 : 1;
  } finally {
    servers.program.stop();
    servers.plain.stop();
    if (servers.hooks) servers.hooks.stop();
  }
}

main().then((status) => { process.exitCode = status; }, (error) => {
  console.error('web tests: ' + (error && error.stack ? error.stack : error));
  process.exitCode = 2;
});
