#!/usr/bin/env bash
# Builds the release: one "DOD OVADOD.vst3" for x86-64 and arm64 Linux, built inside a Debian 11
# root folder so that it loads on any distribution with glibc 2.31 or later, and packaged as
#   dod-ovadod-0.1.0-linux.tar.gz      the bundle, both renderers, README, LICENSE, INSTALL
#   dod-ovadod_0.1.0_amd64.deb         for Debian, Ubuntu and their derivatives
#   dod-ovadod_0.1.0_arm64.deb
#   dod-ovadod-0.1.0-build-record.txt  what they were built from, and with (scripts/build-record.sh)
#   SHA256SUMS                         the four files' SHA-256, for sha256sum -c
# in build/release-artifacts/. Then checks them (the check stage below).
#
#   scripts/release.sh            everything: root, cmake, build, assemble, check
#   scripts/release.sh STAGE...   some stages only, in the order given
#   scripts/release.sh rebuild [RECORD]   a downloaded release's build record: see rebuild below
#
# Stages:
#   root      makes the Debian 11 root with debootstrap (from apt's Debian mirror) and installs the
#             build's packages in it, amd64 and :arm64, with Debian 11's aarch64 cross compiler;
#             kept in the cache folder (~/.cache/dod-ovadod/debian11-root) and reused
#   cmake     puts Debian 12's CMake and qemu-aarch64 into the root, once (Debian 11's CMake 3.18
#             is older than JUCE 8 and the presets need; its qemu 5.2 hangs the arm64 build), and
#             lists the packages they came from
#   build     the HEAD commit's files (not the work tree's changes), built for x86-64 and, cross,
#             for arm64 in the root: the link-time optimised bundle and renderer, and the host tests
#   assemble  the two-architecture bundle, the archive and the two Debian packages, the build record
#   check     the SHA256SUMS; the build record complete; the shipped binaries of the archive and both packages (tests/release/
#             check_binaries.py: a desktop's libraries only, the three entry points exported,
#             symbol versions within Debian 11's, no fused multiply-add on arm64); lintian; the
#             manifest; the x86-64 module and renderer in a root with a desktop's libraries only
#             (tests/release/desktop_root.py); the archive's renderers on this Debian 12, and in the
#             Debian 11 root for x86-64 and (under qemu) arm64, with the host tests there: every
#             render as the committed hashes say (tests/release/render_table.py)
#   rebuild   not in "everything": builds and assembles the same commit again from nothing, in a
#             second work folder (release-rebuild in the cache folder) seen at another path in the
#             root, without the compiler cache, under another umask and time zone, and checks the
#             new files against a build record: RECORD (a downloaded release's), or else the first
#             build's in build/release-artifacts/. As long as a first build. Before it builds, it
#             compares the toolchain with the record's, as compare does.
#   compare RECORD   not in "everything": sets up the root and the JUCE tree, and names every
#             package version (and JUCE tree) that differs from build record RECORD's
#
# Needs root (debootstrap, chroot, mounts); installs what it needs of Debian 12's: debootstrap,
# patchelf, qemu-user-static, lintian and binutils-aarch64-linux-gnu.
# Time stamps inside the artifacts are the commit's, for builds that give the same bytes.
set -euo pipefail

start_dir="$PWD"
repo_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$repo_root"
source scripts/lib.sh
source scripts/build-record.sh
CACHE_ROOT="$(dod_cache_dir)"
ROOT="$CACHE_ROOT/debian11-root"
SUITE=bullseye
MIRROR="$(debian_mirror)"
CMAKE_VERSION=3.25.1 # Debian 12's, which JUCE 8 and the presets need
VERSION="$(sed -n 's/^project(DodOvadod VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)"
OUT="$repo_root/build/release-artifacts"
RECORD="dod-ovadod-$VERSION-build-record.txt"
JOBS="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"

# Inside the root: /juce (the patched JUCE tree, read-only) and /build, which is $WORK: a copy of
# the commit (src/, its build folders under src/build/), the root's compiler cache, the check's files.
# The rebuild stage moves all of these, and sets the time zone, umask and compiler cache below.
WORK="$CACHE_ROOT/release-work"
ROOT_WORK=/build
ROOT_JUCE=/juce
ROOT_TZ=UTC
COMPILER_CACHE=on

