// What the playground's browser tests stand on: the built page served from
// 127.0.0.1, a chromium driven through playwright-core, and the native
// mossel, mosview, moscheck and mosdec, whose results the page must give exactly.
import { spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { readFile } from 'node:fs/promises';
import { createServer } from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

// ctest's status for a test that cannot run here.
export const SKIPPED = 77;

const here = path.dirname(fileURLToPath(import.meta.url));

// Where everything is, from the environment the test is started with; the
// page by default where the build puts it beside this folder.
export function settings() {
  return {
    webDir: process.env.MOS_WEB_DIR || path.resolve(here, '../../web'),
    nativeBin: process.env.MOS_NATIVE_BIN_DIR,
    chromium: findChromium(),
  };
}

// playwright-core's chromium, from the packages the build installed from
// web/package-lock.json beside this folder.
export async function browserDriver() {
  return (await import('playwright-core')).chromium;
}

// A browser named in MOS_CHROMIUM, or chromium on PATH.
function findChromium() {
  if (process.env.MOS_CHROMIUM) return process.env.MOS_CHROMIUM;
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      const candidate = path.join(dir, name);
      if (dir && existsSync(candidate)) return candidate;
    }
  }
  return null;
}

// Why the tests cannot run here, or null; the native programs only when
// they are asked for.
export function missing(where, native = true) {
  if (!where.chromium) return 'no chromium (on PATH or in MOS_CHROMIUM)';
  if (!where.webDir || !existsSync(path.join(where.webDir, 'index.html'))) return `no built page in ${where.webDir}`;
  for (const program of native ? ['mossel', 'mosview', 'moscheck', 'mosdec'] : []) {
    if (!where.nativeBin || !existsSync(path.join(where.nativeBin, program))) {
      return `no native ${program} in ${where.nativeBin} (build the release preset first)`;
    }
  }
  return null;
}

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.css': 'text/css', '.mjs': 'text/javascript', '.js': 'text/javascript',
  '.wasm': 'application/wasm', '.json': 'application/json', '.scene': 'text/plain',
};

// Serves a folder on 127.0.0.1 at a free port; resolves to { url, close }.
export function serve(root) {
  const server = createServer(async (request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname);
    const file = path.join(root, name.endsWith('/') ? name + 'index.html' : name);
    if (!file.startsWith(path.resolve(root))) {
      response.writeHead(403).end();
      return;
    }
    try {
      const body = await readFile(file);
      response.writeHead(200, { 'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream' });
      response.end(body);
    } catch {
      response.writeHead(404).end();
    }
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => resolve({
      url: `http://127.0.0.1:${server.address().port}/`,
      close: () => new Promise((done) => server.close(done)),
    }));
  });
}

