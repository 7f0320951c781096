// The scene descriptions' extension: package.json declares the language
// (mossel, for .scene files), its grammar and its brackets; this starts
// moscheck --lsp as the language server of every description open.
const vscode = require('vscode');
const { LanguageClient } = require('vscode-languageclient/node');

let client;

function activate() {
  const command = vscode.workspace.getConfiguration('mossel').get('moscheck') || 'moscheck';
  client = new LanguageClient('moscheck', 'moscheck', { command, args: ['--lsp'] },
    { documentSelector: [{ language: 'mossel' }] });
  return client.start();
}

function deactivate() {
  return client ? client.stop() : undefined;
}

module.exports = { activate, deactivate };
