#!/usr/bin/env bash
# The arm64 build on this x86-64 Debian 12: the plug-in and the renderer cross-compiled with GCC's
# aarch64 cross compiler against the :arm64 libraries (setup.sh --arm64 installs them), without
# a single compiler warning; then the shipped files' checks (ctest -L release) with the arm64
# programs under qemu-aarch64: the render table must match the committed hashes to the bit.
set -euo pipefail
source "$(dirname "$0")/env.sh"
bash scripts/setup.sh --arm64 > /dev/null

log="build/arm64-build.log"
mkdir -p build
cmake --preset arm64 2>&1 | tee "$log"
cmake --build --preset arm64 -j "$CMAKE_BUILD_PARALLEL_LEVEL" 2>&1 | tee -a "$log"
# Our own files must compile without a warning (ccache replays a cached compile's warnings, so a
# warm build shows them too). The framework's own warnings are not ours to fix: the build reaches
# its sources through build/arm64/juce-source, so a compiler names them by that path.
if grep 'warning:' "$log" | grep -v -E '(^|/)juce-source/' | grep -v -F "$JUCE_DIR/"; then
  echo "arm64: the cross build has warnings (above)" >&2
  exit 1
fi

arm_bundle="build/arm64/DodOvadod_artefacts/Release/VST3/DOD OVADOD.vst3"
file "$arm_bundle/Contents/aarch64-linux/DOD OVADOD.so" | grep -q 'ARM aarch64' \
  || { echo "arm64: the bundle holds no aarch64 module" >&2; exit 1; }
# The shipped files' checks: libraries, exports, no fused multiply-add, the committed manifest,
# the module loading and unloading, and the render table against the committed hashes, the
# programs running under qemu.
ctest --test-dir build/arm64 -L release --output-on-failure
