#!/usr/bin/env bash
# vim_syntax_test.sh VIMFILES KEYS SOURCE_DIR: Vim, with only the
# installed files under VIMFILES beside its own runtime, detects every
# description under examples/ and editors/tests/cases/ as a scene and gives
# each character the syntax group its picture of tokens says; the keys it
# knows are those of the compiler, as KEYS (scene-language.json) lists them.
# Skips (77) without vim.
set -uo pipefail
command -v vim >/dev/null || { echo "vim not found"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
MOS_VIMFILES=$1 MOS_KEYS=$2 MOS_SOURCE_DIR=$3 MOS_RESULT=$work/result \
  vim -es -N -u NONE -i NONE --cmd 'set encoding=utf-8 fileformats=unix' \
    --cmd 'let &runtimepath = $MOS_VIMFILES . "," . $VIMRUNTIME' \
    -c 'filetype on' -c 'syntax on' -S "$(dirname "$0")/vim_syntax_test.vim" </dev/null
status=$?
cat "$work/result" 2>/dev/null || echo "vim wrote no result (status $status)"
exit $status
