#!/usr/bin/env bash
# Sets everything up on a fresh Debian 12 machine, checks the formatting, builds, and runs the
# whole test suite: the release build's tests, its shipped files' checks among them (ctest -L
# release: the module and renderer in a root with only a stock desktop's libraries too); the same
# suite under AddressSanitizer and UndefinedBehaviorSanitizer; the concurrency stress test under
# ThreadSanitizer; the arm64 cross build, its checks and renders under qemu; last the Debian
# package, checked, installed, loaded from /usr/lib/vst3 and removed again.
# DOD_SKIP_SANITIZERS=1, DOD_SKIP_ARM64=1 and DOD_SKIP_PACKAGE=1 leave those stages out;
# scripts/test.sh --quick runs the release build and its tests alone.
set -euo pipefail
# --quick: the release build and its tests only, with what is installed (no apt, no package, no
# new package architecture): the loop while working. The plain command is the full gate CI runs.
[ "${1:-}" != "--quick" ] || export DOD_NO_APT=1
source "$(dirname "$0")/env.sh"

# The editor's host-level tests open real windows: without a display, run under a virtual one.
# -noreset: by default the server resets whenever its last client leaves, and a test connecting
# during the reset (tests run two at a time) is refused or cut off, killed by SIGPIPE.
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" bash "$repo_root/scripts/test.sh" "$@"
fi

stage() { printf '\n=== %s ===\n' "$*"; }
# Configure, build and test: the CMake workflow preset of that name (CMakePresets.json).
configure_build_test() {
  cmake --workflow --preset "$1"
}

if [ "${1:-}" = "--quick" ]; then
  stage "release build and tests"
  configure_build_test release
  exit 0
fi

stage "formatting: the C++ sources match .clang-format; no file names a package archive host"
bash "$repo_root/scripts/check-format.sh"

stage "shell helpers: scripts/lib.sh reads apt's sources; the release's build record"
bash "$repo_root/tests/scripts/apt-sources-tests.sh"
bash "$repo_root/tests/scripts/build-record-tests.sh"

# The arm64 stage's :arm64 libraries hold the machine's own C library to their version, and
# installing them can upgrade its headers. Installed after the other stages had built, that left
# every entry those stages put in the compiler cache stale for the next run; installed first, the
# headers stay the same from run to run.
if [ "${DOD_SKIP_ARM64:-0}" != "1" ]; then
  stage "arm64 packages, before anything is built"
  bash "$repo_root/scripts/setup.sh" --arm64 > /dev/null
fi

stage "release build and tests"
configure_build_test release

if [ "${DOD_SKIP_SANITIZERS:-0}" != "1" ]; then
  stage "AddressSanitizer + UndefinedBehaviorSanitizer: the whole suite"
  configure_build_test asan

  stage "ThreadSanitizer: concurrency stress"
  configure_build_test tsan
fi

if [ "${DOD_SKIP_ARM64:-0}" != "1" ]; then
  stage "arm64: cross build; its checks and renders under qemu, as the committed hashes say"
  bash "$repo_root/scripts/cross-arm64.sh"
fi

if [ "${DOD_SKIP_PACKAGE:-0}" != "1" ]; then
  stage "Debian package: build, install, load from /usr/lib/vst3, remove"
  bash "$repo_root/scripts/package.sh" --check
fi
