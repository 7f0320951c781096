# The fuzzing targets and what each is run with, for the scripts beside it
# (sourced, not run).
# shellcheck shell=bash disable=SC2034

bin=build/fuzz/bin
work=build/fuzz/corpus
findings=build/fuzz/findings

# Each target, the folder of fuzz/seeds its corpus starts from, and its
# dictionary in fuzz/dict.
targets=(compile viewer reader fix decompile camera lsp)
declare -A seeds=([compile]=scene [viewer]=program [reader]=reader [fix]=scene [decompile]=program [camera]=camera [lsp]=lsp)
declare -A dict=([compile]=scene [viewer]=program [reader]=scene [fix]=scene [decompile]=program [camera]=program [lsp]=lsp)

# For every run: no input past the largest the compiler and the viewer
# read whole, and standard output closed (the compiler's messages would
# fill the log).
fuzz_options=(-timeout=20 -rss_limit_mb=2048 -max_len=4200 -close_fd_mask=1)
