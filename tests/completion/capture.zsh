# Sourced in an interactive zsh with FPATH_DIR OUT DUMP: the completion
# system with the functions of FPATH_DIR (its start kept in the file DUMP
# from one shell to the next), which on Tab writes to OUT each word it
# offers as it would stand on the line (with the folder or the "--format="
# typed before it), then a line "__end__"; Ctrl-X Ctrl-L writes the line as
# it stands, then "__line__".
fpath=($1 $fpath)
autoload -Uz compinit
compinit -u -d $3
__offers_file=$2
compadd() {
    # Calls that only ask what would match are the completion system's own.
    if (( ${@[(I)-[OAD]]} )); then
        builtin compadd "$@"
        return
    fi
    local -a __words __hidden __shown
    builtin compadd -A __words "$@"
    zparseopts -E p:=__hidden P:=__shown
    local __word
    for __word in $__words; do
        print -r -- "$IPREFIX${__hidden[2]}${__shown[2]}$__word" >> $__offers_file
    done
    builtin compadd "$@"
}
__offers_complete() {
    _main_complete
    print -r -- __end__ >> $__offers_file
}
zle -C __offers complete-word __offers_complete
bindkey '^I' __offers
__offers_line() {
    print -rl -- "$BUFFER" __line__ >> $__offers_file
}
zle -N __offers_line
bindkey '^X^L' __offers_line
