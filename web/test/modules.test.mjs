// The page's modules that need no browser, in node: the share link's
// encoding and decoding, the places of byte offsets in the editor's text,
// the status line's words, and the TextMate grammar's tokens as the page
// makes them.
//
//   node --test web/test/modules.test.mjs
import { test } from 'node:test';
import assert from 'node:assert/strict';

import { readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { toBase64url, fromBase64url, sceneFromFragment, fragmentForScene } from '../js/share.mjs';
import { positionAt, editorPositions } from '../js/position.mjs';
import { endedEarlyWords } from '../js/status_words.mjs';
import { compileGrammar, tokenizeLine, tellingScope, scopeNames, INITIAL } from '../js/textmate.mjs';
import { lines_of, pictures_to_check, read_picture, trim_picture } from '../../editors/tests/pictures.mjs';

const SOURCE = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const GRAMMAR = path.join(SOURCE, 'editors/vscode/syntaxes/mossel.tmLanguage.json');

const bytes = (...values) => Uint8Array.from(values);

test('a description\'s bytes are base64url as RFC 4648 spells it, without the padding, and come back', () => {
  const cases = [[], [0], [0xff], [0, 1], [0xfb, 0xff], [1, 2, 3], [0xfb, 0xef, 0xbe, 0x41], Array.from({ length: 256 },
    (_, i) => i)];
  for (const values of cases) {
    const text = toBase64url(bytes(...values));
    assert.equal(text, Buffer.from(values).toString('base64url'), `${values.length} bytes`);
    assert.deepEqual(fromBase64url(text), { bytes: bytes(...values) });
    assert.deepEqual(sceneFromFragment(fragmentForScene(bytes(...values))), { bytes: bytes(...values) });
  }
});

test('a link\'s scene may be padded, percent-escaped, and among other parameters', () => {
  const cases = [
    ['#scene=QUI=', [0x41, 0x42]],
    ['#scene=QUI%3D', [0x41, 0x42]],
    ['#scene=QQ==', [0x41]],
    ['#scene=%51%55%49', [0x41, 0x42]],
    ['#scene=%51%55I', [0x41, 0x42]],
    ['#view=1&scene=QUI&more=2', [0x41, 0x42]],
    ['#scene=', []],
  ];
  for (const [hash, values] of cases) assert.deepEqual(sceneFromFragment(hash), { bytes: bytes(...values) }, hash);
});

test('an address with no scene gives none; one that cannot be decoded says what is wrong with it', () => {
  for (const hash of ['', '#', '#scene', '#scenery=QUI', '#x=QUI', '#myscene=QUI', '#x#scene=QUI'])
    assert.equal(sceneFromFragment(hash), null, hash);
  const cases = [
    ['#scene=%', 'character 1 of the scene is a \'%\' without two hexadecimal digits after it'],
    ['#scene=QU%4', 'character 3 of the scene is a \'%\' without two hexadecimal digits after it'],
    ['#scene=QU%zzI', 'character 3 of the scene is a \'%\' without two hexadecimal digits after it'],
    ['#scene=QU*I', 'character 3 of the scene, \'*\', is not base64url'],
    ['#scene=QU+I', 'character 3 of the scene, \'+\', is not base64url'],
    ['#scene=Q=UI', 'character 2 of the scene, \'=\', is not base64url'],
    ['#scene=QU I', 'character 3 of the scene, U+0020, is not base64url'],
    ['#scene=QUé', 'character 3 of the scene, U+00E9, is not base64url'],
    ['#scene=QU\u{1f600}', 'character 3 of the scene, U+1F600, is not base64url'],
    ['#scene=QU%2A', 'character 3 of the scene, %2A, is not base64url'],
    ['#scene=QUJDR', 'its 5 characters are one more than whole bytes take: the end is cut off'],
    ['#scene=Q', 'its 1 characters are one more than whole bytes take: the end is cut off'],
  ];
  for (const [hash, error] of cases) assert.deepEqual(sceneFromFragment(hash), { error }, hash);
});

test('a byte offset\'s line and column count bytes and LF line ends, as moscheck does', () => {
  const text = new TextEncoder().encode('ab\r\ncé\n\tx');
  const cases = [
    [0, 1, 1],
    [2, 1, 3],   // the CR
    [3, 1, 4],   // the LF of the CR LF
    [4, 2, 1],
    [5, 2, 2],   // é, two bytes
    [7, 2, 4],   // the LF after it
    [8, 3, 1],
    [10, 3, 3],  // the end
    [99, 3, 3],  // past the end
  ];
  for (const [offset, line, column] of cases) {
    assert.deepEqual(positionAt(text, offset), { line, column }, `offset ${offset}`);
  }
});

test('a compile that ended early says where it stopped, and one that ran out of memory no place', () => {
  assert.equal(endedEarlyWords(255, { line: 3, column: 14 }), 'mossel ended with status 255; it stopped at line 3, '
    + 'column 14');
  assert.equal(endedEarlyWords(1, { line: 1, column: 1 }), 'mossel ended with status 1; it stopped at line 1, column 1');
  assert.equal(endedEarlyWords(5, null), 'mossel ended with status 5');
});

// The editor's position of each byte offset at which the bytes split into
// two texts that decode to the whole text's two parts: the decoded prefix's
// length, with each CR LF one character.
function decodedPositions(values) {
  const decoder = new TextDecoder('utf-8', { ignoreBOM: true });
  const decode = (part) => decoder.decode(part).replace(/\r\n/g, '\n');
  const whole = decode(values);
  const found = [];
  for (let offset = 0; offset <= values.length; offset++) {
    // The LF of a CR LF is at the place of the line end it ends.
    if (values[offset - 1] === 0x0d && values[offset] === 0x0a) {
      found.push([offset, decode(values.subarray(0, offset - 1)).length]);
      continue;
    }
    const before = decode(values.subarray(0, offset));
    if (before + decode(values.subarray(offset)) === whole) found.push([offset, before.length]);
  }
  return found;
}

test('byte offsets are the editor\'s positions of the text TextDecoder makes of them, whatever the bytes', () => {
  // Bytes of every kind of sequence: ASCII, line ends, two-, three- and
  // four-byte characters, their bounds, and bytes no sequence allows.
  const pool = [0x41, 0x0a, 0x0d, 0xc3, 0xa9, 0xe0, 0xa0, 0x80, 0xed, 0x9f, 0xbf, 0xf0, 0x90, 0xf4, 0x8f, 0xff, 0xc0,
    0xe2, 0x82, 0xac, 0xf5, 0xef, 0xbb, 0xc1, 0xc2, 0xdf];
  // And the bounds themselves, whole: the lowest and highest two-byte
  // characters, U+FFFF (the last of one code unit), U+10000 (the first of
  // two), a CR LF among them.
  const bounds = [[0xc2, 0x80], [0xdf, 0xbf], [0xef, 0xbf, 0xbf], [0xf0, 0x90, 0x80, 0x80], [0x0d, 0x0a], [0xc1, 0xbf],
    [0xe0, 0x80, 0x80], [0xe0, 0xa0, 0x80], [0xed, 0x9f, 0xbf], [0xed, 0xa0, 0x80], [0xf0, 0x8f, 0xbf, 0xbf],
    [0xf4, 0x8f, 0xbf, 0xbf], [0xf4, 0x90, 0x80, 0x80]];
  let seed = 1;
  const random = (n) => {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    return seed % n;
  };
  for (let run = 0; run < 3000; run++) {
    const values = run < 200
      ? Uint8Array.from(Array.from({ length: 1 + random(4) }, () => bounds[random(bounds.length)]).flat())
      : Uint8Array.from({ length: random(14) }, () => pool[random(pool.length)]);
    const expected = decodedPositions(values);
    // In any order, and past the end too.
    const offsets = [...expected.map(([o]) => o)].reverse().concat([values.length + 5]);
    const total = new TextDecoder('utf-8', { ignoreBOM: true }).decode(values).replace(/\r\n/g, '\n').length;
    assert.deepEqual(editorPositions(values, offsets), [...expected.map(([, p]) => p)].reverse().concat([total]),
      `bytes ${Array.from(values, (b) => b.toString(16)).join(' ')}`);
  }
});

test('the page tokenises every example and case as the pictures of their tokens say, by the TextMate grammar', () => {
  const grammar = compileGrammar(JSON.parse(readFileSync(GRAMMAR, 'utf8')));
  // The letter of each scope in the pictures (editors/tests/pictures.mjs).
  const letters = {
    'setting': 'S', 'object': 'O', 'unknown': 'U', 'numeric': 'N', 'second-point': 'P', 'not-a-number': 'Z',
    'list': 'L', 'block': 'B', 'stray': 'X', 'comment-like': 'C', 'in-list': 'E',
  };
  const letterOf = (scopes) => {
    const inner = tellingScope(scopes);
    return inner ? letters[inner.split('.').find((word) => letters[word])] ?? `?${inner}` : ' ';
  };
  for (const { scene, picture } of pictures_to_check(SOURCE)) {
    let stack = INITIAL;
    const lines = lines_of(readFileSync(scene, 'utf8'));
    const pictures = lines.map((line) => {
      const made = tokenizeLine(grammar, line, stack);
      stack = made.stack;
      const row = new Array(line.length).fill(' ');
      for (const token of made.tokens) row.fill(letterOf(token.scopes), token.start, token.end);
      let text = '';
      for (let i = 0; i < line.length; i += line.codePointAt(i) > 0xffff ? 2 : 1) text += row[i];
      return trim_picture(text);
    });
    assert.deepEqual(pictures, read_picture(picture).map((pair) => pair.picture), path.relative(SOURCE, scene));
  }
});

test('the grammar engine on a grammar of its own: captures nested, unnamed, missing; rules without patterns; empty matches', () => {
  const grammar = compileGrammar({
    patterns: [
      { include: '#word' },
      { include: '#group' },
      { match: '((a)(b))', captures: { 1: { name: 'ab' }, 2: { name: 'a' }, 3: { name: 'b' } } },
      { match: '(=)(yy)z', name: 'op', captures: { 1: { name: 'eq' }, 2: {} } },
      { match: '(-)(x)?', name: 'minus', captures: { 1: { name: 'dash' }, 2: { name: 'ex' } } },
      { match: '(?=;)', name: 'before' },
      { match: '(?=\\uD83D|\\uFFFF)', name: 'before' },
      { match: '$', name: 'end' },
      { include: '#word' },
    ],
    repository: {
      word: { match: 'w+', name: 'word' },
      group: { begin: '\\(', end: '\\)', name: 'group', patterns: [{ include: '#word' }, { include: '#bare' }] },
      bare: { begin: '<', end: '>', name: 'bare' },
    },
  });
  const tokens = (line) => tokenizeLine(grammar, line, INITIAL).tokens.map((t) => [t.start, t.end, ...scopeNames(t.scopes)]);
  const cases = [
    // A rule inside another, and one with no patterns: its text is its own.
    ['ww(w<ww>w)', [[0, 2, 'word'], [2, 3, 'group'], [3, 4, 'group', 'word'], [4, 5, 'group', 'bare'], [5, 7, 'group', 'bare'],
      [7, 8, 'group', 'bare'], [8, 9, 'group', 'word'], [9, 10, 'group']]],
    // Captures inside a capture: the outer one's token.
    ['ab', [[0, 2, 'ab']]],
    // A capture without a name makes no token of its own.
    ['=yyz', [[0, 1, 'op', 'eq'], [1, 4, 'op']]],
    // A group the match leaves out.
    ['-', [[0, 1, 'minus', 'dash']]],
    ['-x', [[0, 1, 'minus', 'dash'], [1, 2, 'minus', 'ex']]],
    // A match of nothing: the character after it keeps its place.
    ['w;', [[0, 1, 'word'], [1, 2]]],
    ['w;w', [[0, 1, 'word'], [1, 2], [2, 3, 'word']]],
    // The character is all of it: both halves of a surrogate pair, and the
    // last of one code unit alone.
    ['w\u{1F642}', [[0, 1, 'word'], [1, 3]]],
    ['w\uFFFF', [[0, 1, 'word'], [1, 2]]],
    // Nothing is matched at the end of the line, where no character is left.
    ['?', [[0, 1]]],
  ];
  for (const [line, expected] of cases) assert.deepEqual(tokens(line), expected, line);
});

test('a token costs the same at any depth: blocks nested 10,000 deep on one line share their scopes', () => {
  const grammar = compileGrammar(JSON.parse(readFileSync(GRAMMAR, 'utf8')));
  const depth = 10000;
  const { tokens, stack } = tokenizeLine(grammar, '"Material" 1 {'.repeat(depth), INITIAL);
  assert.equal(stack.length, depth);
  const last = tokens.at(-1);
  assert.equal(tellingScope(last.scopes), 'punctuation.section.block.begin.mossel');
  assert.equal(scopeNames(last.scopes).length, depth + 1);
  // The next line goes on inside them all.
  const next = tokenizeLine(grammar, '}', stack);
  assert.equal(next.stack.length, depth - 1);
  assert.equal(scopeNames(next.tokens[0].scopes).filter((s) => s === 'meta.block.mossel').length, depth);
});
