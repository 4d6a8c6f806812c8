'use strict';
// The page's timer worker on a clock of our own, without a browser: the
// worker's source is taken out of the web backend's runtime script and run
// with a performance clock, Atomics and setTimeout that only move when the
// worker waits. Checked for both of its ways of waiting (Atomics.wait on a
// cross-origin isolated page, setTimeout armed from a message task
// without): the first tick comes one full period after the program asked
// for the timer, however late the worker started, and each later one a
// period after the one before, with no floor at short periods (the event
// loop here holds nested timeouts to 4 ms, as browsers do); a busy page gets
// the ticks it missed up to 4 ms behind, and only the latest beyond that.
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
// Browsers hold a setTimeout to at least 4 ms once timeouts have nested
// this deep (each armed from the callback of the one before).
const NESTING_CLAMP_LEVEL = 5;
const NESTED_MINIMUM_MS = 4;

// Runs the worker until it has posted `ticks` ticks; returns when each came
// (ms since the time origin). Without shared memory it runs in a small event
// loop of tasks and timeouts with the browsers' nesting clamp, and the page
// takes tick n `takeDelays[n]` ms after it was posted (at once if not given).
function run({ period, isolated, requestedAt, startedAt, ticks, takeDelays = [] }) {
  const timeOrigin = 1_000_000;
  let clock = startedAt;
  const posts = [];
  const cells = isolated ? new Int32Array(2) : null;
  const tasks = [];
  const timers = [];
  let nesting = 0;
  const later = (delay, fn, level) => timers.push({ due: clock + delay, fn, level, order: timers.order = (timers.order || 0) + 1 });
  class MessageChannel {
    constructor() {
      this.port1 = { onmessage: null };
      this.port2 = { postMessage: (data) => tasks.push(() => this.port1.onmessage({ data })) };
    }
  }
  const context = {
    onmessage: null,
    performance: { timeOrigin, now: () => clock },
    MessageChannel,
    postMessage: () => {
      const index = posts.length;
      posts.push(clock);
      if (posts.length >= ticks) throw STOP;
      // The page takes the tick, and says so to a worker without shared memory.
      if (cells !== null) cells[0] = 0;
      else later(takeDelays[index] || 0, () => tasks.push(() => context.onmessage({ data: 'taken' })), 0);
    },
    Atomics: {
      wait: (array, index, value, timeout) => {
        clock += timeout;
        return 'timed-out';
      },
      exchange: (array, index, value) => {
        const old = array[index];
        array[index] = value;
        return old;
      },
    },
    setTimeout: (fn, delay) => {
      const level = nesting + 1;
      later(level >= NESTING_CLAMP_LEVEL ? Math.max(delay, NESTED_MINIMUM_MS) : delay, fn, level);
    },
  };
  vm.createContext(context);
  vm.runInContext(workerSource, context);
  try {
    context.onmessage({ data: { period, cells, requested: timeOrigin + requestedAt } });
    for (let steps = 0; !isolated; ++steps) {
      if (steps > 100000) throw new Error('the worker never posted enough ticks');
      if (tasks.length > 0) {
        nesting = 0;
        tasks.shift()();
        continue;
      }
      if (timers.length === 0) throw new Error('the worker stopped waiting');
      timers.sort((a, b) => a.due - b.due || a.order - b.order);
      const next = timers.shift();
      clock = Math.max(clock, next.due);
      nesting = next.level;
      next.fn();
    }
  } catch (error) {
    if (error !== STOP) throw error;
  }
  return { posts };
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
    const way = isolated ? 'Atomics.wait' : 'setTimeout from a message task';
    const requestedAt = 40;
    // The worker comes up part of a period after the request.
    const startedAt = requestedAt + period / 4;
    const { posts } = run({ period, isolated, requestedAt, startedAt, ticks: 4 });
    const expected = [1, 2, 3, 4].map((k) => requestedAt + k * period);
    expectEqual(posts, expected, `${way}, ${period} ms: a tick one period after the request, then every period`);
  }
}

// Without shared memory, a second of 1 ms ticks on an idle page: never held
// to the 4 ms of nested timeouts.
{
  const { posts } = run({ period: 1, isolated: false, requestedAt: 0, startedAt: 0.5, ticks: 1000 });
  expectEqual(posts[posts.length - 1], 1000, 'setTimeout from a message task, 1 ms: 1000 ticks in a second');
}

// A page busy with a tick: what is due meanwhile comes as soon as the page
// has taken it, up to 4 ms behind; further behind, only the latest tick.
const BUSY = [
  ['1 ms, the first tick taken 3 ms late: the 3 due meanwhile made up', 1, [3], 6, [41, 44, 44, 44, 45, 46]],
  ['1 ms, the first tick taken 4 ms late: the 4 due meanwhile made up', 1, [4], 7, [41, 45, 45, 45, 45, 46, 47]],
  ['1 ms, the first tick taken 10 ms late: the backlog dropped', 1, [10], 4, [41, 51, 52, 53]],
  ['2 ms, the second tick taken 3 ms late: one made up', 2, [0, 3], 5, [42, 44, 47, 48, 50]],
  ['16 ms, the first tick taken 20 ms late: one late tick, then on time', 16, [20], 4, [56, 76, 88, 104]],
  ['16 ms, the first tick taken 40 ms late: the backlog dropped', 16, [40], 4, [56, 96, 104, 120]],
];
for (const [what, period, takeDelays, ticks, expected] of BUSY) {
  const { posts } = run({ period, isolated: false, requestedAt: 40, startedAt: 40, ticks, takeDelays });
  expectEqual(posts, expected, what);
}

if (failures > 0) {
  console.error(`${failures} timer worker case(s) failed`);
  process.exit(1);
}
console.log('timer worker: every case passed');
