// The playground page: the scene description in the editor is compiled as
// mossel compiles it and checked as moscheck checks it at every edit, by a
// worker of its own, and drawn as mosview draws it, by several workers at
// once, row by row onto the canvas.
import { compileModule, instantiate, startsAsCompiled, loadScene, putRow, videoMemory, putVideoMemory }
  from './module.mjs';
import { startWorkers, draw } from './drawing.mjs';
import {
  makeEditor, setText, text, textLength, selectedText, showFindings, selectFinding, fixFinding, fixName, mapPosition,
} from './editor.mjs';
import { sceneLanguage } from './scene_language.mjs';
import { makePicture, paint, paintSoon, pngBlob } from './picture.mjs';
import { LONGEST_ADDRESS, sceneFromFragment, fragmentForScene } from './share.mjs';
import { download, readDroppedFile } from './files.mjs';
import { endedEarlyWords } from './status_words.mjs';

// Typing recompiles at once after a pause, then once more when it stops
// for this long: a burst of keys costs two compiles and two pictures, not
// one a key.
const SETTLE_MS = 250;

// The address follows the text once typing has paused this long.
const ADDRESS_PAUSE_MS = 500;

// The longest description the page opens, in bytes: the longest text a
// browser holds in one string (chromium's limit; 500 MB were tried).
const LONGEST_DESCRIPTION = (1 << 29) - 24;

// A description at least this long is said to be opening before the
// editor takes it, which takes about a second for each 100 MB.
const LONG_DESCRIPTION = 16 << 20;

const $ = (id) => document.getElementById(id);
const utf8 = new TextEncoder();
const decoder = new TextDecoder('utf-8', { ignoreBOM: true });
const megabytes = (size) => `${(size / (1 << 20)).toFixed(1)} MB`;

const page = {
  // The scene description as bytes, exactly as a file holds them, while
  // the editor holds them unedited: they are what is compiled and shared.
  // Once the text is edited, its UTF-8 (null until worked out again).
  source: new Uint8Array(0),
  // What the page's files are named after: the file or the example opened,
  // or "scene" for a text of the user's own (a link, an example edited).
  name: 'scene',
  example: '',         // the example the editor holds unedited, if any
  revision: 0,         // counts the texts the editor has held: each edit, each opening
  opened: 0,           // the revision of the last opening: what was compiled before it is not told
  notice: '',          // the kind of the notice shown
  compiled: null,      // { bytes, name }: what "Download compiled file" gives
  compiling: null,     // while a compile is under way, the edits made since it began
  compileAgain: false, // the text changed while it was compiled
  compiler: null,      // the compiling worker
  viewer: null,        // the viewer on the page's thread: it loads each compiled file as mosview does, and the
                       // canvas shows its adapter's screen
  pool: null,
  editor: null,
  picture: null,
  timer: 0,            // the compile that waits for typing to settle
  lastRun: -Infinity,
  addressTimer: 0,
  // For the tests and the timing: when the last edit came and when the
  // rows of its picture arrived, on the page's clock; how many pictures
  // were finished; and the revision of the text last compiled and last
  // drawn.
  stats: {
    editAt: 0, compiledAt: 0, firstRowAt: 0, lastRowAt: 0, rows: 0, drawings: 0,
    compiledRevision: -1, drawnRevision: -1,
  },
};

function setStatus(words, failed) {
  $('status').textContent = words;
  $('status').classList.toggle('failed', failed);
}

function setMessages(words) {
  $('messages').textContent = words;
}

function setNote(words) {
  $('note').textContent = words;
}

// The page's own word about what it was given or cannot do (a link it
// cannot read, a text too long to share), which stays until it no longer
// holds; `kind` names it, so that it can be taken back. With `offer`, the
// notice offers to download the description.
function setNotice(words, kind = '', offer = false) {
  page.notice = words ? kind : '';
  $('notice-words').textContent = words;
  $('notice-download').hidden = !offer;
  $('notice').hidden = !words;
}

function clearNotice(kind) {
  if (page.notice === kind) setNotice('');
}