log() { printf '\n[release] %s\n' "$*" >&2; }
fail() { printf '[release] error: %s\n' "$*" >&2; exit 1; }
[ "$(id -u)" -eq 0 ] || fail "needs root: debootstrap, chroot and bind mounts"

# Runs a command in the root (scripts/enter-root.sh: a mount namespace of its own, the mounts
# vanish with it), with a clean environment, $WORK at $ROOT_WORK and the JUCE tree at $ROOT_JUCE.
in_root() {
  mkdir -p "$WORK"
  local binds=(--bind "$WORK" "$ROOT_WORK")
  [ -z "${JUCE_DIR:-}" ] || binds+=(--bind "$JUCE_DIR" "$ROOT_JUCE")
  bash "$repo_root/scripts/enter-root.sh" "$ROOT" "${binds[@]}" -- /usr/bin/env -i \
    PATH=/opt/cmake/bin:/opt/qemu/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    HOME=/root LC_ALL=C.UTF-8 TZ="$ROOT_TZ" SOURCE_DATE_EPOCH="${SOURCE_DATE_EPOCH:-}" "$@"
}

# --- root ---------------------------------------------------------------------------------------
root_libraries=(
  libx11-dev libxrandr-dev libxinerama-dev libxext-dev libxcursor-dev libxtst-dev
  libfreetype-dev libfontconfig-dev libpng-dev libjpeg-dev zlib1g-dev
  libflac-dev libvorbis-dev libogg-dev libgtest-dev libgmock-dev
)
root_packages=(
  build-essential ninja-build pkg-config ccache file dpkg-dev fakeroot python3
  g++-aarch64-linux-gnu fonts-dejavu-core
  # dpkg-shlibdeps reads the arm64 package's Depends from the :arm64 C++ library's own files
  libstdc++6:arm64
  "${root_libraries[@]}" "${root_libraries[@]/%/:arm64}"
)

# What the build record must name at least (the check stage): the compilers, binutils, the C
# library and its headers for both processors, the libraries linked; CMake and qemu-aarch64.
record_root_packages=(
  gcc-10:amd64 g++-10:amd64 binutils:amd64 libc6:amd64 libc6-dev:amd64 linux-libc-dev:amd64
  libstdc++-10-dev:amd64 libstdc++6:amd64
  gcc-10-aarch64-linux-gnu:amd64 g++-10-aarch64-linux-gnu:amd64 binutils-aarch64-linux-gnu:amd64
  libc6-dev-arm64-cross:all linux-libc-dev-arm64-cross:all libstdc++-10-dev-arm64-cross:all
  libc6:arm64 libstdc++6:arm64 dpkg-dev:all tar:amd64 gzip:amd64
  "${root_libraries[@]/%/:amd64}" "${root_libraries[@]/%/:arm64}"
)
record_host_packages=(cmake:amd64 cmake-data:all qemu-user-static:amd64)

stage_root() {
  if [ -f "$ROOT/.dod-root" ] && [ "$(cat "$ROOT/.dod-root")" = "${root_packages[*]}" ]; then
    log "Debian 11 root: $ROOT (kept)"
    return
  fi
  command -v debootstrap > /dev/null \
    || { apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends debootstrap >&2; }
  if [ ! -x "$ROOT/usr/bin/apt-get" ]; then
    log "Debian 11 root: debootstrap $SUITE from $MIRROR"
    rm -rf "$ROOT.tmp"
    debootstrap --variant=minbase --arch=amd64 "$SUITE" "$ROOT.tmp" "$MIRROR" >&2
    mv "$ROOT.tmp" "$ROOT"
  fi
  log "Debian 11 root: installing the build's packages"
  cp /etc/resolv.conf "$ROOT/etc/resolv.conf"
  JUCE_DIR="" in_root dpkg --add-architecture arm64
  JUCE_DIR="" in_root apt-get update -qq
  JUCE_DIR="" in_root env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y --no-install-recommends "${root_packages[@]}" >&2
  JUCE_DIR="" in_root apt-get clean
  printf '%s\n' "${root_packages[*]}" > "$ROOT/.dod-root"
}

