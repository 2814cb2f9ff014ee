#!/usr/bin/env bash
# Applies the project's fixes to a JUCE 8 tree: scripts/patch-juce.sh <JUCE tree>
#
# Each patches/juce/*.patch is applied once; a tree that already has one is left as it is, so the
# script can be re-run. The framework's own sources use CRLF line endings in some distributions
# and LF in a git clone; the patches are LF and each file keeps the endings it had.
set -euo pipefail

tree="${1:?usage: scripts/patch-juce.sh <JUCE tree>}"
patch_dir="$(cd "$(dirname "$0")/../patches/juce" && pwd)"
[ -f "$tree/CMakeLists.txt" ] || { echo "patch-juce: no JUCE tree at '$tree'" >&2; exit 1; }

for p in "$patch_dir"/*.patch; do
  name="$(basename "$p" .patch)"
  files=$(sed -n 's|^+++ b/||p' "$p")
  crlf=()
  for f in $files; do
    if grep -q $'\r$' "$tree/$f"; then crlf+=("$tree/$f"); sed -i 's/\r$//' "$tree/$f"; fi
  done
  if patch -d "$tree" -p1 -R --dry-run -s -f < "$p" > /dev/null 2>&1; then
    echo "patch-juce: $name already applied" >&2
  elif patch -d "$tree" -p1 --forward --no-backup-if-mismatch -s < "$p" >&2; then
    echo "patch-juce: $name applied" >&2
  else
    echo "patch-juce: $name does not apply to '$tree'" >&2
    status=1
  fi
  for f in "${crlf[@]}"; do sed -i 's/$/\r/' "$f"; done
  [ "${status:-0}" -eq 0 ] || exit 1
done
