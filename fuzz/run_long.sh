#!/usr/bin/env bash
# For local use: runs one fuzzing target (or all of them in turn) for longer,
# on as many workers as asked, on the corpus in build/fuzz/corpus that
# fuzz/ci.sh builds up; fuzz/minimise.sh then keeps what it found.
#   fuzz/run_long.sh [compile|viewer|reader|fix|decompile|camera|lsp|all] [seconds] [workers]
set -euo pipefail
cd "$(dirname "$0")/.."
source fuzz/targets.sh

which=${1:-all}
seconds=${2:-1800}
workers=${3:-$(nproc)}

# A short first round builds the targets and seeds the corpus.
fuzz/ci.sh 5

[[ $which == all ]] || targets=("$which")
for t in "${targets[@]}"; do
  echo "== fuzz_$t: ${seconds}s on $workers workers"
  "$bin/fuzz_$t" -max_total_time="$seconds" "${fuzz_options[@]}" -print_final_stats=1 \
    -dict="fuzz/dict/${dict[$t]}.dict" -fork="$workers" -ignore_crashes=1 \
    -artifact_prefix="$findings/fuzz_$t-" "$work/$t"
done
ls -l "$findings" | grep -E 'crash|leak|timeout|oom' || echo "no findings"