# --- cmake --------------------------------------------------------------------------------------
# Debian 11's CMake (3.18) is older than JUCE 8 and the presets need (3.22, 3.25). Building
# Debian 12's from source in the root takes over an hour on two busy cores, so the root gets
# Debian 12's own build instead, as this machine has it installed (packages cmake and cmake-data):
# its programs, the data folder and every library they load, Debian 12's C library with its loader
# included, under /opt/cmake. The programs are pointed at that loader and folder (patchelf), so
# they run beside Debian 11's libraries without touching them; the compilers, linkers and libraries
# that CMake runs and finds are all Debian 11's own.
# The packages it came from (the libraries' too: CPack writes the Debian packages with them) are
# listed in /opt/cmake/.dod-packages for the build record, and a change of any of them here makes
# the copy anew.
stage_cmake() {
  local version series="${CMAKE_VERSION%.*}" packages p lib libs
  version="$(dpkg-query -W -f='${Version}' cmake 2>/dev/null || true)"
  [ "${version%%-*}" = "$CMAKE_VERSION" ] || fail "needs Debian 12's cmake $CMAKE_VERSION here (scripts/setup.sh installs it)"
  # Every library the three programs load, their own dependencies included.
  mapfile -t libs < <(ldd /usr/bin/cmake /usr/bin/cpack /usr/bin/ctest | awk '/=> \//{print $3}' | sort -u)
  packages="$(host_packages_of /usr/bin/cmake "/usr/share/cmake-$series/Modules/CPack.cmake" "${libs[@]}" /lib64/ld-linux-x86-64.so.2)" \
    || fail "cannot tell which packages CMake's files come from"
  if [ "$(cat "$ROOT/opt/cmake/.dod-version" 2>/dev/null)" = "$version" ] \
     && [ "$(cat "$ROOT/opt/cmake/.dod-packages" 2>/dev/null)" = "$packages" ]; then
    log "CMake $version in the root (kept)"
    return
  fi
  command -v patchelf > /dev/null \
    || { apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends patchelf >&2; }
  log "CMake $version: Debian 12's, into the root's /opt/cmake"
  local dest="$ROOT/opt/cmake.tmp"
  rm -rf "$dest"
  mkdir -p "$dest/bin" "$dest/lib" "$dest/share"
  cp -a "/usr/share/cmake-$series" "$dest/share/"
  for p in cmake cpack ctest; do
    cp "/usr/bin/$p" "$dest/bin/$p"
  done
  for lib in "${libs[@]}"; do
    cp -L "$lib" "$dest/lib/"
  done
  cp -L /lib64/ld-linux-x86-64.so.2 "$dest/lib/"
  printf '%s\n' "$packages" > "$dest/.dod-packages"
  for p in cmake cpack ctest; do
    # RPATH, not RUNPATH: it applies to the libraries' own dependencies too.
    patchelf --set-interpreter /opt/cmake/lib/ld-linux-x86-64.so.2 --force-rpath --set-rpath /opt/cmake/lib "$dest/bin/$p"
  done
  rm -rf "$ROOT/opt/cmake"
  mv "$dest" "$ROOT/opt/cmake"
  JUCE_DIR="" in_root cmake --version | head -n1 >&2
  echo "$version" > "$ROOT/opt/cmake/.dod-version"
}

# Debian 11's qemu-aarch64 (5.2) hangs running the arm64 build's VST3 manifest helper: the
# program's main thread polls forever for a thread that waits on a lock (Debian 12's 7.2 runs it
# in a quarter of a second). The root gets Debian 12's statically linked qemu-aarch64 instead, in
# /opt/qemu/bin, ahead of the root's own programs on the PATH.
# Its package is listed in /opt/qemu/.dod-packages for the build record.
stage_qemu() {
  [ -x /usr/bin/qemu-aarch64-static ] \
    || { apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends qemu-user-static >&2; }
  local packages
  packages="$(host_packages_of /usr/bin/qemu-aarch64-static)" || fail "cannot tell which package qemu-aarch64-static is"
  if ! cmp -s /usr/bin/qemu-aarch64-static "$ROOT/opt/qemu/bin/qemu-aarch64" \
     || [ "$(cat "$ROOT/opt/qemu/.dod-packages" 2>/dev/null)" != "$packages" ]; then
    mkdir -p "$ROOT/opt/qemu/bin"
    cp /usr/bin/qemu-aarch64-static "$ROOT/opt/qemu/bin/qemu-aarch64.tmp"
    mv "$ROOT/opt/qemu/bin/qemu-aarch64.tmp" "$ROOT/opt/qemu/bin/qemu-aarch64"
    printf '%s\n' "$packages" > "$ROOT/opt/qemu/.dod-packages"
  fi
  JUCE_DIR="" in_root qemu-aarch64 --version | head -n1 >&2
}

