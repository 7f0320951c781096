// The TextMate grammar, as VS Code reads it: the tokeniser vscode-textmate
// on the Oniguruma engine of vscode-oniguruma, both from npm at the versions
// the lock file beside this test fixes.
//
//   node textmate.test.mjs SOURCE_DIR VSCODE_DIR KEYS NPM_DIR [--write]
//
// SOURCE_DIR: the project's sources; VSCODE_DIR: the extension folder as
// `cmake --install` puts it; KEYS: the compiler's keys as data
// (scene-language.json, each with its kind); NPM_DIR: a folder holding this test's package.json and
// package-lock.json, where `npm ci` installs the packages. MOS_VERSION in
// the environment: the project's version. --write puts the pictures
// tokenised now in place of the expected ones, for review.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { test } from 'node:test';

import { lines_of, pictures_to_check, read_picture, trim_picture, write_picture } from './pictures.mjs';

const [source_dir, vscode_dir, keys_file, npm_dir] = process.argv.slice(2, 6).map((p) => path.resolve(p));
const write = process.argv.includes('--write');

execFileSync('npm', ['ci', '--ignore-scripts', '--no-audit', '--no-fund', '--prefer-offline', '--loglevel=error'], {
  cwd: npm_dir,
  stdio: 'inherit',
});
const require = createRequire(path.join(npm_dir, 'package.json'));
const textmate = require('vscode-textmate');
const oniguruma = require('vscode-oniguruma');
await oniguruma.loadWASM(fs.readFileSync(require.resolve('vscode-oniguruma/release/onig.wasm')).buffer);

// The extension's manifest names the language, its files and its grammar.
const manifest = JSON.parse(fs.readFileSync(path.join(vscode_dir, 'package.json'), 'utf8'));
const [language] = manifest.contributes.languages;
const [grammar_entry] = manifest.contributes.grammars;
const grammar_file = path.join(vscode_dir, grammar_entry.path);
const raw_grammar = JSON.parse(fs.readFileSync(grammar_file, 'utf8'));

const registry = new textmate.Registry({
  onigLib: Promise.resolve({
    createOnigScanner: (patterns) => new oniguruma.OnigScanner(patterns),
    createOnigString: (text) => new oniguruma.OnigString(text),
  }),
  loadGrammar: async (scope) =>
    scope === grammar_entry.scopeName ? textmate.parseRawGrammar(fs.readFileSync(grammar_file, 'utf8'), grammar_file) : null,
});
const grammar = await registry.loadGrammar(grammar_entry.scopeName);

// The letter of a token: that of its innermost scope the picture knows.
const LETTERS = [
  ['support.type.property-name.setting.mossel', 'S'],
  ['entity.name.type.object.mossel', 'O'],
  ['string.quoted.double.key.unknown.mossel', 'U'],
  ['constant.numeric.mossel', 'N'],
  ['invalid.illegal.second-point.mossel', 'P'],
  ['invalid.illegal.not-a-number.mossel', 'Z'],
  ['punctuation.section.list.begin.mossel', 'L'],
  ['punctuation.section.list.end.mossel', 'L'],
  ['punctuation.separator.list.mossel', 'L'],
  ['punctuation.section.block.begin.mossel', 'B'],
  ['punctuation.section.block.end.mossel', 'B'],
  ['invalid.illegal.stray.mossel', 'X'],
  ['invalid.illegal.comment-like.mossel', 'C'],
  ['invalid.illegal.in-list.mossel', 'E'],
  ['meta.list.mossel', ' '],
  ['meta.block.mossel', ' '],
  ['source.mossel', ' '],
];
const INNER_SCOPES = new Set(['punctuation.definition.key.begin.mossel', 'punctuation.definition.key.end.mossel']);
const letter_of_scope = new Map(LETTERS);

function letter_of(scopes) {
  for (let i = scopes.length - 1; i >= 0; --i) {
    if (letter_of_scope.has(scopes[i])) return letter_of_scope.get(scopes[i]);
    if (!INNER_SCOPES.has(scopes[i])) throw new Error(`a scope the picture does not know: ${scopes[i]}`);
  }
  throw new Error(`no scope the picture knows in ${scopes.join(' ')}`);
}

