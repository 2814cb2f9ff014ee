#!/usr/bin/env bash
# Builds the release packages: a .deb (bundle in /usr/lib/vst3, renderer in /usr/bin, licence and
# README in /usr/share/doc/dod-ovadod) and a .tar.gz of the same files, into build/package/.
#
# With --check it then runs lintian over the .deb (no error and no warning allowed), installs it
# on this machine, loads the plug-in from /usr/lib/vst3 through the host-level tests (built by
# scripts/test.sh's release stage), checks the package's file list, and removes the package again.
set -euo pipefail
source "$(dirname "$0")/env.sh"
source "$repo_root/scripts/lib.sh"

cmake --preset package
cmake --build --preset package -j "$CMAKE_BUILD_PARALLEL_LEVEL"
cpack --preset package
# The shipped files' checks, on the link-time optimised build the package holds.
[ "${1:-}" != "--check" ] || ctest --preset package

deb="$(ls build/package/dod-ovadod_*.deb)"
# The bundle's module folder is named after the processor it was built for (x86_64-linux,
# aarch64-linux, ...).
module_dir="$(cd "$(built_bundle build/package)/Contents" && ls -d ./*-linux | cut -c3-)"
echo "Package: $deb"
ls -l build/package/dod-ovadod_* | sed 's/^/  /'
[ "${1:-}" = "--check" ] || exit 0

fail() { echo "package check: $*" >&2; exit 1; }

if dpkg-query -W -f='${Status}' dod-ovadod 2>/dev/null | grep -q 'install ok installed'; then
  fail "dod-ovadod is already installed here; remove it before checking a fresh package"
fi

echo "--- control fields"
dpkg-deb --field "$deb" Package Version Architecture Maintainer Depends Section
for field in Package Version Architecture Maintainer Depends Description; do
  [ -n "$(dpkg-deb --field "$deb" "$field")" ] || fail "empty control field $field"
done
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/package/CMakeCache.txt)"
[ "$(dpkg-deb --field "$deb" Version)" = "$version" ] || fail "the package's version is not the project's, $version"

echo "--- lintian (Debian's package checker): no error, no warning"
lintian --fail-on error,warning --tag-display-limit 0 "$deb" || fail "lintian finds errors or warnings in the package"

as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "./$deb" > /dev/null
trap 'as_root apt-get purge -y dod-ovadod > /dev/null 2>&1 || true' EXIT

echo "--- files"
expected="/usr/bin/ovadod-render
/usr/lib/vst3/DOD OVADOD.vst3/Contents/Resources/moduleinfo.json
/usr/lib/vst3/DOD OVADOD.vst3/Contents/$module_dir/DOD OVADOD.so
/usr/share/doc/dod-ovadod/README
/usr/share/doc/dod-ovadod/changelog.gz
/usr/share/doc/dod-ovadod/copyright
/usr/share/man/man1/ovadod-render.1.gz"
actual="$(dpkg -L dod-ovadod | while IFS= read -r f; do [ -f "$f" ] && printf '%s\n' "$f"; done | sort)"
printf '%s\n' "$actual"
[ "$actual" = "$expected" ] || fail "the package's files differ from the intended list"

installed_so="/usr/lib/vst3/DOD OVADOD.vst3/Contents/$module_dir/DOD OVADOD.so"
file "$installed_so" | grep -q ', stripped' || fail "the installed plug-in is not stripped"
echo "Shipped module: $(stat -c %s "$installed_so") bytes, stripped"

echo "--- a host finds it in /usr/lib/vst3"
DOD_VST3_BUNDLE="/usr/lib/vst3/DOD OVADOD.vst3" build/release/tests/dod_host_tests --gtest_brief=1
/usr/bin/ovadod-render --info

echo "--- removal"
as_root apt-get purge -y dod-ovadod > /dev/null
trap - EXIT
[ ! -e "/usr/lib/vst3/DOD OVADOD.vst3" ] || fail "the bundle is still there after removal"
[ ! -e /usr/bin/ovadod-render ] || fail "the renderer is still there after removal"
echo "package check passed"
