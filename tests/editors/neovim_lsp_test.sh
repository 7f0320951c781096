#!/usr/bin/env bash
# neovim_lsp_test.sh MOSCHECK: Neovim, headless, with moscheck --lsp as the
# server of a description: neovim_lsp.lua says what must hold. Exits 77
# (skipped) without Neovim.
set -uo pipefail
command -v nvim >/dev/null || { echo "nvim is not installed"; exit 77; }
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
printf '%s\n' '"Camera Position" (0, 0, 3)' '"Backgrund" 1' '"Material" 2 {' '  "Sphere" 1 (0 0 0)' '"Cam' \
  > "$scratch/typo.scene"
export HOME=$scratch XDG_CONFIG_HOME=$scratch XDG_DATA_HOME=$scratch XDG_STATE_HOME=$scratch
MOSCHECK=$1 MOS_SCENE=$scratch/typo.scene timeout 60 nvim --headless --clean -n \
  -c "luafile $here/neovim_lsp.lua" </dev/null
