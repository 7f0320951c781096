// The playground page in a real browser, against the native programs: every
// picture it shows must be the cells `mosview --dump-cells` writes, in the
// adapter's palette, and every word of the compiler mossel's own.
//
// Run by ctest in the wasm build (MOS_WEB_DIR: the built page,
// MOS_NATIVE_BIN_DIR: the native mossel and mosview); ends with status 77,
// skipped, where there is no chromium or no native build.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, rmSync, truncateSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import {
  SKIPPED, EDITOR, settings, missing, browserDriver, serve, launch, nativeCompile, nativeView, nativeCheck, nativeDecompile,
  cellsToRgb, pictureDifference, openPage as openPageAt, drawings, drawnAfter,
} from './harness.mjs';

const where = settings();
const why = missing(where);
if (why) {
  console.log(`skipped: ${why}`);
  process.exit(SKIPPED);
}

const chromium = await browserDriver();

let server, browser;
before(async () => {
  server = await serve(where.webDir);
  browser = await launch(chromium, where.chromium);
});
after(async () => {
  await browser?.close();
  await server?.close();
});

// ---- driving the page ----

const openPage = (address = '') => openPageAt(browser, server.url + address);

// Types `text` into the editor as one edit and waits until it is compiled,
// or drawn as well. Text of several lines comes as several input events,
// the first of them with part of it.
async function edit(page, text, until = 'compiled') {
  await page.fill(EDITOR, text);
  await page.waitForFunction(([t, what]) => window.playground.text() === t
    && window.playground.stats[`${what}Revision`] === window.playground.revision(), [text, until], { timeout: 30000 });
}

// Types keys at the end of the editor's text, as a user does.
async function typeAtEnd(page, keys) {
  await page.focus(EDITOR);
  await page.keyboard.press('Control+End');
  await page.keyboard.type(keys);
}

// The canvas's pixels as RGB, and the blink phase they were painted in.
function canvasPicture(page) {
  return page.evaluate(() => {
    const data = document.getElementById('picture').getContext('2d').getImageData(0, 0, 160, 100).data;
    const rgb = [];
    for (let i = 0; i < data.length; i += 4) rgb.push(data[i], data[i + 1], data[i + 2]);
    return { rgb, phase: window.playground.phase() };
  });
}

const text = (page, id) => page.evaluate((name) => document.getElementById(name).textContent, id);

// The editor's whole text.
const editorText = (page) => page.evaluate(() => window.playground.text());

// Native mossel and mosview on a description: the compiled file and its cells.
function native(description) {
  const compiled = nativeCompile(where, description);
  assert.equal(compiled.status, 0, `native mossel: ${compiled.stdout}`);
  const view = nativeView(where, compiled.compiled);
  assert.equal(view.status, 0, `native mosview: ${view.stderr}`);
  return { compiled: compiled.compiled, cells: view.output };
}

// The line of the editor's first error mark: its wavy underline, or the
// mark of an empty range (the end of the text).
const errorLine = (page) => page.evaluate(() => {
  const mark = document.querySelector('.cm-lintRange-error, .cm-lintPoint-error');
  return mark && [...document.querySelectorAll('.cm-line')].indexOf(mark.closest('.cm-line')) + 1;
});

async function assertShows(page, expected, what) {
  const blinkOn = (expected.compiled[0] & 1) === 1;
  const shown = await canvasPicture(page);
  const difference = pictureDifference(cellsToRgb(expected.cells, blinkOn, shown.phase), shown.rgb);
  assert.equal(difference, null, `${what} (blink phase ${shown.phase})`);
}

const base64url = (bytes) => Buffer.from(bytes).toString('base64url');

// ---- the scenes ----

const EXAMPLES = JSON.parse(readFileSync(path.join(where.webDir, 'examples', 'index.json'), 'utf8'));

