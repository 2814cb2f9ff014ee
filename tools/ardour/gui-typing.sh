#!/usr/bin/env bash
# Types values into DOD OVADOD's value boxes in Ardour's GUI, the way a musician does, and counts
# the values that arrived: into each of the four boxes, after a drag, after a preset picked in the
# plug-in's own selector, after a BYPASS click, after the focus went to Ardour's main window and
# back; Escape must cancel and a click elsewhere in the editor commit. It also presses the space
# bar with no box open, which must reach Ardour (its transport rolls). Ardour's GUI runs on a
# virtual X screen (Xvfb) with openbox as window manager and is driven with xdotool (XTest), as
# gui-preset.sh does; the session is made by Ardour's Lua interpreter (gui-session.lua).
#
# Usage: gui-typing.sh [--ardour 7|8]
#   With no option, tries Ardour 7 and then Ardour 8. Prints one line per typed value ("arrived"
#   or "lost") and a tally, and exits with status 1 if a value was lost or a step could not be done.
#
# Environment (all optional):
#   OVADOD_BUNDLE  the .vst3 bundle to try (default: ~/.vst3/DOD OVADOD.vst3)
#   OVADOD_WORK    folder for the session, screenshots and logs (default: a new temporary folder)
#   OVADOD_SCALE   2: a desktop at 200 % (Xft/DPI 192 through xsettingsd), where the editor draws
#                  itself twice the size, and Ardour's own GUI at 200 %; default 1
#   ARDOUR_LUA     Ardour 7's Lua interpreter (default: ardour7-lua)
#
# Needs Xvfb, openbox, xdotool, x11-utils (xwininfo), imagemagick (screenshots), xsettingsd.
set -uo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
source "$here/each-ardour.sh"
each_ardour typed "typed values" ovadod-typing.XXXXXX "$@"

bundle="${OVADOD_BUNDLE:-$HOME/.vst3/DOD OVADOD.vst3}"
work="${OVADOD_WORK:-$(mktemp -d -t ovadod-typing.XXXXXX)}"
scale="${OVADOD_SCALE:-1}"
[ -d "$bundle" ] || { echo "no bundle at $bundle: run scripts/build.sh" >&2; exit 2; }
[ "$scale" = 1 ] || [ "$scale" = 2 ] || { echo "OVADOD_SCALE must be 1 or 2" >&2; exit 2; }
for tool in Xvfb openbox xdotool xwininfo import convert xsettingsd python3; do
    command -v "$tool" > /dev/null || { echo "$tool not found (see the comment at the top of $0)" >&2; exit 2; }
done
mkdir -p "$work" && work="$(cd "$work" && pwd)"
bundle_dir="$(cd "$(dirname "$bundle")" && pwd)"

source "$here/ardour.sh"
mkdir -p "$work/shots"

# A virtual screen of our own with openbox, from display :80 up (and at scale 2 the desktop's
# settings daemon, which tells the plug-in's framework the screen's scale).
source "$here/gui-desktop.sh"
xvfb_pid="" wm_pid="" xsettings_pid="" gui_pid=""
cleanup() {
    for p in "$gui_pid" "$xsettings_pid" "$wm_pid" "$xvfb_pid"; do
        [ -n "$p" ] && kill -9 "$p" 2> /dev/null
    done
    wait 2> /dev/null
}
trap cleanup EXIT
start_desktop 80 1920x1200
if [ "$scale" = 2 ]; then
    printf 'Xft/DPI %d\nGdk/WindowScalingFactor 2\n' $((192 * 1024)) > "$work/xsettingsd.conf"
    xsettingsd -c "$work/xsettingsd.conf" > "$work/logs/xsettingsd.log" 2>&1 &
    xsettings_pid=$!
fi
echo "display $DISPLAY, scale $scale"

# Ardour 8 runs in the Debian 13 root: it needs the X server's socket there.
gui=("${ardour[@]}")
[ "$version" = 8 ] && gui=("${ardour[@]:0:${#ardour[@]}-1}" --bind /tmp/.X11-unix /tmp/.X11-unix --)

echo "== scan: $ardour_lib/ardour-vst3-scanner"
"${ardour[@]}" env LD_LIBRARY_PATH="$ardour_lib" "$ardour_lib/ardour-vst3-scanner" -f "$vst3/$(basename "$bundle")" \
    > "$work/logs/scan.log" 2>&1 || { echo "the scan failed, see $work/logs/scan.log" >&2; exit 1; }

