# zsh -f offers.zsh FPATH_DIR LINE DUMP: each word zsh offers at the end of
# LINE, one a line: LINE and a Tab are typed into an interactive zsh on a
# pseudo-terminal whose completion system (capture.zsh) writes them down.
zmodload zsh/zpty
out=$(mktemp)
zpty shell zsh -f -i
# The marker is typed split in two so that only its output matches.
zpty -w shell "source ${(q)0:a:h}/capture.zsh ${(q)1:a} ${(q)out} ${(q)3}; print -r -- __rea''dy__"
zpty -r shell reply '*__ready__*'
zpty -w -n shell "$2"$'\t'
for ((tries = 0; tries < 400; ++tries)); do
    [[ $(tail -n 1 $out) == __end__ ]] && break
    sleep 0.05
done
zpty -d shell
grep -vx __end__ $out
rm -f $out
