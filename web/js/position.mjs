// Where in a scene description a byte offset lies: its line (lines end at
// LF) and column (bytes from 1, as moscheck counts them); and the position
// of a byte in the editor, which holds the bytes decoded from UTF-8 (each
// bad sequence one U+FFFD, as TextDecoder makes it) in UTF-16 code units,
// with each line end (CR LF, CR or LF) one character.

export function positionAt(bytes, offset) {
  const end = Math.min(offset, bytes.length);
  let lineStart = 0, line = 1;
  for (let i = 0; i < end; i++) {
    if (bytes[i] === 0x0a) {
      line++;
      lineStart = i + 1;
    }
  }
  return { line, column: end - lineStart + 1 };
}

// The editor's position of each byte offset in `offsets` (any order; past
// the end counts as the end). A byte inside a character, or the LF of a
// CR LF, is at the position of its character.
export function editorPositions(bytes, offsets) {
  const order = offsets.map((o, i) => [Math.min(Math.max(0, o), bytes.length), i]).sort((a, b) => a[0] - b[0]);
  // Stryker disable next-line ArrayDeclaration: every entry is set by its index, sized or not
  const positions = new Array(offsets.length);
  let next = 0;
  let at = 0;          // code units the bytes before `i` decode to
  let pendingAt = 0;   // `at` where the unfinished sequence began
  let needed = 0, seen = 0, lower = 0x80, upper = 0xbf, codePoint = 0;
  let i = 0;
  const settle = (offset) => {
    while (next < order.length && order[next][0] === offset) positions[order[next++][1]] = needed ? pendingAt : at;
  };
  while (i < bytes.length) {
    const b = bytes[i];
    if (needed && (b < lower || b > upper)) {
      // The sequence so far is one U+FFFD; this byte starts afresh.
      needed = seen = codePoint = 0;
      lower = 0x80; upper = 0xbf;
      at++;
    }
    settle(i);
    // Stryker disable next-line ConditionalExpression: going on to the end settles nothing more
    if (next === order.length) return positions;
    i++;
    if (needed) {
      lower = 0x80; upper = 0xbf;
      codePoint = (codePoint << 6) | (b & 0x3f);
      if (++seen === needed) {
        at += codePoint > 0xffff ? 2 : 1;
        needed = seen = codePoint = 0;
      }
    } else if (b === 0x0d && bytes[i] === 0x0a) {
      // A CR before an LF counts nothing: the LF is the line end, at the
      // CR's place.
    } else if (b >= 0xc2 && b <= 0xdf) {
      needed = 1; codePoint = b & 0x1f; pendingAt = at;
    } else if (b >= 0xe0 && b <= 0xef) {
      if (b === 0xe0) lower = 0xa0;
      if (b === 0xed) upper = 0x9f;
      needed = 2; codePoint = b & 0x0f; pendingAt = at;
    } else if (b >= 0xf0 && b <= 0xf4) {
      if (b === 0xf0) lower = 0x90;
      if (b === 0xf4) upper = 0x8f;
      needed = 3; codePoint = b & 0x07; pendingAt = at;
    } else {
      at++;  // ASCII, or a byte no sequence starts with (U+FFFD)
    }
  }
  if (needed) {  // cut off at the end: one U+FFFD
    needed = 0;
    at = pendingAt + 1;
  }
  settle(bytes.length);
  return positions;
}
