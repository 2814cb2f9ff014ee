#!/usr/bin/env bash
# Tries DOD OVADOD in Ardour 7 without a screen, the way a musician would: a new 48 kHz session,
# a voice clip on a stereo track and on two mono tracks, the plug-in inserted, a preset loaded and
# tweaked, the session exported, saved and reopened. Prints what Ardour shows and checks the
# exported audio. Needs Ardour 7 from Debian (apt-get install --no-install-recommends ardour) and
# the installed bundle (scripts/build.sh).
#
# Environment (all optional):
#   OVADOD_BUNDLE  the .vst3 bundle to try (default: ~/.vst3/DOD OVADOD.vst3)
#   OVADOD_CLIP    a 48 kHz WAV clip (default: alsa-utils' Front_Center.wav)
#   OVADOD_WORK    folder for the session, exports and logs (default: a new temporary folder)
#   ARDOUR_LUA     Ardour's Lua interpreter (default: ardour7-lua)
#
# Ardour runs with its own configuration and cache folders inside the work folder, so the user's
# Ardour set-up is neither used nor changed.
set -uo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
bundle="${OVADOD_BUNDLE:-$HOME/.vst3/DOD OVADOD.vst3}"
clip="${OVADOD_CLIP:-/usr/share/sounds/alsa/Front_Center.wav}"
work="${OVADOD_WORK:-$(mktemp -d -t ovadod-ardour.XXXXXX)}"
lua="${ARDOUR_LUA:-ardour7-lua}"
attempts=4
step_timeout=120 # seconds; a run normally takes under 5

command -v "$lua" > /dev/null || { echo "$lua not found: apt-get install --no-install-recommends ardour" >&2; exit 2; }
[ -d "$bundle" ] || { echo "no bundle at $bundle: run scripts/build.sh" >&2; exit 2; }
[ -f "$clip" ] || { echo "no clip at $clip" >&2; exit 2; }

# The wrapper script names Ardour's library folder; its VST3 scanner lives there.
ardour_lib="$(sed -n 's/^export LD_LIBRARY_PATH=\([^$:]*\).*/\1/p' "$(command -v "$lua")")"
scanner="$ardour_lib/ardour-vst3-scanner"
[ -x "$scanner" ] || { echo "no ardour-vst3-scanner next to $lua's libraries ($ardour_lib)" >&2; exit 2; }

mkdir -p "$work/config/ardour7/export" "$work/cache" "$work/out" "$work/logs"
work="$(cd "$work" && pwd)"
export XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache"
# Ardour looks for bundles in ~/.vst3 and the system folders, and in VST3_PATH.
export VST3_PATH="$(cd "$(dirname "$bundle")" && pwd)${VST3_PATH:+:$VST3_PATH}"
export OVADOD_SESSION_DIR="$work/session" OVADOD_SESSION_NAME="ovadod-try" OVADOD_OUT="$work/out"
cp "$here"/export/* "$work/config/ardour7/export/"
echo "work folder: $work"

quiet() { grep -vE 'call-slot|encoder is not available|Butler drops pool trash|Falling back to Reasonable Synth'; }

signal_name() { [ "$1" -gt 128 ] && echo " (killed by $(kill -l $(($1 - 128))))"; }

crashes=0
# run_step NAME PREPARE COMMAND...: runs COMMAND up to $attempts times, calling PREPARE before each.
run_step() {
    local name="$1" prepare="$2"
    shift 2
    local try rc started
    for try in $(seq "$attempts"); do
        $prepare
        started=$(date +%s%N)
        timeout -k 5 "$step_timeout" "$@" > "$work/logs/$name.$try.log" 2>&1
        rc=$?
        [ "$rc" -eq 124 ] && rc=$((128 + 15)) && echo "  (hung: stopped after $step_timeout s)"
        quiet < "$work/logs/$name.$try.log" | sed 's/^/  /'
        printf '%s: attempt %d exited %d%s after %d ms\n' "$name" "$try" "$rc" "$(signal_name "$rc")" \
            $((($(date +%s%N) - started) / 1000000))
        [ "$rc" -eq 0 ] && return 0
        [ "$rc" -gt 128 ] || return 1 # a failed check, not a crash: no retry
        crashes=$((crashes + 1))
    done
    return 1
}

nothing() { :; }
fresh_session() { rm -rf "$OVADOD_SESSION_DIR"; }
placed_session() { rm -rf "$OVADOD_SESSION_DIR"; cp -a "$work/placed" "$OVADOD_SESSION_DIR"; }

echo "== scan: $scanner"
LD_LIBRARY_PATH="$ardour_lib" "$scanner" -v -f "$bundle" 2>&1 | sed -n 's/^\[Info\]: //p; /<VST3Info/p' | sed 's/^\s*/  /'

echo "== 1 record placeholder takes"
take_seconds=$(cd "$here" && python3 -c "import sys, wavfile; w = wavfile.read(sys.argv[1]); print(w.frames / w.rate + 0.5)" "$clip")
OVADOD_TAKE_SECONDS="$take_seconds" run_step record fresh_session "$lua" "$here/record.lua" || exit 1

echo "== 2 place the clip"
(cd "$here" && python3 place_clip.py "$OVADOD_SESSION_DIR" "$clip") || exit 1
rm -rf "$work/placed" && cp -a "$OVADOD_SESSION_DIR" "$work/placed"

echo "== 3 insert, preset, settings, export voice-chorus, save"
run_step mix placed_session "$lua" "$here/mix.lua" || exit 1

echo "== 4 exports with the plug-in on and off"
for job in "voice-dry Voice off" "mono-plugin Mono on" "mono-dry Mono off" "monoflex-plugin MonoFlex on" \
           "monoflex-dry MonoFlex off"; do
    read -r file track state <<< "$job"
    OVADOD_EXPORT="$file" OVADOD_TRACK="$track" OVADOD_PLUGIN="$state" run_step "export-$file" nothing "$lua" "$here/export.lua"
done

echo "== 5 reopen the saved session"
run_step reopen nothing "$lua" "$here/reopen.lua"

echo "== 6 check the exports"
take="$(ls "$OVADOD_SESSION_DIR"/interchange/*/audiofiles/Take*Voice*%L.wav | head -n 1)"
(cd "$here" && python3 analyse.py "$OVADOD_OUT" "$take")
status=$?
echo "crashed ardour7-lua runs retried: $crashes"
echo "session, exports and logs: $work"
exit "$status"