// ---- compiling and drawing ----

// The description's bytes as they are compiled and shared.
function sourceBytes() {
  if (!page.source) page.source = utf8.encode(text(page.editor));
  return page.source;
}

// Has the worker compile the text as it is now, or once more when the
// compile under way is done.
function compileSource() {
  clearTimeout(page.timer);
  page.timer = 0;
  if (page.compiling) {
    page.compileAgain = true;
    return;
  }
  page.lastRun = performance.now();
  page.compileAgain = false;
  page.compiling = [];
  const source = page.source ? { bytes: page.source } : { text: text(page.editor) };
  page.compiler.postMessage({ type: 'compile', job: page.revision, name: page.name, ...source });
}

// The compiled description is told, and drawn, even when the text has
// changed since (each place moved with the edits), and the text as it is
// now is compiled next.
function compiled(message) {
  const changes = page.compiling;
  const current = message.job === page.revision;
  page.compiling = null;
  if (message.job >= page.opened) tell(message, changes, current);
  if (page.compileAgain) compileSource();
}

function tell({ job, bytes, result, stop, checked, failed }, changes, current) {
  const stats = page.stats;
  stats.compiledAt = performance.now();
  stats.compiledRevision = job;
  if (failed) {
    setStatus(`not compiled: ${failed}`, true);
    setMessages('');
    noCompiledFile();
    return;
  }
  if (current) page.source = bytes;
  const moved = (position) => changes.reduce((at, change) => mapPosition(change, at), position);
  const findings = checked && !checked.error ? checked.findings.map((f) => ({
    ...f, from: moved(f.from), to: moved(f.to), fix: f.fix && { ...f.fix, from: moved(f.fix.from), to: moved(f.fix.to) },
  })) : [];
  showFindings(page.editor, findings);
  listFindings(findings, checked?.more ?? 0, checked?.error);
  if (!result) {
    setStatus('not compiled: nested deeper than this browser\'s stack allows', true);
    setMessages('');
    noCompiledFile();
    return;
  }
  setMessages(decoder.decode(result.stdout) + result.console.replace(/\r\n/g, '\n'));
  if (result.status !== 0) {
    setStatus(endedEarlyWords(result.status, stop), true);
    noCompiledFile();
    return;
  }
  setStatus(`compiled: ${result.compiled.length} bytes`, false);
  page.compiled = { bytes: result.compiled, name: page.name + '.mos' };
  $('download-compiled').disabled = false;
  if (!show(result.compiled, page.compiled.name, job)) {
    // The checker says where in the text the viewer's trouble comes from.
    const refusal = findings.find((f) => f.code === 'viewer-refuses' || f.code === 'file-too-long');
    if (refusal) {
      setStatus(`compiled: ${result.compiled.length} bytes, which the viewer refuses (line ${refusal.line}, column `
        + `${refusal.column})`, true);
    }
  }
}

function noCompiledFile() {
  page.compiled = null;
  $('download-compiled').disabled = true;
  setNote('The picture is the last one that compiled.');
}

// Draws a compiled scene file, or says why the viewer will not; gives
// whether it draws. `revision` is told to the tests once it is drawn.
function show(bytes, name, revision) {
  // The picture on screen stays until the new rows replace it.
  const before = videoMemory(page.viewer);
  const loaded = loadScene(page.viewer, bytes, name);
  if (!loaded.ok) {
    setMessages(loaded.words);
    setNote('The viewer refuses this file; the picture is the last one it drew.');
    return false;
  }
  putVideoMemory(page.viewer, before);
  paintSoon(page.picture);
  setNote(loaded.words);
  $('download-png').disabled = true;
  const stats = page.stats;
  stats.rows = 0;
  stats.firstRowAt = stats.lastRowAt = 0;
  draw(page.pool, bytes, loaded.orderDependent, () => {
    paint(page.picture);
    stats.lastRowAt = performance.now();
    stats.drawings++;
    stats.drawnRevision = revision;
    $('download-png').disabled = false;
  });
  return true;
}

