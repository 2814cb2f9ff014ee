# Sets up one Ardour for run.sh and bare-exports.sh (sourced, not run). Expects:
#   version      7 (Debian 12's Ardour, on this machine) or 8 (Debian 13's, in the root folder
#                that make-trixie-root.sh makes and keeps)
#   here, work   this folder and the work folder (both absolute)
#   bundle_dir   the folder holding the bundle, or empty
# Sets lua (the interpreter), ardour (the command prefix that runs one of Ardour's programs where
# that Ardour is installed), ardour_lib, ardour_version, and the paths that Ardour is given, as
# Ardour sees them: tools (this folder), inside (the work folder), vst3 (bundle_dir). Exports the
# environment that the Lua steps read, with Ardour's configuration and cache folders inside the
# work folder, so that the user's Ardour set-up is neither used nor changed. Defines run_step and
# lua_step, which retry a run of the interpreter that died from a signal.

attempts=4
step_timeout=120 # seconds; a run normally takes under 5

case "$version" in
7)
    lua="${ARDOUR_LUA:-ardour7-lua}"
    command -v "$lua" > /dev/null || { echo "$lua not found: apt-get install --no-install-recommends ardour" >&2; exit 2; }
    wrapper="$(command -v "$lua")"
    tools="$here" inside="$work" vst3="$bundle_dir" root=""
    ardour=()
    ;;
8)
    # Run as root without a screen: chroot in a mount namespace of its own (scripts/enter-root.sh).
    lua=ardour8-lua
    root="$("$here/make-trixie-root.sh" | tail -n 1)" || { echo "could not make the Debian 13 root folder" >&2; exit 2; }
    wrapper="$root/usr/bin/$lua"
    tools=/run/ovadod/tools inside=/run/ovadod/work vst3=""
    ardour=("$here/../../scripts/enter-root.sh" "$root" --bind "$here" "$tools" --bind "$work" "$inside")
    [ -z "$bundle_dir" ] || { vst3=/run/ovadod/vst3; ardour+=(--bind "$bundle_dir" "$vst3"); }
    ardour+=(--)
    ;;
*) echo "no such Ardour: $version (7 or 8)" >&2; exit 2 ;;
esac
[ -f "$wrapper" ] || { echo "no $lua at $wrapper" >&2; exit 2; }

# The wrapper script names Ardour's library folder; its VST3 scanner lives there.
ardour_lib="$(sed -n 's/^export LD_LIBRARY_PATH=\([^$:]*\).*/\1/p' "$wrapper")"
[ -x "$root$ardour_lib/ardour-vst3-scanner" ] \
    || { echo "no ardour-vst3-scanner next to $lua's libraries ($root$ardour_lib)" >&2; exit 2; }
ardour_version="$("${ardour[@]}" "$lua" --version 2>/dev/null | sed -n 's/.* version \([0-9][0-9.]*\).*/\1/p' | head -n 1)"
[ -n "$ardour_version" ] || ardour_version="$version"

mkdir -p "$work/config/ardour$version/export" "$work/cache" "$work/out" "$work/logs"
cp "$here"/export/* "$work/config/ardour$version/export/"
export XDG_CONFIG_HOME="$inside/config" XDG_CACHE_HOME="$inside/cache"
# Ardour looks for bundles in ~/.vst3 and the system folders, and in VST3_PATH.
[ -z "$vst3" ] || export VST3_PATH="$vst3${VST3_PATH:+:$VST3_PATH}"
export OVADOD_SESSION_DIR="$inside/session" OVADOD_SESSION_NAME="ovadod-try" OVADOD_OUT="$inside/out"
session="$work/session" out="$work/out" # the same folders, seen from here
echo "Ardour $ardour_version ($lua), work folder: $work"

quiet() { grep -vE 'call-slot|encoder is not available|Butler drops pool trash|Falling back to Reasonable Synth'; }

signal_name() { [ "$1" -gt 128 ] && echo " (killed by $(kill -l $(($1 - 128))))"; }

crashes=0 exit_aborts=0 failed_steps=()
# run_step NAME PREPARE COMMAND...: runs COMMAND up to $attempts times, calling PREPARE before each.
# The Lua steps end with "finished: ok" or "finished: failed". A failed check is not retried, nor
# is a run that finished and then died of Ardour 8's abort at exit (see README.md); a run that
# died from a signal before it finished is.
run_step() {
    local name="$1" prepare="$2"
    shift 2
    local try rc started log finished
    for try in $(seq "$attempts"); do
        $prepare
        log="$work/logs/$name.$try.log"
        started=$(date +%s%N)
        timeout -k 5 "$step_timeout" "$@" > "$log" 2>&1
        rc=$?
        [ "$rc" -eq 124 ] && rc=$((128 + 15)) && echo "  (hung: stopped after $step_timeout s)"
        quiet < "$log" | sed 's/^/  /'
        printf '%s: attempt %d exited %d%s after %d ms\n' "$name" "$try" "$rc" "$(signal_name "$rc")" \
            $((($(date +%s%N) - started) / 1000000))
        finished="$(sed -n 's/^finished: //p' "$log" | tail -n 1)"
        [ "$finished" = failed ] && { failed_steps+=("$name"); return 1; }
        if [ "$finished" = ok ]; then
            [ "$rc" -eq 0 ] && return 0
            if [ "$rc" -eq 134 ] && grep -q '^FATAL: exception not rethrown' "$log"; then
                echo "  (finished, then Ardour's own abort at exit)"
                exit_aborts=$((exit_aborts + 1))
                return 0
            fi
        fi
        [ "$rc" -gt 128 ] || { failed_steps+=("$name"); return 1; } # not a crash: no retry
        crashes=$((crashes + 1))
    done
    failed_steps+=("$name (crashed $attempts times)")
    return 1
}

# lua_step NAME PREPARE SCRIPT: runs one of this folder's Lua scripts in the interpreter.
lua_step() { run_step "$1" "$2" "${ardour[@]}" "$lua" "$tools/$3"; }

nothing() { :; }
fresh_session() { rm -rf "$session"; }
placed_session() { rm -rf "$session"; cp -a "$work/placed" "$session"; }

# record_and_place: steps 1 and 2, a session with the clip on its takes, kept in $work/placed.
record_and_place() {
    echo "== 1 record placeholder takes"
    OVADOD_TAKE_SECONDS=$(cd "$here" && python3 -c \
        "import sys, wavfile; w = wavfile.read(sys.argv[1]); print(w.frames / w.rate + 0.5)" "$clip") \
        lua_step record fresh_session record.lua || return 1
    echo "== 2 place the clip"
    (cd "$here" && python3 place_clip.py "$session" "$clip") || { failed_steps+=(place-clip); return 1; }
    rm -rf "$work/placed" && cp -a "$session" "$work/placed"
}
