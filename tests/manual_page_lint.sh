#!/usr/bin/env bash
# manual_page_lint.sh [--as-installed VERSION] PAGE...: each page (compressed
# or not) renders with no word from groff, mandoc or man, at the 80 columns
# a terminal gives. With --as-installed, each is a page's source, checked
# with the names the install fills in as a package installed under /usr
# has them: a line that adjusts with /usr may not with a longer prefix.
# A tool that is not installed is passed over, so that a machine without
# it still runs the rest; CI installs all three.
set -uo pipefail
version=
if [[ ${1-} == --as-installed ]]; then
    version=$2
    shift 2
    scratch=$(mktemp -d)
    trap 'rm -rf "$scratch"' EXIT
fi
failed=0
for page in "$@"; do
    if [[ -n $version ]]; then
        sed -e "s|@DOCDIR@|/usr/share/doc/mossel|g" -e "s|@VERSION@|$version|g" "$page" > "$scratch/${page##*/}"
        page=$scratch/${page##*/}
    fi
    said=$(
        if command -v groff >/dev/null; then gzip -dcf "$page" | groff -man -ww -z 2>&1; fi
        if command -v mandoc >/dev/null; then mandoc -T lint "$page" 2>&1; fi
        if command -v man >/dev/null; then MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null; fi
    )
    if [[ -n $said ]]; then
        printf '%s: %s\n' "$page" "$said"
        failed=1
    fi
done
exit $failed
