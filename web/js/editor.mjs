// The scene editor: CodeMirror, with line numbers, a gutter of findings
// and their wavy underlines, the message of each under the pointer, each
// finding's fix as a button, matching braces and parentheses shown, Tab to
// indent, and the scene language (scene_language.mjs).
import {
  Annotation, EditorSelection, EditorState, EditorView, Transaction, drawSelection, highlightActiveLine,
  highlightActiveLineGutter, highlightSpecialChars, keymap, lineNumbers, defaultKeymap, history, historyKeymap,
  indentWithTab, isolateHistory, redoDepth, undoDepth, bracketMatching, indentUnit, forEachDiagnostic, lintGutter,
  lintKeymap, setDiagnostics,
} from './codemirror.mjs';

// Marks the replacing of the whole text by the page (an example, a file,
// a link), which is not an edit of the user's.
const opening = Annotation.define();

const theme = EditorView.theme({
  '&': { height: '100%', color: 'var(--text)', backgroundColor: '#111' },
  '.cm-scroller': { fontFamily: 'var(--font)', lineHeight: '1.45' },
  '.cm-content': { caretColor: 'var(--accent)' },
  '.cm-cursor, .cm-dropCursor': { borderLeftColor: 'var(--accent)' },
  '&.cm-focused .cm-selectionBackground, .cm-selectionBackground, ::selection': { backgroundColor: '#264f78' },
  '.cm-activeLine': { backgroundColor: '#1a1a1a' },
  '.cm-gutters': { backgroundColor: '#181818', color: 'var(--dim)', border: 'none' },
  '.cm-activeLineGutter': { backgroundColor: '#222' },
  '.cm-tooltip': { backgroundColor: 'var(--panel)', color: 'var(--text)', border: '1px solid #555' },
  '.cm-diagnostic': { fontFamily: 'var(--font)', whiteSpace: 'pre-wrap' },
  '.cm-diagnosticAction': { font: 'inherit', backgroundColor: '#335', border: '1px solid #558' },
  '&.cm-focused .cm-matchingBracket': { backgroundColor: '#3a4a3a', outline: '1px solid #6a6' },
  '&.cm-focused .cm-nonmatchingBracket': { backgroundColor: '#5a2a2a' },
  '.cm-key-help': { padding: '0.2rem 0.5rem', fontFamily: 'var(--font)', maxWidth: '40rem' },
}, { dark: true });

// An editor in `parent` (CodeMirror's view, which the routines here take),
// which knows the language by the extensions of `language`; onEdit(update)
// is called after each change the user makes to the text. A change that
// would make the text longer than `longest` characters is not made:
// onTooLong(length) is told instead.
export function makeEditor(parent, language, onEdit, longest, onTooLong) {
  return new EditorView({
    parent,
    state: EditorState.create({
      extensions: [
        lineNumbers(), highlightActiveLineGutter(), highlightSpecialChars(), history(), drawSelection(),
        highlightActiveLine(), lintGutter(), bracketMatching(), theme, language,
        EditorState.tabSize.of(4),
        // Blocks are indented two blanks a level, as mosdec writes them.
        indentUnit.of('  '),
        // Tab indents; Esc then Tab leaves the editor, as the editor has
        // it, so that the keyboard is never held.
        keymap.of([...defaultKeymap, ...historyKeymap, ...lintKeymap, indentWithTab]),
        EditorView.contentAttributes.of({ 'aria-label': 'Scene description', spellcheck: 'false' }),
        EditorState.transactionFilter.of((t) => {
          if (!t.docChanged || t.annotation(opening) || t.newDoc.length <= longest) return t;
          onTooLong(t.newDoc.length);
          return [];
        }),
        EditorView.updateListener.of((update) => {
          if (update.docChanged && !update.transactions.some((t) => t.annotation(opening))) onEdit(update);
        }),
      ],
    }),
  });
}

// Replaces the whole text, as the page opens a scene. An opening is undone
// on its own, back to the text before it, except the first, into the
// empty editor the page starts with: its text is where undoing stops.
export function setText(view, text) {
  const first = view.state.doc.length === 0 && undoDepth(view.state) === 0 && redoDepth(view.state) === 0;
  view.dispatch({
    changes: { from: 0, to: view.state.doc.length, insert: text },
    selection: EditorSelection.cursor(0),
    annotations: [opening.of(true), Transaction.addToHistory.of(!first), isolateHistory.of('full')],
    scrollIntoView: true,
  });
}

export function text(view) {
  return view.state.doc.toString();
}

// The text of the main selection.
export function selectedText(view) {
  const { from, to } = view.state.selection.main;
  return view.state.sliceDoc(from, to);
}

export function textLength(view) {
  return view.state.doc.length;
}

// Where a position of the text is after the changes of an edit.
export function mapPosition(changes, position) {
  return changes.mapPos(position);
}

// The editor's findings: each { from, to, severity, message, fix } with
// `from` and `to` positions in the text and `fix`, where there is one,
// { from, to, insert }.
export function showFindings(view, findings) {
  const diagnostics = findings.map((f) => ({
    from: f.from,
    to: f.to,
    severity: f.severity,
    message: f.message,
    finding: f,
    actions: f.fix ? [{
      name: fixName(f.fix), apply: (_, from) => view.dispatch({ changes: fixAt(f, from), userEvent: 'input.fix' }),
    }] : [],
  }));
  view.dispatch(setDiagnostics(view.state, diagnostics));
}

// The fix's words on its button.
export function fixName(fix) {
  return fix.insert === '' ? 'Fix: remove' : `Fix: ${fix.insert.trim() || 'insert'}`;
}

// The change of a finding's fix where the finding now is, at `from`: edits
// made since the finding came in have moved it with its text.
function fixAt(finding, from) {
  const shift = from - finding.from;
  return { from: finding.fix.from + shift, to: finding.fix.to + shift, insert: finding.fix.insert };
}

// Where a finding shown by showFindings is now in the text.
function placeOf(view, finding) {
  let place = null;
  forEachDiagnostic(view.state, (d, from, to) => {
    if (d.finding === finding) place = { from, to };
  });
  return place;
}

// Puts the cursor on a finding's range and the focus in the editor.
export function selectFinding(view, finding) {
  const place = placeOf(view, finding);
  if (!place) return;
  view.dispatch({ selection: EditorSelection.range(place.from, place.to), scrollIntoView: true });
  view.focus();
}

// Applies a finding's fix, as its button in the tooltip does, and puts the
// cursor after the repair and the focus in the editor: the button pressed
// is made anew with the findings of the repaired text.
export function fixFinding(view, finding) {
  const place = placeOf(view, finding);
  if (!place || !finding.fix) return;
  const changes = fixAt(finding, place.from);
  view.dispatch({
    changes, selection: EditorSelection.cursor(changes.from + changes.insert.length), scrollIntoView: true,
    userEvent: 'input.fix',
  });
  view.focus();
}
