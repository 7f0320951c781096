// The playground page: the scene description in the editor is compiled as
// mossel compiles it at every edit, and drawn as mosview draws it, by
// several workers at once, row by row onto the canvas.
import {
  compileModule, instantiate, startsAsCompiled, compileScene, loadScene, putRow, videoMemory, putVideoMemory,
} from './module.mjs';
import { startWorkers, draw } from './drawing.mjs';
import { makeEditor, setText, text, showFindings } from './editor.mjs';
import { makePicture, paint, paintSoon, pngBlob } from './picture.mjs';
import { sceneFromFragment, fragmentForScene } from './share.mjs';
import { download, readDroppedFile } from './files.mjs';
import { positionAt } from './position.mjs';

// Typing recompiles at once after a pause, then once more when it stops
// for this long: a burst of keys costs two compiles, not one a key.
const SETTLE_MS = 250;

const $ = (id) => document.getElementById(id);
const utf8 = new TextEncoder();
const decoder = new TextDecoder('utf-8', { ignoreBOM: true });

const page = {
  // The scene description as bytes, exactly as a file holds them: the
  // editor shows them decoded, and they are what is compiled and shared
  // until the text is edited.
  source: new Uint8Array(0),
  // What the page's files are named after: the file or the example opened,
  // or "scene" for a text of the user's own (a link, an example edited).
  name: 'scene',
  example: '',         // the example the editor holds unedited, if any
  compiled: null,      // { bytes, name }: what "Download compiled file" gives
  compiler: null,      // an instance for compiling, remade after a stack overflow
  screen: null,        // the instance whose adapter the canvas shows
  wasmModule: null,
  pool: null,
  editor: null,
  picture: null,
  timer: 0,
  lastRun: -Infinity,
  // For the tests and the timing: when the last edit came and when the
  // rows of its picture arrived, on the page's clock; how many pictures
  // were finished; and what was last compiled and last drawn (the
  // description's text, or a compiled file's name).
  stats: {
    editAt: 0, compiledAt: 0, firstRowAt: 0, lastRowAt: 0, rows: 0, drawings: 0,
    compiled: '', drawn: '',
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

// The page's own word on what it was given (a link it cannot read), which
// stays until something else is opened.
function setNotice(words) {
  $('notice').textContent = words;
  $('notice').hidden = !words;
}

// ---- compiling and drawing ----

function compileSource() {
  try {
    return compileScene(page.compiler, page.source);
  } catch (error) {
    if (!(error instanceof RangeError)) throw error;
    // The compiler recurses once a nesting level; this browser's stack ran
    // out before mossel's limit of 10000 levels. The instance is left
    // mid-call, so a fresh one takes its place.
    page.compiler = null;
    instantiate(page.wasmModule).then((instance) => { page.compiler = instance; });
    return null;
  }
}

function runSource() {
  if (!page.compiler) {  // being remade
    page.timer = setTimeout(runSource, 10);
    return;
  }
  page.timer = 0;
  page.lastRun = performance.now();
  history.replaceState(null, '', location.pathname + location.search + fragmentForScene(page.source));
  const result = compileSource();
  page.stats.compiledAt = performance.now();
  page.stats.compiled = decoder.decode(page.source);
  if (!result) {
    setStatus('not compiled: nested deeper than this browser\'s stack allows', true);
    setMessages('');
    showFindings(page.editor, []);
    noCompiledFile();
    return;
  }
  const words = decoder.decode(result.stdout) + result.console.replace(/\r\n/g, '\n');
  setMessages(words);
  if (result.status !== 0) {
    const at = positionAt(page.source, result.stoppedAt);
    setStatus(`mossel ended with status ${result.status}; it stopped at line ${at.line}, column ${at.column}`, true);
    showFindings(page.editor, [{
      from: at.index, to: Math.min(at.index + 1, page.editor.view.state.doc.length), severity: 'error',
      message: words.trim(), line: at.line, column: at.column,
    }]);
    noCompiledFile();
    return;
  }
  showFindings(page.editor, []);
  setStatus(`compiled: ${result.compiled.length} bytes`, false);
  page.compiled = { bytes: result.compiled, name: page.name + '.mos' };
  $('download-compiled').disabled = false;
  show(result.compiled, page.compiled.name, page.stats.compiled);
}

function noCompiledFile() {
  page.compiled = null;
  $('download-compiled').disabled = true;
  setNote('The picture is the last one that compiled.');
}

// Draws a compiled scene file, or says why the viewer will not; gives
// whether it draws. `what` is told to the tests once it is drawn.
function show(bytes, name, what) {
  // The picture on screen stays until the new rows replace it.
  const before = videoMemory(page.screen);
  const loaded = loadScene(page.screen, bytes, name);
  if (!loaded.ok) {
    setMessages(loaded.words);
    setNote('The viewer refuses this file; the picture is the last one it drew.');
    return false;
  }
  putVideoMemory(page.screen, before);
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
    stats.drawn = what;
    $('download-png').disabled = false;
  });
  return true;
}

function receiveRow(row, cells) {
  const stats = page.stats;
  if (stats.rows++ === 0) stats.firstRowAt = performance.now();
  putRow(page.screen, row, cells);
  paintSoon(page.picture);
}

// ---- the editor ----

// The example menu shows the example the editor holds, or that the text is
// the user's own.
function showExample(name) {
  page.example = name;
  $('examples').value = name;
}

