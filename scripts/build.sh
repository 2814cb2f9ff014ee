#!/usr/bin/env bash
# Sets everything up on a fresh Debian 12 machine, builds the plug-in in release mode and
# installs "DOD OVADOD.vst3" into ~/.vst3, where Linux VST3 hosts look for it.
set -euo pipefail
source "$(dirname "$0")/env.sh"

cmake --preset release
cmake --build --preset release -j "$CMAKE_BUILD_PARALLEL_LEVEL" --target DodOvadod_VST3

bundle="build/release/DodOvadod_artefacts/Release/VST3/DOD OVADOD.vst3"
destination="${VST3_DIR:-$HOME/.vst3}"
mkdir -p "$destination"
rm -rf "$destination/DOD OVADOD.vst3"
cp -R "$bundle" "$destination/"
echo "Installed: $destination/DOD OVADOD.vst3"
