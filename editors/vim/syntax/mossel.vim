" Vim syntax file
" Language: the scene descriptions that mossel compiles (*.scene)
"
" The pieces as mossel's reader takes them: keys in double quotes (those the
" compiler knows, settings and objects apart; a test holds them to the
" compiler's key table), numbers, lists, blocks, and what the reader passes
" over. The language has no comments.

if exists('b:current_syntax')
  finish
endif
let s:cpo_save = &cpo
set cpo&vim

syntax case match
" Keys, lists and blocks run across lines, and descriptions are small.
syntax sync fromstart

" Where several items start at one place, the one defined last wins: the
" general ones come first.

" Passed over: any piece that is not blank, a quote, a number, a list or a
" block. The language has no comments: the sign of one is passed over, and
" what follows it on the line is read piece by piece.
syntax match mosselStray /[,)]\|[^\t\x0b\x0c\r "(){},\/#0-9.-]\+/
syntax match mosselCommentLike +//\|/\*\|[/#]+
" A right brace that closes no block.
syntax match mosselStrayClose /}/

" A minus sign only first, then digits and points. Without a digit before
" its second point it counts as 0; with one, the value ends at the second
" point, though the reader takes the rest of the run with the number.
syntax match mosselNotANumber /-\=[0-9.]\+\|-/
syntax match mosselNumber /-\=\%([0-9]\+\.\=[0-9]*\|\.[0-9]\+\)/ nextgroup=mosselSecondPoint
syntax match mosselSecondPoint /[0-9.]\+/ contained

" Any key: every byte up to the next quote, line ends included. Those the
" compiler knows are whole and case-sensitive.
syntax region mosselUnknownKey start=/"/ end=/"/
syntax match mosselSettingKey /"\%(Camera Position\|Camera Direction\|Camera Target\|CGA Blink\|Background\)"/
syntax match mosselObjectKey /"\%(Sphere\|Cube\|Union\|Intersection\|Modulus\|Material\)"/

" A list of numbers. Anything else in it ends the compiler where a value is
" read.
syntax match mosselInList /[^\t\x0b\x0c\r ,)0-9.-]\+/ contained
syntax match mosselComma /,/ contained
syntax region mosselList matchgroup=mosselListPunctuation start=/(/ end=/)/
      \ contains=mosselNumber,mosselNotANumber,mosselComma,mosselInList

syntax cluster mosselPieces contains=mosselStray,mosselCommentLike,mosselNotANumber,mosselNumber,
      \mosselUnknownKey,mosselSettingKey,mosselObjectKey,mosselList,mosselBlock
syntax region mosselBlock matchgroup=mosselBrace start=/{/ end=/}/ contains=@mosselPieces

highlight default link mosselSettingKey Identifier
highlight default link mosselObjectKey Statement
highlight default link mosselUnknownKey String
highlight default link mosselNumber Number
highlight default link mosselListPunctuation Delimiter
highlight default link mosselComma Delimiter
highlight default link mosselBrace Delimiter
highlight default link mosselSecondPoint Error
highlight default link mosselNotANumber Error
highlight default link mosselInList Error
highlight default link mosselStray Error
highlight default link mosselStrayClose Error
highlight default link mosselCommentLike Error

let b:current_syntax = 'mossel'
let &cpo = s:cpo_save
unlet s:cpo_save
