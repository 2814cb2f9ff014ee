#!/usr/bin/env bash
# Tries DOD OVADOD in Ardour without a screen, the way a musician would: a new 48 kHz session,
# a voice clip on a stereo track and on two mono tracks, the plug-in inserted, a preset loaded and
# tweaked, the session exported, saved and reopened. Prints what Ardour shows and checks the
# exported audio.
#
# Usage: run.sh [--ardour 7|8]
#   With no option, runs the checks in both Ardours, one after the other, and prints a tally for
#   each. Ardour 7 is Debian 12's (apt-get install --no-install-recommends ardour); Ardour 8 is
#   Debian 13's, inside a Debian 13 root folder that make-trixie-root.sh makes on first use and
#   keeps in the cache folder (needs root).
#
# Environment (all optional):
#   OVADOD_BUNDLE  the .vst3 bundle to try (default: ~/.vst3/DOD OVADOD.vst3)
#   OVADOD_CLIP    a 48 kHz WAV clip (default: alsa-utils' Front_Center.wav)
#   OVADOD_WORK    folder for the session, exports and logs (default: a new temporary folder);
#                  with both Ardours, each gets a folder ardour7 or ardour8 inside it
#   ARDOUR_LUA     Ardour 7's Lua interpreter (default: ardour7-lua)
#
# Ardour runs with its own configuration and cache folders inside the work folder, so the user's
# Ardour set-up is neither used nor changed.
set -uo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
source "$here/each-ardour.sh"
each_ardour tally tallies ovadod-ardour.XXXXXX "$@"

bundle="${OVADOD_BUNDLE:-$HOME/.vst3/DOD OVADOD.vst3}"
clip="${OVADOD_CLIP:-/usr/share/sounds/alsa/Front_Center.wav}"
work="${OVADOD_WORK:-$(mktemp -d -t ovadod-ardour.XXXXXX)}"
[ -d "$bundle" ] || { echo "no bundle at $bundle: run scripts/build.sh" >&2; exit 2; }
[ -f "$clip" ] || { echo "no clip at $clip" >&2; exit 2; }
mkdir -p "$work" && work="$(cd "$work" && pwd)"
bundle_dir="$(cd "$(dirname "$bundle")" && pwd)"

source "$here/ardour.sh"

# A step that the others need failed: no tally of the exports.
stopped() { echo "tally: Ardour $ardour_version: stopped at step $1; crashed runs retried: $crashes"; exit 1; }

echo "== scan: $ardour_lib/ardour-vst3-scanner"
"${ardour[@]}" env LD_LIBRARY_PATH="$ardour_lib" "$ardour_lib/ardour-vst3-scanner" -v -f "$vst3/$(basename "$bundle")" 2>&1 \
    | sed -n 's/^\[Info\]: //p; /<VST3Info/p' | sed 's/^\s*/  /'

record_and_place || stopped "${failed_steps[-1]}"

echo "== 3 insert, preset, settings, export voice-chorus, save"
lua_step mix placed_session mix.lua || stopped mix

echo "== 4 exports with the plug-in on and off"
for job in "voice-dry Voice off" "mono-plugin Mono on" "mono-dry Mono off" "monoflex-plugin MonoFlex on" \
           "monoflex-dry MonoFlex off"; do
    read -r file track state <<< "$job"
    OVADOD_EXPORT="$file" OVADOD_TRACK="$track" OVADOD_PLUGIN="$state" lua_step "export-$file" nothing export.lua
done

echo "== 5 reopen the saved session"
lua_step reopen nothing reopen.lua

echo "== 6 check the exports"
# Ardour 7 names a take Take1_Voice…, Ardour 8 Voice-1…
take="$(ls "$session"/interchange/*/audiofiles/*Voice*%L.wav | head -n 1)"
(cd "$here" && python3 analyse.py "$out" "$take") | tee "$work/logs/analyse.log"
status=${PIPESTATUS[0]}
echo "crashed $lua runs retried: $crashes"
echo "session, exports and logs: $work"
checks="$(grep -E '^[0-9]+ passed, [0-9]+ failed$' "$work/logs/analyse.log" | tail -n 1)"
echo "tally: Ardour $ardour_version: ${checks:-no tally}; steps with a failed check: ${failed_steps[*]:-none};" \
    "crashed runs retried: $crashes; finished, then aborted at exit: $exit_aborts"
[ "${#failed_steps[@]}" -eq 0 ] || status=1
exit "$status"
