#!/usr/bin/env bash
# neovim_lsp_test.sh GUIDE INSTALLED: Neovim, headless, set up by the lines
# the guide's "Editors" section gives for init.lua (with the tree installed
# under INSTALLED in place of /usr), with the installed moscheck --lsp as the
# server of a description: neovim_lsp.lua says what must hold. Exits 77
# (skipped) without Neovim.
set -uo pipefail
command -v nvim >/dev/null || { echo "nvim is not installed"; exit 77; }
guide=$1 installed=$2
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
sed -n '/^\*\*Neovim\*\*/,/^```$/p' "$guide" | sed '1,/^```lua$/d;/^```$/d' |
  sed "s|/usr/share/|$installed/share/|g" > "$scratch/init.lua"
[[ -s $scratch/init.lua ]] || { echo "no init.lua lines under **Neovim** in $guide"; exit 1; }
printf '%s\n' '"Camera Position" (0, 0, 3)' '"Backgrund" 1' '"Material" 2 {' '  "Sphere" 1 (0 0 0)' '"Cam' \
  > "$scratch/typo.scene"
export HOME=$scratch XDG_CONFIG_HOME=$scratch XDG_DATA_HOME=$scratch XDG_STATE_HOME=$scratch
PATH=$installed/bin:$PATH MOS_SCENE=$scratch/typo.scene timeout 60 nvim --headless -u "$scratch/init.lua" -i NONE -n \
  "$scratch/typo.scene" -c "luafile $here/neovim_lsp.lua" </dev/null
