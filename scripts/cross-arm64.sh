#!/usr/bin/env bash
# The arm64 build on this x86-64 Debian 12: the plug-in and the renderer cross-compiled with GCC's
# aarch64 cross compiler against the :arm64 libraries (setup.sh --arm64 installs them), without
# a single compiler warning; then the shipped files' checks (ctest -L release) with the arm64
# programs under qemu-aarch64: the render table must match the committed hashes to the bit.
set -euo pipefail
source "$(dirname "$0")/env.sh"
source scripts/lib.sh
bash scripts/setup.sh --arm64 > /dev/null

# A warning in our own files fails the compile (-Werror, DOD_WERROR).
cmake --preset arm64
cmake --build --preset arm64 -j "$CMAKE_BUILD_PARALLEL_LEVEL"

arm_bundle="$(built_bundle build/arm64)"
file "$arm_bundle/Contents/aarch64-linux/DOD OVADOD.so" | grep -q 'ARM aarch64' \
  || { echo "arm64: the bundle holds no aarch64 module" >&2; exit 1; }
# The shipped files' checks: libraries, exports, no fused multiply-add, the committed manifest,
# the module loading and unloading, and the render table against the committed hashes, the
# programs running under qemu.
ctest --preset arm64