// Scenes of every kind of object and setting, written for this test.
const SCENES = [
  ['a union in two colours', '"Camera Position" (0, 0, 4) "Background" 1 "Union" { "Material" 14 { "Sphere" 1 '
    + '(-0.8, 0, 0) } "Material" 12 { "Cube" (0.6, 0.6, 0.6) (0.8, 0, 0) } }'],
  ['an intersection through a camera target', '"Camera Position" (2, 1.5, 3) "Camera Target" (0, 0, 0) '
    + '"Background" 8 "Intersection" { "Cube" (1, 1, 1) (0, 0, 0) "Sphere" 1.3 (0, 0, 0) }'],
  ['repetition, blink on, a bright background', '"CGA Blink" 1 "Background" 15 "Camera Position" (0.5, 0.5, 0.5) '
    + '"Camera Direction" (1, 0.2, 0.3) "Material" 13 { "Modulus" { "Sphere" 0.25 (0.5, 0.5, 0.5) } }'],
  ['a colour above 15', '"Camera Position" (0, 0, 3) "Material" 19 { "Sphere" 1 (0, 0, 0) }'],
  ['no object at all', '"Background" 2'],
  ['looking straight up', '"Camera Direction" (0, 1, 0) "Sphere" 1 (0, 0, 0)'],
  ['rays grazing a face until their steps run out', '"Camera Position" (0, 1.0001, 6) "Background" 5 '
    + '"Material" 10 { "Cube" (20, 1, 20) (0, 0, 0) }'],
  ['materials nested past the saved slots', '"Camera Position" (0, 0, 3) "Union" { "Material" 1 { "Material" 2 '
    + '{ "Material" 3 { "Material" 5 { "Material" 6 { "Sphere" 0.8 (-1.2, 0, 0) } } } } } "Sphere" 0.8 (1.2, 0, 0) }'],
  ['CR LF line ends and bytes of another code page', Buffer.from('"Camera Position" (0, 0, 3)\r\n"Cam\xe9ra" 7\r\n'
    + '"Background" 3\r\n"Material" 9 { "Sphere" 1 (0, 0, 0) }\r\n', 'latin1')],
];

// ---- the tests ----