echo "== the session: one stereo track with the plug-in"
OVADOD_SESSION_NAME=gui
export OVADOD_SESSION_NAME
run_step gui-session fresh_session "${gui[@]}" "$lua" "$tools/gui-session.lua" || exit 1

ardour_gui_config "$work/config/ardour$version" "$version" "$scale"

# The plug-in's entry in the track's strip in the mixer, found by its colour (see gui-preset.sh).
entry_x="" entry_y=""
find_entry() {
    local w h x y i
    for i in $(seq 20); do
        [ $((i % 6)) = 1 ] && xdotool windowactivate --sync "$main" key alt+m
        xdotool mousemove 1919 1199
        sleep 0.5
        shot mixer
        read -r w h x y <<< "$(convert "$work/shots/mixer.png" +transparent '#663030' -trim -format '%w %h %X %Y' info: 2> /dev/null)"
        if [ "${w:-0}" -ge 20 ] && [ "${w:-0}" -le 600 ]; then
            entry_x=$((${x#+} + w / 2)) entry_y=$((${y#+} + h / 2))
            return 0
        fi
    done
    return 1
}

failed() { echo "typed: Ardour $ardour_version, scale $scale: could not be done: $1"; exit 1; }

echo "== Ardour's GUI"
"${gui[@]}" ardour -n -a "$inside/session/$OVADOD_SESSION_NAME.ardour" > "$work/logs/gui.log" 2>&1 &
gui_pid=$!
main="$(find_window "^$OVADOD_SESSION_NAME - Ardour\$" 180)" || { shot no-window; failed "Ardour's window did not show"; }
sleep 5
find_entry || failed "no DOD OVADOD entry in the mixer strip (see $work/shots/mixer.png)"
xdotool mousemove "$entry_x" "$entry_y" click --repeat 2 --delay 80 1
editor="$(find_window 'DOD OVADOD' 30)" || { shot no-editor; failed "the plug-in's window did not open"; }
sleep 3

# The plug-in's own X window inside Ardour's: the one of the editor's size, at the screen's scale.
width=$((640 * scale)) height=$((400 * scale))
plugin="$(xwininfo -tree -id "$editor" | awk -v size="${width}x$height+" '$0 ~ size {print $1; exit}')"
[ -n "$plugin" ] || { shot no-plugin-window; failed "no ${width}x$height window in the plug-in's window"; }
read -r ox oy < <(xwininfo -id "$plugin" | awk '/Absolute upper-left X/ {x = $NF} /Absolute upper-left Y/ {y = $NF} END {print x, y}')
echo "the plug-in's window $plugin is at $ox,$oy"
shot editor

# Points of the editor's layout (its own pixels at scale 1) on the screen.
column() { case "$1" in rate) echo 0 ;; depth) echo 1 ;; feedback) echo 2 ;; mix) echo 3 ;; esac; }
to_screen() { echo $((ox + $1 * scale)) $((oy + $2 * scale)); }
click_at() { xdotool mousemove $(to_screen "$1" "$2") click 1; sleep 0.5; }

