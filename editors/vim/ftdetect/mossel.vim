" The scene descriptions that mossel compiles.
autocmd BufRead,BufNewFile *.scene setfiletype mossel
