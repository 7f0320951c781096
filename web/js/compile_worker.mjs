// The compiling worker: compiles the page's scene description as mossel
// does and checks it as moscheck does, off the page's own thread, and
// hands back the compiled file and the findings with their places in the
// editor's text; and decompiles a compiled file opened as mosdec does.
import { instantiate, compileScene, decompileScene } from './module.mjs';
import { editorPositions, positionAt } from './position.mjs';

const utf8 = new TextEncoder();
let wasmModule = null;
let instance = null;

// The compile, or null when the description nests deeper than this
// browser's stack holds; the instance is then made anew, since the one
// that ran out is left in the middle of a call.
async function deepestSafe(run) {
  try {
    return run();
  } catch (error) {
    if (!(error instanceof RangeError)) throw error;
    instance = await instantiate(wasmModule);
    return null;
  }
}

// The checker's findings of the description, each with `from` and `to` in
// the editor and its fix's range there too: { findings, more } or
// { error }.
function placedFindings(bytes, document) {
  const file = JSON.parse(document).files[0];
  if (file.error) return { error: file.error };
  const offsets = file.findings.flatMap((f) => (f.fix ? [f.offset, f.end_offset, f.fix.offset, f.fix.end_offset]
    : [f.offset, f.end_offset]));
  const positions = editorPositions(bytes, offsets);
  let k = 0;
  const findings = file.findings.map((f) => ({
    line: f.line, column: f.column, severity: f.severity, code: f.code, message: f.message,
    from: positions[k++], to: positions[k++],
    fix: f.fix ? { from: positions[k++], to: positions[k++], insert: f.fix.replacement } : null,
  }));
  return { findings, more: file.more ?? 0 };
}

async function compile({ job, text, bytes: given, name }) {
  const bytes = given ?? utf8.encode(text);
  const result = await deepestSafe(() => compileScene(instance, bytes, name));
  const checked = result && placedFindings(bytes, result.findingsDocument);
  const stop = result && result.stoppedAt !== null ? positionAt(bytes, result.stoppedAt) : null;
  const transfer = [bytes.buffer];
  if (result) transfer.push(result.compiled.buffer);
  postMessage({ type: 'compiled', job, bytes, result, stop, checked }, transfer);
}

// A compiled file's description, as mosdec gives it: null when it nests
// deeper than this browser's stack holds, { description: null } when memory
// ran out.
async function decompile({ job, bytes }) {
  const made = await deepestSafe(() => decompileScene(instance, bytes) ?? { description: null });
  postMessage({ type: 'decompiled', job, made }, made?.description ? [made.description.buffer] : []);
}

// One message at a time: a stack that ran out is made anew before the
// next. A compile or decompile that fails is answered all the same, with
// what went wrong.
let queue = Promise.resolve();
onmessage = (event) => {
  const message = event.data;
  queue = queue.then(() => handle(message)).catch((error) => {
    postMessage({ type: message.type === 'decompile' ? 'decompiled' : 'compiled', job: message.job, failed: error.message });
  });
};

async function handle(message) {
  if (message.type === 'init') {
    wasmModule = message.module;
    instance = await instantiate(wasmModule);
    postMessage({ type: 'ready' });
  } else if (message.type === 'compile') {
    await compile(message);
  } else if (message.type === 'decompile') {
    await decompile(message);
  }
}
