// The status line's words about a compile that did not end well.

// mossel's status, and where in the text it stopped, as a line and a
// column, when it stopped at a character (`stop`); a compile that ran out
// of memory stopped at none, and `stop` is null.
export function endedEarlyWords(status, stop) {
  const place = stop ? `; it stopped at line ${stop.line}, column ${stop.column}` : '';
  return `mossel ended with status ${status}${place}`;
}
