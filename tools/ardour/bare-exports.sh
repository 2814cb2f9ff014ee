#!/usr/bin/env bash
# Is a crash of Ardour's interpreter after an export Ardour's own? Makes run.sh's session (the
# clip on the same four tracks) with no plug-in in it at all, then runs the interpreter RUNS
# times, each opening the session and exporting the stereo track as run.sh's exports do, and
# counts how the runs ended. Nothing is retried.
#
# Usage: bare-exports.sh [--ardour 7|8] [RUNS]      (defaults: Ardour 8, 20 runs)
# Environment (optional): OVADOD_CLIP, OVADOD_WORK, ARDOUR_LUA as for run.sh.
set -uo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
version=8
[ "${1:-}" = --ardour ] && { version="${2:-}"; shift 2; }
runs="${1:-20}"
clip="${OVADOD_CLIP:-/usr/share/sounds/alsa/Front_Center.wav}"
work="${OVADOD_WORK:-$(mktemp -d -t ovadod-bare.XXXXXX)}"
mkdir -p "$work" && work="$(cd "$work" && pwd)"
bundle_dir=""
source "$here/ardour.sh"

record_and_place || exit 1
placed_session

echo "== $runs exports of Voice, no plug-in in the session"
declare -A ended
rethrown=0
for run in $(seq "$runs"); do
    log="$work/logs/bare-export.$run.log"
    started=$(date +%s%N)
    OVADOD_EXPORT="bare-$run" OVADOD_TRACK=Voice OVADOD_PLUGIN=none \
        timeout -k 5 "$step_timeout" "${ardour[@]}" "$lua" "$tools/export.lua" > "$log" 2>&1
    rc=$?
    how="exited $rc$(signal_name "$rc")"
    [ "$rc" -eq 124 ] && how="hung"
    grep -q '^FATAL: exception not rethrown' "$log" && rethrown=$((rethrown + 1)) && how="$how, \"exception not rethrown\""
    if grep -q '^finished: ok' "$log"; then how="finished, then $how"; else how="did not finish: $how"; fi
    printf 'run %d: %s after %d ms\n' "$run" "$how" $((($(date +%s%N) - started) / 1000000))
    ended[$how]=$((${ended[$how]:-0} + 1))
done
echo "== Ardour $ardour_version, $runs runs with no plug-in in the session:"
for how in "${!ended[@]}"; do printf '  %3d %s\n' "${ended[$how]}" "$how"; done
echo "  \"exception not rethrown\" printed in $rethrown of $runs runs"
echo "logs: $work/logs"
