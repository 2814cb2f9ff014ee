#!/usr/bin/env bash
# Sets everything up on a fresh Debian 12 machine, builds, and runs the whole test suite.
set -euo pipefail
source "$(dirname "$0")/env.sh"

cmake --preset release
cmake --build --preset release -j "$CMAKE_BUILD_PARALLEL_LEVEL"
ctest --preset release
