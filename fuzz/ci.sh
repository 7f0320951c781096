#!/usr/bin/env bash
# Builds the fuzzing targets and runs each for a fixed time on a corpus
# that starts from its committed corpus (fuzz/corpus/TARGET), the seeds in
# fuzz/seeds and the scenes in examples/. Fails on the first finding; its
# input is left in build/fuzz/findings.
#   fuzz/ci.sh [seconds per target]     (default 60)
set -euo pipefail
cd "$(dirname "$0")/.."
source fuzz/targets.sh

seconds=${1:-60}

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

mkdir -p "$findings"
for target in "${targets[@]}"; do
  mkdir -p "$work/$target"
  cp -n "fuzz/corpus/$target"/* "$work/$target/" 2>/dev/null || true
  cp -n "fuzz/seeds/${seeds[$target]}"/* "$work/$target/" 2>/dev/null || true
done
# Each example is a seed of the compiler and the fixes, and what it
# compiles to is one of the viewer and the decompiler.
shopt -s nullglob
for example in examples/*.scene examples/*/*.scene; do
  [[ -f $example ]] || continue
  name=${example#examples/}
  name=example-${name//\//-}
  for target in compile fix; do cp -n "$example" "$work/$target/$name"; done
  if "$bin/mossel" "$example" "$work/viewer/$name" >/dev/null 2>&1 </dev/null; then
    cp -n "$work/viewer/$name" "$work/decompile/$name"
  else
    rm -f "$work/viewer/$name"
  fi
done

status=0
# What a round left in $findings/NAME.log once it ended with `code`: on
# success the log's lines that SHOWN matches; on a finding, its lines that
# WHY matches (or the log's end), and the run fails.
report_round() {
  local name=$1 code=$2 shown=$3 why=$4
  local log="$findings/$name.log"
  echo "== $name: ${seconds}s"
  if ((code == 0)); then
    grep -E "$shown" "$log" || true
  else
    echo "$name: FINDING" >&2
    grep -E "$why" "$log" >&2 || tail -40 "$log" >&2
    status=1
  fi
}

# The targets side by side, as many at a time as there are cores: each
# batch runs for the same time.
declare -A codes
cores=$(nproc)
for ((first = 0; first < ${#targets[@]}; first += cores)); do
  declare -A pids=()
  for target in "${targets[@]:first:cores}"; do
    "$bin/fuzz_$target" -max_total_time="$seconds" "${fuzz_options[@]}" -print_final_stats=1 \
      -dict="fuzz/dict/${dict[$target]}.dict" -artifact_prefix="$findings/fuzz_$target-" "$work/$target" \
      >"$findings/fuzz_$target.log" 2>&1 &
    pids[$target]=$!
  done
  for target in "${!pids[@]}"; do
    codes[$target]=0
    wait "${pids[$target]}" || codes[$target]=$?
  done
done
for target in "${targets[@]}"; do
  report_round "fuzz_$target" "${codes[$target]}" "DONE|stat::number_of_executed_units|stat::peak_rss_mb" \
    'ERROR|SUMMARY|broken:|Test unit written'
done

# The playground's share link, decoded from random strings in node.
if command -v node >/dev/null; then
  code=0
  MOS_FUZZ_SECONDS="$seconds" node --test --experimental-test-coverage web/test/share_link.fuzz.mjs \
    >"$findings/share_link.log" 2>&1 || code=$?
  report_round share_link "$code" "runs from seed|web/js/share.mjs" "seed [0-9]+|not ok|Error"
else
  echo "== share_link: skipped (no node)"
fi
exit $status
