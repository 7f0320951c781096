// A scene in the page's address: "#scene=" and the description's bytes, as
// a file holds them, in base64url (the padding may be left off).

const ALPHABET = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_';
const VALUE = new Map(Array.from(ALPHABET, (c, i) => [c, i]));

export function toBase64url(bytes) {
  let text = '';
  for (let i = 0; i < bytes.length; i += 3) {
    const n = (bytes[i] << 16) | ((bytes[i + 1] ?? 0) << 8) | (bytes[i + 2] ?? 0);
    const chars = Math.min(4, Math.ceil(((bytes.length - i) * 8) / 6));
    for (let k = 0; k < chars; k++) text += ALPHABET[(n >> (18 - 6 * k)) & 63];
  }
  return text;
}

// The bytes, or null when the text is not base64url.
export function fromBase64url(text) {
  const body = text.replace(/={1,2}$/, '');
  if (body.length % 4 === 1) return null;
  const bytes = new Uint8Array(Math.floor((body.length * 6) / 8));
  let bits = 0, value = 0, at = 0;
  for (const c of body) {
    const v = VALUE.get(c);
    if (v === undefined) return null;
    value = (value << 6) | v;
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      bytes[at++] = (value >> bits) & 0xff;
    }
  }
  return bytes;
}

// The scene's bytes in an address fragment ("#scene=..."), undefined when
// it holds none, null when it holds one that is not base64url.
export function sceneFromFragment(hash) {
  const match = /^#(?:.*&)?scene=([^&]*)/.exec(hash);
  if (!match) return undefined;
  return fromBase64url(decodeURIComponent(match[1]));
}

export function fragmentForScene(bytes) {
  return '#scene=' + toBase64url(bytes);
}