# --- build --------------------------------------------------------------------------------------
# Folders of a build inside the root (under $ROOT_WORK) and on this machine (under $WORK).
presets=(package package-arm64)
module_dirs=(x86_64-linux aarch64-linux)
deb_arches=(amd64 arm64)
bundle_in() { built_bundle "$1/src/build/$2"; }

stage_build() {
  # A copy of the patched JUCE tree of its own: the shared one can be remade by a set-up run
  # elsewhere while this build reads it.
  local juce
  juce="$(bash scripts/setup.sh | tail -n1)"
  if [ "$(cat "$WORK/juce/.dod-patches" 2>/dev/null)" != "$(cat "$juce/.dod-patches" 2>/dev/null)" ]; then
    rm -rf "$WORK/juce"
    cp -a "$juce" "$WORK/juce.tmp"
    mv "$WORK/juce.tmp" "$WORK/juce"
  fi
  JUCE_DIR="$WORK/juce"
  export JUCE_DIR
  SOURCE_DATE_EPOCH="$(git log -1 --format=%ct)"
  export SOURCE_DATE_EPOCH
  [ -z "$(git status --porcelain --untracked-files=no)" ] \
    || log "note: the work tree has uncommitted changes; the release is built from HEAD ($(git rev-parse --short HEAD))"
  log "build: $(git rev-parse --short HEAD) for x86-64 and arm64 in the Debian 11 root"
  # A fresh copy of the commit; the build folders of the last run are kept (DOD_RELEASE_CLEAN=1
  # starts them afresh), so that an unchanged file is not compiled again.
  rm -rf "$WORK/src.new"
  mkdir -p "$WORK/src.new"
  git archive --format=tar HEAD | tar -x -C "$WORK/src.new"
  if [ -d "$WORK/src/build" ] && [ "${DOD_RELEASE_CLEAN:-0}" != "1" ]; then
    mv "$WORK/src/build" "$WORK/src.new/build"
    # The framework stamps its compile time (__DATE__ and __TIME__, which the compiler takes from
    # SOURCE_DATE_EPOCH) into one object, and its source never changes: a kept one would carry an
    # earlier commit's time into the renderer.
    find "$WORK/src.new/build" -name 'juce_core_CompilationTime.cpp.o' -delete
  fi
  rm -rf "$WORK/src"
  mv "$WORK/src.new" "$WORK/src"
  # The toolchain as the build finds it, for the build record (scripts/build-record.sh).
  record_toolchain "$ROOT" "$SUITE" "$JUCE_DIR" > "$WORK/toolchain.tmp"
  mv "$WORK/toolchain.tmp" "$WORK/toolchain"
  # The same paths in every build (/build/src, /juce), so that no build's folder ends up in the
  # binaries differently (the rebuild stage moves them, to show that none does). The root's own
  # compiler cache lives beside the builds.
  # A warning in our own files fails the compile (-Werror, DOD_WERROR).
  # (The build's own ccache launcher hashes paths relative to the clone.)
  local ccache="CCACHE_DIR=$ROOT_WORK/ccache CCACHE_MAXSIZE=4G"
  [ "$COMPILER_CACHE" = on ] || ccache="CCACHE_DISABLE=1"
  in_root bash -c '
    set -eo pipefail
    # CPack copies the modes of the built files and folders into the packages: 644 and 755,
    # whatever the umask of whoever runs the release.
    umask 022
    export '"$ccache"'
    export CMAKE_BUILD_PARALLEL_LEVEL='"$JOBS"' JUCE_DIR='"$ROOT_JUCE"'
    cd '"$ROOT_WORK"'/src
    for preset in '"${presets[*]}"'; do
      echo "--- $preset" >&2
      # The toolchain file keeps the emulator it first found: name the one in /opt/qemu outright.
      emulator=()
      case "$preset" in
        *arm64) emulator=("-DDOD_QEMU_AARCH64=$(command -v qemu-aarch64)") ;;
      esac
      cmake --preset "$preset" -DDOD_BUILD_TESTS=ON -DDOD_RELEASE_BASELINE=ON "${emulator[@]}" > /dev/null
      cmake --build --preset "$preset" && cmake --build "build/$preset" --target dod_host_tests
      # The built files on Debian 11: libraries, exports, symbol versions, manifest, render table.
      # The desktop root is left to the check stage, which runs it over the archive: a chroot
      # cannot make the mount namespace that root needs.
      ctest --test-dir "build/$preset" -L release -E "^release\.DesktopRoot$" --output-on-failure
      (cd "build/$preset" && cpack -G DEB > /dev/null)
    done
  ' >&2
}