function receiveRow(row, cells) {
  const stats = page.stats;
  if (stats.rows++ === 0) stats.firstRowAt = performance.now();
  putRow(page.viewer, row, cells);
  paintSoon(page.picture);
}

// ---- the findings ----

// The list under the editor: each finding with its place, which puts the
// cursor there, and its fix.
function listFindings(findings, more, error) {
  const list = $('findings');
  list.replaceChildren(...findings.map((f) => {
    const item = document.createElement('li');
    item.className = f.severity;
    const place = document.createElement('button');
    place.type = 'button';
    place.className = 'place';
    place.textContent = `${f.line}:${f.column}`;
    place.addEventListener('click', () => selectFinding(page.editor, f));
    const words = document.createElement('span');
    words.textContent = `${f.severity}: ${f.message}`;
    item.append(place, ' ', words);
    if (f.fix) {
      const fix = document.createElement('button');
      fix.type = 'button';
      fix.className = 'fix';
      fix.textContent = fixName(f.fix);
      fix.addEventListener('click', () => fixFinding(page.editor, f));
      item.append(' ', fix);
    }
    return item;
  }));
  const last = more ? `${more} more finding${more === 1 ? '' : 's'} not shown` : error ? `not checked: ${error}` : '';
  if (last) {
    const item = document.createElement('li');
    item.textContent = last;
    list.append(item);
  }
  list.hidden = list.childElementCount === 0;
}

// ---- the address ----

// The description in the address, once typing has paused; a description
// too long for an address is said to be, with download offered, and the
// address keeps no scene.
function updateAddress() {
  clearTimeout(page.addressTimer);
  page.addressTimer = 0;
  const base = location.pathname + location.search;
  const room = LONGEST_ADDRESS - location.origin.length - fragmentForScene(new Uint8Array(0)).length - base.length;
  const longest = Math.floor(room / 4) * 3;
  // No text is shorter in UTF-8 than in the editor's characters.
  const bytes = page.source || (textLength(page.editor) <= longest ? sourceBytes() : null);
  if (bytes && bytes.length <= longest) {
    history.replaceState(null, '', base + fragmentForScene(bytes));
    clearNotice('long');
  } else {
    history.replaceState(null, '', base);
    const size = bytes ? `${bytes.length} bytes` : `more than ${longest} bytes`;
    setNotice(`This description is too long to share as a link (${size}; a link holds at most ${longest}): `
      + 'download it instead.', 'long', true);
  }
}

function addressSoon() {
  clearTimeout(page.addressTimer);
  page.addressTimer = setTimeout(updateAddress, ADDRESS_PAUSE_MS);
}

// ---- the editor ----

// The example menu shows the example the editor holds, or that the text is
// the user's own.
function showExample(name) {
  page.example = name;
  $('examples').value = name;
}

function edited(update) {
  page.source = null;
  page.revision++;
  page.compiling?.push(update.changes);
  page.stats.editAt = performance.now();
  if (page.example) {
    page.name = 'scene';
    showExample('');
  }
  clearNotice('link');
  addressSoon();
  clearTimeout(page.timer);
  if (performance.now() - page.lastRun >= SETTLE_MS) compileSource();
  else page.timer = setTimeout(compileSource, SETTLE_MS);
}

// A text longer than the page holds is refused, and said to be.
function tooLong(size) {
  setNotice(`This description is ${megabytes(size)}, longer than the page holds (${megabytes(LONGEST_DESCRIPTION)}): `
    + 'it is not opened.', 'size');
}

// Shows a scene description and draws it at once.
async function openSource(bytes, name, example = '') {
  if (bytes.length > LONGEST_DESCRIPTION) {
    tooLong(bytes.length);
    return;
  }
  if (bytes.length >= LONG_DESCRIPTION) {
    setStatus(`opening ${megabytes(bytes.length)}…`, false);
    await new Promise((painted) => requestAnimationFrame(() => setTimeout(painted)));
  }
  page.source = bytes;
  page.name = name;
  showExample(example);
  setNotice('');
  page.opened = ++page.revision;
  setText(page.editor, decoder.decode(bytes));
  compileSource();
  addressSoon();
}

