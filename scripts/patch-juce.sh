#!/usr/bin/env bash
# Applies the project's fixes to a JUCE 8 tree: scripts/patch-juce.sh <JUCE tree>
# Each patches/juce/*.patch not yet in the tree is applied; the script can be re-run. The build
# checks for them the same way (cmake/JucePatches.cmake does both).
set -euo pipefail
tree="${1:?usage: scripts/patch-juce.sh <JUCE tree>}"
exec cmake -DJUCE_TREE="$(cd "$tree" && pwd)" -P "$(dirname "$0")/../cmake/JucePatches.cmake"
