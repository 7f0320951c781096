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
# bash is typed into on the pseudo-terminal of script(1), from util-linux.
[[ $shell != bash ]] || command -v script >/dev/null || { echo "script is not installed"; exit 77; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/home" "$scratch/folder/sub"
touch "$scratch"/folder/{a.scene,b.scene,c.mos,notes.txt} "$scratch"/folder/sub/{d.scene,e.mos}
cd "$scratch/folder"
export PATH=$prefix/bin:$PATH HOME=$scratch/home XDG_CONFIG_HOME=$scratch/home XDG_DATA_HOME=$scratch/home
export XDG_DATA_DIRS=$prefix/share

# Waits until the last line of FILE is TEXT (at most 20 s).
wait_for() {
    local tries
    for ((tries = 0; tries < 400; ++tries)); do
        [[ $(tail -n 1 "$1") == "$2" ]] && return
        sleep 0.05
    done
}

# What an interactive bash on a pseudo-terminal writes down (capture.bash)
# when LINE and a Tab are typed, then Ctrl-X Ctrl-L: bash splits the line
# at COMP_WORDBREAKS and runs the completion file bash-completion would load
# for the command, as it does on a user's Tab.
bash_typed() {
    local line=$1 command=${1%% *} out
    out=$(mktemp -p "$scratch")
    {
        printf 'source %q %q %q %q\n' "$here/capture.bash" \
            "$prefix/share/bash-completion/completions/$command" "$command" "$out"
        printf '%s\t' "$line"
        wait_for "$out" __end__
        printf '\030\014'
        wait_for "$out" __line__
        printf '\025exit\n'
    } | INPUTRC=/dev/null script -qfec 'bash --norc --noprofile -i' /dev/null > /dev/null
    cat "$out"
}

# The same of zsh (offers.zsh).
zsh_typed() {
    zsh -f "$here/offers.zsh" "$prefix/share/zsh/vendor-completions" "$1" "$scratch/zcompdump"
}

# The words SHELL offers at the end of a line, one a line as raw as it
# gives them.
raw_offers() {
    local line=$1
    case $shell in
        bash) bash_typed "$line" | sed '/^__end__$/,$d' ;;
        zsh) zsh_typed "$line" | sed '/^__end__$/,$d' ;;
        fish) fish -c 'complete -C $argv[1]' "$line" | cut -f1 ;;
    esac
}

# The line as one Tab at its end leaves it, in bash and zsh (fish puts its
# own blank after an option that takes a value).
line_after_tab() {
    "${shell}_typed" "$1" | sed -n '/^__end__$/,/^__line__$/p' | sed '1d;$d'
}

# The same, one word a line, sorted, without a folder's closing slash or
# the "=" after an option that takes a value.
offers() {
    raw_offers "$1" | sed -E 's:/$::; s/^(--[[:alnum:]-]+)=$/\1/' | grep -v '^$' | sort -u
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

expect_line() {
    local line=$1 expected=$2 got
    got=$(line_after_tab "$line")
    if [[ $got != "$expected" ]]; then
        printf '%s leaves "%s" after Tab as "%s", not "%s"\n' "$shell" "$line" "$got" "$expected"
        failed=1
    fi
}

while IFS= read -r row; do
    case $row in
        \|*)
            row=${row#|}
            expect "${row%%|*}" "${row#*|}" ;;
        \>*)
            [[ $shell == fish ]] && continue
            row=${row#>}
            row=${row%|}
            expect_line "${row%%|*}" "${row#*|}" ;;
    esac
done < "$here/cases.txt"

# Every long option of the help (a line "  --name" or "  -x, --name").
for program in "$@"; do
    listed=$("$program" --help 2>/dev/null | sed -nE 's/^  (-[[:alnum:]], )?(--[[:alnum:]][[:alnum:]-]*).*/\2/p' | sort -u)
    [[ -n $listed ]] || continue
    missing=$(comm -23 <(echo "$listed") <(offers "$program --"))
    if [[ -n $missing ]]; then
        printf '%s does not offer these options of %s --help: %s\n' "$shell" "$program" "$(echo $missing)"
        failed=1
    fi
done
exit $failed