# The steps a person takes.
open_box() { click_at $((83 + 130 * $(column "$1"))) 366; sleep 0.3; }
type_text() { xdotool type --delay 120 "$1"; sleep 0.3; }
press() { xdotool key "$1"; sleep 0.5; }
drag_knob() {
    xdotool mousemove $(to_screen $((83 + 130 * $(column "$1"))) 220) mousedown 1
    for _ in 1 2 3 4 5 6 7 8; do xdotool mousemove_relative -- 0 $((-5 * scale)); sleep 0.05; done
    xdotool mouseup 1
    sleep 0.5
}
pick_preset() { # N places below the one shown, in the plug-in's own selector
    click_at 469 46
    sleep 1
    for _ in $(seq "$1"); do press Down; done
    press Return
    sleep 1
}
bypass() { click_at 578 46; }
panel() { click_at 300 46; }
to_host_and_back() { # a click on Ardour's main window; the next step clicks into the editor again
    local x y w h
    read -r x y w h < <(xwininfo -id "$main" | awk '/Absolute upper-left X/ {x = $NF} /Absolute upper-left Y/ {y = $NF}
        /Width:/ {w = $NF} /Height:/ {h = $NF} END {print x, y, w, h}')
    xdotool mousemove $((x + w - 350)) $((y + h / 2)) click 1
    sleep 1
}

# save: Ctrl+S in Ardour's main window (which takes the focus from the editor, as any click into
# Ardour does); then the plug-in's values as saved, in the units it shows them in.
saved="$session/$OVADOD_SESSION_NAME.ardour"
save() {
    touch -d '2000-01-01' "$saved"
    xdotool windowactivate --sync "$main" key ctrl+s
    for _ in $(seq 50); do [ "$saved" -nt "$work/logs/gui.log" ] && break; sleep 0.2; done
    sleep 0.5
}
value_of() { # NAME: Rate, Depth, Feedback or Mix
    python3 - "$saved" "$1" << 'PY'
import sys, xml.etree.ElementTree as ET
ranges = {"Rate": (0.05, 8.0, 0.4), "Depth": (0.0, 10.0, 1.0), "Feedback": (0.0, 90.0, 1.0), "Mix": (0.0, 100.0, 1.0)}
for c in ET.parse(sys.argv[1]).iter("Controllable"):
    if c.get("name") == sys.argv[2] and c.get("parameter") is not None:
        lo, hi, skew = ranges[sys.argv[2]]
        print(round(lo + (hi - lo) * float(c.get("value")) ** (1 / skew), 2))
        break
PY
}

arrived=0 tried=0 lost=()
# expect WHAT NAME VALUE: counts one typed value, by what the saved session holds.
expect() {
    local got
    got="$(value_of "$2")"
    tried=$((tried + 1))
    if python3 -c 'import sys; sys.exit(abs(float(sys.argv[1]) - float(sys.argv[2])) > 0.006)' "${got:-nan}" "$3"; then
        arrived=$((arrived + 1))
        echo "  arrived: $1 ($2 $got)"
    else
        lost+=("$1")
        echo "  lost:    $1 ($2 is $got, not $3)"
    fi
}

echo "== 1 type twice"
open_box rate; type_text 2.5; press Return
open_box depth; type_text 7; press Return
shot 1-typed-twice; save
expect "Rate 2.5, Return" Rate 2.5
expect "Depth 7, Return, right after" Depth 7

echo "== 2 after a drag"
drag_knob feedback; open_box feedback; type_text 30; press Return
shot 2-after-drag; save
expect "Feedback 30 after a drag of its knob" Feedback 30

echo "== 3 after a preset pick in the plug-in's selector"
open_box mix # the first click goes to the window, after the save
press Escape
pick_preset 1; open_box mix; type_text 20; press Return
shot 3-after-pick; save
expect "Mix 20 after a preset pick" Mix 20

echo "== 4 after BYPASS"
bypass; bypass; open_box rate; type_text 1.5; press Return
shot 4-after-bypass; save
expect "Rate 1.5 after two BYPASS clicks" Rate 1.5

echo "== 5 after the focus went to Ardour's main window and back"
to_host_and_back; open_box depth; type_text 3; press Return
shot 5-after-host; save
expect "Depth 3 after the focus went to Ardour and back" Depth 3

echo "== 6 Escape cancels, a click elsewhere in the editor commits"
before="$(value_of Feedback)"
open_box feedback; type_text 60; press Escape
open_box mix; type_text 70; panel
shot 6-escape-panel; save
expect "Feedback 60, Escape: stays at $before" Feedback "$before"
expect "Mix 70, then a click on the panel" Mix 70

echo "== 7 the space bar with no box open: Ardour's transport"
panel; press space; sleep 2; press space
shot 7-space; save
playhead="$(grep -o ' playhead="[0-9]*"' "$session/instant.xml" | head -n 1 | tr -dc 0-9)"
if [ "${playhead:-0}" -gt 0 ]; then space="rolled"; else space="did not roll"; fi
echo "  the transport $space (playhead at ${playhead:-?} when saved)"

lost_list="$(printf '%s; ' "${lost[@]}")"
echo "typed: Ardour $ardour_version, scale $scale: $arrived of $tried typed values arrived${lost:+ (lost: ${lost_list%; })}; space with no box open: transport $space"
echo "screenshots: $work/shots"
[ "$arrived" = "$tried" ] && [ "$space" = rolled ]
