// The scene editor: a text area with line numbers, which marks the line and
// the character where the compiler stopped.

export function makeEditor(textarea, gutter) {
  const editor = { textarea, gutter, lines: 0, stopLine: 0 };
  textarea.addEventListener('scroll', () => { gutter.scrollTop = textarea.scrollTop; });
  textarea.addEventListener('input', () => numberLines(editor));
  numberLines(editor);
  return editor;
}

function numberLines(editor) {
  const lines = editor.textarea.value.split('\n').length;
  if (lines === editor.lines) return;
  editor.lines = lines;
  renderGutter(editor);
}

function renderGutter(editor) {
  const parts = [];
  for (let n = 1; n <= editor.lines; n++) {
    parts.push(n === editor.stopLine ? `<span class="stop">${n}</span>` : String(n));
  }
  // One line more than the text, so that the last line scrolls as far.
  editor.gutter.innerHTML = parts.join('\n') + '\n ';
  editor.gutter.scrollTop = editor.textarea.scrollTop;
}

export function setText(editor, text) {
  editor.textarea.value = text;
  editor.stopLine = 0;
  editor.lines = 0;
  numberLines(editor);
  editor.textarea.scrollTop = 0;
}

export function text(editor) {
  return editor.textarea.value;
}

// Marks `line` in the gutter and selects the character at `index` of the
// text (its end when there is none), without taking the focus.
export function showStop(editor, line, index) {
  editor.stopLine = line;
  renderGutter(editor);
  const end = Math.min(index + 1, editor.textarea.value.length);
  if (document.activeElement !== editor.textarea) editor.textarea.setSelectionRange(index, end);
}

export function clearStop(editor) {
  if (editor.stopLine === 0) return;
  editor.stopLine = 0;
  renderGutter(editor);
}
