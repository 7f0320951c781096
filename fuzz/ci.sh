#!/usr/bin/env bash
# Builds the fuzzing targets and runs each for a fixed time on a corpus
# that starts from the seeds in fuzz/seeds and the scenes in examples/.
# Fails on the first finding; its input is left in build/fuzz/findings.
#   fuzz/ci.sh [seconds per target]     (default 60)
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
bin=build/fuzz/bin
work=build/fuzz/corpus
findings=build/fuzz/findings

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

mkdir -p "$work"/{scene,program,reader,lsp} "$findings"
cp -n fuzz/seeds/scene/* "$work/scene/" 2>/dev/null || true
cp -n fuzz/seeds/program/* "$work/program/" 2>/dev/null || true
cp -n fuzz/seeds/reader/* "$work/reader/" 2>/dev/null || true
cp -n fuzz/seeds/lsp/* "$work/lsp/" 2>/dev/null || true
# Each example is a seed of the compiler, and what it compiles to is one of
# the viewer.
shopt -s nullglob
for example in examples/*.scene examples/*/*.scene; do
  [[ -f $example ]] || continue
  name=${example#examples/}
  name=${name//\//-}
  cp -n "$example" "$work/scene/example-$name"
  "$bin/mossel" "$example" "$work/program/example-$name" >/dev/null 2>&1 </dev/null || rm -f "$work/program/example-$name"
done

# target  corpus  dictionary
runs=(
  "fuzz_compile scene scene"
  "fuzz_viewer program program"
  "fuzz_reader reader scene"
  "fuzz_fix scene scene"
  "fuzz_decompile program program"
  "fuzz_lsp lsp lsp"
)
status=0
for run in "${runs[@]}"; do
  read -r target corpus dict <<<"$run"
  log="$findings/$target.log"
  echo "== $target: ${seconds}s"
  # Standard output is closed: the compiler's messages would fill the log.
  if "$bin/$target" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -max_len=4200 \
      -close_fd_mask=1 -print_final_stats=1 -dict="fuzz/dict/$dict.dict" \
      -artifact_prefix="$findings/$target-" "$work/$corpus" >"$log" 2>&1; then
    grep -E "cov:" "$log" | tail -1
    grep -E "stat::number_of_executed_units|stat::peak_rss_mb" "$log" || true
  else
    echo "$target: FINDING" >&2
    grep -E 'ERROR|SUMMARY|broken:|Test unit written' "$log" >&2 || tail -40 "$log" >&2
    status=1
  fi
done

# The playground's share link, decoded from random strings in node.
if command -v node >/dev/null; then
  echo "== share link decoding: ${seconds}s"
  log="$findings/share_link.log"
  if MOS_FUZZ_SECONDS="$seconds" node --test --experimental-test-coverage web/test/share_link.fuzz.mjs >"$log" 2>&1; then
    grep -E "runs from seed|web/js/share.mjs" "$log" || true
  else
    echo "share link decoding: FINDING" >&2
    grep -E "seed [0-9]+|not ok|Error" "$log" >&2 || tail -40 "$log" >&2
    status=1
  fi
else
  echo "== share link decoding: skipped (no node)"
fi
exit $status