# --- assemble -----------------------------------------------------------------------------------
stage_assemble() {
  # The commit built: git archive wrote it into the copy (.gitattributes).
  local commit
  commit="$(cat "$WORK/src/cmake/source-commit.txt")"
  [[ "$commit" =~ ^[0-9a-f]{40}$ ]] || fail "the build's copy names no commit ($commit): run the build stage first"
  SOURCE_DATE_EPOCH="$(git log -1 --format=%ct "$commit")"
  local name="dod-ovadod-$VERSION-linux" stage="$WORK/stage"
  local top="$stage/$name"
  rm -rf "$stage" "$OUT"
  mkdir -p "$top/bin" "$OUT"

  # One bundle: x86-64's, with arm64's module folder beside its own. The manifest (moduleinfo.json)
  # describes the plug-in, not the processor: both builds must have made the same.
  local x86_bundle arm_bundle
  x86_bundle="$(bundle_in "$WORK" package)"
  arm_bundle="$(bundle_in "$WORK" package-arm64)"
  cmp -s "$x86_bundle/Contents/Resources/moduleinfo.json" "$arm_bundle/Contents/Resources/moduleinfo.json" \
    || fail "the two builds' moduleinfo.json differ"
  cp -a "$x86_bundle" "$top/"
  cp -a "$arm_bundle/Contents/aarch64-linux" "$top/DOD OVADOD.vst3/Contents/"
  local i
  for i in 0 1; do
    local arch="${module_dirs[$i]%-linux}" build="$WORK/src/build/${presets[$i]}"
    mkdir -p "$top/bin/$arch"
    install -m 755 "$build/tools/render/ovadod-render" "$top/bin/$arch/ovadod-render"
  done
  in_root bash -c 'cd '"$ROOT_WORK/stage/$name"' && strip --strip-unneeded "DOD OVADOD.vst3/Contents/x86_64-linux/DOD OVADOD.so" bin/x86_64/ovadod-render &&
    aarch64-linux-gnu-strip --strip-unneeded "DOD OVADOD.vst3/Contents/aarch64-linux/DOD OVADOD.so" bin/aarch64/ovadod-render'
  mkdir -p "$top/man"
  cp "$WORK/src/build/package/tools/render/ovadod-render.1.gz" "$top/man/"
  # The commit's own files, as for the binaries, not the work tree's.
  cp "$WORK/src/README.md" "$top/README.md"
  cp "$WORK/src/LICENSE" "$top/LICENSE"
  sed "s/@VERSION@/$VERSION/g" "$WORK/src/packaging/INSTALL.in" > "$top/INSTALL"

  # Same bytes from the same commit: names sorted, owners and times fixed, gzip without a name or
  # time. The root's tar and gzip, which the build record lists, not this machine's.
  find "$top" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
  in_root bash -c 'set -o pipefail && cd '"$ROOT_WORK/stage"' && tar --sort=name --owner=0 --group=0 --numeric-owner \
       --mode=u+rwX,go+rX,go-w --mtime=@'"$SOURCE_DATE_EPOCH"' --format=gnu -cf - '"$name"' | gzip -9n > '"$name"'.tar.gz'
  mv "$stage/$name.tar.gz" "$OUT/"

  for i in 0 1; do
    cp "$WORK/src/build/${presets[$i]}/dod-ovadod_${VERSION}_${deb_arches[$i]}.deb" "$OUT/"
  done
  # What they were built from, and with (scripts/build-record.sh).
  record_write "$commit" "$SOURCE_DATE_EPOCH" "$WORK/toolchain" "$OUT/$name.tar.gz" "$OUT"/dod-ovadod_*.deb > "$OUT/$RECORD"
  # Names only, sorted: `sha256sum -c SHA256SUMS` in the folder a user downloaded them to.
  (cd "$OUT" && sha256sum -- "$RECORD" "$name.tar.gz" dod-ovadod_*.deb | LC_ALL=C sort -k 2 > SHA256SUMS)
  log "artifacts:"
  (cd "$OUT" && ls -l && cat SHA256SUMS) >&2
}

