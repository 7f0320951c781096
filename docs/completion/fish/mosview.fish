# fish completion for mosview: its options, the display names, and compiled
# scene files (*.mos) for the scene, with --watch scene descriptions (*.scene).
complete -c mosview -f
complete -c mosview -l display -x -a 'terminal window' -d 'show the picture in the terminal or in a window'
complete -c mosview -l png -r -F -d 'draw one frame and write it as PNG'
complete -c mosview -l gif -r -F -d 'draw one frame and write it as GIF'
complete -c mosview -l dump-cells -r -F -d 'draw one frame and write the 16000 bytes of video memory'
complete -c mosview -l scale -x -d 'PNG, GIF: each pixel N x N'
complete -c mosview -l aspect -d 'PNG, GIF: the 4:3 shape of the monitor'
complete -c mosview -l threads -x -d 'draw on N threads'
complete -c mosview -l watch -d 'draw the picture again whenever the file changes'
complete -c mosview -l info -d 'print the header and the program, and whether the viewer draws it'
complete -c mosview -s h -l help -d 'show the help'
complete -c mosview -s V -l version -d 'show the version'
complete -c mosview -n 'not __fish_seen_argument -l watch' -a "(__fish_complete_suffix .mos | string match -r -- '^.*(?:\.mos|/)\$')"
complete -c mosview -n '__fish_seen_argument -l watch' -a "(__fish_complete_suffix .mos | string match -r -- '^.*(?:\.(?:mos|scene)|/)\$')"
