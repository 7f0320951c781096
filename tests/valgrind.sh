#!/usr/bin/env bash
# Runs the test programs of a build under valgrind's memcheck: any invalid
# access, use of an uninitialised value or leak (definite or indirect)
# fails the run. Each program is split into shards that run side by side.
#   tests/valgrind.sh [build folder] [shards per program]   (build/release, 8)
#
# Left out, because valgrind itself makes them fail, not the code:
# - tests whose expected values depend on the x87's 64-bit significand
#   (the partial remainder of the repetition and what is built on it, the
#   viewer's evaluations of repetitions set against the reference's, which
#   takes the library's remainder, and the filtered arithmetic set against
#   the extended computation on operands chosen to tell the two apart):
#   valgrind computes long double arithmetic with a double's 53 bits;
# - tests that run a program with a limit on open handles: valgrind keeps
#   handles of its own above the limit and does not pass the limit on;
# - the terminal tests in tmux, which drive a built program from outside
#   and wait for its screen: under valgrind only their own driver runs
#   slower, and the program itself is not checked.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/release}
shards=${2:-8}
logs=$build/valgrind
mkdir -p "$logs"
rm -f "$logs"/*.log

precision='Fpu.*:SoftExtendedOnX87.*:RemainderTest.*:MathTest.RepeatPointTruncatesTowardZero:Interpreter.ModulusRepeatsAndRestoresThePoint:Interpreter.NestedModuliStackPoints:Interpreter.FusedStepsGiveWhatTheirInstructionsGive:ViewerFuzzRegressions.AcceptedProgramsEndEachEvaluationAtTheRayPoint:FilteredMath.*'
handles='DosFile.NoHandleLeft:*.NoHandleForThe*'
outside='TerminalViewer.*'
filter="-$precision:$handles:$outside"

memcheck=(valgrind -q --tool=memcheck --error-exitcode=99 --leak-check=full
  --errors-for-leak-kinds=definite,indirect --show-leak-kinds=definite,indirect
  --child-silent-after-fork=yes)

pids=()
names=()
for program in "$build"/bin/*_tests; do
  name=$(basename "$program")
  for ((shard = 0; shard < shards; ++shard)); do
    log="$logs/$name.$shard.log"
    GTEST_TOTAL_SHARDS=$shards GTEST_SHARD_INDEX=$shard \
      "${memcheck[@]}" "$program" --gtest_filter="$filter" >"$log" 2>&1 &
    pids+=($!)
    names+=("$log")
  done
done

failed=0
for i in "${!pids[@]}"; do
  if ! wait "${pids[$i]}"; then
    failed=1
    echo "FAILED under valgrind: ${names[$i]}" >&2
    grep -E '^==[0-9]+==|FAILED' "${names[$i]}" | head -40 >&2 || true
  fi
done
((failed == 0)) && echo "valgrind: no errors, no leaks ($(ls "$logs" | wc -l) shards)"
exit $failed