# --- check --------------------------------------------------------------------------------------
# Runs the host-level tests in the root against BUNDLE and prints their tally. A run that ran no
# test at all fails too (an unknown --gtest_ flag makes a test program print its help and exit 0).
host_tests() { # NAME BUNDLE COMMAND...
  local name="$1" bundle="$2" out="$WORK/check/host-tests-$1.log" status=0
  shift 2
  JUCE_DIR="" in_root env DOD_VST3_BUNDLE="$bundle" "$@" --gtest_brief=1 > "$out" 2>&1 || status=$?
  grep -E '^\[ *(PASSED|FAILED|SKIPPED) *\]|tests? ran' "$out" || true
  if [ "$status" -ne 0 ] || ! grep -Eq '^\[  PASSED  \] [1-9][0-9]* test' "$out"; then
    tail -n 40 "$out"
    echo "$name host tests FAILED in the Debian 11 root (exit $status)"
    return 1
  fi
}

# The render table (tests/release/render_table.py) against the committed hashes, by a renderer run
# through RUNNER...; the archive's files are at the same path in the root as here.
render_check() { # BUNDLE RUNNER... RENDERER
  python3 tests/release/render_table.py check --bundle "$1" --out "$WORK/check" -- "${@:2}"
}

host_test_filter='Factory.*:HostedInstance.*:ProgramState.*:HostReadback.*:HostChannel.*'

