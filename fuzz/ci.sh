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
# Runs one round, its output in $findings/NAME.log: on success the log's
# lines that SHOWN matches; on a finding, its lines that WHY matches (or
# the log's end), and the run fails.
fuzz_round() {
  local name=$1 shown=$2 why=$3
  local log="$findings/$name.log"
  shift 3
  echo "== $name: ${seconds}s"
  if "$@" >"$log" 2>&1; then
    grep -E "$shown" "$log" || true
  else
    echo "$name: FINDING" >&2
    grep -E "$why" "$log" >&2 || tail -40 "$log" >&2
    status=1
  fi
}

for run in "${runs[@]}"; do
  read -r target corpus dict <<<"$run"
  # Standard output is closed: the compiler's messages would fill the log.
  fuzz_round "$target" "DONE|stat::number_of_executed_units|stat::peak_rss_mb" 'ERROR|SUMMARY|broken:|Test unit written' \
    "$bin/$target" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -max_len=4200 \
    -close_fd_mask=1 -print_final_stats=1 -dict="fuzz/dict/$dict.dict" \
    -artifact_prefix="$findings/$target-" "$work/$corpus"
done

# The playground's share link, decoded from random strings in node.
if command -v node >/dev/null; then
  MOS_FUZZ_SECONDS="$seconds" fuzz_round share_link "runs from seed|web/js/share.mjs" "seed [0-9]+|not ok|Error" \
    node --test --experimental-test-coverage web/test/share_link.fuzz.mjs
else
  echo "== share_link: skipped (no node)"
fi
exit $status
