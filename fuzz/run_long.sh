#!/usr/bin/env bash
# For local use: runs one fuzzing target (or all of them in turn) for longer,
# on as many workers as asked, on the corpus in build/fuzz/corpus that
# fuzz/ci.sh builds up.
#   fuzz/run_long.sh [compile|viewer|reader|fix|decompile|lsp|all] [seconds] [workers]
set -euo pipefail
cd "$(dirname "$0")/.."

which=${1:-all}
seconds=${2:-1800}
workers=${3:-$(nproc)}
bin=build/fuzz/bin
work=build/fuzz/corpus
findings=build/fuzz/findings

# A short first round builds the targets and seeds the corpus.
fuzz/ci.sh 5

declare -A corpus=([compile]=scene [viewer]=program [reader]=reader [fix]=scene [decompile]=program [lsp]=lsp)
declare -A dict=([compile]=scene [viewer]=program [reader]=scene [fix]=scene [decompile]=program [lsp]=lsp)
targets=(compile viewer reader fix decompile lsp)
[[ $which == all ]] || targets=("$which")
for t in "${targets[@]}"; do
  echo "== fuzz_$t: ${seconds}s on $workers workers"
  "$bin/fuzz_$t" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -max_len=4200 \
    -close_fd_mask=1 -print_final_stats=1 -dict="fuzz/dict/${dict[$t]}.dict" \
    -fork="$workers" -ignore_crashes=1 -artifact_prefix="$findings/fuzz_$t-" "$work/${corpus[$t]}"
done
ls -l "$findings" | grep -E 'crash|leak|timeout|oom' || echo "no findings"