stage_check() {
  local name="dod-ovadod-$VERSION-linux" failed=0
  local top="$WORK/check/$name"
  # lintian for the packages; the arm64 module's disassembly needs the cross binutils.
  command -v lintian > /dev/null && command -v aarch64-linux-gnu-objdump > /dev/null \
    || { apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends lintian binutils-aarch64-linux-gnu >&2; }
  rm -rf "$WORK/check"
  mkdir -p "$WORK/check"
  tar -xzf "$OUT/$name.tar.gz" -C "$WORK/check"
  local bundle="$top/DOD OVADOD.vst3" arch deb

  log "check: SHA256SUMS"
  (cd "$OUT" && sha256sum --strict -c SHA256SUMS) || failed=1
  [ "$(awk '{ print $2 }' "$OUT/SHA256SUMS" | tr '\n' ' ')" = "$RECORD $name.tar.gz dod-ovadod_${VERSION}_amd64.deb dod-ovadod_${VERSION}_arm64.deb " ] \
    || { echo "SHA256SUMS does not name the build record, the archive and the two packages, sorted"; failed=1; }

  log "check: the build record"
  record_check "$OUT/$RECORD" "${record_root_packages[*]}" "${record_host_packages[*]}" \
    "$OUT/$name.tar.gz" "$OUT/dod-ovadod_${VERSION}_amd64.deb" "$OUT/dod-ovadod_${VERSION}_arm64.deb" || failed=1
  [ "$(record_value "$OUT/$RECORD" commit)" = "$(cat "$WORK/src/cmake/source-commit.txt")" ] \
    || { echo "the build record names another commit than the build's"; failed=1; }

  log "check: the Debian packages"
  for arch in "${deb_arches[@]}"; do
    deb="$OUT/dod-ovadod_${VERSION}_$arch.deb"
    dpkg-deb --field "$deb" Package Version Architecture Depends
    [ "$(dpkg-deb --field "$deb" Architecture)" = "$arch" ] || fail "$deb is not labelled $arch"
    [ -n "$(dpkg-deb --field "$deb" Depends)" ] || fail "$deb has no Depends"
    lintian --fail-on error,warning --tag-display-limit 0 "$deb" || { echo "lintian finds errors or warnings in $deb"; failed=1; }
    dpkg-deb -x "$deb" "$WORK/check/deb-$arch"
  done

  # Every shipped binary, in the archive and in the packages: the libraries it needs, the module's
  # exports, symbol versions within Debian 11's, no fused multiply-add on arm64.
  log "check: the shipped binaries"
  local i module_dir machine objdump
  for i in 0 1; do
    module_dir="${module_dirs[$i]}" machine="${module_dirs[$i]%-linux}" arch="${deb_arches[$i]}"
    objdump=objdump
    [ "$machine" = x86_64 ] || objdump="$machine-linux-gnu-objdump"
    python3 tests/release/check_binaries.py --baseline --objdump "$objdump" \
      --module "$bundle/Contents/$module_dir/DOD OVADOD.so" --renderer "$top/bin/$machine/ovadod-render" || failed=1
    python3 tests/release/check_binaries.py --baseline --objdump "$objdump" \
      --module "$WORK/check/deb-$arch/usr/lib/vst3/DOD OVADOD.vst3/Contents/$module_dir/DOD OVADOD.so" \
      --renderer "$WORK/check/deb-$arch/usr/bin/ovadod-render" || failed=1
  done
  cmp "$bundle/Contents/Resources/moduleinfo.json" tests/release/golden/moduleinfo.json \
    || { echo "the bundle's moduleinfo.json differs from tests/release/golden/moduleinfo.json"; failed=1; }

  log "check: a stock desktop's libraries only (tests/release/desktop_root.py)"
  python3 tests/release/desktop_root.py --bundle "$bundle" --renderer "$top/bin/x86_64/ovadod-render" \
    --probe "$WORK/src/build/package/tests/release/dod_load_probe" --cache "$CACHE_ROOT" || failed=1

  # A newer distribution than the build's: the archive's own renderer and bundle, run here.
  log "check: Debian 12, x86-64: the archive's renderer and bundle, renders"
  render_check "$bundle" "$top/bin/x86_64/ovadod-render" || failed=1

  local root_entry=(bash scripts/enter-root.sh "$ROOT" --bind "$WORK" "$WORK" --)
  log "check: Debian 11, x86-64: host tests and renders through the release bundle"
  host_tests x86-64 "$ROOT_WORK/check/$name/DOD OVADOD.vst3" "$ROOT_WORK/src/build/package/tests/dod_host_tests" || failed=1
  render_check "$bundle" "${root_entry[@]}" "$top/bin/x86_64/ovadod-render" || failed=1

  # The arm64 programs run on the root's :arm64 C and C++ libraries, as in the build.
  log "check: Debian 11, arm64 under qemu-aarch64: host tests and renders through the release bundle"
  host_tests arm64 "$ROOT_WORK/check/$name/DOD OVADOD.vst3" qemu-aarch64 "$ROOT_WORK/src/build/package-arm64/tests/dod_host_tests" \
    --gtest_filter="$host_test_filter" || failed=1
  render_check "$bundle" "${root_entry[@]}" /opt/qemu/bin/qemu-aarch64 "$top/bin/aarch64/ovadod-render" || failed=1

  [ "$failed" -eq 0 ] || fail "a check failed (above)"
  log "check passed"
}

# --- compare and rebuild ------------------------------------------------------------------------
# A build record (scripts/build-record.sh) names the commit a release was built from and the
# toolchain it was built with. The compare stage sets up the root, its CMake and qemu and the JUCE
# tree as a build would, then sets their versions against the record's and names every difference:
# a rebuild with another toolchain may give other bytes for that reason alone, and is told so
# before it starts, not by a failed hash an hour later. TOOLCHAIN says "same" or "other".
compare_toolchain() { # RECORD [ITS NAME]
  local record="$1" name="${2:-$1}" here="$CACHE_ROOT/toolchain-here" juce
  stage_root
  juce="$(bash scripts/setup.sh | tail -n1)" # installs Debian 12's CMake too, on a new machine
  stage_cmake
  stage_qemu
  record_toolchain "$ROOT" "$SUITE" "$juce" > "$here"
  TOOLCHAIN=same
  if record_compare "$record" "$here" > "$here.differences"; then
    log "toolchain: the same as $name says, package for package"
    return
  fi
  TOOLCHAIN=other
  log "toolchain: $(wc -l < "$here.differences") difference(s) from $name:"
  cat "$here.differences" >&2
  log "a build with this toolchain may give files other than the release's because of these alone;"
  log "README.md, \"Rebuild the same bytes\", says how to get the record's versions"
}

# Whether RECORD names the commit checked out (HEAD, which the build takes); says so if not.
record_commit_is_head() {
  local commit head
  commit="$(record_value "$1" commit)"
  head="$(git rev-parse HEAD)"
  [ "$commit" = "$head" ] && return
  log "$1 is of commit ${commit:-(none)}, this checkout is at $head: git checkout $commit"
  return 1
}

