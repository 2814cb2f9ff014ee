#!/usr/bin/env bash
# Builds the fuzzers (clang, libFuzzer, AddressSanitizer) in build/fuzz and runs each for a bounded
# time: scripts/fuzz.sh [seconds] [state|host ...], 75 seconds each and both by default.
#
#   state  arbitrary bytes restored as plug-in state; seeds in tests/fuzz/corpus
#   host   sequences of host calls against the built bundle; seeds in tests/fuzz/host-corpus
#
# The corpus each grows lives in build/fuzz/<name>/corpus. When one finds a failure it stops and
# the script fails: copy the input it names into tests/fuzz/regressions/ (state; the state tests
# replay every file there) or tests/fuzz/host-regressions/ (host; the host tests replay those and
# the fuzzer starts from them), and fix the cause. A host sequence replays with
# build/fuzz/tests/fuzz/dod_host_call_fuzzer <file>, which prints it as a list of steps when it
# fails (DOD_HOST_FUZZ_DESCRIBE=1 prints it in any case).
set -euo pipefail
source "$(dirname "$0")/env.sh"

seconds="${1:-75}"
shift || true
fuzzers=("$@")
[ "${#fuzzers[@]}" -gt 0 ] || fuzzers=(state host)

targets=()
for name in "${fuzzers[@]}"; do
    case "$name" in
        state) targets+=(dod_state_fuzzer) ;;
        host) targets+=(dod_host_call_fuzzer) ;;
        *) echo "fuzz: no fuzzer named '$name' (state, host)" >&2; exit 2 ;;
    esac
done

cmake --preset fuzz
cmake --build --preset fuzz -j "$CMAKE_BUILD_PARALLEL_LEVEL" --target "${targets[@]}"

# Each fuzzer runs on one core; with two named they run side by side (the CI machine has two).
start() {
    local name="$1"; shift
    local work="build/fuzz/$name"
    mkdir -p "$work/corpus" "$work/artifacts"
    "$@" -max_total_time="$seconds" -artifact_prefix="$work/artifacts/" -print_final_stats=1 \
        > "$work/last-run.log" 2>&1 &
    pids+=("$!")
}

pids=()
for name in "${fuzzers[@]}"; do
    case "$name" in
        # A single allocation above 16 MB counts as a failure: inputs are at most 16 kB.
        state) start state build/fuzz/tests/fuzz/dod_state_fuzzer build/fuzz/state/corpus tests/fuzz/corpus tests/fuzz/regressions \
                   -max_len=16384 -timeout=10 -malloc_limit_mb=16 -rss_limit_mb=2048 ;;
        # A sequence is at most 48 steps; a check that waits for the plug-in's message thread gives
        # up after a quarter of a second, so ten seconds on one sequence means a hang.
        host) start host build/fuzz/tests/fuzz/dod_host_call_fuzzer build/fuzz/host/corpus tests/fuzz/host-corpus tests/fuzz/host-regressions \
                  -max_len=1024 -timeout=10 -rss_limit_mb=2048 ;;
    esac
done

status=0
for i in "${!fuzzers[@]}"; do
    name="${fuzzers[$i]}"
    work="build/fuzz/$name"
    result=0
    wait "${pids[$i]}" || result=$?
    echo "--- $name fuzzer"
    grep -E '^#[0-9]+ +(INITED|DONE)|stat::|ERROR|SUMMARY|fuzzer:|Test unit written|^[0-9]+\. |^host: |^then one more' "$work/last-run.log" || true
    if [ "$result" -ne 0 ]; then
        echo "fuzz ($name): failed (exit $result); see $work/last-run.log and $work/artifacts/" >&2
        status=$result
    fi
done
exit "$status"
