#!/usr/bin/env bash
# Builds the state fuzzer (clang, libFuzzer, AddressSanitizer) in build/fuzz and runs it for a
# bounded time: scripts/fuzz.sh [seconds], 75 by default.
#
# The corpus it grows lives in build/fuzz/state/corpus; tests/fuzz/corpus holds the committed seeds.
# When it finds a crash it stops and fails: copy the input it names into tests/fuzz/regressions/
# (the state tests replay every file there) and fix the cause.
set -euo pipefail
source "$(dirname "$0")/env.sh"

seconds="${1:-75}"

cmake --preset fuzz
cmake --build --preset fuzz -j "$CMAKE_BUILD_PARALLEL_LEVEL" --target dod_state_fuzzer

work=build/fuzz/state
mkdir -p "$work/corpus" "$work/artifacts"

# A single allocation above 16 MB counts as a failure: inputs are at most 16 kB.
status=0
build/fuzz/tests/fuzz/dod_state_fuzzer "$work/corpus" tests/fuzz/corpus tests/fuzz/regressions \
    -max_total_time="$seconds" -max_len=16384 -timeout=10 -malloc_limit_mb=16 -rss_limit_mb=2048 \
    -artifact_prefix="$work/artifacts/" -print_final_stats=1 > "$work/last-run.log" 2>&1 || status=$?

grep -E '^#[0-9]+ +(INITED|DONE)|stat::|ERROR|SUMMARY|state fuzzer:|Test unit written' "$work/last-run.log" || true
if [ "$status" -ne 0 ]; then
    echo "fuzz: failed (exit $status); see $work/last-run.log and $work/artifacts/" >&2
    exit "$status"
fi
