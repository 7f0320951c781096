// A TextMate grammar run on JavaScript's regular expressions, line by line,
// as far as editors/vscode/syntaxes/mossel.tmLanguage.json uses the format
// (editors/README.md): `match` rules with their captures, `begin`/`end`
// rules with theirs and their own patterns, and includes of the
// repository's rules. At each place the rule whose match starts first
// wins, of those starting together the one listed first, and inside a
// `begin`/`end` rule its `end` before the others.

// A grammar made ready to tokenise: its rules with their expressions.
export function compileGrammar(raw) {
  const made = new Map();  // repository name -> its rules, flattened
  const expression = (source) => new RegExp(source, 'dg');
  const rule = (entry) => {
    if (entry.match) return { match: expression(entry.match), name: entry.name, captures: entry.captures };
    const begun = {
      begin: expression(entry.begin), end: expression(entry.end), name: entry.name,
      beginCaptures: entry.beginCaptures, endCaptures: entry.endCaptures,
    };
    // The rules inside are made when first needed: a block holds blocks.
    let inside = null;
    Object.defineProperty(begun, 'patterns', { get: () => (inside ??= rules(entry.patterns ?? [])) });
    return begun;
  };
  const rules = (entries) => entries.flatMap((entry) => {
    if (!entry.include) return [rule(entry)];
    const name = entry.include.slice(1);
    if (!made.has(name)) {
      const target = raw.repository[name];
      made.set(name, target.patterns && !target.begin ? rules(target.patterns) : [rule(target)]);
    }
    return made.get(name);
  });
  return { patterns: rules(raw.patterns) };
}

// Where tokenising starts: outside every `begin`/`end` rule.
export const INITIAL = [];

// The earliest match from `at` of the expressions in `tries` ([rule, expression]).
function firstMatch(line, at, tries) {
  let best = null;
  for (const [rule, expression] of tries) {
    expression.lastIndex = at;
    const found = expression.exec(line);
    if (found && (!best || found.index < best.found.index)) best = { rule, expression, found };
  }
  return best;
}

// The tokens of one line (without its line end), each { start, end,
// scopes } from the outermost scope in, and the rules open at its end.
export function tokenizeLine(grammar, line, stack) {
  const tokens = [];
  const open = [...stack];
  const scopesOpen = () => open.map((rule) => rule.name).filter(Boolean);
  const emit = (start, end, scopes) => { if (end > start) tokens.push({ start, end, scopes }); };
  // A match's token, and those of its captured groups within it.
  const emitMatch = (found, scopes, captures) => {
    const start = found.index, end = start + found[0].length;
    const pieces = [];
    for (const [group, capture] of Object.entries(captures ?? {})) {
      const span = found.indices[Number(group)];
      if (span && capture.name) pieces.push({ start: span[0], end: span[1], scopes: [...scopes, capture.name] });
    }
    pieces.sort((a, b) => a.start - b.start);
    let at = start;
    for (const piece of pieces) {
      if (piece.start < at) continue;
      emit(at, piece.start, scopes);
      emit(piece.start, piece.end, piece.scopes);
      at = piece.end;
    }
    emit(at, end, scopes);
  };
  let at = 0;
  while (at < line.length) {
    const inside = open[open.length - 1];
    const tries = [];
    if (inside) tries.push([null, inside.end]);
    for (const rule of inside ? inside.patterns : grammar.patterns) tries.push([rule, rule.match ?? rule.begin]);
    const best = firstMatch(line, at, tries);
    if (!best) break;
    const { rule, found } = best;
    emit(at, found.index, scopesOpen());
    if (!rule) {
      emitMatch(found, scopesOpen(), inside.endCaptures);
      open.pop();
    } else if (rule.match) {
      emitMatch(found, [...scopesOpen(), ...(rule.name ? [rule.name] : [])], rule.captures);
    } else {
      open.push(rule);
      emitMatch(found, scopesOpen(), rule.beginCaptures);
    }
    // A match of nothing moves on by a character, so that the line ends.
    at = found.index + Math.max(found[0].length, found.index === at && !found[0].length ? 1 : 0);
  }
  emit(at, line.length, scopesOpen());
  return { tokens, stack: open };
}
