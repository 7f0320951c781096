// The parts of CodeMirror the page's editor is made of, which esbuild
// bundles from the npm packages into one module, js/codemirror.mjs, at
// build time: the page fetches nothing from elsewhere.
export { Annotation, EditorSelection, EditorState, Transaction } from '@codemirror/state';
export {
  EditorView, drawSelection, highlightActiveLine, highlightActiveLineGutter, highlightSpecialChars, hoverTooltip,
  keymap, lineNumbers,
} from '@codemirror/view';
export {
  defaultKeymap, history, historyKeymap, indentWithTab, isolateHistory, redoDepth, undoDepth,
} from '@codemirror/commands';
export {
  HighlightStyle, StreamLanguage, bracketMatching, indentUnit, syntaxHighlighting,
} from '@codemirror/language';
export { tags } from '@lezer/highlight';
export { autocompletion } from '@codemirror/autocomplete';
export { forEachDiagnostic, lintGutter, lintKeymap, setDiagnostics } from '@codemirror/lint';