// A file's name without its extension, for the files the page offers.
const baseName = (name) => name.replace(/\.[^.]*$/, '') || 'scene';

// A compiled file is drawn as it is, and the editor gets the description
// mosdec gives of it, which compiles to its very bytes where one can.
function openCompiled(bytes, name) {
  clearTimeout(page.timer);
  clearTimeout(page.addressTimer);
  history.replaceState(null, '', location.pathname + location.search);
  page.opened = ++page.revision;  // what was being compiled is of the text before
  page.name = baseName(name);
  showExample('');
  page.compiled = { bytes, name };
  setNotice('');
  $('download-compiled').disabled = false;
  setMessages('');
  showFindings(page.editor, []);
  listFindings([], 0);
  const drawn = show(bytes, name, page.revision);
  setStatus(`compiled scene file ${name}: ${bytes.length} bytes, ${drawn ? 'drawn as it is' : 'refused by the viewer'}`,
    !drawn);
  page.compiler.postMessage({ type: 'decompile', job: page.revision, bytes });
}

// The description of the compiled file opened last, into the editor; where
// none gives the file's very bytes, mosdec's verdict and its notes on each
// difference are told.
function decompiled({ job, made, failed }) {
  if (job !== page.opened) return;  // another was opened since
  const name = page.compiled.name;
  if (failed || !made?.description) {
    const why = failed || (made ? 'memory ran out' : 'it nests deeper than this browser\'s stack allows');
    setNotice(`${name} is not decompiled: ${why}.`, 'decompile');
    return;
  }
  page.source = made.description;
  page.opened = ++page.revision;
  setText(page.editor, decoder.decode(made.description));
  if (!made.exact) {
    const [verdict, ...notes] = made.notes.trimEnd().split('\n');
    setNotice(`${name}: ${verdict}.`, 'decompile');
    const refusal = $('messages').textContent;  // the viewer's, if it refuses the file
    setMessages((refusal ? refusal + '\n' : '') + notes.map((note) => `mosdec: ${name}: ${note}\n`).join(''));
  }
  addressSoon();
}

// Opens a file of the user's: { size, bytes() } read only when the page
// takes a file that long.
async function openFile(file) {
  if (file.size > LONGEST_DESCRIPTION) {
    tooLong(file.size);
    return;
  }
  const bytes = new Uint8Array(await file.arrayBuffer());
  if (startsAsCompiled(page.viewer, bytes)) openCompiled(bytes, file.name);
  else await openSource(bytes, baseName(file.name));
}

const brokenLink = (scene) => `This link is broken: ${scene.error}.`;

// Opens the scene of a link the address is given; one that cannot be
// decoded is said to be broken, and the editor keeps its text. An address
// with no scene takes back what was said of a broken one.
function openFragment() {
  const scene = sceneFromFragment(location.hash);
  if (scene?.error) setNotice(brokenLink(scene), 'link');
  else if (scene) openSource(scene.bytes, 'scene');
  else clearNotice('link');
}

// ---- menus and buttons ----

async function openExample(name) {
  const scene = await fetch(`examples/${name}.scene`);
  await openSource(new Uint8Array(await scene.arrayBuffer()), name, name);
}

// The examples' names, put in the menu.
async function listExamples() {
  const response = await fetch('examples/index.json');
  const names = response.ok ? await response.json() : [];
  for (const name of names) $('examples').add(new Option(name, name));
  return names;
}

function downloadSource() {
  download(new Blob([sourceBytes()]), `${page.name}.scene`);
}

