#!/usr/bin/env bash
# Checks the release's build record (scripts/build-record.sh) on a made-up root folder and JUCE
# tree: the record is complete, sorted and the same wherever it is written; its check finds what
# is missing or wrong; and the comparison of toolchains names every difference. No network, no root.
set -euo pipefail
source "$(dirname "$0")/../../scripts/build-record.sh"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
failed() {
  printf 'FAIL %s\n' "$1"
  failures=$((failures + 1))
}

# A root: a dpkg database (one package removed, its configuration left: not installed), and the
# lists of what the cmake stage copied from this machine. A JUCE tree. Two released files.
make_root() { # FOLDER
  mkdir -p "$1/var/lib/dpkg" "$1/opt/cmake" "$1/opt/qemu"
  printf 'amd64\narm64\n' > "$1/var/lib/dpkg/arch"
  local package arch version status
  while read -r package arch version status; do
    printf 'Package: %s\nStatus: %s\nArchitecture: %s\nMulti-Arch: %s\nVersion: %s\nMaintainer: nobody\nDescription: x\n\n' \
      "$package" "${status//_/ }" "$arch" "$([ "$arch" = all ] && echo foreign || echo same)" "$version"
  done > "$1/var/lib/dpkg/status" <<'PACKAGES'
gcc-10 amd64 10.2.1-6 install_ok_installed
libc6 amd64 2.31-13+deb11u11 install_ok_installed
libc6 arm64 2.31-13+deb11u11 install_ok_installed
libc6-dev-arm64-cross all 2.31-9cross4 install_ok_installed
nano amd64 5.4-2 deinstall_ok_config-files
PACKAGES
  printf 'cmake-data:all 3.25.1-1\ncmake:amd64 3.25.1-1\n' > "$1/opt/cmake/.dod-packages"
  printf 'qemu-user-static:amd64 1:7.2+dfsg-7\n' > "$1/opt/qemu/.dod-packages"
}
make_root "$work/root"
mkdir -p "$work/juce/debian" "$work/juce/modules"
printf 'juce (8.0.6+ds-2) unstable; urgency=medium\n' > "$work/juce/debian/changelog"
printf 'int x;\n' > "$work/juce/modules/a.cpp"
mkdir -p "$work/out"
printf 'archive' > "$work/out/b.tar.gz"
printf 'package' > "$work/out/a_amd64.deb"
commit=0123456789abcdef0123456789abcdef01234567

record_toolchain "$work/root" bullseye "$work/juce" > "$work/toolchain"
record_write "$commit" 1765000000 "$work/toolchain" "$work/out/b.tar.gz" "$work/out/a_amd64.deb" > "$work/record"
required="gcc-10:amd64 libc6:amd64 libc6:arm64 libc6-dev-arm64-cross:all"
host="cmake:amd64 cmake-data:all qemu-user-static:amd64"

# --- complete and sorted ------------------------------------------------------------------------
check_output="$(record_check "$work/record" "$required" "$host" "$work/out/b.tar.gz" "$work/out/a_amd64.deb")" \
  || failed "a complete record fails its check: $check_output"
for line in "commit $commit" "source-date-epoch 1765000000" "root-suite bullseye" \
  "root-package libc6:arm64 2.31-13+deb11u11" "root-package libc6-dev-arm64-cross:all 2.31-9cross4" \
  "host-package qemu-user-static:amd64 1:7.2+dfsg-7" "juce-source-package juce 8.0.6+ds-2" \
  "file a_amd64.deb $(printf package | sha256sum | cut -d' ' -f1)"; do
  grep -qxF "$line" "$work/record" || failed "the record lacks: $line"
done
grep -q '^juce-tree-sha256 [0-9a-f]\{64\}$' "$work/record" || failed "the record has no hash of the JUCE tree"
! grep -q nano "$work/record" || failed "a package removed from the root is in the record"

