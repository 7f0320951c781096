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
    // Stryker disable next-line ArrayDeclaration: a rule made of the placeholder text matches nothing (its expression is a function's text)
    Object.defineProperty(begun, 'patterns', { get: () => (inside ??= rules(entry.patterns ?? [])) });
    return begun;
  };
  const rules = (entries) => entries.flatMap((entry) => {
    if (!entry.include) return [rule(entry)];
    const name = entry.include.slice(1);
    // Stryker disable next-line ConditionalExpression: a repository rule made again is the same rule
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

// A token's scopes are a chain from the innermost out, { name, outer },
// that the tokens of one block share, so that a token costs the same at
// any depth of nesting (null: no scope at all).
const within = (outer, name) => (name ? { name, outer } : outer);

// The names of a chain of scopes, from the outermost in.
export function scopeNames(scopes) {
  const names = [];
  for (let s = scopes; s; s = s.outer) names.push(s.name);
  return names.reverse();
}

// The innermost scope of a chain that says what its token is, or null:
// not a meta scope, which only spans a list or a block, nor the quotes of a
// key, which are of the key.
export function tellingScope(scopes) {
  let s = scopes;
  while (s && (s.name.startsWith('meta.') || s.name.startsWith('punctuation.definition.key'))) s = s.outer;
  return s ? s.name : null;
}

// The earliest match from `at` of the expressions in `tries` ([rule,
// expression]). `searched` keeps, for each expression, where it was last
// searched from and what it found: the earliest match from a later place
// up to that match is the same one (and none after finding none), so that
// a long line is not searched to its end again at every token.
function firstMatch(line, at, tries, searched) {
  let best = null;
  for (const [rule, expression] of tries) {
    let last = searched.get(expression);
    // Stryker disable next-line all: what is kept only spares searches; a search made again finds the same match
    if (!last || last.from > at || (last.found && last.found.index < at)) {
      expression.lastIndex = at;
      last = { from: at, found: expression.exec(line) };
      searched.set(expression, last);
    }
    const { found } = last;
    if (found && (!best || found.index < best.found.index)) best = { rule, expression, found };
  }
  return best;
}

// The tokens of one line (without its line end), each { start, end,
// scopes } (a chain, as scopeNames reads it), and the rules open at its
// end (each with the scopes open inside it).
export function tokenizeLine(grammar, line, stack) {
  const tokens = [];
  const searched = new Map();
  const open = [...stack];
  const scopesOpen = () => open.at(-1)?.scopes ?? null;
  const emit = (start, end, scopes) => { if (end > start) tokens.push({ start, end, scopes }); };
  // A match's token, and those of its captured groups within it.
  const emitMatch = (found, scopes, captures) => {
    const start = found.index, end = start + found[0].length;
    const pieces = [];
    for (const [group, capture] of Object.entries(captures ?? {})) {
      const span = found.indices[Number(group)];
      if (span && capture.name) pieces.push({ start: span[0], end: span[1], scopes: within(scopes, capture.name) });
    }
    // Stryker disable next-line all: groups start in the order of their numbers, as Object.entries gives them, but in a look-behind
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
    const inside = open.at(-1)?.rule;
    const tries = [];
    if (inside) tries.push([null, inside.end]);
    for (const rule of inside ? inside.patterns : grammar.patterns) tries.push([rule, rule.match ?? rule.begin]);
    const best = firstMatch(line, at, tries, searched);
    if (!best) break;
    const { rule, found } = best;
    emit(at, found.index, scopesOpen());
    if (!rule) {
      emitMatch(found, scopesOpen(), inside.endCaptures);
      open.pop();
    } else if (rule.match) {
      emitMatch(found, within(scopesOpen(), rule.name), rule.captures);
    } else {
      open.push({ rule, scopes: within(scopesOpen(), rule.name) });
      emitMatch(found, scopesOpen(), rule.beginCaptures);
    }
    // A match of nothing where the search began takes no character: the
    // one there goes in the scopes then open, so that the line goes on and
    // no character is left out of the tokens.
    if (!found[0].length && found.index === at) {
      const next = at + (line.codePointAt(at) > 0xffff ? 2 : 1);
      emit(at, next, scopesOpen());
      at = next;
    } else {
      at = found.index + found[0].length;
    }
  }
  emit(at, line.length, scopesOpen());
  return { tokens, stack: open };
}
