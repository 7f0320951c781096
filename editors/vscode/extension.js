// The client of moscheck's language server: it starts `moscheck --lsp`
// (the setting mossel.moscheck names another moscheck), keeps the
// server's copy of each open .scene description in step with the editor,
// and turns the server's findings, completions, hovers, quick fixes and
// outline into VS Code's. It uses only VS Code's own API and node's, so the
// folder works as it is installed, with nothing to build or fetch.
'use strict';
const { spawn } = require('child_process');
const vscode = require('vscode');

const LANGUAGE = 'mossel';

// The server's process, the answers it owes, and what it has told.
function start_server(command, output) {
  let exit;
  const server = {
    process: spawn(command, ['--lsp'], { stdio: ['pipe', 'pipe', 'pipe'] }),
    gone: false,
    exited: new Promise((resolve) => (exit = resolve)), // its exit status, or null if it never ran
    next_id: 1,
    waiting: new Map(), // id -> { resolve, reject }
    received: Buffer.alloc(0),
    on_notification: () => {},
  };
  const end = (error, status) => {
    server.gone = true;
    for (const { reject } of server.waiting.values()) reject(error);
    server.waiting.clear();
    exit(status);
  };
  server.process.on('error', (error) => {
    vscode.window.showErrorMessage(`mossel: ${command} --lsp could not be started: ${error.message}`);
    end(error, null);
  });
  server.process.on('exit', (status) => end(new Error(`${command} --lsp ended (status ${status})`), status));
  server.process.stderr.on('data', (bytes) => output.append(bytes.toString()));
  server.process.stdout.on('data', (bytes) => take_bytes(server, bytes));
  // A server that is gone takes no more writes; what it owed is failed above.
  server.process.stdin.on('error', () => {});
  return server;
}

function send(server, message) {
  const body = Buffer.from(JSON.stringify({ jsonrpc: '2.0', ...message }), 'utf8');
  if (server.process.stdin.writable) {
    server.process.stdin.write(`Content-Length: ${body.length}\r\n\r\n`);
    server.process.stdin.write(body);
  }
}

function notify(server, method, params) {
  send(server, { method, params });
}

// A request's result, or null when the server answers with an error or the
// request is cancelled.
function request(server, method, params, token) {
  if (server.gone) return Promise.reject(new Error('the server is gone'));
  const id = server.next_id++;
  const answer = new Promise((resolve, reject) => server.waiting.set(id, { resolve, reject }));
  send(server, { id, method, params });
  if (token)
    token.onCancellationRequested(() => {
      notify(server, '$/cancelRequest', { id });
      const waiting = server.waiting.get(id);
      server.waiting.delete(id);
      if (waiting) waiting.resolve(null);
    });
  return answer;
}

// Frames: a Content-Length header, a blank line, that many bytes of JSON.
function take_bytes(server, bytes) {
  server.received = Buffer.concat([server.received, bytes]);
  for (;;) {
    const header_end = server.received.indexOf('\r\n\r\n');
    if (header_end < 0) return;
    const length = /Content-Length: *([0-9]+)/i.exec(server.received.subarray(0, header_end).toString('ascii'));
    const body_start = header_end + 4;
    if (!length) {
      server.received = server.received.subarray(body_start);
      continue;
    }
    const body_end = body_start + Number(length[1]);
    if (server.received.length < body_end) return;
    const body = server.received.subarray(body_start, body_end).toString('utf8');
    server.received = server.received.subarray(body_end);
    let message;
    try {
      message = JSON.parse(body);
    } catch {
      continue; // not JSON: nothing to answer
    }
    take_message(server, message);
  }
}

function take_message(server, message) {
  if (message.method === undefined) {
    const waiting = server.waiting.get(message.id);
    server.waiting.delete(message.id);
    if (waiting) waiting.resolve(message.error ? null : message.result);
  } else if (message.id !== undefined) {
    // This client takes no requests from the server.
    send(server, { id: message.id, error: { code: -32601, message: `${message.method} is not handled` } });
  } else {
    server.on_notification(message.method, message.params);
  }
}

// Between the protocol's records and VS Code's: the places are the same
// (UTF-16 code units), the kinds of symbol and completion one apart.
const to_range = (r) => new vscode.Range(r.start.line, r.start.character, r.end.line, r.end.character);
const from_range = (r) => ({
  start: { line: r.start.line, character: r.start.character },
  end: { line: r.end.line, character: r.end.character },
});
const markdown = (contents) => new vscode.MarkdownString(typeof contents === 'string' ? contents : contents.value);

function to_diagnostic(d) {
  const severity = d.severity === 1 ? vscode.DiagnosticSeverity.Error : vscode.DiagnosticSeverity.Warning;
  const diagnostic = new vscode.Diagnostic(to_range(d.range), d.message, severity);
  diagnostic.code = d.code;
  diagnostic.source = d.source;
  return diagnostic;
}

function from_diagnostic(d) {
  return {
    range: from_range(d.range),
    severity: d.severity === vscode.DiagnosticSeverity.Error ? 1 : 2,
    code: d.code,
    source: d.source,
    message: d.message,
  };
}

function to_completion(item) {
  const completion = new vscode.CompletionItem(item.label, item.kind - 1);
  completion.detail = item.detail;
  if (item.documentation) completion.documentation = markdown(item.documentation);
  completion.filterText = item.filterText;
  if (item.textEdit) {
    completion.range = to_range(item.textEdit.range);
    completion.insertText = item.textEdit.newText;
  }
  return completion;
}

