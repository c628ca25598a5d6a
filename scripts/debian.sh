#!/usr/bin/env bash
# The Debian packages, as CI checks them (runnable alone, as root or with sudo, on Debian 12):
#   1. installs the build dependencies that debian/control names (apt-get build-dep), then builds
#      every binary package with dpkg-buildpackage from a cleaned tree; the build runs the
#      Release test suite (debian/rules), in build/deb, where CI's later Release stages reuse it;
#   2. lintian on every package, failing on any error or warning;
#   3. installs the packages with apt, runs their autopkgtests (debian/tests) against them, and
#      purges them, failing if anything they installed is left behind.
# The packages are kept in build/packages.
#
#   REZIVE_DEB_STEPS="build check"   the steps to run (default: both)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
steps="${REZIVE_DEB_STEPS:-build check}"
out="$root/build/packages"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
version=$(dpkg-parsechangelog -SVersion)
arch=$(dpkg-architecture -qDEB_HOST_ARCH)
mapfile -t packages < <(sed -n 's/^Package: //p' debian/control)

if [[ " $steps " == *" build "* ]]; then
  echo "=== debian: build dependencies"
  DEBIAN_FRONTEND=noninteractive $sudo apt-get build-dep -y -qq ./ >/dev/null
  echo "=== debian: dpkg-buildpackage (with the Release tests)"
  # Warnings fail CI's build, as in the presets' builds. The build sees the system's programs
  # only, as in a Debian build chroot: pybuild and the tests take Debian's python3, not one
  # that a version manager puts first in PATH.
  DEB_BUILD_OPTIONS="parallel=$(nproc) ${DEB_BUILD_OPTIONS:-}" REZIVE_WERROR=ON \
    PATH=/usr/sbin:/usr/bin:/sbin:/bin dpkg-buildpackage -us -uc -b
  rm -rf "$out"
  mkdir -p "$out"
  changes="../rezive-sdk_${version}_${arch}.changes"
  # The .changes file lists what the build made; they all move beside it.
  awk '/^Files:/{on=1; next} on && /^ /{print $5} on && !/^ /{exit}' "$changes" |
    while read -r file; do mv "../$file" "$out/"; done
  mv "$changes" "$out/"
  ls -l "$out"
fi

if [[ " $steps " == *" check "* ]]; then
  changes="$out/rezive-sdk_${version}_${arch}.changes"
  echo "=== debian: lintian"
  lintian --fail-on error,warning --info "$changes"

  echo "=== debian: install, autopkgtest, purge"
  debs=()
  for p in "${packages[@]}"; do debs+=("$out/${p}_${version}_$( [ "$p" = python3-rezive ] && echo all || echo "$arch").deb"); done
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${debs[@]}" >/dev/null
  # What the packages installed, to be gone after the purge.
  installed=$(mktemp)
  trap 'rm -f "$installed"' EXIT
  for p in "${packages[@]}"; do dpkg -L "$p"; done | sort -u >"$installed"
  # autopkgtest copies the test source into its work folder: debian/ is all the tests need, so
  # the build folders are left out.
  testsrc=$(mktemp -d)
  cp -r debian "$testsrc/"
  status=0
  # The tests see the system's programs only, as on a Debian testbed.
  $sudo env PATH=/usr/sbin:/usr/bin:/sbin:/bin \
    autopkgtest --no-built-binaries "$testsrc" -- null || status=$?
  rm -rf "$testsrc"
  DEBIAN_FRONTEND=noninteractive $sudo apt-get purge -y -qq "${packages[@]}" >/dev/null
  left=()
  while read -r path; do
    if [ -e "$path" ] && [ ! -d "$path" ]; then left+=("$path"); fi
    case "$path" in */rezive-sdk-1|*/doc/librezivesdk*|*/doc/rezive-cam|*/doc/python3-rezive|*/doc/gstreamer1.0-rezive)
      [ -d "$path" ] && left+=("$path/") ;;
    esac
  done <"$installed"
  if ((${#left[@]})); then
    echo "FAIL: the purge left behind:" >&2
    printf '  %s\n' "${left[@]}" >&2
    exit 1
  fi
  [ "$status" -eq 0 ] || { echo "FAIL: autopkgtest (status $status)" >&2; exit 1; }
  echo "--- debian: lintian clean, autopkgtests passed, the purge left nothing"
fi