// chromium without its background traffic (this machine's network is
// closed) and with a profile of its own.
export async function launch(chromium, executablePath) {
  const profile = mkdtempSync(path.join(os.tmpdir(), 'playground-profile-'));
  const browser = await chromium.launchPersistentContext(profile, {
    executablePath,
    headless: true,
    acceptDownloads: true,
    viewport: { width: 1280, height: 720 },
    args: ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync'],
  });
  return {
    context: browser,
    close: async () => {
      await browser.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

// ---- the native programs ----

// What `use(dir)` gives, run in a scratch folder that holds `bytes` in a
// file named `name`; the folder is removed after.
function inScratch(name, bytes, use) {
  const dir = mkdtempSync(path.join(os.tmpdir(), 'playground-native-'));
  try {
    writeFileSync(path.join(dir, name), bytes);
    return use(dir);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

const readIfThere = (file) => (existsSync(file) ? readFileSync(file) : null);

// Runs a program in its own session, so that without a terminal of its own
// mossel's console line comes on standard error.
function run(program, args, cwd) {
  const result = spawnSync(program, args, { cwd, detached: true, encoding: 'buffer' });
  return { status: result.status, stdout: result.stdout, stderr: result.stderr };
}

// mossel on a description: its status, its standard output and its console
// line, and what it wrote.
export function nativeCompile(where, description) {
  return inScratch('in.scene', description, (dir) => {
    const result = run(path.join(where.nativeBin, 'mossel'), ['in.scene', 'out.mos'], dir);
    return { ...result, compiled: readIfThere(path.join(dir, 'out.mos')) };
  });
}

// moscheck --format=json on a description: its findings as the document
// gives them.
export function nativeCheck(where, description) {
  return inScratch('in.scene', description, (dir) => {
    const result = run(path.join(where.nativeBin, 'moscheck'), ['--format=json', 'in.scene'], dir);
    return JSON.parse(result.stdout.toString()).files[0].findings;
  });
}

// mosdec on a compiled file named `name`: its status, the description it
// writes and its words on standard error.
export function nativeDecompile(where, compiled, name) {
  return inScratch(name, compiled, (dir) => run(path.join(where.nativeBin, 'mosdec'), [name], dir));
}

// mosview --dump-cells (or --png with `pngScale`) on a compiled file named
// `name`: its status, its words on standard error and the output.
export function nativeView(where, compiled, name = 'scene.mos', pngScale = 0) {
  return inScratch(name, compiled, (dir) => {
    const args = pngScale ? ['--png', 'out', '--scale', String(pngScale), name] : ['--dump-cells', 'out', name];
    const result = run(path.join(where.nativeBin, 'mosview'), args, dir);
    return { ...result, output: readIfThere(path.join(dir, 'out')) };
  });
}

// ---- the picture ----

// The adapter's 16 colours, as the display being stood in for has them.
export const PALETTE = [
  0x000000, 0x0000aa, 0x00aa00, 0x00aaaa, 0xaa0000, 0xaa00aa, 0xaa5500, 0xaaaaaa,
  0x555555, 0x5555ff, 0x55ff55, 0x55ffff, 0xff5555, 0xff55ff, 0xffff55, 0xffffff,
];

// The 160 x 100 RGB pixels that 16000 bytes of cells show in a blink phase:
// left pixel the attribute's high nibble, right pixel its low one; with
// blink on, bit 7 makes the right half blink to the left colour in phase 1
// and the left pixel shows its colour AND 7.
export function cellsToRgb(cells, blinkOn, phase) {
  const rgb = new Uint8Array(160 * 100 * 3);
  for (let r = 0; r < 100; r++) {
    for (let c = 0; c < 80; c++) {
      const attribute = cells[r * 160 + c * 2 + 1];
      let left = attribute >> 4;
      let right = attribute & 15;
      if (blinkOn) {
        const blinking = left & 8;
        left &= 7;
        if (blinking && phase === 1) right = left;
      }
      if (cells[r * 160 + c * 2] !== 0xde) right = left;
      for (const [x, colour] of [[2 * c, left], [2 * c + 1, right]]) {
        const at = (r * 160 + x) * 3;
        rgb[at] = PALETTE[colour] >> 16;
        rgb[at + 1] = (PALETTE[colour] >> 8) & 255;
        rgb[at + 2] = PALETTE[colour] & 255;
      }
    }
  }
  return rgb;
}

// Where two pictures of RGB pixels differ: a few words, or null.
export function pictureDifference(expected, actual) {
  let count = 0, first = -1;
  for (let i = 0; i < 160 * 100; i++) {
    if (expected[3 * i] !== actual[3 * i] || expected[3 * i + 1] !== actual[3 * i + 1] ||
        expected[3 * i + 2] !== actual[3 * i + 2]) {
      if (count++ === 0) first = i;
    }
  }
  return count ? `${count} pixels differ, the first at x ${first % 160}, y ${Math.floor(first / 160)}` : null;
}

// ---- driving the page ----

// What takes the keyboard's text in the page.
export const EDITOR = '.cm-content';

// A new page at `url`, once its first picture is drawn; the errors its
// scripts throw collect in page.errors.
export async function openPage(browser, url) {
  const page = await browser.context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  page.errors = errors;
  await page.goto(url);
  await page.waitForFunction(() => window.playground && window.playground.stats.drawings >= 1, null,
    { timeout: 30000 });
  return page;
}

// How many pictures the page has finished drawing.
export const drawings = (page) => page.evaluate(() => window.playground.stats.drawings);

// Runs `act` and waits for the picture it starts to be finished.
export async function drawnAfter(page, act) {
  const before = await drawings(page);
  await act();
  await page.waitForFunction((n) => window.playground.stats.drawings > n, before, { timeout: 30000 });
}
