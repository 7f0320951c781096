#!/usr/bin/env bash
# completion_test.sh SHELL PREFIX PROGRAM...: what SHELL offers, from the
# completion files installed under PREFIX where it looks for them, is what
# cases.txt says, and every long option a PROGRAM's --help lists is offered
# after "--". Exits 77 (skipped) when SHELL is not installed.
set -uo pipefail
shell=$1 prefix=$(cd "$2" && pwd)
shift 2
here=$(cd "$(dirname "$0")" && pwd)
command -v "$shell" >/dev/null || { echo "$shell is not installed"; exit 77; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/home" "$scratch/folder/sub"
touch "$scratch"/folder/{a.scene,b.scene,c.mos,notes.txt} "$scratch"/folder/sub/{d.scene,e.mos}
cd "$scratch/folder"
export PATH=$prefix/bin:$PATH HOME=$scratch/home XDG_CONFIG_HOME=$scratch/home XDG_DATA_HOME=$scratch/home
export XDG_DATA_DIRS=$prefix/share

# The words SHELL offers at the end of a line, one a line as raw as it
# gives them.
raw_offers() {
    local line=$1
    case $shell in
        bash)
            # bash-completion would load the file named after the command;
            # the function is called as bash calls it on Tab.
            bash -c '
                line=$1
                read -ra COMP_WORDS <<< "$line"
                [[ $line == *" " ]] && COMP_WORDS+=("")
                COMP_CWORD=$((${#COMP_WORDS[@]} - 1)) COMP_LINE=$line COMP_POINT=${#line}
                source "$2/share/bash-completion/completions/${COMP_WORDS[0]}" || exit
                # compopt only tells an interactive shell how to show the words.
                compopt() { :; }
                function=$(complete -p "${COMP_WORDS[0]}" | sed -E "s/.* -F ([^ ]+) .*/\1/")
                "$function" "${COMP_WORDS[0]}" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
                printf "%s\n" "${COMPREPLY[@]}"' bash "$line" "$prefix" ;;
        zsh) zsh -f "$here/offers.zsh" "$prefix/share/zsh/vendor-completions" "$line" "$scratch/zcompdump" ;;
        fish) fish -c 'complete -C $argv[1]' "$line" | cut -f1 ;;
    esac
}

# The same, one word a line, sorted, without a folder's closing slash.
offers() {
    raw_offers "$1" | sed 's:/$::' | grep -v '^$' | sort -u
}

failed=0
expect() {
    local line=$1 expected got
    expected=$(tr -s ' ' '\n' <<< "$2" | grep -v '^$' | sort -u)
    got=$(offers "$line")
    if [[ $got != "$expected" ]]; then
        printf '%s offers for "%s":\n  %s\nnot:\n  %s\n' "$shell" "$line" "$(echo $got)" "$(echo $expected)"
        failed=1
    fi
}

while IFS= read -r row; do
    [[ $row == \|* ]] || continue
    row=${row#|}
    expect "${row%%|*}" "${row#*|}"
done < "$here/cases.txt"

# Every long option of the help (a line "  --name" or "  -x, --name").
for program in "$@"; do
    listed=$("$program" --help 2>/dev/null | sed -nE 's/^  (-[[:alnum:]], )?(--[[:alnum:]][[:alnum:]-]*).*/\2/p' | sort -u)
    [[ -n $listed ]] || continue
    missing=$(comm -23 <(echo "$listed") <(offers "$program --" | sed 's/=$//'))
    if [[ -n $missing ]]; then
        printf '%s does not offer these options of %s --help: %s\n' "$shell" "$program" "$(echo $missing)"
        failed=1
    fi
done
exit $failed
