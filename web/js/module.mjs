// The compiler, the checker, the decompiler and the viewer in WebAssembly
// (web/playground_entry.cpp), and plain routines over their entry points.
// The page, its compiling worker and every drawing worker each hold an
// instance of their own, made from one compiled module.
import createPlayground from '../playground.mjs';

export const SCREEN_WIDTH = 160;
export const SCREEN_HEIGHT = 100;
export const ROW_BYTES = 160;  // 80 cells of character and attribute
export const PICTURE_BYTES = ROW_BYTES * SCREEN_HEIGHT;

const WASM_URL = new URL('../playground.wasm', import.meta.url);

// The module, compiled once; it can be posted to workers.
export async function compileModule() {
  const response = await fetch(WASM_URL);
  if (!response.ok) throw new Error(`${WASM_URL}: ${response.status} ${response.statusText}`);
  return WebAssembly.compile(await response.arrayBuffer());
}

// An instance of the module, with its memory and entry points (each
// routine here takes one).
export function instantiate(wasmModule) {
  return createPlayground({
    instantiateWasm(imports, done) {
      WebAssembly.instantiate(wasmModule, imports).then((made) => done(made, wasmModule));
      return {};
    },
  });
}

// Puts bytes in the instance's memory as its input; throws when they do
// not fit.
function handOver(instance, bytes) {
  const at = instance._pg_input(bytes.length);
  if (!at && bytes.length) throw new Error(`${bytes.length} bytes do not fit in the module's memory`);
  instance.HEAPU8.set(bytes, at);
}

function copyOut(instance, at, size) {
  return instance.HEAPU8.slice(at, at + size);
}

// Runs one entry point with a string argument in the instance's memory.
function withText(instance, text, run) {
  const bytes = new TextEncoder().encode(text + '\0');
  const at = instance._malloc(bytes.length);
  try {
    instance.HEAPU8.set(bytes, at);
    return run(at);
  } finally {
    instance._free(at);
  }
}

// Whether a file's bytes begin as a compiled scene file's do, as mosview
// --watch tells a compiled file from a scene description: by its first
// byte, the only one handed over.
export function startsAsCompiled(instance, bytes) {
  handOver(instance, bytes.subarray(0, 1));
  return instance._pg_starts_as_compiled() === 1;
}

// Compiles a scene description as mossel would and checks it as moscheck
// does, in one compile: its status, the compiled file (as far as it was
// written), what mossel prints on standard output and straight to the
// console, where it stopped when it ended early at a character (else null:
// it compiled, or memory ran out), and the findings document:
// the JSON moscheck --format=json prints for a file named `name`, keeping as
// many findings as it tells by default. A description nested deeper than
// this browser's stack holds throws a RangeError; the instance must not be
// used after it.
export function compileScene(instance, bytes, name) {
  handOver(instance, bytes);
  const status = withText(instance, name, (at) => instance._pg_compile(at));
  return {
    status,
    compiled: copyOut(instance, instance._pg_compiled(), instance._pg_compiled_size()),
    stdout: copyOut(instance, instance._pg_message(), instance._pg_message_size()),
    console: instance.UTF8ToString(instance._pg_console_line()),
    stoppedAt: instance._pg_stopped_early() ? instance._pg_stopped_at() : null,
    findingsDocument: instance.UTF8ToString(instance._pg_findings()),
  };
}

// Decompiles a compiled scene file as mosdec does: the description's bytes,
// whether it compiles to the file's very bytes, and mosdec's verdict and
// notes on the differences, a line each; null when memory ran out. Deep
// nesting throws as compileScene does.
export function decompileScene(instance, bytes) {
  handOver(instance, bytes);
  const made = instance._pg_decompile();
  if (made < 0) return null;
  return {
    description: copyOut(instance, instance._pg_description(), instance._pg_description_size()),
    exact: made === 1,
    notes: instance.UTF8ToString(instance._pg_decompile_notes()),
  };
}

// Loads a compiled scene file as mosview's start-up does. `ok` when the
// viewer draws it; `words` is then its note on a file that ends early (or
// empty), else its refusal.
export function loadScene(instance, bytes, name) {
  handOver(instance, bytes);
  const ok = withText(instance, name, (at) => instance._pg_load(at)) === 1;
  return {
    ok,
    words: instance.UTF8ToString(instance._pg_words()),
    orderDependent: ok && instance._pg_order_dependent() === 1,
  };
}

// Draws row r of the loaded scene; its 160 bytes of cells.
export function drawRow(instance, r) {
  instance._pg_draw_row(r);
  return copyOut(instance, instance._pg_video_memory() + r * ROW_BYTES, ROW_BYTES);
}

export function putRow(instance, r, cells) {
  instance.HEAPU8.set(cells, instance._pg_video_memory() + r * ROW_BYTES);
}

export function videoMemory(instance) {
  return copyOut(instance, instance._pg_video_memory(), PICTURE_BYTES);
}

export function putVideoMemory(instance, cells) {
  instance.HEAPU8.set(cells, instance._pg_video_memory());
}

// The screen in a blink phase: 160 x 100 colour indices (a view into the
// instance's memory, good until its next call).
export function screen(instance, phase) {
  const at = instance._pg_screen(phase);
  return instance.HEAPU8.subarray(at, at + SCREEN_WIDTH * SCREEN_HEIGHT);
}

export function hasBlinkingCells(instance) {
  return instance._pg_has_blinking_cells() === 1;
}

export function blinkPhaseAt(instance, ms) {
  return instance._pg_blink_phase_at(ms);
}

export function msUntilBlinkChange(instance, ms) {
  return instance._pg_ms_until_blink_change(ms);
}

// The 16 colours as [r, g, b].
export function palette(instance) {
  const at = instance._pg_palette() >> 2;
  return Array.from(instance.HEAPU32.subarray(at, at + 16), (rgb) => [rgb >> 16, (rgb >> 8) & 0xff, rgb & 0xff]);
}
