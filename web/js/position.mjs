// Where in a scene description a byte offset lies: its line (lines end at
// LF) and column (bytes from 1, as moscheck counts them), and the index of
// that character in the text the editor shows.

const decoder = new TextDecoder('utf-8', { ignoreBOM: true });

export function positionAt(bytes, offset) {
  const end = Math.min(offset, bytes.length);
  let lineStart = 0, line = 1;
  for (let i = 0; i < end; i++) {
    if (bytes[i] === 0x0a) {
      line++;
      lineStart = i + 1;
    }
  }
  // The editor holds the decoded text, with its line ends made LF.
  const index = decoder.decode(bytes.subarray(0, end)).replace(/\r\n?/g, '\n').length;
  return { line, column: end - lineStart + 1, index };
}
