#!/usr/bin/env bash
# The arm64 build on this x86-64 Debian 12: the plug-in and the renderer cross-compiled with GCC's
# aarch64 cross compiler against the :arm64 libraries (setup.sh --arm64 installs them), without
# a single compiler warning; then the render table (scripts/render-table.sh) rendered by the arm64
# renderer and bundle under qemu-aarch64 and by the x86-64 release build, which must agree to
# the bit. The x86-64 side is build/release (scripts/test.sh's first stage), built here if missing.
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

cmake --build --preset release -j "$CMAKE_BUILD_PARALLEL_LEVEL" --target DodOvadod_VST3 ovadod-render 2> /dev/null \
  || { cmake --preset release > /dev/null && cmake --build --preset release -j "$CMAKE_BUILD_PARALLEL_LEVEL" --target DodOvadod_VST3 ovadod-render; }

arm_bundle="build/arm64/DodOvadod_artefacts/Release/VST3/DOD OVADOD.vst3"
x86_bundle="build/release/DodOvadod_artefacts/Release/VST3/DOD OVADOD.vst3"
file "$arm_bundle/Contents/aarch64-linux/DOD OVADOD.so" | grep -q 'ARM aarch64' \
  || { echo "arm64: the bundle holds no aarch64 module" >&2; exit 1; }
cmp "$arm_bundle/Contents/Resources/moduleinfo.json" "$x86_bundle/Contents/Resources/moduleinfo.json" \
  || { echo "arm64: the bundle's moduleinfo.json differs from x86-64's" >&2; exit 1; }
# No fused multiply-add anywhere in the module: the output is defined without contraction.
# Into a file first: grep -q stops at the first match, and under pipefail the disassembler's
# broken pipe would make a match look like none.
aarch64-linux-gnu-objdump -d "$arm_bundle/Contents/aarch64-linux/DOD OVADOD.so" > build/arm64-module.dis
if grep -Em5 $'\t''f(n?madd|n?msub|mla|mls)[[:space:]]' build/arm64-module.dis; then
  echo "arm64: the module has fused multiply-add instructions (above)" >&2
  exit 1
fi

renders="build/arm64-renders"
rm -rf "$renders"
bash scripts/render-table.sh inputs "$renders/inputs"
bash scripts/render-table.sh render "$renders/inputs" "$renders/x86_64" "$x86_bundle" build/release/tools/render/ovadod-render
bash scripts/render-table.sh render "$renders/inputs" "$renders/aarch64" "$arm_bundle" qemu-aarch64 build/arm64/tools/render/ovadod-render
bash scripts/render-table.sh compare "$renders/x86_64" "$renders/aarch64"
rm -rf "$renders/inputs"
