// The expected tokens of a description, as a picture: for each line of the
// description, the line itself and under it one letter for each of its
// characters, saying what piece the character belongs to. The Vim test
// (vim_syntax_test.vim) reads the same files.
//
//   S a settings key     O an object key      U any other key
//   N a number           P a number's tail from its second point on
//   Z a number with no digit (it counts as 0)
//   L a list's ( , )     B a block's { }
//   X passed over        C the sign of what looks like a comment
//   E what ends the compiler in a list
//   blank: a blank, or nothing at all
import fs from 'node:fs';
import path from 'node:path';

// The lines of a text as the editors see them: split at LF, with the empty
// piece after a last LF left out.
export function lines_of(text) {
  const lines = text.split('\n');
  if (lines.length > 1 && lines[lines.length - 1] === '') lines.pop();
  return lines;
}

// A picture file's pairs of lines: [{line, picture}].
export function read_picture(file) {
  const lines = lines_of(fs.readFileSync(file, 'utf8'));
  if (lines.length % 2 !== 0) throw new Error(`${file}: the lines do not come in pairs`);
  const pairs = [];
  for (let i = 0; i < lines.length; i += 2) pairs.push({ line: lines[i], picture: lines[i + 1] });
  return pairs;
}

export function write_picture(file, lines, pictures) {
  fs.mkdirSync(path.dirname(file), { recursive: true });
  fs.writeFileSync(file, lines.map((line, i) => `${line}\n${pictures[i]}\n`).join(''));
}

// A picture's letters with the blanks at the end of the line left off.
export function trim_picture(letters) {
  return letters.replace(/ +$/, '');
}

// Every description under `folder` (relative paths, sorted), found by walking it.
export function scenes_under(folder) {
  const found = [];
  const walk = (relative) => {
    for (const entry of fs.readdirSync(path.join(folder, relative), { withFileTypes: true })) {
      const name = path.join(relative, entry.name);
      if (entry.isDirectory()) walk(name);
      else if (entry.name.endsWith('.scene')) found.push(name);
    }
  };
  walk('');
  return found.sort();
}

// Where the picture of each description is kept: the examples' beside their
// paths under tests/examples/, the cases' beside them.
export function pictures_to_check(source_dir) {
  const examples = path.join(source_dir, 'examples');
  const tests = path.join(source_dir, 'editors', 'tests');
  const cases = path.join(tests, 'cases');
  return [
    ...scenes_under(examples).map((name) => ({
      scene: path.join(examples, name),
      picture: path.join(tests, 'examples', name.replace(/\.scene$/, '.tokens')),
    })),
    ...scenes_under(cases).map((name) => ({
      scene: path.join(cases, name),
      picture: path.join(cases, name.replace(/\.scene$/, '.tokens')),
    })),
  ];
}