// The picture of a text, one string of letters a line (a letter for each
// character: code points, not UTF-16 units).
function picture_of(text) {
  let stack = textmate.INITIAL;
  return lines_of(text).map((line) => {
    const result = grammar.tokenizeLine(line, stack);
    stack = result.ruleStack;
    const letters = new Array(line.length).fill(' ');
    for (const token of result.tokens) {
      const letter = letter_of(token.scopes);
      for (let i = token.startIndex; i < Math.min(token.endIndex, line.length); ++i) letters[i] = letter;
    }
    let picture = '';
    for (let i = 0; i < line.length; i += line.codePointAt(i) > 0xffff ? 2 : 1) picture += letters[i];
    return trim_picture(picture);
  });
}

// The tokens of one line: [text, letter] for each piece that is not blank.
function pieces_of(line) {
  const [letters] = picture_of(line);
  return [...letters.matchAll(/([^ ])\1*/g)].map((m) => [line.slice(m.index, m.index + m[0].length), m[1]]);
}

const compiler_keys = JSON.parse(fs.readFileSync(keys_file, 'utf8')).keys.map(({ key, kind }) => ({ key, kind }));

test('the extension names the language of .scene files and its grammar', () => {
  assert.equal(manifest.version, process.env.MOS_VERSION, "the extension's version is the project's");
  assert.equal(language.id, 'mossel');
  assert.deepEqual(language.extensions, ['.scene']);
  assert.equal(grammar_entry.language, language.id);
  assert.equal(grammar_entry.scopeName, 'source.mossel');
  assert.equal(raw_grammar.scopeName, grammar_entry.scopeName);
  const configuration = JSON.parse(fs.readFileSync(path.join(vscode_dir, language.configuration), 'utf8'));
  assert.deepEqual(configuration.brackets, [
    ['{', '}'],
    ['(', ')'],
  ]);
  assert.equal(configuration.comments, undefined, 'the language has no comments to toggle');
});