test('each example in the menu is drawn as mosview draws it', async () => {
  const page = await openPage();
  for (const name of EXAMPLES) {
    const expected = native(readFileSync(path.join(where.webDir, 'examples', `${name}.scene`)));
    if (await page.evaluate(() => document.getElementById('examples').value) !== name) {
      await drawnAfter(page, () => page.selectOption('#examples', name));
    }
    await assertShows(page, expected, `example ${name}`);
    assert.equal(await text(page, 'status'), `compiled: ${expected.compiled.length} bytes`);
  }
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('scenes given by link are drawn as mosview draws them', async () => {
  const page = await openPage();
  for (const [what, description] of SCENES) {
    const expected = native(description);
    await drawnAfter(page, () => page.evaluate((hash) => { location.hash = hash; }, '#scene=' + base64url(description)));
    await assertShows(page, expected, what);
  }
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('a shared link opens the page with its scene drawn at once', async () => {
  const [what, description] = SCENES[0];
  const page = await openPage('#scene=' + base64url(description));
  await assertShows(page, native(description), what);
  assert.equal(await editorText(page), Buffer.from(description).toString());
  await page.close();
});

test('an edit redraws the picture, and the link follows the text when typing pauses', async () => {
  const page = await openPage('#scene=' + base64url(SCENES[0][1]));
  const edited = SCENES[0][1].replace('"Material" 14', '"Material" 11');
  await edit(page, edited, 'drawn');
  await assertShows(page, native(edited), 'the edited scene');
  // The address follows once typing pauses.
  await page.waitForFunction((hash) => location.hash === hash, '#scene=' + base64url(edited));
  // A scene that replaces one still being drawn leaves none of its rows.
  const heavy = readFileSync(path.join(where.webDir, 'examples', 'pillars.scene'));
  const before = await drawings(page);
  await page.evaluate(([first, second]) => {
    location.hash = first;
    setTimeout(() => { location.hash = second; }, 5);
  }, ['#scene=' + base64url(heavy), '#scene=' + base64url(SCENES[3][1])]);
  await page.waitForFunction((n) => window.playground.stats.drawings > n, before);
  await page.waitForTimeout(300);
  assert.equal(await drawings(page), before + 1, 'the first drawing never finished');
  await assertShows(page, native(SCENES[3][1]), 'the second scene');
  // A keystroke on its own redraws too.
  await drawnAfter(page, () => typeAtEnd(page, ' '));
  await page.close();
});

test('a fatal error shows mossel\'s words and where it stopped, the checker\'s error there, and keeps the picture', async () => {
  const cases = [
    ['a missing brace at the end', '"Camera Position" (0, 0, 3)\n"Union" {\n  "Sphere" 1 (0, 0, 0)\n', 4, 1],
    ['a block without its brace', '"Background" 2 "Modulus" x', 1, 26],
    ['a bad list separator', '"Sphere" (1 2) 0', 1, 13],
  ];
  const page = await openPage('#scene=' + base64url(SCENES[0][1]));
  const picture = await canvasPicture(page);
  for (const [what, description, line, column] of cases) {
    const expected = nativeCompile(where, description);
    assert.equal(expected.status, 255, what);
    await edit(page, description);
    const words = new TextDecoder().decode(expected.stdout) + expected.stderr.toString().replace(/\r\n/g, '\n');
    assert.equal(await text(page, 'messages'), words, what);
    assert.equal(await text(page, 'status'),
      `mossel ended with status 255; it stopped at line ${line}, column ${column}`, what);
    assert.equal(await errorLine(page), line, what);
    assert.deepEqual(await listed(page), expectedList(description), what);
    assert.deepEqual((await canvasPicture(page)).rgb, picture.rgb, `${what}: the picture stays`);
    assert.ok(await page.isDisabled('#download-compiled'), what);
  }
  await page.close();
});

test('blinking halves alternate by themselves, each phase as the cells say', async () => {
  const page = await openPage();
  await drawnAfter(page, () => page.selectOption('#examples', 'pillars'));
  const expected = native(readFileSync(path.join(where.webDir, 'examples', 'pillars.scene')));
  assert.equal(expected.compiled[0] & 1, 1, 'pillars has blink on');
  // Each phase in turn, as the picture changes by itself; a busy machine
  // may see a phase go by before the canvas is read.
  let phase = (await canvasPicture(page)).phase;
  const seen = new Set();
  for (let i = 0; i < 4; i++) {
    await page.waitForFunction((p) => window.playground.phase() !== p, phase, { timeout: 5000 });
    const shown = await canvasPicture(page);
    assert.equal(pictureDifference(cellsToRgb(expected.cells, true, shown.phase), shown.rgb), null, `phase ${shown.phase}`);
    seen.add(shown.phase);
    phase = shown.phase;
  }
  assert.deepEqual([...seen].sort(), [0, 1]);
  await page.close();
});

test('downloads: the compiled file as mossel writes it, the PNG with the pixels of mosview --png', async () => {
  const page = await openPage();
  await drawnAfter(page, () => page.selectOption('#examples', 'pillars'));
  const description = readFileSync(path.join(where.webDir, 'examples', 'pillars.scene'));
  const compiled = nativeCompile(where, description).compiled;

  const [file] = await Promise.all([page.waitForEvent('download'), page.click('#download-compiled')]);
  assert.equal(file.suggestedFilename(), 'pillars.mos');
  assert.deepEqual(readFileSync(await file.path()), compiled);

  await page.selectOption('#png-scale', '2');
  const [png] = await Promise.all([page.waitForEvent('download'), page.click('#download-png')]);
  assert.equal(png.suggestedFilename(), 'pillars.png');
  const expected = nativeView(where, compiled, 'pillars.mos', 2).output;
  const comparison = await page.evaluate(async ([ours, theirs]) => {
    const pixels = async (b64) => {
      const bitmap = await createImageBitmap(new Blob([Uint8Array.from(atob(b64), (c) => c.charCodeAt(0))]));
      const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
      const context = canvas.getContext('2d');
      context.drawImage(bitmap, 0, 0);
      return { width: bitmap.width, height: bitmap.height, data: context.getImageData(0, 0, bitmap.width, bitmap.height).data };
    };
    const [a, b] = [await pixels(ours), await pixels(theirs)];
    let differ = 0;
    for (let i = 0; i < Math.min(a.data.length, b.data.length); i++) if (a.data[i] !== b.data[i]) differ++;
    return { ours: [a.width, a.height], theirs: [b.width, b.height], differ };
  }, [readFileSync(await png.path()).toString('base64'), expected.toString('base64')]);
  assert.deepEqual(comparison, { ours: [320, 200], theirs: [320, 200], differ: 0 });
  await page.close();
});

// A compiled file put together by hand, as mossel never writes it.
function compiledFile(program) {
  const header = Buffer.alloc(26);
  header.writeUInt16LE(0x0900, 0);         // background 9, blink off
  header.writeFloatLE(3, 10);              // camera at (0, 0, 3)
  header.writeFloatLE(-1, 22);             // looking along -z
  const words = [];
  for (const part of program) {
    if (typeof part === 'number') {
      const b = Buffer.alloc(2);
      b.writeUInt16LE(part);
      words.push(b);
    } else {
      const b = Buffer.alloc(4);
      b.writeFloatLE(part.f);
      words.push(b);
    }
  }
  return Buffer.concat([header, ...words]);
}

const OP = { END: 0, SPHERE: 2, PUSH: 4, UNION: 10, MATERIAL: 14, MATERIAL_END: 16 };
const ball = (x) => [OP.SPHERE, { f: 0.8 }, { f: x }, { f: 0 }, { f: 0 }, OP.PUSH];

test('compiled files open as they are: drawn in order where rays depend on earlier ones, refused in mosview\'s words',
  async () => {
    const page = await openPage();
    // A material end with no block open brings a colour of an earlier ray up.
    const orderDependent = compiledFile([OP.MATERIAL, 7, ...ball(-1.2), OP.MATERIAL_END, OP.MATERIAL_END, OP.MATERIAL,
      11, ...ball(1.2), OP.MATERIAL_END, OP.UNION, OP.END]);
    const cells = nativeView(where, orderDependent, 'order.mos');
    assert.equal(cells.status, 0);
    await drawnAfter(page, () => page.setInputFiles('#file',
      { name: 'order.mos', mimeType: 'application/octet-stream', buffer: orderDependent }));
    await assertShows(page, { compiled: orderDependent, cells: cells.output }, 'an order-dependent program');
    assert.match(await text(page, 'status'), /^compiled scene file order\.mos: \d+ bytes, drawn as it is$/);

    // A file that ends before its program does is drawn from the zeros past
    // its end, with the viewer's note on where it ends.
    const cut = compiledFile([OP.MATERIAL, 12, ...ball(0)]);
    const drawnCut = nativeView(where, cut, 'cut.mos');
    assert.equal(drawnCut.status, 0);
    await drawnAfter(page, () => page.setInputFiles('#file',
      { name: 'cut.mos', mimeType: 'application/octet-stream', buffer: cut }));
    await assertShows(page, { compiled: cut, cells: drawnCut.output }, 'a file cut short');
    assert.equal(await text(page, 'note') + '\n', drawnCut.stderr.toString());

    const refused = compiledFile([OP.MATERIAL, 2, OP.PUSH, OP.END]);
    const words = nativeView(where, refused, 'refused.mos');
    assert.equal(words.status, 11);
    await page.setInputFiles('#file', { name: 'refused.mos', mimeType: 'application/octet-stream', buffer: refused });
    // The viewer's words, then mosdec's notes on the description it gives.
    await page.waitForFunction(() => document.getElementById('messages').textContent.includes('mosdec'));
    const notes = nativeDecompile(where, refused, 'refused.mos').stderr.toString().split('\n').slice(1).join('\n');
    assert.equal(await text(page, 'messages'), words.stderr.toString() + notes);
    await page.close();
  });

test('a compiled file opens as the description mosdec gives of it, its picture drawn from the file; where no '
  + 'description gives its very bytes, mosdec\'s verdict and notes are told', async () => {
  const page = await openPage();
  const open = async (name, bytes) => {
    const before = await page.evaluate(() => window.playground.revision());
    await page.setInputFiles('#file', { name, mimeType: 'application/octet-stream', buffer: bytes });
    // Drawn, and then the description in the editor.
    await page.waitForFunction((n) => window.playground.revision() >= n + 2 && window.playground.stats.drawnRevision
      === n + 1, before);
  };
  for (const name of EXAMPLES) {
    const expected = native(readFileSync(path.join(where.webDir, 'examples', `${name}.scene`)));
    const description = nativeDecompile(where, expected.compiled, `${name}.mos`);
    assert.equal(description.status, 0, name);
    await open(`${name}.mos`, expected.compiled);
    assert.equal(await editorText(page), description.stdout.toString(), name);
    await assertShows(page, expected, name);
    assert.ok(await page.isHidden('#notice'), name);
  }
  // A material end with no block open: no description gives that.
  const nearest = compiledFile([OP.MATERIAL, 7, ...ball(-1.2), OP.MATERIAL_END, OP.MATERIAL_END, OP.MATERIAL,
    11, ...ball(1.2), OP.MATERIAL_END, OP.UNION, OP.END]);
  const said = nativeDecompile(where, nearest, 'nearest.mos');
  assert.equal(said.status, 13);
  await open('nearest.mos', nearest);
  assert.equal(await editorText(page), said.stdout.toString());
  assert.match(await text(page, 'notice-words'), /^nearest\.mos: no description compiles to these very bytes; mosdec gives the nearest, with \d+ differences?, the first at offset \d+\.$/);
  assert.equal(await text(page, 'messages'), said.stderr.toString());
  // Its description is a description like any other.
  const compiled = nativeCompile(where, said.stdout);
  await drawnAfter(page, () => typeAtEnd(page, ' '));
  assert.equal(await text(page, 'status'), `compiled: ${compiled.compiled.length} bytes`);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('a description nested deeper than the browser\'s stack is said to be, and the next edit compiles', async () => {
  const page = await openPage();
  const deep = '"Material" 1 {'.repeat(10001);
  await edit(page, deep);
  const expected = nativeCompile(where, deep);
  const status = await text(page, 'status');
  if (status.includes('status')) {
    // A browser whose stack holds mossel's whole limit gives its words.
    assert.equal(await text(page, 'messages'), expected.stderr.toString().replace(/\r\n/g, '\n'));
  } else {
    assert.equal(status, 'not compiled: nested deeper than this browser\'s stack allows');
  }
  await edit(page, SCENES[0][1], 'drawn');
  await assertShows(page, native(SCENES[0][1]), 'after the deep one');
  await page.close();
});

test('a file dropped on the page is opened: a description is compiled, a compiled file drawn as it is', async () => {
  const page = await openPage();
  const drop = (name, bytes) => page.evaluate(([fileName, b64]) => {
    const transfer = new DataTransfer();
    transfer.items.add(new File([Uint8Array.from(atob(b64), (c) => c.charCodeAt(0))], fileName));
    document.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
  }, [name, Buffer.from(bytes).toString('base64')]);
  const [what, description] = SCENES[1];
  const expected = native(description);
  await drawnAfter(page, () => drop('dropped.scene', Buffer.from(description)));
  await assertShows(page, expected, what);
  assert.equal(await editorText(page), description);
  // Text dragged about in the editor is the editor's to move: the page's
  // sign for dropping a file does not come up to take it.
  const before = await editorText(page);
  await page.focus(EDITOR);
  await page.keyboard.press('Control+Home');
  for (const _ of '"Camera Position"') await page.keyboard.press('Shift+ArrowRight');
  const selected = await page.locator('.cm-selectionBackground').first().boundingBox();
  const editor = await page.locator('#editor').boundingBox();
  await page.mouse.move(selected.x + selected.width / 2, selected.y + selected.height / 2);
  await page.mouse.down();
  await page.mouse.move(editor.x + editor.width / 2, selected.y + selected.height / 2, { steps: 8 });
  assert.ok(await page.isHidden('#drop'), 'no sign for a file while text is dragged');
  await page.mouse.up();
  await page.waitForFunction((t) => window.playground.text() !== t, before);
  const letters = (t) => [...t].sort().join('');
  assert.equal(letters(await editorText(page)), letters(before), 'the text is moved');
  const other = native(SCENES[3][1]);
  await drawnAfter(page, () => drop('other.mos', other.compiled));
  await assertShows(page, other, 'a dropped compiled file');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('a link that cannot be decoded says what is wrong with it: at the start the first example is shown, later the '
  + 'editor keeps its text', async () => {
  const page = await openPage('#scene=%');
  const first = readFileSync(path.join(where.webDir, 'examples', `${EXAMPLES[0]}.scene`), 'utf8');
  assert.equal(await text(page, 'notice-words'), 'This link is broken: character 1 of the scene is a \'%\' without two '
    + 'hexadecimal digits after it. The first example is shown instead.');
  assert.equal(await editorText(page), first);
  assert.equal(await text(page, 'status'), `compiled: ${native(first).compiled.length} bytes`);
  for (const [hash, words] of [
    ['#scene=ab*d', 'character 3 of the scene, \'*\', is not base64url'],
    ['#scene=abcde', 'its 5 characters are one more than whole bytes take: the end is cut off'],
    ['#scene=ab%zz', 'character 3 of the scene is a \'%\' without two hexadecimal digits after it'],
  ]) {
    await page.evaluate((h) => { location.hash = h; }, hash);
    await page.waitForFunction((w) => document.getElementById('notice-words').textContent.includes(w), words);
    assert.equal(await text(page, 'notice-words'), `This link is broken: ${words}.`);
    assert.equal(await editorText(page), first, hash);
  }
  // Once the address holds no scene, the link's notice is gone.
  await page.evaluate(() => { location.hash = '#'; });
  await page.waitForFunction(() => document.getElementById('notice').hidden);
  assert.equal(await editorText(page), first);
  assert.deepEqual(page.errors, []);
  await page.close();
});

// Unions nested on their second side, six deep: the viewer's value stack
// cannot hold what waits on it.
const unionsOnTheSecondSide = (count) => {
  let s = '"Sphere" 1 0';
  for (let i = 1; i < count; i++) s = `"Union" { "Sphere" 1 0 ${s} }`;
  return s;
};

test('the page\'s files and words are named after the file or example opened, or "scene" once an example is edited',
  async () => {
    const page = await openPage();
    const downloaded = async () => {
      const [file] = await Promise.all([page.waitForEvent('download'), page.click('#download-compiled')]);
      return file.suggestedFilename();
    };
    const menu = () => page.evaluate(() => {
      const select = document.getElementById('examples');
      return select.options[select.selectedIndex].text;
    });
    assert.equal(await menu(), EXAMPLES[0]);
    assert.equal(await downloaded(), `${EXAMPLES[0]}.mos`);
    // An example edited is the user's own scene.
    await drawnAfter(page, () => typeAtEnd(page, ' '));
    assert.equal(await menu(), '(your own)');
    assert.equal(await downloaded(), 'scene.mos');
    // What the viewer refuses is named after the scene, not the example.
    const refused = unionsOnTheSecondSide(6);
    const compiled = nativeCompile(where, refused);
    const words = nativeView(where, compiled.compiled, 'scene.mos');
    assert.equal(words.status, 11);
    await edit(page, refused);
    await page.waitForFunction(() => document.getElementById('messages').textContent !== '');
    assert.equal(await text(page, 'messages') + '\n', words.stderr.toString());
    // Where in the text the trouble is, the checker says.
    const [refusal] = nativeCheck(where, refused).filter((f) => f.code === 'viewer-refuses');
    assert.equal(await text(page, 'status'), `compiled: ${compiled.compiled.length} bytes, which the viewer refuses `
      + `(line ${refusal.line}, column ${refusal.column})`);
    // A file opened keeps its name through edits.
    await drawnAfter(page, () => page.setInputFiles('#file',
      { name: 'mine.scene', mimeType: 'text/plain', buffer: Buffer.from(SCENES[0][1]) }));
    assert.equal(await menu(), '(your own)');
    await edit(page, SCENES[1][1], 'drawn');
    assert.equal(await downloaded(), 'mine.mos');
    // Choosing the menu's "(your own)" keeps the text as it is.
    await page.selectOption('#examples', '');
    assert.equal(await editorText(page), SCENES[1][1]);
    assert.deepEqual(page.errors, []);
    await page.close();
  });

// The findings the list under the editor shows, as moscheck's first lines
// give them.
const listed = (page) => page.evaluate(() => [...document.querySelectorAll('#findings li')].map((item) =>
  item.querySelector('.place') ? `${item.querySelector('.place').textContent}: ${item.querySelector('span').textContent}`
    : item.textContent));
const expectedList = (description) => nativeCheck(where, description).map((f) =>
  `${f.line}:${f.column}: ${f.severity}: ${f.message}`);
// The text under each wavy underline, in the order of the text.
const underlined = (page) => page.evaluate(() => [...document.querySelectorAll('.cm-lintRange')].map((e) => e.textContent));

test('the checker\'s findings show as the text is edited: underlined at their place, told on hover and in the list, '
  + 'each fix one click', async () => {
  const page = await openPage();
  const typos = '"Camera Position" (0, 0, 3) "Matérial" 2\n"Backgrund" 1\n"Sphear" 1 (0, 0, 0)\n';
  await edit(page, typos);
  assert.deepEqual(await listed(page), expectedList(typos));
  // After a character of two bytes, each underline still stands under its key.
  assert.deepEqual(await underlined(page), ['"Matérial"', '"Backgrund"', '"Sphear"']);
  // The pointer over the misspelled key shows its message and its fix.
  const backgrund = page.locator('.cm-lintRange', { hasText: 'Backgrund' });
  await backgrund.hover();
  const tooltip = page.locator('.cm-tooltip-lint');
  await tooltip.waitFor();
  assert.match(await tooltip.textContent(), /unknown key "Backgrund": .*did you mean "Background"\?/);
  // Its fix repairs the text, which then compiles as the hand-fixed one.
  const fixed = typos.replace('Backgrund', 'Background');
  await tooltip.locator('.cm-diagnosticAction').click();
  await page.waitForFunction((t) => window.playground.text() === t
    && window.playground.stats.compiledRevision === window.playground.revision(), fixed);
  assert.deepEqual(await listed(page), expectedList(fixed));
  assert.equal(await text(page, 'status'), `compiled: ${nativeCompile(where, fixed).compiled.length} bytes`);
  // A finding in the list puts the cursor on its piece, and its fix button
  // repairs it, the keyboard's Enter as well as a click, and leaves the
  // focus in the editor after the repair.
  await page.locator('#findings li', { hasText: 'Sphear' }).locator('.place').click();
  assert.equal(await page.evaluate(() => window.playground.selection()), '"Sphear"');
  await page.locator('#findings li', { hasText: 'Sphear' }).locator('.fix').focus();
  await page.keyboard.press('Enter');
  const both = fixed.replace('Sphear', 'Sphere');
  await page.waitForFunction((t) => window.playground.text() === t
    && window.playground.stats.drawnRevision === window.playground.revision(), both);
  await assertShows(page, native(both), 'the fixed scene');
  assert.deepEqual(await listed(page), expectedList(both));
  assert.ok(await page.evaluate(() => document.activeElement.closest('.cm-editor') !== null),
    'the focus is in the editor');
  await page.keyboard.type('X');
  assert.equal(await editorText(page), both.replace('"Sphere"', '"SphereX"'));
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('findings stand at their place in a text opened as bytes: CR LF line ends, bytes that are not UTF-8', async () => {
  const [what, description] = SCENES.at(-1);
  const page = await openPage('#scene=' + base64url(description));
  assert.deepEqual(await listed(page), expectedList(description), what);
  assert.deepEqual(await underlined(page), ['"Cam\ufffdra"'], what);
  await page.close();
});

test('long descriptions: one too long for a link offers its download; 100 MB open, shown as they scroll, and compile '
  + 'in the background; past what the page holds, a file is refused', async () => {
  const page = await openPage();
  const sphere = '"Camera Position" (0, 0, 3)\n"Background" 1\n"Material" 2 { "Sphere" 1 (0, 0, 0) }\n';
  const blanks = (megabytes) => ' '.repeat(63).concat('\n').repeat((megabytes << 20) / 64);
  const expected = native(sphere);
  const dir = mkdtempSync(path.join(os.tmpdir(), 'playground-long-'));
  try {
    const open = async (name, description) => {
      const file = path.join(dir, name);
      writeFileSync(file, description);
      const before = await page.evaluate(() => window.playground.revision());
      await page.setInputFiles('#file', file);
      await page.waitForFunction((n) => window.playground.revision() > n
        && window.playground.stats.drawnRevision === window.playground.revision(), before, { timeout: 120000 });
    };
    const two = sphere + blanks(2);
    await open('two.scene', two);
    await page.waitForFunction(() => document.getElementById('notice-words').textContent !== '');
    assert.equal(new URL(page.url()).hash, '', 'the address keeps no scene');
    assert.match(await text(page, 'notice-words'), new RegExp(`^This description is too long to share as a link `
      + `\\(${two.length} bytes; a link holds at most \\d+\\): download it instead\\.$`));
    const [file] = await Promise.all([page.waitForEvent('download'), page.click('#notice-download')]);
    assert.equal(file.suggestedFilename(), 'two.scene');
    assert.equal(readFileSync(await file.path(), 'utf8'), two);
    await page.click('#share');
    assert.equal(await text(page, 'note'), 'This description is too long to share as a link.');

    await open('hundred.scene', sphere + blanks(100));
    await assertShows(page, expected, '100 MB');
    assert.equal(await text(page, 'status'), `compiled: ${expected.compiled.length} bytes`);
    assert.ok(await page.locator('.cm-line').count() < 1000, 'the editor makes the lines it shows, not all of them');
    // Typing goes on, and compiles again.
    await typeAtEnd(page, '"');
    await page.waitForFunction(() => window.playground.stats.compiledRevision === window.playground.revision(), null,
      { timeout: 120000 });
    assert.equal(await text(page, 'status'), `compiled: ${expected.compiled.length} bytes`);

    // A file past what the page holds (a sparse one) is not read.
    const huge = path.join(dir, 'huge.scene');
    writeFileSync(huge, '');
    truncateSync(huge, 600 << 20);
    await page.setInputFiles('#file', huge);
    await page.waitForFunction(() => document.getElementById('notice-words').textContent.includes('600.0 MB'));
    assert.equal(await text(page, 'notice-words'), 'This description is 600.0 MB, longer than the page holds '
      + '(512.0 MB): it is not opened.');
    assert.ok(await page.evaluate(() => window.playground.text().endsWith('\n"')), 'the editor keeps its text');
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('the editor knows the language: colours by the TextMate grammar, completion and hover text of the keys from '
  + 'their table, matching braces, Tab to indent and Esc then Tab to leave', async () => {
  const description = '"Camera Position" (0, 0, 3)\n"Material" 2 { "Sphere" 1 (0, 0, 0) } stray\n';
  const page = await openPage('#scene=' + base64url(description));
  const colourOf = (piece) => page.evaluate((p) => {
    // The innermost: a finding's underline may hold the token.
    const span = [...document.querySelectorAll('.cm-line span')].filter((s) => s.textContent === p).at(-1);
    return span && getComputedStyle(span).color;
  }, piece);
  const colours = {};
  for (const piece of ['"Camera Position"', '"Sphere"', '1', 'stray', '{']) colours[piece] = await colourOf(piece);
  assert.deepEqual(colours, {
    '"Camera Position"': 'rgb(85, 255, 255)', '"Sphere"': 'rgb(255, 255, 85)', 1: 'rgb(85, 255, 85)',
    stray: 'rgb(255, 85, 85)', '{': 'rgb(170, 170, 170)',
  });

  // Completion of a key begun.
  await typeAtEnd(page, '"Cam');
  const options = page.locator('.cm-tooltip-autocomplete li');
  await options.first().waitFor();
  assert.ok((await options.allTextContents()).some((o) => o.startsWith('"Camera Position"')));
  await options.filter({ hasText: '"Camera Position"' }).click();
  await page.waitForFunction((t) => window.playground.text() === t, `${description}"Camera Position"`);

  // The pointer over a key shows what it takes and does, from the table.
  const table = JSON.parse(readFileSync(path.join(where.webDir, 'editors', 'scene-language.json'), 'utf8'));
  const sphere = table.keys.find((k) => k.key === 'Sphere');
  await page.locator('.cm-line span', { hasText: '"Sphere"' }).hover();
  await page.locator('.cm-key-help').waitFor();
  assert.equal(await page.locator('.cm-key-help').textContent(),
    `"Sphere" takes ${sphere.takes}: ${sphere.meaning}.`);

  // The brace that matches the one at the cursor.
  await page.locator('.cm-line span', { hasText: '{' }).click();
  await page.keyboard.press('Home');
  await page.keyboard.press('End');
  for (let i = 0; i < '} stray'.length; i++) await page.keyboard.press('ArrowLeft');
  assert.deepEqual(await page.locator('.cm-matchingBracket').allTextContents(), ['{', '}']);

  // Tab indents the line; Esc then Tab leaves the editor.
  await page.keyboard.press('Home');
  await page.keyboard.press('Tab');
  assert.ok((await editorText(page)).includes('\n  "Material" 2'));
  await page.keyboard.press('Escape');
  await page.keyboard.press('Tab');
  assert.equal(await page.evaluate(() => document.activeElement.closest('.cm-editor')), null);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('a narrow or a short window shows every part, none over another, and words longer than a line wrap', async () => {
  const typos = '"Camera Position" (0, 0, 3)\n"Backgrund" 1\n"Sphear" 1 (0, 0, 0)\n';
  const page = await openPage('#scene=' + base64url(typos));
  await page.locator('#findings li').first().waitFor();
  const parts = ['editor', 'findings', 'verdict', 'monitor', 'note'];
  for (const [width, height] of [[360, 640], [1280, 300]]) {
    await page.setViewportSize({ width, height });
    const boxes = await page.evaluate((ids) => ids.map((id) => {
      const { top, bottom, left, right } = document.getElementById(id).getBoundingClientRect();
      return { id, top, bottom, left, right };
    }), parts);
    const findings = boxes.find((b) => b.id === 'findings');
    const item = await page.locator('#findings li').first().boundingBox();
    assert.ok(findings.bottom - findings.top >= item.height, `${width} x ${height}: the list shows its first finding`);
    for (const a of boxes) {
      for (const b of boxes) {
        const over = a.id < b.id && a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
        assert.ok(!over, `${width} x ${height}: #${a.id} and #${b.id} overlap`);
      }
    }
  }
  // A file's long name, and the link shown when the clipboard will not
  // take it, keep the page as wide as the window.
  await page.setViewportSize({ width: 1280, height: 720 });
  const name = `${'n'.repeat(240)}.mos`;
  await page.setInputFiles('#file', { name, mimeType: 'application/octet-stream',
    buffer: compiledFile([OP.MATERIAL, 2, OP.PUSH, OP.END]) });
  await page.waitForFunction(() => document.getElementById('messages').textContent.includes('mosdec'));
  await page.evaluate(() => { navigator.clipboard.writeText = () => Promise.reject(new Error('refused')); });
  await page.click('#share');
  await page.waitForFunction(() => document.getElementById('note').textContent.startsWith('The link to this scene: '));
  assert.equal(await page.evaluate(() => document.documentElement.scrollWidth), 1280);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('undo goes back through edits and the scenes opened, and stops at the text the page started with', async () => {
  const page = await openPage();
  const [first, second] = EXAMPLES.map((name) => readFileSync(path.join(where.webDir, 'examples', `${name}.scene`),
    'utf8'));
  await typeAtEnd(page, 'x');
  await drawnAfter(page, () => page.selectOption('#examples', EXAMPLES[1]));
  assert.equal(await editorText(page), second);
  await page.focus(EDITOR);
  for (const expected of [`${first}x`, first, first]) {
    await page.keyboard.press('Control+z');
    assert.equal(await editorText(page), expected);
  }
  assert.deepEqual(page.errors, []);
  await page.close();
});
