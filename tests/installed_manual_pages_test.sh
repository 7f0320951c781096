#!/usr/bin/env bash
# installed_manual_pages_test.sh PREFIX PROGRAM...: each program's manual
# page is installed compressed under PREFIX, with every name the install
# fills in filled in, and each file its FILES section names (if it has one)
# is there, under PREFIX.
set -uo pipefail
prefix=$(cd "$1" && pwd)
shift
failed=0
for program in "$@"; do
    page=$prefix/share/man/man1/$program.1.gz
    if ! text=$(gzip -dc "$page"); then
        echo "$page: not installed"
        failed=1
        continue
    fi
    if left=$(grep -o '@[A-Z_]*@' <<< "$text"); then
        echo "$page: not filled in: $(echo $left)"
        failed=1
    fi
    for file in $(sed -n '/^\.SH FILES/,/^\.SH/s/^\.I //p' <<< "$text"); do
        if [[ $file != "$prefix"/* || ! -e $file ]]; then
            echo "$page: FILES names $file, which is not installed under $prefix"
            failed=1
        fi
    done
done
exit $failed
