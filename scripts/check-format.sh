#!/usr/bin/env bash
# The format stage. Checks that no tracked file names a package archive's host (those of this
# machine's apt sources, and npm's registry), and that the tracked C++ files are formatted as
# .clang-format says: lists what fails and exits 1 (0 when all is well). Changes nothing; to format
# a file: clang-format-14 -i <file>. clang-format 14 is what Debian 12 ships; other versions place
# a few things differently.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh

failed=0

# The host names are read from this machine when the check runs, so the check names none itself:
# the repository must build on any machine, from whatever mirror that machine uses.
hosts=()
while IFS= read -r host; do hosts+=("$host"); done < <(
  apt_source_hosts
  if command -v npm > /dev/null; then
    npm config get registry 2> /dev/null | sed -n 's#^[a-z+]*://\([^/:]*\).*#\1#p'
  fi
)
if [ "${#hosts[@]}" -gt 0 ]; then
  patterns=()
  for host in "${hosts[@]}"; do patterns+=(-e "$host"); done
  # git grep prints file:line:text for each hit (a binary file by name only); status 1 is no hit.
  status=0
  git grep -n -i -F "${patterns[@]}" -- . || status=$?
  case "$status" in
    0) echo "check-format: the files above name a package archive's host (of this machine's apt or npm settings)" >&2
       failed=1 ;;
    1) ;;
    *) exit 2 ;;
  esac
fi

formatter="${CLANG_FORMAT:-$(command -v clang-format-14 || command -v clang-format || true)}"
[ -n "$formatter" ] || { echo "check-format: clang-format not found (apt-get install clang-format-14)" >&2; exit 2; }

unformatted=()
while IFS= read -r -d '' file; do
  "$formatter" --style=file --dry-run -Werror "$file" > /dev/null 2>&1 || unformatted+=("$file")
done < <(git ls-files -z -- '*.cpp' '*.h')

if [ "${#unformatted[@]}" -gt 0 ]; then
  printf '%s\n' "${unformatted[@]}"
  echo "check-format: ${#unformatted[@]} file(s) differ from .clang-format ($("$formatter" --version | sed 's/.*version //'))" >&2
  failed=1
fi
exit "$failed"
