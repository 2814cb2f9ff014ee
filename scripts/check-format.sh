#!/usr/bin/env bash
# Checks that the tracked C++ files are formatted as .clang-format says: lists those that are not
# and exits 1 (0 when all are). Formats nothing; to format a file: clang-format-14 -i <file>.
# clang-format 14 is what Debian 12 ships; other versions place a few things differently.
set -euo pipefail
cd "$(dirname "$0")/.."

formatter="${CLANG_FORMAT:-$(command -v clang-format-14 || command -v clang-format || true)}"
[ -n "$formatter" ] || { echo "check-format: clang-format not found (apt-get install clang-format-14)" >&2; exit 2; }

unformatted=()
while IFS= read -r -d '' file; do
  "$formatter" --style=file --dry-run -Werror "$file" > /dev/null 2>&1 || unformatted+=("$file")
done < <(git ls-files -z -- '*.cpp' '*.h')

if [ "${#unformatted[@]}" -gt 0 ]; then
  printf '%s\n' "${unformatted[@]}"
  echo "check-format: ${#unformatted[@]} file(s) differ from .clang-format ($("$formatter" --version | sed 's/.*version //'))" >&2
  exit 1
fi
