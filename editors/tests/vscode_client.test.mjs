// The VS Code extension's client against moscheck --lsp, in node: the
// extension as installed, loaded with a stand-in for the part of VS Code's
// API that it uses, driving the real server.
//
//   node vscode_client.test.mjs VSCODE_DIR MOSCHECK
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import path from 'node:path';
import { after, test } from 'node:test';

const [vscode_dir, moscheck] = process.argv.slice(2, 4).map((p) => path.resolve(p));
const require = createRequire(import.meta.url);
const Module = require('node:module');

// --- The stand-in: VS Code's records as its API documents them, and its
// events and registrations kept where the test can reach them.
function event() {
  const listeners = [];
  const on = (listener) => {
    listeners.push(listener);
    return { dispose: () => listeners.splice(listeners.indexOf(listener), 1) };
  };
  on.fire = (value) => listeners.forEach((l) => l(value));
  return on;
}

function stand_in(settings) {
  class Position {
    constructor(line, character) {
      Object.assign(this, { line, character });
    }
  }
  class Range {
    constructor(start_line, start_character, end_line, end_character) {
      this.start = new Position(start_line, start_character);
      this.end = new Position(end_line, end_character);
    }
  }
  const seen = { errors: [], providers: {}, collections: [], trigger_characters: null };
  const workspace = {
    textDocuments: [],
    getConfiguration: (section) => ({ get: (key) => settings[`${section}.${key}`] }),
    onDidOpenTextDocument: event(),
    onDidChangeTextDocument: event(),
    onDidSaveTextDocument: event(),
    onDidCloseTextDocument: event(),
  };
  const provider = (kind) => (selector, p, ...rest) => {
    assert.deepEqual(selector, { language: 'mossel' });
    seen.providers[kind] = p;
    if (kind === 'completion') seen.trigger_characters = rest;
    return { dispose() {} };
  };
  const vscode = {
    Position,
    Range,
    DiagnosticSeverity: { Error: 0, Warning: 1, Information: 2, Hint: 3 },
    Diagnostic: class {
      constructor(range, message, severity) {
        Object.assign(this, { range, message, severity });
      }
    },
    CompletionItem: class {
      constructor(label, kind) {
        Object.assign(this, { label, kind });
      }
    },
    MarkdownString: class {
      constructor(value) {
        this.value = value;
      }
    },
    Hover: class {
      constructor(contents, range) {
        Object.assign(this, { contents, range });
      }
    },
    CodeActionKind: { QuickFix: { value: 'quickfix' } },
    CodeAction: class {
      constructor(title, kind) {
        Object.assign(this, { title, kind });
      }
    },
    WorkspaceEdit: class {
      edits = [];
      replace(uri, range, newText) {
        this.edits.push({ uri: uri.toString(), range, newText });
      }
    },
    DocumentSymbol: class {
      constructor(name, detail, kind, range, selectionRange) {
        Object.assign(this, { name, detail, kind, range, selectionRange, children: [] });
      }
    },
    Uri: { parse: (text) => ({ toString: () => text }) },
    workspace,
    languages: {
      createDiagnosticCollection: () => {
        const collection = new Map();
        const c = {
          set: (uri, list) => collection.set(uri.toString(), list),
          delete: (uri) => collection.delete(uri.toString()),
          get: (uri) => collection.get(uri),
          dispose() {},
        };
        seen.collections.push(c);
        return c;
      },
      registerCompletionItemProvider: provider('completion'),
      registerHoverProvider: provider('hover'),
      registerCodeActionsProvider: provider('code_action'),
      registerDocumentSymbolProvider: provider('symbols'),
    },
    window: {
      createOutputChannel: () => ({ append() {}, appendLine() {}, dispose() {} }),
      showErrorMessage: (text) => seen.errors.push(text),
    },
  };
  return { vscode, seen };
}

// The extension, loaded afresh with a stand-in of its own.
function load_extension(settings) {
  const { vscode, seen } = stand_in(settings);
  const load = Module._load;
  Module._load = function (request, ...rest) {
    return request === 'vscode' ? vscode : load.call(this, request, ...rest);
  };
  const main = path.join(vscode_dir, require(path.join(vscode_dir, 'package.json')).main);
  delete require.cache[require.resolve(main)];
  try {
    return { extension: require(main), vscode, seen };
  } finally {
    Module._load = load;
  }
}

function document(uri, text, languageId = 'mossel') {
  return {
    uri: { toString: () => uri },
    languageId,
    version: 1,
    text,
    getText() {
      return this.text;
    },
  };
}

