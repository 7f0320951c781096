" Run by vim_syntax_test.sh, which sets the runtime path to the installed
" files and names the keys' file, the sources and the result file in the
" environment. Ends with status 1 and the failures in the result file when
" anything differs.
let s:failures = []
let s:checked = 0

" The letters of pictures.mjs, for each syntax group.
let s:letters = {
      \ 'mosselSettingKey': 'S', 'mosselObjectKey': 'O', 'mosselUnknownKey': 'U',
      \ 'mosselNumber': 'N', 'mosselSecondPoint': 'P', 'mosselNotANumber': 'Z',
      \ 'mosselListPunctuation': 'L', 'mosselComma': 'L', 'mosselBrace': 'B',
      \ 'mosselStray': 'X', 'mosselStrayClose': 'X', 'mosselCommentLike': 'C', 'mosselInList': 'E',
      \ 'mosselList': ' ', 'mosselBlock': ' ', '': ' '}

function! s:Check(ok, text) abort
  let s:checked += 1
  if !a:ok
    call extend(s:failures, split(a:text, "\n"))
  endif
endfunction

" The letters of line lnum of the current buffer, one for each character.
function! s:Picture(lnum) abort
  let line = getline(a:lnum)
  let letters = ''
  let col = 1
  while col <= len(line)
    let group = synIDattr(synID(a:lnum, col, 1), 'name')
    if !has_key(s:letters, group)
      call s:Check(0, printf('%s:%d:%d: a group the picture does not know: %s', bufname(), a:lnum, col, group))
      let letters .= '?'
    else
      let letters .= s:letters[group]
    endif
    let col += len(strcharpart(strpart(line, col - 1), 0, 1))
  endwhile
  return substitute(letters, ' \+$', '', '')
endfunction

" The lines of a file as the editors see them: split at LF, with the empty
" piece after a last LF left out, CRs kept.
function! s:Lines(file) abort
  let lines = readfile(a:file, 'b')
  if len(lines) > 1 && lines[-1] ==# ''
    call remove(lines, -1)
  endif
  return lines
endfunction

function! s:CheckPicture(scene, picture) abort
  if !filereadable(a:picture)
    call s:Check(0, a:picture . ': missing (the TextMate test makes it with --write)')
    return
  endif
  execute 'edit!' fnameescape(a:scene)
  call s:Check(&filetype ==# 'mossel', a:scene . ': file type ' . &filetype . ', not mossel')
  let pairs = s:Lines(a:picture)
  call s:Check(filter(copy(pairs), 'v:key % 2 == 0') ==# getline(1, '$'), a:picture . ' pictures another text than ' . a:scene)
  for i in range(len(pairs) / 2)
    let got = s:Picture(i + 1)
    call s:Check(got ==# pairs[2 * i + 1], printf("%s:%d: %s\n  expected %s\n  got      %s",
          \ a:scene, i + 1, pairs[2 * i], pairs[2 * i + 1], got))
  endfor
endfunction

let s:source = $MOS_SOURCE_DIR
let s:examples = s:source . '/examples'
for s:scene in sort(globpath(s:examples, '**/*.scene', 0, 1))
  let s:name = strpart(s:scene, len(s:examples) + 1)
  call s:CheckPicture(s:scene, s:source . '/editors/tests/examples/' . substitute(s:name, '\.scene$', '.tokens', ''))
endfor
for s:scene in sort(globpath(s:source . '/editors/tests/cases', '*.scene', 0, 1))
  call s:CheckPicture(s:scene, substitute(s:scene, '\.scene$', '.tokens', ''))
endfor

" Every key of the compiler's table is a key of its kind, whole and
" case-sensitive, and the syntax lists no other.
let s:keys = {'setting': [], 'object': []}
for s:entry in json_decode(join(readfile($MOS_KEYS), "\n")).keys
  call add(s:keys[s:entry.kind], s:entry.key)
endfor
call s:Check(len(s:keys.setting) > 0 && len(s:keys.object) > 0, 'no keys from the key table')
let s:all = s:keys.setting + s:keys.object
enew!
setfiletype mossel
for [s:kind, s:group] in [['setting', 'mosselSettingKey'], ['object', 'mosselObjectKey']]
  for s:key in s:keys[s:kind]
    call setline(1, '"' . s:key . '"')
    call s:Check(s:Picture(1) ==# repeat(s:letters[s:group], strchars(s:key) + 2), '"' . s:key . '" is not a ' . s:kind . ' key')
    for s:other in [s:key . ' ', ' ' . s:key, tolower(s:key), toupper(s:key), s:key . 's']
      if index(s:all, s:other) < 0
        call setline(1, '"' . s:other . '"')
        call s:Check(s:Picture(1) ==# repeat('U', strchars(s:other) + 2), '"' . s:other . '" is not an unknown key')
      endif
    endfor
  endfor
  let s:listed = matchlist(execute('syntax list ' . s:group), '\\%(\(.\{-}\)\\)"')
  call s:Check(!empty(s:listed) && sort(split(s:listed[1], '\\|')) ==# sort(copy(s:keys[s:kind])),
        \ 'the syntax lists other ' . s:kind . ' keys than the compiler: ' . get(s:listed, 1, '(none)'))
endfor

call writefile(s:failures + [printf('vim syntax: %d checks, %d failed', s:checked, len(s:failures))], $MOS_RESULT)
if empty(s:failures)
  qall!
endif
cquit