# The same record from another folder, with the files named in another order; another record when
# one byte of the JUCE tree differs.
cp -a "$work/root" "$work/root2"
cp -a "$work/juce" "$work/juce2"
cp -a "$work/out" "$work/out2"
touch -d @0 "$work/juce2/modules/a.cpp"
record_toolchain "$work/root2" bullseye "$work/juce2" > "$work/toolchain2"
record_write "$commit" 1765000000 "$work/toolchain2" "$work/out2/a_amd64.deb" "$work/out2/b.tar.gz" > "$work/record2"
cmp -s "$work/record" "$work/record2" || failed "the record depends on where or in which order it is written: $(diff "$work/record" "$work/record2")"
printf 'int y;\n' > "$work/juce2/modules/a.cpp"
[ "$(tree_sha256 "$work/juce")" != "$(tree_sha256 "$work/juce2")" ] || failed "the JUCE tree's hash misses a changed file"

# --- the check finds what is wrong --------------------------------------------------------------
# CASE SED-SCRIPT EXPECTED: the record edited by the script fails its check, saying EXPECTED.
expect_check_fails() {
  sed "$2" "$work/record" > "$work/bad"
  local out
  if out="$(record_check "$work/bad" "$required" "$host" "$work/out/b.tar.gz" "$work/out/a_amd64.deb")"; then
    failed "$1: the check passes"
  elif [[ "$out" != *"$3"* ]]; then
    failed "$1: the check says '$out', not '$3'"
  fi
}
expect_check_fails "unsorted" '1{h;d};2{G}' "not sorted"
expect_check_fails "no commit" '/^commit /d' "not one 'commit' line"
expect_check_fails "a short commit" 's/^commit \(.\{12\}\).*/commit \1/' "an unknown line"
expect_check_fails "no C library for arm64" '/libc6:arm64/d' "no root-package libc6:arm64"
expect_check_fails "no CMake" '/host-package cmake:amd64/d' "no host-package cmake:amd64"
expect_check_fails "a wrong hash" 's/^\(file a_amd64.deb \).*/\1'"$(printf other | sha256sum | cut -d' ' -f1)"'/' "no file line with a_amd64.deb"
expect_check_fails "a file not released" '$a file z.deb '"$(printf z | sha256sum | cut -d' ' -f1)" "other files than the 2 released"
expect_check_fails "a stray line" '$a built-on some-machine' "an unknown line: built-on some-machine"

# --- the toolchains compared --------------------------------------------------------------------
out="$(record_compare "$work/record" "$work/toolchain")" || failed "the record's own toolchain differs from it: $out"

# Here: gcc-10 held back, libc6:arm64 gone, a package more, another qemu and another JUCE tree.
sed -e 's/^\(root-package gcc-10:amd64\) .*/\1 10.2.1-5/' -e '/libc6:arm64/d' \
  -e 's/^\(host-package qemu-user-static:amd64\) .*/\1 1:7.2+dfsg-7+deb12u7/' \
  -e 's/^juce-tree-sha256 .*/juce-tree-sha256 '"$(printf x | sha256sum | cut -d' ' -f1)"'/' \
  "$work/toolchain" > "$work/moved"
echo "root-package ccache:amd64 4.2-1" >> "$work/moved"
expected="  host-package qemu-user-static:amd64: 1:7.2+dfsg-7 in the record, 1:7.2+dfsg-7+deb12u7 here
  juce-tree-sha256: $(grep '^juce-tree-sha256' "$work/record" | cut -d' ' -f2) in the record, $(printf x | sha256sum | cut -d' ' -f1) here
  root-package ccache:amd64: not in the record, 4.2-1 here
  root-package gcc-10:amd64: 10.2.1-6 in the record, 10.2.1-5 here
  root-package libc6:arm64: 2.31-13+deb11u11 in the record, missing here"
if out="$(record_compare "$work/record" "$work/moved")"; then
  failed "a moved toolchain compares as the same"
elif [ "$out" != "$expected" ]; then
  failed "$(printf 'the differences named:\n%s\nexpected:\n%s' "$out" "$expected")"
fi

if [ "$failures" -gt 0 ]; then
  echo "build record: $failures case(s) failed"
  exit 1
fi
echo "build record: all cases pass"
