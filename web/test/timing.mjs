// How long the example scenes take to appear in the browser after a
// keystroke: from the key's input event to the last row on the canvas, on
// one drawing worker and on as many as the browser offers; how long a
// keystroke in a long description holds the page up, from the key to the
// next frame painted; and how long a very long one takes to open, and
// holds the page up while it does. Prints the figures; asserts nothing.
//
//   node build/wasm/playground/test/timing.mjs [runs]
//
// With --screenshot FILE it also saves the page with a misspelled key in
// the first example, the pointer over it.
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { SKIPPED, EDITOR, settings, missing, browserDriver, serve, launch, openPage, drawnAfter } from './harness.mjs';

const args = process.argv.slice(2);
const shotAt = args.indexOf('--screenshot');
const screenshot = shotAt >= 0 ? args.splice(shotAt, 2)[1] : null;
const runs = Number(args[0]) || 7;

const where = settings();
const why = missing(where, false);
if (why) {
  console.log(`cannot time: ${why}`);
  process.exit(SKIPPED);
}

const chromium = await browserDriver();
const server = await serve(where.webDir);
const browser = await launch(chromium, where.chromium);

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

async function timeExample(name, workers) {
  const page = await openPage(browser, `${server.url}?workers=${workers}`);
  const count = await page.evaluate(() => window.playground.workers);
  if (await page.inputValue('#examples') !== name) await drawnAfter(page, () => page.selectOption('#examples', name));
  await page.focus(EDITOR);
  await page.keyboard.press('End');
  const times = [], parts = [];
  // The first few frames teach the engine the hot code; they are not counted.
  for (let i = 0; i < runs + 2; i++) {
    await page.waitForTimeout(300);  // past the settling time: each key compiles at once
    await drawnAfter(page, () => page.keyboard.type(i % 2 ? ' ' : '\n'));
    const stats = await page.evaluate(() => ({ ...window.playground.stats }));
    if (i >= 2) {
      times.push(stats.lastRowAt - stats.editAt);
      parts.push([stats.compiledAt - stats.editAt, stats.firstRowAt - stats.compiledAt, stats.lastRowAt - stats.firstRowAt]);
    }
  }
  await page.close();
  return {
    count, median: median(times), min: Math.min(...times), max: Math.max(...times),
    parts: [0, 1, 2].map((k) => median(parts.map((p) => p[k]))),
  };
}

// A description of `megabytes` MB: the sphere example followed by blank
// lines, so that the picture stays cheap while the text is long.
function longDescription(megabytes) {
  const line = ' '.repeat(63) + '\n';
  return '"Camera Position" (0, 0, 3)\n"Background" 1\n"Material" 2 { "Sphere" 1 (0, 0, 0) }\n'
    + line.repeat(Math.ceil((megabytes << 20) / line.length));
}

// From each of a few keystrokes at the end of a long description to the
// frame painted after it: the editor's, the compile's and the address's
// work on the page's own thread.
async function timeLongKeys(megabytes, keys) {
  const page = await openPage(browser, server.url);
  await page.setInputFiles('#file', { name: 'long.scene', mimeType: 'text/plain',
    buffer: Buffer.from(longDescription(megabytes)) });
  await page.waitForFunction((size) => window.playground.text().length >= size
    && window.playground.stats.compiledRevision === window.playground.revision(), megabytes << 20, { timeout: 120000 });
  await page.focus(EDITOR);
  await page.keyboard.press('Control+End');
  await page.evaluate(() => {
    window.keyTimes = [];
    document.addEventListener('keydown', (event) => {
      requestAnimationFrame(() => {
        const channel = new MessageChannel();
        channel.port1.onmessage = () => window.keyTimes.push(performance.now() - event.timeStamp);
        channel.port2.postMessage(0);
      });
    }, true);
  });
  for (let i = 0; i < keys; i++) {
    await page.waitForTimeout(400);
    await page.keyboard.type(i % 2 ? ' ' : 'x');
    await page.waitForFunction((n) => window.keyTimes.length > n, i, { timeout: 120000 });
  }
  const times = await page.evaluate(() => window.keyTimes);
  await page.close();
  return times;
}

// From a file of `megabytes` MB picked to its description compiled, and
// the longest that the page's own thread was held up meanwhile.
async function timeOpening(megabytes) {
  const dir = mkdtempSync(path.join(os.tmpdir(), 'playground-timing-'));
  const file = path.join(dir, 'long.scene');
  writeFileSync(file, longDescription(megabytes));
  const page = await openPage(browser, server.url);
  const before = await page.evaluate(() => {
    window.longestPause = 0;
    let last = performance.now();
    setInterval(() => {
      const now = performance.now();
      window.longestPause = Math.max(window.longestPause, now - last);
      last = now;
    }, 10);
    return window.playground.revision();
  });
  const start = performance.now();
  await page.setInputFiles('#file', file);
  await page.waitForFunction((n) => window.playground.revision() > n
    && window.playground.stats.compiledRevision === window.playground.revision(), before, { timeout: 600000 });
  const took = performance.now() - start;
  const pause = await page.evaluate(() => window.longestPause);
  await page.close();
  rmSync(dir, { recursive: true, force: true });
  return { took, pause };
}

const examples = (await (await fetch(server.url + 'examples/index.json')).json());

if (screenshot) {
  const first = await (await fetch(`${server.url}examples/${examples[0]}.scene`)).text();
  const typo = first.replace('"Background"', '"Backgrund"');
  const page = await openPage(browser, `${server.url}#scene=${Buffer.from(typo).toString('base64url')}`);
  await page.locator('.cm-lintRange', { hasText: 'Backgrund' }).hover();
  await page.locator('.cm-tooltip-lint').waitFor();
  await page.screenshot({ path: screenshot });
  await page.close();
}

console.log(`keystroke to last row, ms (median / min / max of ${runs})`);
for (const name of examples) {
  const one = await timeExample(name, 1);
  const all = await timeExample(name, 0);
  const figure = (t) => `${t.median.toFixed(1)} / ${t.min.toFixed(1)} / ${t.max.toFixed(1)}`;
  console.log(`${name.padEnd(12)} 1 worker: ${figure(one).padEnd(22)} ${all.count} workers: ${figure(all)}`);
  if (process.env.MOS_TIMING_PARTS) console.log('   compile / first row / rest', one.parts.map((p) => p.toFixed(1)), all.parts.map((p) => p.toFixed(1)));
}
console.log('a keystroke in a long description to the next frame, ms (median / min / max of 5)');
for (const megabytes of [1, 10]) {
  const times = await timeLongKeys(megabytes, 5);
  console.log(`${String(megabytes).padStart(2)} MB         ${median(times).toFixed(1)} / ${Math.min(...times).toFixed(1)} / ${Math.max(...times).toFixed(1)}`);
}
console.log('opening a long description: to its compile, and the page\'s longest pause meanwhile, ms');
for (const megabytes of [100, 300]) {
  const { took, pause } = await timeOpening(megabytes);
  console.log(`${String(megabytes).padStart(3)} MB        ${took.toFixed(0)}, longest pause ${pause.toFixed(0)}`);
}
await browser.close();
await server.close();
