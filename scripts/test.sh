#!/usr/bin/env bash
# Sets everything up on a fresh Debian 12 machine, checks the formatting, builds, and runs the
# whole test suite: the release build's tests; the same suite under AddressSanitizer and UndefinedBehaviorSanitizer;
# the concurrency stress test under ThreadSanitizer; the arm64 cross build, whose renders under
# qemu must match x86-64's to the bit; last the Debian package, installed, loaded from
# /usr/lib/vst3 and removed again. DOD_SKIP_SANITIZERS=1, DOD_SKIP_ARM64=1 and DOD_SKIP_PACKAGE=1
# leave those stages out (a quick local loop).
set -euo pipefail
source "$(dirname "$0")/env.sh"

# The editor's host-level tests open real windows: without a display, run under a virtual one.
# -noreset: by default the server resets whenever its last client leaves, and a test connecting
# during the reset (tests run two at a time) is refused or cut off, killed by SIGPIPE.
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" bash "$repo_root/scripts/test.sh" "$@"
fi

stage() { printf '\n=== %s ===\n' "$*"; }
bundle_of() { printf '%s/build/%s/DodOvadod_artefacts/Release/VST3/DOD OVADOD.vst3' "$repo_root" "$1"; }
as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo --preserve-env=DOD_CACHE_DIR,XDG_CACHE_HOME "$@"; fi; }
configure_build_test() {
  cmake --preset "$1"
  cmake --build --preset "$1" -j "$CMAKE_BUILD_PARALLEL_LEVEL"
  ctest --preset "$1"
}

stage "formatting: the C++ sources match .clang-format; no file names a package archive host"
bash "$repo_root/scripts/check-format.sh"

stage "shell helpers: scripts/lib.sh reads apt's sources"
bash "$repo_root/tests/scripts/apt-sources-tests.sh"

stage "release build and tests"
configure_build_test release

stage "a stock desktop's libraries only: the module loads and unloads, the renderer renders"
as_root bash "$repo_root/scripts/desktop-root.sh" check "$(bundle_of release)" \
  build/release/tools/render/ovadod-render build/release/tests/release/dod_load_probe

if [ "${DOD_SKIP_SANITIZERS:-0}" != "1" ]; then
  stage "AddressSanitizer + UndefinedBehaviorSanitizer: the whole suite"
  configure_build_test asan

  stage "ThreadSanitizer: concurrency stress"
  configure_build_test tsan
fi

if [ "${DOD_SKIP_ARM64:-0}" != "1" ]; then
  stage "arm64: cross build; renders under qemu bit-identical to x86-64's"
  bash "$repo_root/scripts/cross-arm64.sh"
fi

if [ "${DOD_SKIP_PACKAGE:-0}" != "1" ]; then
  stage "Debian package: build, install, load from /usr/lib/vst3, remove"
  bash "$repo_root/scripts/package.sh" --check
fi
