// The scene language in the editor: colours by the TextMate grammar of
// editors/ (the rules VS Code colours by), and completion and hover text of
// the keys from the table the build writes of them (scene-language.json,
// the words of the guide's table of keys).
import {
  HighlightStyle, StreamLanguage, autocompletion, hoverTooltip, syntaxHighlighting, tags,
} from './codemirror.mjs';
import { compileGrammar, tokenizeLine, tellingScope, INITIAL } from './textmate.mjs';

// The highlighting tag of a token, by its innermost scope that tells: the
// quotes of a key colour with it, and lists and blocks between their
// signs are plain.
function tagOf(scopes) {
  const scope = tellingScope(scopes);
  if (!scope) return null;
  if (scope.includes('.setting.')) return 'propertyName';
  if (scope.includes('.object.')) return 'typeName';
  if (scope.startsWith('string.')) return 'string';
  if (scope.startsWith('constant.numeric')) return 'number';
  if (scope.startsWith('invalid.')) return 'invalid';
  if (scope.startsWith('punctuation.section.block')) return 'brace';
  if (scope.startsWith('punctuation.section.list')) return 'paren';
  if (scope.startsWith('punctuation.separator')) return 'separator';
  return null;
}

const style = HighlightStyle.define([
  { tag: tags.propertyName, color: '#55ffff' },
  { tag: tags.typeName, color: '#ffff55' },
  { tag: tags.string, color: '#ff55ff' },
  { tag: tags.number, color: '#55ff55' },
  { tag: tags.invalid, color: '#ff5555', textDecoration: 'underline dotted' },
  { tag: [tags.brace, tags.paren, tags.separator], color: '#aaaaaa' },
]);

// The grammar as a language of the editor: each line tokenised whole as
// the grammar says, its tokens handed out one at a time.
function language(grammar) {
  return StreamLanguage.define({
    name: 'mossel',
    startState: () => ({ stack: INITIAL, queue: [] }),
    copyState: (state) => ({ stack: state.stack, queue: [...state.queue] }),
    token(stream, state) {
      if (stream.sol()) {
        const made = tokenizeLine(grammar, stream.string, state.stack);
        state.stack = made.stack;
        state.queue = made.tokens.map((t) => ({ ...t, tag: tagOf(t.scopes) })).filter((t) => t.tag);
      }
      while (state.queue.length && state.queue[0].end <= stream.pos) state.queue.shift();
      const next = state.queue[0];
      if (!next) {
        stream.skipToEnd();
        return null;
      }
      if (next.start > stream.pos) {
        stream.pos = next.start;
        return null;
      }
      stream.pos = next.end;
      state.queue.shift();
      return next.tag;
    },
  });
}

// The table's words without their Markdown: `code` and [words](#anchor).
const plain = (words) => words.replace(/\[([^\]]*)\]\([^)]*\)/g, '$1').replace(/`([^`]*)`/g, '$1');

// What a key takes and does, in a line or two.
export function keyHelp(entry) {
  const start = entry.start ? `; without it, ${plain(entry.start)}` : '';
  return `"${entry.key}" takes ${plain(entry.takes)}: ${plain(entry.meaning)}${start}.`;
}

// The key in quotes around a place of a line's text, as
// { from, to, name } in the line, or null.
export function keyAt(text, at) {
  for (const found of text.matchAll(/"([^"]*)"/g)) {
    if (found.index <= at && at < found.index + found[0].length) {
      return { from: found.index, to: found.index + found[0].length, name: found[1] };
    }
  }
  return null;
}

// Completion of the keys: inside a key's quotes or at a word, every key
// with its quotes, what it takes beside it and what it does below.
function keyCompletion(keys) {
  const options = keys.map((entry) => ({
    label: `"${entry.key}"`, type: entry.kind === 'setting' ? 'property' : 'type', detail: plain(entry.takes),
    info: keyHelp(entry),
  }));
  return (context) => {
    const line = context.state.doc.lineAt(context.pos);
    const before = line.text.slice(0, context.pos - line.from);
    const quotes = before.split('"').length - 1;
    if (quotes % 2 === 1) {
      // Inside a key: it is replaced up to its closing quote.
      const from = line.from + before.lastIndexOf('"');
      const close = line.text.indexOf('"', context.pos - line.from);
      return { from, to: close < 0 ? context.pos : line.from + close + 1, options, validFor: /^"[^"]*$/ };
    }
    const word = context.matchBefore(/[A-Za-z]+/);
    if (!word && !context.explicit) return null;
    return { from: word ? word.from : context.pos, options, validFor: /^[A-Za-z]*$/ };
  };
}

// What the pointer over a known key shows: what it takes and does.
function keyHover(keys) {
  const byName = new Map(keys.map((entry) => [entry.key, entry]));
  return hoverTooltip((view, pos) => {
    const line = view.state.doc.lineAt(pos);
    const key = keyAt(line.text, pos - line.from);
    const entry = key && byName.get(key.name);
    if (!entry) return null;
    return {
      pos: line.from + key.from,
      end: line.from + key.to,
      above: true,
      create: () => {
        const dom = document.createElement('div');
        dom.className = 'cm-key-help';
        dom.textContent = keyHelp(entry);
        return { dom };
      },
    };
  });
}

// The editor's extensions for the language: `grammar` the TextMate
// grammar's JSON, `keys` the table's.
export function sceneLanguage(grammar, keys) {
  return [
    language(compileGrammar(grammar)), syntaxHighlighting(style),
    autocompletion({ override: [keyCompletion(keys)] }), keyHover(keys),
  ];
}