function to_code_action(action) {
  const fix = new vscode.CodeAction(action.title, vscode.CodeActionKind.QuickFix);
  fix.isPreferred = action.isPreferred;
  fix.diagnostics = (action.diagnostics ?? []).map(to_diagnostic);
  fix.edit = new vscode.WorkspaceEdit();
  for (const [uri, edits] of Object.entries(action.edit?.changes ?? {}))
    for (const edit of edits) fix.edit.replace(vscode.Uri.parse(uri), to_range(edit.range), edit.newText);
  return fix;
}

function to_symbol(s) {
  const symbol = new vscode.DocumentSymbol(s.name, s.detail ?? '', s.kind - 1, to_range(s.range), to_range(s.selectionRange));
  symbol.children = (s.children ?? []).map(to_symbol);
  return symbol;
}

let running = null;

function activate(context) {
  const output = vscode.window.createOutputChannel('moscheck');
  const command = vscode.workspace.getConfiguration('mossel').get('moscheck') || 'moscheck';
  const server = start_server(command, output);
  const findings = vscode.languages.createDiagnosticCollection('moscheck');
  running = server;
  context.subscriptions.push(output, findings);

  server.on_notification = (method, params) => {
    if (method === 'textDocument/publishDiagnostics')
      findings.set(vscode.Uri.parse(params.uri), params.diagnostics.map(to_diagnostic));
    else if (method === 'window/logMessage' || method === 'window/showMessage') output.appendLine(params.message);
  };
  // Whether the server answered initialize: until it has, nothing else is sent.
  const ready = request(server, 'initialize', {
    processId: process.pid,
    clientInfo: { name: 'mossel-scene' },
    rootUri: null,
    capabilities: {
      textDocument: {
        synchronization: { didSave: true },
        publishDiagnostics: {},
        completion: { completionItem: { documentationFormat: ['markdown', 'plaintext'] } },
        hover: { contentFormat: ['markdown', 'plaintext'] },
        codeAction: { codeActionLiteralSupport: { codeActionKind: { valueSet: ['quickfix'] } } },
        documentSymbol: { hierarchicalDocumentSymbolSupport: true },
      },
    },
  }).then(
    () => {
      notify(server, 'initialized', {});
      return true;
    },
    () => false,
  );
  // A request's answer once the server is ready; null when it is not, or
  // when it is gone or does not answer.
  const ask = async (method, params, token) =>
    (await ready) ? request(server, method, params, token).catch(() => null) : null;

  const ours = (document) => document.languageId === LANGUAGE;
  const item = (document) => ({ uri: document.uri.toString() });
  const place = (document, position) => ({
    textDocument: item(document),
    position: { line: position.line, character: position.character },
  });
  const opened = (document) => {
    if (ours(document))
      notify(server, 'textDocument/didOpen', {
        textDocument: { ...item(document), languageId: LANGUAGE, version: document.version, text: document.getText() },
      });
  };
  // Every notification waits for the answer to initialize, and so keeps its order.
  const after_ready = (act) => (...args) => ready.then((ok) => ok && act(...args));

  vscode.workspace.textDocuments.forEach(after_ready(opened));
  const selector = { language: LANGUAGE };
  context.subscriptions.push(
    vscode.workspace.onDidOpenTextDocument(after_ready(opened)),
    vscode.workspace.onDidChangeTextDocument(
      after_ready(({ document }) => {
        if (ours(document))
          notify(server, 'textDocument/didChange', {
            textDocument: { ...item(document), version: document.version },
            contentChanges: [{ text: document.getText() }],
          });
      }),
    ),
    vscode.workspace.onDidSaveTextDocument(
      after_ready((document) => {
        if (ours(document)) notify(server, 'textDocument/didSave', { textDocument: item(document), text: document.getText() });
      }),
    ),
    vscode.workspace.onDidCloseTextDocument(
      after_ready((document) => {
        if (!ours(document)) return;
        notify(server, 'textDocument/didClose', { textDocument: item(document) });
        findings.delete(document.uri);
      }),
    ),
    vscode.languages.registerCompletionItemProvider(
      selector,
      {
        provideCompletionItems: async (document, position, token) => {
          const list = await ask('textDocument/completion', place(document, position), token);
          return (Array.isArray(list) ? list : list?.items ?? []).map(to_completion);
        },
      },
      '"',
    ),
    vscode.languages.registerHoverProvider(selector, {
      provideHover: async (document, position, token) => {
        const hover = await ask('textDocument/hover', place(document, position), token);
        if (!hover) return null;
        const contents = Array.isArray(hover.contents) ? hover.contents : [hover.contents];
        return new vscode.Hover(contents.map(markdown), hover.range && to_range(hover.range));
      },
    }),
    vscode.languages.registerCodeActionsProvider(
      selector,
      {
        provideCodeActions: async (document, range, context, token) => {
          const actions = await ask(
            'textDocument/codeAction',
            {
              textDocument: item(document),
              range: from_range(range),
              context: { diagnostics: context.diagnostics.map(from_diagnostic), only: ['quickfix'] },
            },
            token,
          );
          return (actions ?? []).filter((a) => a.edit).map(to_code_action);
        },
      },
      { providedCodeActionKinds: [vscode.CodeActionKind.QuickFix] },
    ),
    vscode.languages.registerDocumentSymbolProvider(selector, {
      provideDocumentSymbols: async (document, token) => {
        const symbols = await ask('textDocument/documentSymbol', { textDocument: item(document) }, token);
        return (symbols ?? []).map(to_symbol);
      },
    }),
  );
}

// Asks the server to shut down and exit, and gives its exit status.
async function deactivate() {
  const server = running;
  running = null;
  if (!server) return null;
  if (!server.gone) {
    await request(server, 'shutdown').catch(() => null);
    notify(server, 'exit');
    server.process.stdin.end();
  }
  return server.exited;
}

module.exports = { activate, deactivate };
