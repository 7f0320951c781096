# Sourced in an interactive bash with FILE COMMAND OUT: COMMAND's completion
# from FILE, which on Tab writes to OUT each word it offers as it would stand
# on the line, then a line "__end__"; Ctrl-X Ctrl-L writes the line as it
# stands, then "__line__".
source "$1" || exit
__offers_file=$3
__offers_function=$(complete -p "$2" | sed -E 's/.* -F ([^ ]+) .*/\1/')
__offers() {
    "$__offers_function" "$@"
    local status=$? typed=${COMP_LINE:0:COMP_POINT} word
    # A word replaces only the part after the last break character of
    # COMP_WORDBREAKS ($2, the value after the "=" of --format=j): the part
    # before it stays on the line.
    typed=${typed##*[[:space:]]}
    for word in "${COMPREPLY[@]}"; do
        printf '%s\n' "${typed%"$2"}$word"
    done >> "$__offers_file"
    echo __end__ >> "$__offers_file"
    return $status
}
eval "$(complete -p "$2" | sed -E 's/ -F [^ ]+ / -F __offers /')"
bind -x '"\C-x\C-l": printf "%s\n" "$READLINE_LINE" __line__ >> "$__offers_file"'
