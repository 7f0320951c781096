// moscheck --lsp: the language server on a pair of descriptors, frames in
// and frames out, until the client says exit or the input ends.
#pragma once

// Gives the exit status: 0 after shutdown and exit, 1 after an exit
// without shutdown, the input's end without exit, or a failed write.
// Checks recurse as deep as the compiler: call it on the compiler's stack.
int run_language_server(int in_fd, int out_fd);
