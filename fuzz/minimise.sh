#!/usr/bin/env bash
# Makes the committed corpus of each target (fuzz/corpus/TARGET) anew: the
# fewest inputs of it and of what the runs found (build/fuzz/corpus) that
# reach all they reach, as libFuzzer's merge picks them.
#   fuzz/minimise.sh [target...]     (default: every target)
set -euo pipefail
cd "$(dirname "$0")/.."
source fuzz/targets.sh

(($#)) && targets=("$@")
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
mkdir -p "$findings"
for t in "${targets[@]}"; do
  merged=$(mktemp -d)
  mkdir -p "fuzz/corpus/$t" "$work/$t"
  "$bin/fuzz_$t" -merge=1 "${fuzz_options[@]}" "$merged" "fuzz/corpus/$t" "$work/$t" >"$findings/merge-$t.log" 2>&1
  rm -rf "fuzz/corpus/$t"
  mv "$merged" "fuzz/corpus/$t"
  chmod 755 "fuzz/corpus/$t"
  echo "fuzz_$t: $(ls "fuzz/corpus/$t" | wc -l) inputs"
done
