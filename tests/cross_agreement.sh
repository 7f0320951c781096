#!/usr/bin/env bash
# The programs built for another machine (aarch64, s390x, i686) against
# the native ones, on the descriptions and compiled files the tests and the
# docs use: mossel must say the same, end the same way and write the same
# bytes, and mosview must draw the same cells from every file mossel writes
# and from every compiled seed.
#   cross_agreement.sh NATIVE_BIN OTHER_BIN SOURCE_DIR [EMULATOR ...]
# Exits 77 (skipped) when there is no native build to compare with.
set -uo pipefail
native=$1 cross=$2 source=$3
shift 3
if [[ ! -x $native/mossel || ! -x $native/mosview ]]; then
  echo "no native mossel and mosview in $native: build the release preset first"
  exit 77
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
differ=0
compared=0

# Runs one program both ways; $1 names the files, the rest is the command
# line, where @ stands for the side's own name.
both() {
  local name=$1 program=$2
  shift 2
  "$native/$program" "${@//@/$scratch/native}" >"$scratch/native.said" 2>&1
  echo "status $?" >>"$scratch/native.said"
  "${emulator[@]}" "$cross/$program" "${@//@/$scratch/cross}" >"$scratch/cross.said" 2>&1
  echo "status $?" >>"$scratch/cross.said"
  sed -i "s|$scratch/native|@|g; s|$scratch/cross|@|g" "$scratch/native.said" "$scratch/cross.said"
  if ! cmp -s "$scratch/native.said" "$scratch/cross.said"; then
    echo "$name: $program says otherwise:"
    diff "$scratch/native.said" "$scratch/cross.said"
    differ=1
  fi
}

# Both outputs, the same or both missing.
same_output() {
  local name=$1 what=$2
  if [[ -e $scratch/native.$what || -e $scratch/cross.$what ]] &&
    ! cmp "$scratch/native.$what" "$scratch/cross.$what"; then
    echo "$name: the $what differ"
    differ=1
  fi
}

emulator=("$@")
while IFS= read -r -d '' file; do
  name=${file#"$source"/}
  rm -f "$scratch"/native.* "$scratch"/cross.*
  # Any bytes are a description to mossel.
  both "$name" mossel "$file" @.mos
  same_output "$name" mos
  # mosview draws what mossel wrote, or the file itself where it is
  # compiled already.
  drawn=$file
  [[ -e $scratch/native.mos ]] && drawn=$scratch/native.mos
  both "$name" mosview --dump-cells @.cells "$drawn"
  same_output "$name" cells
  compared=$((compared + 1))
done < <({ find "$source/examples" -name "*.scene" -print0; find "$source/fuzz/seeds" -type f -print0; } | sort -z)

# A compiled file past 4 GiB (sparse), of which mosview reads the first
# 4096 bytes on every host: 32-bit hosts see its size too.
"$native/mossel" "$source/examples/sphere.scene" "$scratch/long.mos" >/dev/null
truncate -s 5G "$scratch/long.mos"
rm -f "$scratch"/native.* "$scratch"/cross.*
both "a 5 GiB file" mosview --dump-cells @.cells "$scratch/long.mos"
same_output "a 5 GiB file" cells
both "a 5 GiB file" mosview --info "$scratch/long.mos"
compared=$((compared + 1))

echo "$compared files compared"
exit $differ