test("every key of the compiler's table is a key of its kind, and only those are", () => {
  assert.ok(compiler_keys.length > 0);
  for (const { kind, key } of compiler_keys) {
    const quoted = `"${key}"`;
    assert.deepEqual(pieces_of(quoted), [[quoted, kind === 'setting' ? 'S' : 'O']], quoted);
    // Whole, case-sensitive: a blank inside the quotes or another case makes another key.
    for (const other of [`"${key} "`, `" ${key}"`, `"${key.toLowerCase()}"`, `"${key.toUpperCase()}"`, `"${key}s"`])
      if (!compiler_keys.some((k) => `"${k.key}"` === other)) assert.deepEqual(pieces_of(other), [[other, 'U']], other);
  }
  // The grammar lists no key the compiler does not know.
  const listed = { setting: [], object: [] };
  for (const rule of raw_grammar.repository.keys.patterns.filter((r) => r.match)) {
    const kind = rule.name.startsWith('support.type.property-name.setting') ? 'setting' : 'object';
    const [, alternatives] = rule.match.match(/^\(\"\)\((.*)\)\(\"\)$/);
    listed[kind].push(...alternatives.split('|'));
  }
  for (const kind of ['setting', 'object'])
    assert.deepEqual(
      listed[kind].sort(),
      compiler_keys
        .filter((k) => k.kind === kind)
        .map((k) => k.key)
        .sort(),
      `the grammar's ${kind} keys`,
    );
});

// Every pattern of the grammar, with where it is.
function patterns_of(rule, where, found = []) {
  for (const field of ['match', 'begin', 'end'])
    if (rule[field] !== undefined) found.push({ where: `${where}.${field}`, source: rule[field] });
  (rule.patterns ?? []).forEach((r, i) => patterns_of(r, `${where}.patterns[${i}]`, found));
  for (const [name, r] of Object.entries(rule.repository ?? {})) patterns_of(r, `${where}.repository.${name}`, found);
  return found;
}
const patterns = patterns_of(raw_grammar, 'grammar');

// The constructs both engines read alike, and nothing else: literal
// characters, escaped punctuation, \t \n \f \r \xHH, bracket classes of
// those with ranges, groups (plain or (?:), |, and greedy ? * +.
function outside_subset(source) {
  const escape = /^\\(?:[tnfr]|x[0-9A-Fa-f]{2}|[.(){}\[\]\-*+?|\/\\"^$])/;
  let i = 0;
  let depth = 0;
  let repeatable = false;
  while (i < source.length) {
    const rest = source.slice(i);
    let m;
    if ((m = rest.match(escape))) {
      repeatable = true;
    } else if ((m = rest.match(/^\[\^?(?:\\(?:[tnfr]|x[0-9A-Fa-f]{2}|[\-\]\\"\/.(){},#])|[^\\\]\[])+\]/))) {
      repeatable = true;
    } else if ((m = rest.match(/^\((?:\?:)?/))) {
      ++depth;
      repeatable = false;
    } else if ((m = rest.match(/^\)/))) {
      if (--depth < 0) return rest;
      repeatable = true;
    } else if ((m = rest.match(/^\|/))) {
      repeatable = false;
    } else if ((m = rest.match(/^[?*+]/))) {
      if (!repeatable || /^[?*+]/.test(rest.slice(1))) return rest;
      repeatable = false;
    } else if ((m = rest.match(/^[^\\.\[\](){}?*+|^$]/))) {
      repeatable = true;
    } else {
      return rest;
    }
    i += m[0].length;
  }
  return depth === 0 ? null : 'an unclosed group';
}

test('every pattern keeps to the regular expressions that Oniguruma and JavaScript read alike', () => {
  for (const { where, source } of patterns) {
    assert.equal(outside_subset(source), null, `${where}: ${source}`);
    new RegExp(source, 'u');
  }
});

// Every text the grammar meets in the tests, line by line.
const checked = pictures_to_check(source_dir);
const sample_lines = [
  ...checked.flatMap(({ scene }) => lines_of(fs.readFileSync(scene, 'utf8'))),
  ...compiler_keys.map(({ key }) => `"${key}" "${key.toLowerCase()}"`),
];

// The ranges of a match and its groups, [start, end] each, from the one
// engine and the other; a group that did not take part is null in
// JavaScript and empty in Oniguruma.
function onig_match(scanner, text, start) {
  const found = scanner.findNextMatchSync(text, start);
  return found && found.captureIndices.map((c) => (c.length === 0 ? null : [c.start, c.end]));
}
function js_match(regex, text, start) {
  regex.lastIndex = start;
  const found = regex.exec(text);
  return found && found.indices.map((g) => (g === undefined || g[0] === g[1] ? null : [g[0], g[1]]));
}

test('each pattern finds the same matches under Oniguruma as under JavaScript, from every place of every line', () => {
  for (const { where, source } of patterns) {
    const scanner = new oniguruma.OnigScanner([source]);
    const regexes = [new RegExp(source, 'dg'), new RegExp(source, 'dgu')];
    // vscode-textmate gives the engine each line with its LF; an editor in
    // the page may not.
    for (const text of sample_lines.flatMap((line) => [line, `${line}\n`])) {
      const onig_text = new oniguruma.OnigString(text);
      for (let start = 0; start <= text.length; ++start) {
        const onig = JSON.stringify(onig_match(scanner, onig_text, start));
        for (const regex of regexes) {
          const js = JSON.stringify(js_match(regex, text, start));
          assert.equal(js, onig, `${where} /${source}/${regex.flags} on ${JSON.stringify(text)} from ${start}`);
        }
      }
      onig_text.dispose();
    }
    scanner.dispose();
  }
});

test('every example and case tokenises as its picture says', () => {
  const missing = [];
  for (const { scene, picture } of checked) {
    const text = fs.readFileSync(scene, 'utf8');
    const got = picture_of(text);
    if (write) {
      write_picture(picture, lines_of(text), got);
      continue;
    }
    if (!fs.existsSync(picture)) {
      missing.push(path.relative(source_dir, picture));
      continue;
    }
    const expected = read_picture(picture);
    const lines = lines_of(text);
    assert.deepEqual(
      expected.map((p) => p.line),
      lines,
      `${path.relative(source_dir, picture)} pictures another text than ${path.relative(source_dir, scene)}`,
    );
    lines.forEach((line, i) =>
      assert.equal(got[i], expected[i].picture, `${path.relative(source_dir, scene)}:${i + 1}: ${line}`),
    );
  }
  assert.deepEqual(missing, [], 'descriptions without a picture of their tokens (make them with --write, then read them through)');
});