function edited() {
  page.source = utf8.encode(text(page.editor));
  page.stats.editAt = performance.now();
  if (page.example) {
    page.name = 'scene';
    showExample('');
  }
  clearTimeout(page.timer);
  // Not within the editor's update, which the findings are dispatched to.
  if (performance.now() - page.lastRun >= SETTLE_MS) queueMicrotask(runSource);
  else page.timer = setTimeout(runSource, SETTLE_MS);
}

// Shows a scene description and draws it at once.
function openSource(bytes, name, example = '') {
  page.source = bytes;
  page.name = name;
  showExample(example);
  setNotice('');
  setText(page.editor, decoder.decode(bytes));
  clearTimeout(page.timer);
  runSource();
}

// A file's name without its extension, for the files the page offers.
const baseName = (name) => name.replace(/\.[^.]*$/, '') || 'scene';

// A compiled file is drawn as it is; the editor keeps its description.
function openCompiled(bytes, name) {
  clearTimeout(page.timer);
  history.replaceState(null, '', location.pathname + location.search);
  page.name = baseName(name);
  page.compiled = { bytes, name };
  setNotice('');
  $('download-compiled').disabled = false;
  setMessages('');
  showFindings(page.editor, []);
  const drawn = show(bytes, name, name);
  setStatus(`compiled scene file ${name}: ${bytes.length} bytes, ${drawn ? 'drawn as it is' : 'refused by the viewer'}`,
    !drawn);
}

function openFile(bytes, name) {
  if (startsAsCompiled(page.screen, bytes)) openCompiled(bytes, name);
  else openSource(bytes, baseName(name));
}

const brokenLink = (scene) => `This link is broken: ${scene.error}.`;

// Opens the scene of a link the address is given; one that cannot be
// decoded is said to be broken, and the editor keeps its text.
function openFragment() {
  const scene = sceneFromFragment(location.hash);
  if (scene?.error) setNotice(brokenLink(scene));
  else if (scene) openSource(scene.bytes, 'scene');
}

// ---- menus and buttons ----

async function openExample(name) {
  const scene = await fetch(`examples/${name}.scene`);
  openSource(new Uint8Array(await scene.arrayBuffer()), name, name);
}

async function listExamples() {
  const response = await fetch('examples/index.json');
  const names = response.ok ? await response.json() : [];
  const menu = $('examples');
  for (const name of names) menu.add(new Option(name, name));
  menu.addEventListener('change', () => {
    if (menu.value) openExample(menu.value);
    else menu.value = page.example;  // the user's own text is kept, not chosen
  });
  return names;
}

function wireButtons() {
  $('open').addEventListener('click', () => $('file').click());
  $('file').addEventListener('change', async () => {
    const file = $('file').files[0];
    if (file) openFile(new Uint8Array(await file.arrayBuffer()), file.name);
    $('file').value = '';
  });
  $('download-compiled').addEventListener('click', () => {
    if (page.compiled) download(new Blob([page.compiled.bytes]), page.compiled.name);
  });
  $('download-png').addEventListener('click', async () => {
    const scale = Number($('png-scale').value);
    download(await pngBlob(page.picture, scale), `${page.name}.png`);
  });
  $('share').addEventListener('click', async () => {
    try {
      await navigator.clipboard.writeText(location.href);
      setNote('The link to this scene is copied.');
    } catch {
      setNote(`The link to this scene: ${location.href}`);
    }
  });
  let dragging = 0;
  document.addEventListener('dragenter', (e) => { e.preventDefault(); dragging++; $('drop').hidden = false; });
  document.addEventListener('dragleave', () => { if (--dragging <= 0) { dragging = 0; $('drop').hidden = true; } });
  document.addEventListener('dragover', (e) => e.preventDefault());
  document.addEventListener('drop', async (e) => {
    e.preventDefault();
    dragging = 0;
    $('drop').hidden = true;
    const file = await readDroppedFile(e.dataTransfer);
    if (file) openFile(file.bytes, file.name);
  });
  window.addEventListener('hashchange', openFragment);
}

// ---- start ----

async function start() {
  setStatus('loading…', false);
  const asked = Number(new URLSearchParams(location.search).get('workers'));
  // One a core where the browser says how many; ?workers=N asks for N.
  const workers = asked >= 1 ? asked : navigator.hardwareConcurrency || 1;
  page.wasmModule = await compileModule();
  [page.compiler, page.screen] = await Promise.all([instantiate(page.wasmModule), instantiate(page.wasmModule)]);
  page.pool = await startWorkers(page.wasmModule, workers, receiveRow);
  page.editor = makeEditor($('editor'), edited);
  page.picture = makePicture($('picture'), page.screen);
  wireButtons();
  window.playground = {
    stats: page.stats,
    workers: page.pool.workers.length,
    phase: () => page.picture.phase,
    text: () => text(page.editor),
  };
  const examples = await listExamples();
  // A broken link starts the page with the first example, and says so.
  const scene = sceneFromFragment(location.hash);
  if (scene && !scene.error) {
    openSource(scene.bytes, 'scene');
  } else if (examples.length) {
    await openExample(examples[0]);
    if (scene) setNotice(`${brokenLink(scene)} The first example is shown instead.`);
  }
}

start().catch((error) => {
  setStatus(`The playground could not start: ${error.message}`, true);
  throw error;
});
