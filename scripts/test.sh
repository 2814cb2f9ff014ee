#!/usr/bin/env bash
# Sets everything up on a fresh Debian 12 machine, builds, and runs the whole test suite.
set -euo pipefail
source "$(dirname "$0")/env.sh"

cmake --preset release
cmake --build --preset release -j "$CMAKE_BUILD_PARALLEL_LEVEL"

# The editor's host-level tests open real windows: without a display, give them a virtual one.
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" ctest --preset release
fi
ctest --preset release
