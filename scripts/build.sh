#!/usr/bin/env bash
# Sets everything up on a fresh Debian 12 machine, builds the plug-in in release mode and
# installs "DOD OVADOD.vst3" into ~/.vst3, where Linux VST3 hosts look for it. Then builds the
# command-line renderer, installs it into ~/.local/bin and renders a demo into out/demo/.
set -euo pipefail
source "$(dirname "$0")/env.sh"
source scripts/lib.sh

cmake --preset release
cmake --build --preset release -j "$CMAKE_BUILD_PARALLEL_LEVEL" --target DodOvadod_VST3

bundle="$(built_bundle build/release)"
destination="${VST3_DIR:-$HOME/.vst3}"
mkdir -p "$destination"
rm -rf "$destination/DOD OVADOD.vst3"
cp -R "$bundle" "$destination/"
echo "Installed: $destination/DOD OVADOD.vst3"

# --- The renderer ------------------------------------------------------------------------------
cmake --build --preset release -j "$CMAKE_BUILD_PARALLEL_LEVEL" --target ovadod-render
bin_dir="${BIN_DIR:-$HOME/.local/bin}"
mkdir -p "$bin_dir"
install -m 755 build/release/tools/render/ovadod-render "$bin_dir/ovadod-render"
echo "Installed: $bin_dir/ovadod-render"
renderer=("$bin_dir/ovadod-render" --plugin "$destination/DOD OVADOD.vst3")

# --- The demo: a voice sample from alsa-utils through every factory preset -----------------------
demo_dir="${DEMO_DIR:-$repo_root/out/demo}"
clip="${DEMO_CLIP:-/usr/share/sounds/alsa/Front_Center.wav}"
mkdir -p "$demo_dir"
rm -f "$demo_dir"/*.wav
cp "$clip" "$demo_dir/00 Dry.wav"
"${renderer[@]}" --list | sed -n 's/^  \([0-9][0-9]*\)  \(.*\)$/\1 \2/p' |
while read -r index name; do
  "${renderer[@]}" --preset "$index" --tail 1 "$clip" "$demo_dir/$(printf %02d $((index + 1))) $name.wav"
done

# --- The editor picture --------------------------------------------------------------------------
cmake --build --preset release -j "$CMAKE_BUILD_PARALLEL_LEVEL" --target dod_snapshot
build/release/tools/snapshot/dod_snapshot "$demo_dir" > /dev/null

echo "Demo: $demo_dir"
ls -1 "$demo_dir"