# Exits with 1 when the toolchain differs.
stage_compare() {
  record_commit_is_head "$1" || log "note: a rebuild from this record needs that commit checked out first"
  compare_toolchain "$1"
  [ "$TOOLCHAIN" = same ] || exit 1
}

# The commit alone must fix the artifacts' bytes. So: the build and assemble stages again, from
# nothing and with everything a build could pick up from its surroundings changed: a second work
# folder (no build folders, a fresh copy of JUCE), seen at other paths in the root, no compiler
# cache, umask 077 and a time zone 14 hours from UTC (and a later time of day, as it runs later).
# Then the new files and build record against RECORD's (a downloaded release's), or the first
# build's in build/release-artifacts/; the toolchains are compared first (stage_compare).
stage_rebuild() {
  local given="${1:-$OUT/$RECORD}" record="$CACHE_ROOT/rebuild-record.txt"
  [ -f "$given" ] || fail "no build record $given to compare with: run the build and assemble stages first, or name a release's"
  record_commit_is_head "$given" || fail "a rebuild needs the record's commit checked out"
  cp "$given" "$record"
  compare_toolchain "$record" "$given"
  WORK="$CACHE_ROOT/release-rebuild"
  OUT="$WORK/artifacts"
  ROOT_WORK=/run/rebuild/work
  ROOT_JUCE=/run/rebuild/framework/JUCE
  COMPILER_CACHE=off
  export TZ=LINT-14 # POSIX form: 14 hours east of UTC, with or without time zone data
  ROOT_TZ="$TZ"
  umask 077
  log "rebuild: in $WORK (in the root: $ROOT_WORK, $ROOT_JUCE), no compiler cache, umask $(umask), TZ=$TZ, $(date '+%F %T %Z')"
  rm -rf "$WORK"
  mkdir -p "$WORK"
  stage_build
  stage_assemble
  log "rebuild: the new files against $given"
  awk '$1 == "file" { print $3 "  " $2 }' "$record" > "$WORK/record.sha256"
  if (cd "$OUT" && sha256sum --strict -c "$WORK/record.sha256") >&2; then
    if cmp -s "$record" "$OUT/$RECORD"; then
      log "rebuild: the same bytes, and the same build record"
    else
      log "rebuild: the same bytes, with a toolchain that differs from the record's (above)"
    fi
    return
  fi
  diff -u "$record" "$OUT/$RECORD" >&2 || true
  [ "$TOOLCHAIN" = same ] \
    || fail "the rebuild's files differ from the record's; so does the toolchain (above), which may be why"
  fail "the rebuild's files differ from the record's, with the same toolchain and commit (diffoscope FIRST REBUILT says where)"
}

stage_names=(root cmake build assemble check compare rebuild)

run_stage() { # STAGE [RECORD]
  case "$1" in
    root) stage_root ;;
    cmake) stage_cmake && stage_qemu ;;
    build) stage_build ;;
    assemble) stage_assemble ;;
    check) stage_check ;;
    compare)
      [ -n "${2:-}" ] || fail "compare needs a build record: scripts/release.sh compare RECORD"
      stage_compare "$2"
      ;;
    rebuild) stage_rebuild "${2:-}" ;;
    *) fail "no stage '$1' (${stage_names[*]})" ;;
  esac
}

main() {
  local stages=() records=() i
  [ "$#" -gt 0 ] || set -- root cmake build assemble check
  # compare and rebuild take a build record after them (a path, as given where this was started).
  while [ "$#" -gt 0 ]; do
    stages+=("$1")
    records+=("")
    if [[ "$1" =~ ^(compare|rebuild)$ ]] && [ "$#" -gt 1 ] && [[ ! " ${stage_names[*]} " =~ \ $2\  ]]; then
      case "$2" in
        /*) records[-1]="$2" ;;
        *) records[-1]="$start_dir/$2" ;;
      esac
      shift
    fi
    shift
  done
  for i in "${!stages[@]}"; do
    local start=$SECONDS
    run_stage "${stages[$i]}" "${records[$i]}"
    log "stage ${stages[$i]}: $((SECONDS - start)) s"
  done
}

# On one line: bash reads a script as it runs it, and an edit during a run must not be read.
main "$@"; exit
