#!/usr/bin/env bash
# The package build's check of the library's interface: dpkg-gensymbols, at the level
# debian/rules sets, compares the built library with the symbols file. It must pass on the file
# as it is and fail on each kind of drift, shown by editing a copy of the file: an export the
# file does not list (a function added without its entry) and an entry the library no longer
# exports (a function removed or renamed).
# Arguments: <built library> <symbols file> <work folder>
set -euo pipefail
library=$1
symbols=$2
work=$3
rm -rf "$work"
mkdir -p "$work/debian" "$work/pkg/usr/lib"
cp -a "$library" "$work/pkg/usr/lib/"
printf 'Source: rezive-sdk\n\nPackage: librezivesdk-417dir-dez1\nArchitecture: any\n' \
  >"$work/debian/control"
printf 'rezive-sdk (9.9.9) unstable; urgency=medium\n\n  * check\n\n -- t <t@example.org>  Fri, 11 Dec 2026 00:00:00 +0000\n' \
  >"$work/debian/changelog"
level=$(sed -n 's/^export DPKG_GENSYMBOLS_CHECK_LEVEL = //p' "$(dirname "$symbols")/rules")
[ -n "$level" ] || { echo "FAIL: debian/rules sets no DPKG_GENSYMBOLS_CHECK_LEVEL" >&2; exit 1; }

first=$(grep -m1 '^ Rezive_' "$symbols")
# case | edit of the copy (sed script) | expected result
cases=(
  "the file as it is||pass"
  "an export the file does not list|/^${first}\$/d|fail"
  "an entry the library does not export|\$a\\ Rezive_NoSuchFunction@Base 1.0.0|fail"
)
failed=0
for c in "${cases[@]}"; do
  IFS='|' read -r name edit want <<<"$c"
  sed -e "$edit" "$symbols" >"$work/debian/librezivesdk-417dir-dez1.symbols"
  if (cd "$work" && DPKG_GENSYMBOLS_CHECK_LEVEL=$level dpkg-gensymbols -v9.9.9 \
        -plibrezivesdk-417dir-dez1 -Ppkg \
        -Idebian/librezivesdk-417dir-dez1.symbols -O"$work/generated.symbols" >"$work/out.txt" 2>&1); then got=pass
  else got=fail; fi
  if [ "$got" = "$want" ]; then echo "ok: $name: $got"
  else echo "FAIL: $name: dpkg-gensymbols said $got, expected $want"; head -20 "$work/out.txt"; failed=1; fi
done
exit $failed
