#!/usr/bin/env bash
# Sets everything up on a fresh Debian 12 machine, builds, and runs the whole test suite: the
# release build's tests; the same suite under AddressSanitizer and UndefinedBehaviorSanitizer;
# the concurrency stress test under ThreadSanitizer; last the Debian package, installed, loaded
# from /usr/lib/vst3 and removed again. DOD_SKIP_SANITIZERS=1 and DOD_SKIP_PACKAGE=1 leave those
# stages out (a quick local loop).
set -euo pipefail
source "$(dirname "$0")/env.sh"

# The editor's host-level tests open real windows: without a display, run under a virtual one.
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$repo_root/scripts/test.sh" "$@"
fi

stage() { printf '\n=== %s ===\n' "$*"; }

stage "release build and tests"
cmake --preset release
cmake --build --preset release -j "$CMAKE_BUILD_PARALLEL_LEVEL"
ctest --preset release

if [ "${DOD_SKIP_SANITIZERS:-0}" != "1" ]; then
  stage "AddressSanitizer + UndefinedBehaviorSanitizer: the whole suite"
  cmake --preset asan
  cmake --build --preset asan -j "$CMAKE_BUILD_PARALLEL_LEVEL"
  ctest --preset asan

  stage "ThreadSanitizer: concurrency stress"
  cmake --preset tsan
  cmake --build --preset tsan -j "$CMAKE_BUILD_PARALLEL_LEVEL"
  ctest --preset tsan
fi

if [ "${DOD_SKIP_PACKAGE:-0}" != "1" ]; then
  stage "Debian package: build, install, load from /usr/lib/vst3, remove"
  bash "$repo_root/scripts/package.sh" --check
fi
