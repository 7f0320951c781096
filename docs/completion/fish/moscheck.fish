# fish completion for moscheck FILE...: its options, and scene descriptions
# (*.scene).
complete -c moscheck -f
complete -c moscheck -s h -l help -d 'show the help'
complete -c moscheck -l version -d 'show the version'
complete -c moscheck -a "(__fish_complete_suffix .scene | string match -r -- '^.*(?:\.scene|/)\$')"
