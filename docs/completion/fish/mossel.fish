# fish completion for mossel INPUT OUTPUT: a scene description (*.scene),
# then the compiled scene file to write (*.mos); nothing after those two.
function __mossel_arguments_given
    set -l words (commandline -opc)
    test (count $words) -eq (math $argv[1] + 1)
end
# Only the files of each kind and the folders, not every file after them.
complete -c mossel -f
complete -c mossel -n '__mossel_arguments_given 0' -a "(__fish_complete_suffix .scene | string match -r -- '^.*(?:\.scene|/)\$')"
complete -c mossel -n '__mossel_arguments_given 1' -a "(__fish_complete_suffix .mos | string match -r -- '^.*(?:\.mos|/)\$')"
