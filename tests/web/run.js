'use strict';
// The browser suite: the web build in Debian's chromium, headless, driven by
// playwright-core with real mouse and keyboard input; pixels read back from
// the canvas, the accessible mirror read through the page and Playwright's
// ARIA snapshot. Each case starts a fresh browser with a fresh profile.
//
//   node tests/web/run.js --site build-web --hooks-site build-web-testhooks/site
//        [--only NAME] [--screenshot FILE]

const fs = require('node:fs');
const path = require('node:path');
const h = require('./harness');
const cases = require('./cases');

function parseArguments(argv) {
  const options = { site: 'build-web', hooksSite: null, only: null, screenshot: null };
  for (let i = 0; i < argv.length; ++i) {
    const next = () => argv[++i];
    switch (argv[i]) {
      case '--site': options.site = next(); break;
      case '--hooks-site': options.hooksSite = next(); break;
      case '--only': options.only = next(); break;
      case '--screenshot': options.screenshot = next(); break;
      default: throw new Error('unknown argument ' + argv[i]);
    }
  }
  return options;
}

async function takeScreenshot(url, file) {
  const browser = await h.openBrowser({ viewport: { width: 724, height: 281 } });
  try {
    const page = await h.openProgram(browser, url, { console: [], requests: [], failed: [] });
    await h.clickButton(page, '青');
    await h.settle(page);
    await page.locator('#shingo').screenshot({ path: file });
  } finally {
    await browser.close();
  }
}

async function main() {
  const options = parseArguments(process.argv.slice(2));
  for (const site of [options.site, options.hooksSite]) {
    if (site && !fs.existsSync(path.join(site, 'index.html')))
      throw new Error(`${site}/index.html is missing: build it first (make web, make web-test-build)`);
  }
  const server = await h.serve(path.resolve(options.site));
  const hooksServer = options.hooksSite ? await h.serve(path.resolve(options.hooksSite)) : null;
  let failures = 0;
  try {
    if (options.screenshot) {
      await takeScreenshot(server.url, options.screenshot);
      console.log('wrote ' + options.screenshot);
      return 0;
    }
    const selected = cases.all.filter((c) => !options.only || c.name.includes(options.only));
    for (const testCase of selected) {
      if (testCase.needsHooks && !hooksServer) {
        // Never skipped quietly: the test build is part of the suite.
        console.log(`FAIL ${testCase.name}: needs --hooks-site (the test build)`);
        ++failures;
        continue;
      }
      const log = { console: [], requests: [], failed: [] };
      const browser = await h.openBrowser(testCase.browserOptions || {});
      const started = Date.now();
      try {
        const url = testCase.needsHooks ? hooksServer.url : server.url;
        await testCase.run({ browser, url, log });
        const noise = log.console.filter((m) => ['error', 'warning', 'pageerror'].includes(m.type));
        if (noise.length > 0)
          throw new Error('console: ' + noise.map((m) => `${m.type}: ${m.text}`).join(' | '));
        if (log.failed.length > 0) throw new Error('failed requests: ' + log.failed.join(', '));
        console.log(`ok   ${testCase.name} (${Date.now() - started} ms)`);
      } catch (error) {
        ++failures;
        console.log(`FAIL ${testCase.name}: ${error && error.stack ? error.stack : error}`);
      } finally {
        await browser.close();
      }
    }
    console.log(failures === 0 ? `all ${selected.length} browser cases passed`
      : `${failures} of ${selected.length} browser cases failed`);
  } finally {
    server.stop();
    if (hooksServer) hooksServer.stop();
  }
  return failures === 0 ? 0 : 1;
}

main().then((status) => { process.exitCode = status; }, (error) => {
  console.error('web tests: ' + (error && error.stack ? error.stack : error));
  process.exitCode = 2;
});
