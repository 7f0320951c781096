# fish completion for mosdec [OPTION] FILE.mos [OUT.scene]: its options, a
# compiled scene file (*.mos), then the scene description to write
# (*.scene); nothing after those two.
function __mosdec_arguments_given
    set -l words (commandline -opc)
    set -e words[1]
    set -l given 0
    for word in $words
        string match -q -- '-?*' $word; or set given (math $given + 1)
    end
    test $given -eq $argv[1]
end
# Only the files of each kind and the folders, not every file after them.
complete -c mosdec -f
complete -c mosdec -s h -l help -d 'show the help'
complete -c mosdec -s V -l version -d 'show the version'
complete -c mosdec -n '__mosdec_arguments_given 0' -a "(__fish_complete_suffix .mos | string match -r -- '^.*(?:\.mos|/)\$')"
complete -c mosdec -n '__mosdec_arguments_given 1' -a "(__fish_complete_suffix .scene | string match -r -- '^.*(?:\.scene|/)\$')"