async function until(what, ready) {
  for (let waited = 0; waited < 10000; waited += 20) {
    const value = ready();
    if (value) return value;
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
  assert.fail(`waited 10 s for ${what}`);
}

// An extension whose server is still running when a test fails is stopped,
// so that node can end.
let running = null;
after(() => running?.deactivate());

const shown = (r) => `${r.start.line}:${r.start.character}-${r.end.line}:${r.end.character}`;
const never = { onCancellationRequested() {} };

test('the client starts moscheck --lsp and turns its answers into VS Code', async () => {
  const { extension, vscode, seen } = load_extension({ 'mossel.moscheck': moscheck });
  const typo = document(
    'file:///scenes/typo.scene',
    ['"Camera Position" (0, 0, 3)', '"Backgrund" 1', '"Material" 2 {', '  "Sphere" 1 (0 0 0)', '"Cam', ''].join('\n'),
  );
  // Open before the extension starts, as when VS Code opens a file with it.
  vscode.workspace.textDocuments.push(typo);
  const context = { subscriptions: [] };
  extension.activate(context);
  running = extension;
  const [findings] = seen.collections;

  const diagnostics = await until('the findings', () => findings.get(typo.uri.toString()));
  const told = diagnostics.map((d) => `${shown(d.range)} ${d.severity} ${d.code} ${d.source}`).sort();
  assert.deepEqual(told, ['1:0-1:11 1 unknown-key moscheck', '3:16-3:17 0 missing-separator moscheck']);
  assert.match(diagnostics.find((d) => d.code === 'unknown-key').message, /did you mean "Background"\?/);

  assert.deepEqual(seen.trigger_characters, ['"']);
  const completions = await seen.providers.completion.provideCompletionItems(typo, new vscode.Position(4, 4), never);
  const camera = completions.find((c) => c.label === '"Camera Position"');
  assert.ok(camera, `completion after "Cam: ${completions.map((c) => c.label).join(' ')}`);
  assert.equal(camera.kind, 9, 'a settings key is a property');
  assert.equal(camera.insertText, '"Camera Position"');
  assert.equal(shown(camera.range), '4:0-4:4');
  assert.equal(camera.detail, 'a value');
  assert.ok(completions.some((c) => c.label === '"Sphere"' && c.kind === 6), 'an object key is a class');

  const hover = await seen.providers.hover.provideHover(typo, new vscode.Position(0, 3), never);
  assert.match(hover.contents[0].value, /where the eye is/);
  assert.equal(shown(hover.range), '0:0-0:17');
  assert.equal(await seen.providers.hover.provideHover(typo, new vscode.Position(0, 16 + 2), never), null);

  const unknown = diagnostics.find((d) => d.code === 'unknown-key');
  const [fix] = await seen.providers.code_action.provideCodeActions(typo, unknown.range, { diagnostics: [unknown] }, never);
  assert.equal(fix.kind, vscode.CodeActionKind.QuickFix);
  assert.equal(fix.isPreferred, true);
  assert.equal(fix.diagnostics[0].code, 'unknown-key');
  assert.equal(fix.edit.edits.length, 1);
  const [edit] = fix.edit.edits;
  assert.equal(edit.uri, typo.uri.toString());
  const lines = typo.text.split('\n');
  const line = lines[edit.range.start.line];
  assert.equal(edit.range.start.line, edit.range.end.line);
  lines[edit.range.start.line] = line.slice(0, edit.range.start.character) + edit.newText + line.slice(edit.range.end.character);
  assert.equal(lines[1], '"Background" 1', 'the quick fix applied');

  const symbols = await seen.providers.symbols.provideDocumentSymbols(typo, never);
  assert.deepEqual(
    symbols.map((s) => [s.name, s.children.map((c) => c.name)]),
    [
      ['Camera Position', []],
      ['Material', ['Sphere']],
    ],
  );
  assert.equal(shown(symbols[1].selectionRange), '2:0-2:10');

  // A change is checked anew; another language's document is none of the server's.
  const other = document('file:///notes.txt', '"Backgrund" 1', 'plaintext');
  vscode.workspace.onDidOpenTextDocument.fire(other);
  typo.version = 2;
  typo.text = lines.join('\n').replace('(0 0 0)', '(0, 0, 0)').replace('"Cam\n', '}\n');
  vscode.workspace.onDidChangeTextDocument.fire({ document: typo });
  await until('no findings after the change', () => findings.get(typo.uri.toString())?.length === 0);
  vscode.workspace.onDidSaveTextDocument.fire(typo);
  vscode.workspace.onDidCloseTextDocument.fire(typo);
  const stopped = extension.deactivate();
  running = null;
  assert.equal(await stopped, 0, 'the server exits with status 0 after shutdown');
  assert.equal(findings.get(typo.uri.toString())?.length ?? 0, 0, 'no findings once closed');
  assert.equal(findings.get(other.uri.toString()), undefined);
  assert.deepEqual(seen.errors, []);
});

test('a server that cannot be started is said so, and the editor is not kept waiting', async () => {
  const { extension, vscode, seen } = load_extension({ 'mossel.moscheck': path.join(vscode_dir, 'no-such-program') });
  extension.activate({ subscriptions: [] });
  const scene = document('file:///scenes/a.scene', '"Sphere" 1 (0, 0, 0)\n');
  vscode.workspace.onDidOpenTextDocument.fire(scene);
  assert.deepEqual(await seen.providers.completion.provideCompletionItems(scene, new vscode.Position(0, 1), never), []);
  assert.equal(await seen.providers.hover.provideHover(scene, new vscode.Position(0, 1), never), null);
  assert.equal(await extension.deactivate(), null);
  assert.equal(seen.errors.length, 1);
  assert.match(seen.errors[0], /no-such-program --lsp could not be started/);
});
