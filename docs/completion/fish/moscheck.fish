# fish completion for moscheck [OPTION]... FILE...: its options, the
# formats, and scene descriptions (*.scene).
complete -c moscheck -f
complete -c moscheck -l format -x -a 'text gcc json' -d 'how findings are told'
complete -c moscheck -l fix -d 'apply the sure fixes and write each file back'
complete -c moscheck -l max-findings -x -d 'tell at most N findings a file'
complete -c moscheck -l lsp -d 'be a language server for an editor'
complete -c moscheck -s h -l help -d 'show the help'
complete -c moscheck -s V -l version -d 'show the version'
complete -c moscheck -a "(__fish_complete_suffix .scene | string match -r -- '^.*(?:\.scene|/)\$')"
