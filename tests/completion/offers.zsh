# zsh -f offers.zsh FPATH_DIR LINE DUMP: each word zsh offers at the end of
# LINE, one a line, then "__end__", the line as the Tab left it and
# "__line__": LINE, a Tab and Ctrl-X Ctrl-L are typed into an interactive zsh
# on a pseudo-terminal whose completion system (capture.zsh) writes them down.
zmodload zsh/zpty
out=$(mktemp)
zpty shell zsh -f -i
# The marker is typed split in two so that only its output matches.
zpty -w shell "source ${(q)0:a:h}/capture.zsh ${(q)1:a} ${(q)out} ${(q)3}; print -r -- __rea''dy__"
zpty -r shell reply '*__ready__*'
# Waits until the last line written down is $1 (at most 20 s).
wait_for() {
    local tries
    for ((tries = 0; tries < 400; ++tries)); do
        [[ $(tail -n 1 $out) == $1 ]] && return
        sleep 0.05
    done
}
zpty -w -n shell "$2"$'\t'
wait_for __end__
zpty -w -n shell $'\C-x\C-l'
wait_for __line__
zpty -d shell
cat $out
rm -f $out
