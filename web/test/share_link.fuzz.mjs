// The share link's decoding fuzzed with random strings, in node: whatever
// an address holds, decoding it throws nothing and gives no scene, the
// scene's bytes or words saying what is wrong; and every description's
// link, with its characters percent-escaped at random and padded or not,
// gives back its very bytes.
//
//   node --test [--experimental-test-coverage] web/test/share_link.fuzz.mjs
//
// MOS_FUZZ_SECONDS sets how long it runs (default 10), MOS_FUZZ_SEED the
// first seed; a failure names the seed of its input.
import { test } from 'node:test';
import assert from 'node:assert/strict';

import { sceneFromFragment, fragmentForScene } from '../js/share.mjs';

const seconds = Number(process.env.MOS_FUZZ_SECONDS) || 10;
const firstSeed = Number(process.env.MOS_FUZZ_SEED) || Date.now() % 1e9;

// A small seeded generator (mulberry32), so that a failure can be made again.
function generator(seed) {
  let a = seed >>> 0;
  return (n) => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return (((t ^ (t >>> 14)) >>> 0) % n);
  };
}

// What an address's fragment may hold: the alphabet, escapes, padding,
// the separators of other parameters, and any other UTF-16 unit.
const PIECES = ['A', 'z', '0', '-', '_', '+', '/', '=', '%', '%3D', '%41', '%4', '%G1', '%e2%82', '&', '#', 'scene=',
  ' ', '\u00e9', '\ud83d', '\ude00', '\ud83d\ude00', '\0'];

function randomText(random) {
  const parts = [];
  for (let n = random(40); n > 0; n--) {
    const kind = random(4);
    if (kind === 0) parts.push(PIECES[random(PIECES.length)]);
    else if (kind === 1) parts.push(String.fromCharCode(random(0x10000)));
    else parts.push('ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_'[random(64)]);
  }
  return parts.join('');
}

const PREFIXES = ['#scene=', '#', '#x=1&scene=', '#scene', ''];

// Each character of a link's scene, percent-escaped or not at random.
function escapedAtRandom(random, encoded) {
  return Array.from(encoded, (c) => {
    if (random(4)) return c;
    const hex = c.charCodeAt(0).toString(16).padStart(2, '0');
    return '%' + (random(2) ? hex.toUpperCase() : hex);
  }).join('');
}

test(`share link decoding, ${seconds} s of random strings and round trips`, () => {
  const deadline = Date.now() + seconds * 1000;
  const outcomes = new Map();
  let runs = 0;
  for (let seed = firstSeed; Date.now() < deadline; seed++) {
    const random = generator(seed);
    // Any address.
    const hash = (random(2) ? '#scene=' : PREFIXES[random(PREFIXES.length)]) + randomText(random);
    let scene;
    assert.doesNotThrow(() => { scene = sceneFromFragment(hash); }, `seed ${seed}: ${JSON.stringify(hash)}`);
    if (scene === null) {
      outcomes.set('no scene', (outcomes.get('no scene') ?? 0) + 1);
    } else if (scene.error !== undefined) {
      assert.equal(typeof scene.error, 'string', `seed ${seed}`);
      const kind = scene.error.replace(/\d+/g, 'N').replace(/, .*, is not/, ', C, is not');
      outcomes.set(kind, (outcomes.get(kind) ?? 0) + 1);
    } else {
      assert.ok(scene.bytes instanceof Uint8Array, `seed ${seed}`);
      outcomes.set('bytes', (outcomes.get('bytes') ?? 0) + 1);
    }
    // Any description, there and back.
    const bytes = Uint8Array.from({ length: random(64) }, () => random(256));
    let link = fragmentForScene(bytes);
    if (random(2)) link += '='.repeat((4 - ((link.length - 7) % 4)) % 4);
    link = '#scene=' + escapedAtRandom(random, link.slice(7));
    assert.deepEqual(sceneFromFragment(link), { bytes }, `seed ${seed}: ${link}`);
    runs++;
  }
  console.log(`${runs} runs from seed ${firstSeed}; outcomes of random addresses:`);
  for (const [kind, count] of [...outcomes].sort((a, b) => b[1] - a[1])) console.log(`  ${count}  ${kind}`);
});
