'use strict';
// The page's timer worker on a clock of our own, without a browser: the
// worker's source is taken out of the web backend's runtime script and run
// with a performance clock, Atomics and setTimeout that only move when the
// worker waits. Checked for both of its ways of waiting (Atomics.wait on a
// cross-origin isolated page, setTimeout without): the first tick comes one
// full period after the program asked for the timer, however late the
// worker started, and each later one a period after the one before, with
// no floor at short periods.
//
//   node tests/web/timer_worker.js [path/to/runtime.js]

const fs = require('fs');
const path = require('path');
const vm = require('vm');

const runtimePath = process.argv[2] ||
  path.join(__dirname, '..', '..', 'classlib', 'backends', 'web', 'js', 'runtime.js');
const runtime = fs.readFileSync(runtimePath, 'utf8');
const found = /const workerSource = `([\s\S]*?)`;/.exec(runtime);
if (!found) {
  console.error(`no worker source in ${runtimePath}`);
  process.exit(1);
}
const workerSource = found[1];

const STOP = new Error('enough ticks');

// Runs the worker until it has posted `ticks` ticks; returns when each came
// (ms since the time origin) and every wait it asked for.
function run({ period, isolated, requestedAt, startedAt, ticks }) {
  const timeOrigin = 1_000_000;
  let clock = startedAt;
  const posts = [];
  const waits = [];
  const cells = isolated ? new Int32Array(2) : null;
  const timeouts = [];
  const context = {
    onmessage: null,
    performance: { timeOrigin, now: () => clock },
    postMessage: () => {
      posts.push(clock);
      // The page takes the tick at once, as an idle page does.
      if (cells !== null) cells[0] = 0;
      if (posts.length >= ticks) throw STOP;
    },
    Atomics: {
      wait: (array, index, value, timeout) => {
        waits.push(timeout);
        clock += timeout;
        return 'timed-out';
      },
      exchange: (array, index, value) => {
        const old = array[index];
        array[index] = value;
        return old;
      },
    },
    setTimeout: (fn, delay) => { timeouts.push({ fn, delay }); },
  };
  vm.createContext(context);
  vm.runInContext(workerSource, context);
  try {
    context.onmessage({ data: { period, cells, requested: timeOrigin + requestedAt } });
    while (!isolated && posts.length < ticks) {
      const next = timeouts.shift();
      if (!next) throw new Error('the worker stopped waiting');
      waits.push(next.delay);
      clock += next.delay;
      next.fn();
    }
  } catch (error) {
    if (error !== STOP) throw error;
  }
  return { posts, waits };
}

let failures = 0;
function expectEqual(actual, expected, what) {
  const a = JSON.stringify(actual);
  const e = JSON.stringify(expected);
  if (a === e) return;
  failures += 1;
  console.error(`FAIL ${what}\n  expected ${e}\n  got      ${a}`);
}

for (const isolated of [true, false]) {
  for (const period of [1, 2, 5, 15, 16, 300, 1000]) {
    const way = isolated ? 'Atomics.wait' : 'setTimeout';
    const requestedAt = 40;
    // The worker comes up part of a period after the request.
    const startedAt = requestedAt + period / 4;
    const { posts } = run({ period, isolated, requestedAt, startedAt, ticks: 4 });
    const expected = [1, 2, 3, 4].map((k) => requestedAt + k * period);
    expectEqual(posts, expected, `${way}, ${period} ms: a tick one period after the request, then every period`);
  }
}

if (failures > 0) {
  console.error(`${failures} timer worker case(s) failed`);
  process.exit(1);
}
console.log('timer worker: every case passed');