function wireButtons() {
  const menu = $('examples');
  menu.addEventListener('change', () => {
    if (menu.value) openExample(menu.value);
    else menu.value = page.example;  // the user's own text is kept, not chosen
  });
  $('open').addEventListener('click', () => $('file').click());
  $('file').addEventListener('change', async () => {
    const file = $('file').files[0];
    if (file) await openFile(file);
    $('file').value = '';
  });
  $('download-compiled').addEventListener('click', () => {
    if (page.compiled) download(new Blob([page.compiled.bytes]), page.compiled.name);
  });
  $('download-png').addEventListener('click', async () => {
    const scale = Number($('png-scale').value);
    download(await pngBlob(page.picture, scale), `${page.name}.png`);
  });
  $('notice-download').addEventListener('click', downloadSource);
  $('share').addEventListener('click', async () => {
    if (page.addressTimer) updateAddress();
    if (!location.hash) {
      setNote('This description is too long to share as a link.');
      return;
    }
    try {
      await navigator.clipboard.writeText(location.href);
      setNote('The link to this scene is copied.');
    } catch {
      setNote(`The link to this scene: ${location.href}`);
    }
  });
  // Only a drag of files is the page's: text dragged in the editor is the
  // editor's to move.
  const bringsFiles = (e) => e.dataTransfer?.types.includes('Files');
  let dragging = 0;
  document.addEventListener('dragenter', (e) => {
    if (!bringsFiles(e)) return;
    e.preventDefault();
    dragging++;
    $('drop').hidden = false;
  });
  document.addEventListener('dragleave', (e) => {
    if (bringsFiles(e) && --dragging <= 0) {
      dragging = 0;
      $('drop').hidden = true;
    }
  });
  document.addEventListener('dragover', (e) => { if (bringsFiles(e)) e.preventDefault(); });
  document.addEventListener('drop', async (e) => {
    if (!bringsFiles(e)) return;
    e.preventDefault();
    dragging = 0;
    $('drop').hidden = true;
    const file = readDroppedFile(e.dataTransfer);
    if (file) await openFile(file);
  });
  window.addEventListener('hashchange', openFragment);
}

// ---- start ----

// The compiling worker, once it can compile.
function startCompiler(wasmModule) {
  const worker = new Worker(new URL('./compile_worker.mjs', import.meta.url), { type: 'module' });
  return new Promise((resolve, reject) => {
    worker.onerror = (event) => reject(new Error(`compiling worker: ${event.message}`));
    worker.onmessage = (event) => {
      if (event.data.type !== 'ready') return;
      worker.onmessage = (e) => (e.data.type === 'compiled' ? compiled : decompiled)(e.data);
      resolve(worker);
    };
    worker.postMessage({ type: 'init', module: wasmModule });
  });
}

async function start() {
  setStatus('loading…', false);
  const asked = Number(new URLSearchParams(location.search).get('workers'));
  // One a core where the browser says how many; ?workers=N asks for N.
  const workers = asked >= 1 ? asked : navigator.hardwareConcurrency || 1;
  const wasmModule = await compileModule();
  [page.compiler, page.viewer, page.pool] = await Promise.all([
    startCompiler(wasmModule), instantiate(wasmModule), startWorkers(wasmModule, workers, receiveRow),
  ]);
  const [grammar, table] = await Promise.all(['editors/mossel.tmLanguage.json', 'editors/scene-language.json']
    .map(async (name) => (await fetch(name)).json()));
  page.editor = makeEditor($('editor'), sceneLanguage(grammar, table.keys), edited, LONGEST_DESCRIPTION, tooLong);
  page.picture = makePicture($('picture'), page.viewer);
  wireButtons();
  window.playground = {
    stats: page.stats,
    workers: page.pool.workers.length,
    phase: () => page.picture.phase,
    text: () => text(page.editor),
    revision: () => page.revision,
    selection: () => selectedText(page.editor),
  };
  const examples = await listExamples();
  // A broken link starts the page with the first example, and says so.
  const scene = sceneFromFragment(location.hash);
  if (scene && !scene.error) {
    openSource(scene.bytes, 'scene');
  } else if (examples.length) {
    await openExample(examples[0]);
    if (scene) setNotice(`${brokenLink(scene)} The first example is shown instead.`, 'link');
  }
}

start().catch((error) => {
  setStatus(`The playground could not start: ${error.message}`, true);
  throw error;
});
