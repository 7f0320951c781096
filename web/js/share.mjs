// A scene in the page's address: "#scene=" and the description's bytes, as
// a file holds them, in base64url (the padding may be left off).

const ALPHABET = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_';
const VALUE = new Map(Array.from(ALPHABET, (c, i) => [c, i]));

// The longest address the page writes: chromium takes no longer one.
// Stryker disable next-line ArithmeticOperator: the page's limit, which only the browser test (playground.test.mjs) reaches
export const LONGEST_ADDRESS = 2 * 1024 * 1024;

export function toBase64url(bytes) {
  const parts = [];
  // Stryker disable next-line EqualityOperator: a turn at the end writes no character (none of 0 bytes)
  for (let i = 0; i < bytes.length; i += 3) {
    const n = (bytes[i] << 16) | ((bytes[i + 1] ?? 0) << 8) | (bytes[i + 2] ?? 0);
    const chars = Math.min(4, Math.ceil(((bytes.length - i) * 8) / 6));
    for (let k = 0; k < chars; k++) parts.push(ALPHABET[(n >> (18 - 6 * k)) & 63]);
  }
  return parts.join('');
}

// A character of the link as a message shows it.
function shown(c) {
  // Stryker disable next-line Regex: `c` is one character, which each anchor alone holds to
  return /^[\x21-\x7e]$/.test(c) ? `'${c}'` : `U+${c.codePointAt(0).toString(16).toUpperCase().padStart(4, '0')}`;
}

// The bytes of base64url text in which percent escapes (%XX) may stand for
// its characters: { bytes }, or { error } saying what is wrong with it.
export function fromBase64url(text) {
  const body = text.replace(/(?:=|%3[dD]){1,2}$/, '');
  // Stryker disable next-line ArithmeticOperator: only the bytes written are given back (subarray below)
  const bytes = new Uint8Array(Math.floor((body.length * 6) / 8));
  let bits = 0, value = 0, at = 0, count = 0;
  for (let i = 0; i < body.length; i++) {
    let c = body[i];
    const where = `character ${i + 1} of the scene`;
    if (c === '%') {
      const hex = body.slice(i + 1, i + 3);
      // Stryker disable next-line Regex: `hex` is at most two characters, which each anchor alone holds to
      if (!/^[0-9a-fA-F]{2}$/.test(hex)) return { error: `${where} is a '%' without two hexadecimal digits after it` };
      c = String.fromCharCode(parseInt(hex, 16));
      if (!VALUE.has(c)) return { error: `${where}, %${hex}, is not base64url` };
      i += 2;
    }
    const v = VALUE.get(c);
    if (v === undefined) return { error: `${where}, ${shown(String.fromCodePoint(body.codePointAt(i)))}, is not base64url` };
    value = ((value << 6) | v) & 0xffffff;
    bits += 6;
    count++;
    if (bits >= 8) {
      bits -= 8;
      bytes[at++] = (value >> bits) & 0xff;
    }
  }
  if (count % 4 === 1) return { error: `its ${count} characters are one more than whole bytes take: the end is cut off` };
  return { bytes: bytes.subarray(0, at) };
}

// The scene in an address fragment ("#scene=..."): null when it holds none,
// else { bytes }, or { error } saying why it cannot be decoded.
export function sceneFromFragment(hash) {
  const match = /^#(?:.*&)?scene=([^&]*)/.exec(hash);
  return match ? fromBase64url(match[1]) : null;
}

export function fragmentForScene(bytes) {
  return '#scene=' + toBase64url(bytes);
}
