#!/usr/bin/env bash
# Picks a preset of DOD OVADOD from Ardour's own preset menus in Ardour's GUI, the way a musician
# does, and tells whether Ardour froze: first from the preset menu in the top bar of the window
# that shows the plug-in's editor, with that editor open; then, after closing the editor, from the
# "Presets" submenu of the plug-in's context menu in the mixer strip; then from that submenu in a
# new Ardour whose editor was never opened. Last, a user preset: saved with the "+" beside that
# preset menu, and recalled in a new Ardour (a fresh instance) from each menu, the plug-in
# window's with the editor open and the strip's with it never opened. Ardour's GUI runs on a
# virtual X screen (Xvfb) with a small window manager (openbox) and is driven with xdotool; the
# session is made by Ardour's Lua interpreter (gui-session.lua) on the dummy audio backend.
#
# Usage: gui-preset.sh [--ardour 7|8]
#   With no option, tries Ardour 7 and then Ardour 8 (see run.sh for where each comes from).
#   Prints one line per pick, "ok" or "froze", and exits with status 1 if Ardour froze or a step
#   could not be done.
#
# Environment (all optional):
#   OVADOD_BUNDLE    the .vst3 bundle to try (default: ~/.vst3/DOD OVADOD.vst3)
#   OVADOD_WORK      folder for the session, screenshots and logs (default: a new temporary
#                    folder); with both Ardours, each gets a folder ardour7 or ardour8 inside it
#   OVADOD_GUI_WAIT  seconds Ardour's GUI may take to answer after a pick (default 20)
#   OVADOD_DISPLAY   the first X display number to try for the virtual screen (default 77)
#   ARDOUR_LUA       Ardour 7's Lua interpreter (default: ardour7-lua)
#
# Needs Xvfb, openbox, xdotool, x11-utils (xwininfo), imagemagick (screenshots) and gdb (the
# backtrace of a frozen GUI). "Froze" means Ardour's GUI thread no longer answers the window
# manager's ping (_NET_WM_PING, which GTK answers from its main loop); its threads' backtraces
# are then written to the work folder.
set -uo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
source "$here/each-ardour.sh"
each_ardour result results ovadod-gui.XXXXXX "$@"

bundle="${OVADOD_BUNDLE:-$HOME/.vst3/DOD OVADOD.vst3}"
work="${OVADOD_WORK:-$(mktemp -d -t ovadod-gui.XXXXXX)}"
wait_gui="${OVADOD_GUI_WAIT:-20}"
[ -d "$bundle" ] || { echo "no bundle at $bundle: run scripts/build.sh" >&2; exit 2; }
for tool in Xvfb openbox xdotool xwininfo import convert gdb python3; do
    command -v "$tool" > /dev/null || { echo "$tool not found (see the comment at the top of $0)" >&2; exit 2; }
done
mkdir -p "$work" && work="$(cd "$work" && pwd)"
bundle_dir="$(cd "$(dirname "$bundle")" && pwd)"

source "$here/ardour.sh"
mkdir -p "$work/shots"

# A virtual screen of our own with a window manager, from display :77 (or OVADOD_DISPLAY) up.
source "$here/gui-desktop.sh"
xvfb_pid="" wm_pid="" gui_pid=""
cleanup() {
    for p in "$gui_pid" "$wm_pid" "$xvfb_pid"; do
        [ -n "$p" ] && kill -9 "$p" 2> /dev/null
    done
    wait 2> /dev/null
}
trap cleanup EXIT
start_desktop "${OVADOD_DISPLAY:-77}" 1600x1000
touch "$work/started"
echo "display $DISPLAY"

# Ardour 8 runs in the Debian 13 root: it needs the X server's socket there.
gui=("${ardour[@]}")
[ "$version" = 8 ] && gui=("${ardour[@]:0:${#ardour[@]}-1}" --bind /tmp/.X11-unix /tmp/.X11-unix --)
# Ardour keeps a VST3 plug-in's user presets in ~/.vst3/presets/<maker>/<plug-in>/: a home of its
# own in the work folder, so that the user's presets are neither used nor changed.
mkdir -p "$work/home"
user_presets="$work/home/.vst3/presets/DIZ Azozo/DOD OVADOD"
user_preset="Aa Mine" # sorts before the factory presets

echo "== scan: $ardour_lib/ardour-vst3-scanner"
"${ardour[@]}" env LD_LIBRARY_PATH="$ardour_lib" "$ardour_lib/ardour-vst3-scanner" -f "$vst3/$(basename "$bundle")" \
    > "$work/logs/scan.log" 2>&1 || { echo "the scan failed, see $work/logs/scan.log" >&2; exit 1; }

echo "== the session: one stereo track with the plug-in"
OVADOD_SESSION_NAME=gui
export OVADOD_SESSION_NAME
run_step gui-session fresh_session "${gui[@]}" "$lua" "$tools/gui-session.lua" || exit 1
rm -rf "$work/fresh" && cp -a "$session" "$work/fresh" # each launch of the GUI starts from it

ardour_gui_config "$work/config/ardour$version" "$version" 1

# answers WINDOW SECONDS: whether the window's owner answers a _NET_WM_PING within SECONDS.
answers() {
    python3 - "$1" "$2" << 'EOF'
import ctypes, ctypes.util, select, sys, time
x = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11"))
class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("l", ctypes.c_long * 5)]
class XEvent(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XInternAtom.restype = x.XDefaultRootWindow.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.POINTER(XEvent)]
x.XFlush.argtypes = x.XPending.argtypes = x.XConnectionNumber.argtypes = [ctypes.c_void_p]
x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(XEvent)]
window, timeout = int(sys.argv[1], 0), float(sys.argv[2])
d = x.XOpenDisplay(None)
x.XSelectInput(d, x.XDefaultRootWindow(d), 1 << 19)  # SubstructureNotify: the answer goes to the root
protocols, ping = x.XInternAtom(d, b"WM_PROTOCOLS", 0), x.XInternAtom(d, b"_NET_WM_PING", 0)
stamp = int(time.time() * 1000) & 0x7fffffff
e = XEvent()
e.xclient.type, e.xclient.window, e.xclient.message_type, e.xclient.format = 33, window, protocols, 32
e.xclient.l[0], e.xclient.l[1], e.xclient.l[2] = ping, stamp, window
x.XSendEvent(d, window, 0, 0, ctypes.byref(e))
x.XFlush(d)
end = time.time() + timeout
while time.time() < end:
    while x.XPending(d):
        x.XNextEvent(d, ctypes.byref(e))
        c = e.xclient
        if c.type == 33 and c.message_type == protocols and c.l[0] == ping and c.l[1] == stamp:
            sys.exit(0)
    select.select([x.XConnectionNumber(d)], [], [], 0.1)
sys.exit(1)
EOF
}

# The plug-in's entry in the track's strip in the mixer: found by its colour (a plug-in before the
# fader), with the pointer parked in a corner so that no tooltip or highlight hides it.
entry_x="" entry_y=""
find_entry() {
    local w h x y i
    for i in $(seq 20); do
        # Window > Mixer > Show (Alt+M); in the mixer, Alt+M shows the editor: so again now and then.
        [ $((i % 6)) = 1 ] && xdotool windowactivate --sync "$main" key alt+m
        xdotool mousemove 1599 999
        sleep 0.5
        shot "$1"
        read -r w h x y <<< "$(convert "$work/shots/$1.png" +transparent '#663030' -trim -format '%w %h %X %Y' info: 2> /dev/null)"
        if [ "${w:-0}" -ge 20 ] && [ "${w:-0}" -le 300 ]; then
            entry_x=$((${x#+} + w / 2)) entry_y=$((${y#+} + h / 2))
            return 0
        fi
    done
    return 1
}

# launch NAME: starts Ardour's GUI on a fresh copy of the session, waits for its main window, shows the mixer and
# finds the plug-in's entry there. Sets gui_pid and main.
launches=0 main="" why=""
launch() {
    launches=$((launches + 1))
    rm -rf "$session" && cp -a "$work/fresh" "$session"
    "${gui[@]}" env HOME="$inside/home" ardour -n -a "$inside/session/$OVADOD_SESSION_NAME.ardour" > "$work/logs/gui.$launches.log" 2>&1 &
    gui_pid=$!
    main="$(find_window "^$OVADOD_SESSION_NAME - Ardour\$" 180)" \
        || { shot "$1-no-window"; why="Ardour's window did not show (see $work/logs/gui.$launches.log)"; return 1; }
    answers "$main" 60 || { shot "$1-not-answering"; why="Ardour's window does not answer"; return 1; }
    sleep 2
    find_entry "$1-mixer" || { why="no DOD OVADOD entry in the mixer strip (see $work/shots/$1-mixer.png)"; return 1; }
    echo "Ardour's GUI is up (process $gui_pid, window $main); the plug-in's entry in the mixer strip is at $entry_x,$entry_y"
}

stop() {
    [ -n "$gui_pid" ] && kill -9 "$gui_pid" 2> /dev/null && wait "$gui_pid" 2> /dev/null
    gui_pid=""
}

# open_editor: double-clicks the plug-in's entry; sets editor to the plug-in window.
editor=""
open_editor() {
    xdotool mousemove "$entry_x" "$entry_y" click --repeat 2 --delay 80 1
    editor="$(find_window 'DOD OVADOD' 30)" || { shot "$1-no-editor"; why="the plug-in's window did not open"; return 1; }
    sleep 2
    xdotool mousemove 1599 999
    shot "$1-editor"
}

# close_editor: closes the plug-in's window through the window manager (Alt+F4), as its close
# button does.
close_editor() {
    xdotool windowactivate --sync "$editor" key alt+F4
    for _ in $(seq 50); do
        xdotool search --onlyvisible --name 'DOD OVADOD' > /dev/null 2>&1 || return 0
        sleep 0.2
    done
    shot "$1-editor-still-open"
    why="the plug-in's window did not close"
    return 1
}

# new_popup BEFORE: a visible window that was not in the list BEFORE (a menu that popped up).
new_popup() {
    local now
    for _ in $(seq 25); do
        now="$(xdotool search --onlyvisible --name '' 2> /dev/null | sort)"
        comm -13 <(echo "$1") <(echo "$now") | grep -q . && return 0
        sleep 0.2
    done
    return 1
}

# The preset dropdown in the plug-in window's top bar: the widest button in that bar after the
# first one (the latency button), found on the screenshot; with a second argument N, the Nth
# button after it (1: "+", which saves a user preset). Ardour 7 and 8 draw their buttons with a
# black frame on the bar's grey.
dropdown_at() {
    local x y w
    read -r x y w < <(xwininfo -id "$editor" | awk '/Absolute upper-left X/ {x = $NF} /Absolute upper-left Y/ {y = $NF}
        /Width:/ {w = $NF} END {print x, y, w}')
    convert "$1" -crop "${w}x1+$x+$((y + 17))" +repage -depth 8 rgb:- | python3 -c '
import sys
row = sys.stdin.buffer.read()
px = [row[i:i + 3] for i in range(0, len(row), 3)]
black = [i for i, p in enumerate(px) if p == b"\0\0\0"]
buttons = [(a, b) for a, b in zip(black, black[1:]) if b - a > 4 and px[a + 1] != px[0]]
widest = max(buttons[1:], key=lambda s: s[1] - s[0])
a, b = buttons[buttons.index(widest) + int(sys.argv[3])]
print(int(sys.argv[1]) + (a + b) // 2, int(sys.argv[2]) + 17)' "$x" "$y" "${2:-0}" 2> /dev/null
}

# pick_in_window NAME [KEYS]: picks the first preset (Lush: the list is sorted), or the one KEYS
# select ("End Up": Wide, above the list's empty last row), from the preset dropdown in the top
# bar of the plug-in's window.
pick_in_window() {
    local at before
    xdotool mousemove 1599 999
    sleep 0.5
    shot "$1-before"
    at="$(dropdown_at "$work/shots/$1-before.png")" || { why="no preset dropdown in the plug-in window's top bar"; return 1; }
    before="$(xdotool search --onlyvisible --name '' 2> /dev/null | sort)"
    xdotool windowactivate --sync "$editor" mousemove $at click 1
    new_popup "$before" || { shot "$1-no-menu"; why="the preset dropdown did not open its menu"; return 1; }
    sleep 0.5
    xdotool key ${2:-Home}
    sleep 0.3
    shot "$1-menu"
    xdotool key Return
}

# save_user_preset NAME: saves the plug-in's values as the user preset $user_preset with the "+"
# beside the preset dropdown, and waits for Ardour to write its file.
save_user_preset() {
    local at before
    xdotool mousemove 1599 999
    sleep 0.5
    shot "$1-before"
    at="$(dropdown_at "$work/shots/$1-before.png" 1)" || { why="no \"+\" beside the preset dropdown"; return 1; }
    before="$(xdotool search --onlyvisible --name '' 2> /dev/null | sort)"
    xdotool windowactivate --sync "$editor" mousemove $at click 1
    new_popup "$before" || { shot "$1-no-dialog"; why="the \"+\" button opened no dialog"; return 1; }
    sleep 0.5
    xdotool type --delay 60 "$user_preset"
    sleep 0.3
    shot "$1-dialog"
    xdotool key Return
    for _ in $(seq 50); do
        [ -f "$user_presets/$user_preset.vstpreset" ] && return 0
        sleep 0.2
    done
    shot "$1-not-saved"
    why="no $user_presets/$user_preset.vstpreset after the dialog"
    return 1
}

# pick_in_strip NAME UPS: picks a preset from the "Presets" submenu of the plug-in entry's context
# menu in the mixer strip: the last one (Wide) with UPS 0, the one above it (Vibrato) with 1; with
# a user preset saved, 5 reaches it (the first).
pick_in_strip() {
    local before keys=(Home Right End)
    for _ in $(seq "$2"); do keys+=(Up); done
    before="$(xdotool search --onlyvisible --name '' 2> /dev/null | sort)"
    xdotool windowactivate --sync "$main" mousemove "$entry_x" "$entry_y" click 3
    new_popup "$before" || { shot "$1-no-menu"; why="the context menu did not open"; return 1; }
    sleep 0.5
    for key in "${keys[@]}"; do
        xdotool key "$key"
        sleep 0.3
    done
    shot "$1-menu"
    xdotool key Return
}

# verdict NAME WHAT PRESET [VALUES]: after a pick, whether Ardour's GUI still answers. If it does,
# the session is saved (Ctrl+S) and the preset it names must be PRESET, and its plug-in values
# VALUES if given (as ports_in prints them). If it does not, the backtraces of Ardour's threads go
# to the logs folder and Ardour is stopped.
status=0

# ports_in SESSION: the plug-in's parameter values that the session file holds, one per line.
ports_in() { grep -o '<Port id="[0-9]*" value="[^"]*"' "$1" | sort; }

# save_session: Ctrl+S, then waits for the session file to be written.
save_session() {
    local saved="$session/$OVADOD_SESSION_NAME.ardour"
    touch -d '2000-01-01' "$saved"
    xdotool windowactivate --sync "$main" key ctrl+s
    for _ in $(seq 50); do [ "$saved" -nt "$work/started" ] && break; sleep 0.2; done
    sleep 0.5
}

verdict() {
    local label saved changed
    if ! answers "$main" "$wait_gui"; then
        shot "$1-frozen"
        gdb -q -batch -iex "set sysroot /proc/$gui_pid/root" -ex 'thread apply all bt' "/proc/$gui_pid/exe" "$gui_pid" \
            2>&1 | sed "s|/proc/$gui_pid/root||g" > "$work/logs/$1-backtraces.txt"
        echo "Ardour's GUI thread, $wait_gui s after the pick ($work/logs/$1-backtraces.txt):"
        # Thread 1's frames, up to GTK's signal machinery that called the menu item.
        awk '/^Thread 1 / {on = 1} on && /^#/ {if (/ in (Glib::|g_|gtk_)/) exit; if (!/ in \?\? /) print "  " $0}' \
            "$work/logs/$1-backtraces.txt" | sed 's/^\(  #[0-9]* *\)0x[0-9a-f]* in /\1/; s| from .*/| from |'
        echo "result: Ardour $ardour_version, $2: froze"
        status=1
        stop
        return 1
    fi
    xdotool mousemove 1599 999
    sleep 1
    shot "$1-after"
    saved="$session/$OVADOD_SESSION_NAME.ardour"
    save_session
    label="$(grep -o 'last-preset-label="[^"]*"' "$saved" | head -n 1 | cut -d '"' -f 2)"
    # Ardour marks the preset "*" (modified) when the plug-in reported changed values after it.
    changed="$(grep -o 'parameter-changed-since-last-preset="[01]"' "$saved" | head -n 1 | cut -d '"' -f 2)"
    if [ "$label" = "$3" ] && [ -n "${4:-}" ] && [ "$(ports_in "$saved")" != "$4" ]; then
        echo "result: Ardour $ardour_version, $2: did not freeze, but the saved session holds other values than $3's"
        status=1
    elif [ "$label" = "$3" ]; then
        echo "result: Ardour $ardour_version, $2: ok ($label loaded$([ "$changed" = 1 ] && echo ', shown as modified'))"
    else
        echo "result: Ardour $ardour_version, $2: did not freeze, but the saved session names preset \"$label\", not $3"
        status=1
    fi
}

failed() { echo "result: Ardour $ardour_version, $1: could not be done: $2"; status=1; stop; }

# 1. Editor open: the preset dropdown of the plug-in's window. 2. Editor closed again: the strip's
# context menu. 3. A new Ardour whose editor was never opened: the strip's context menu.
open_case="editor open, preset dropdown of the plug-in window"
closed_case="editor opened and closed again, Presets in the strip's context menu"
never_case="editor never opened, Presets in the strip's context menu"

echo "== 1 $open_case"
if launch open && open_editor open && pick_in_window open; then
    verdict open "$open_case" Lush
else
    failed "$open_case" "$why"
fi

echo "== 2 $closed_case"
if [ -z "$gui_pid" ]; then
    echo "(a new Ardour, as the last one was stopped)"
    launch closed && open_editor closed
fi
if [ -n "$gui_pid" ] && close_editor closed && pick_in_strip closed 0; then
    verdict closed "$closed_case" Wide
else
    failed "$closed_case" "$why"
fi
stop

echo "== 3 $never_case"
if launch never && pick_in_strip never 1; then
    verdict never "$never_case" Vibrato
else
    failed "$never_case" "$why"
fi
stop

# 4. A user preset: Wide picked in the plug-in's window and saved with "+" as $user_preset (its
# values, as the session saved then holds them, are what a recall must bring back); then recalled
# in a new Ardour, a fresh instance: 5. from the plug-in window's dropdown with the editor open,
# 6. from the strip's context menu with the editor never opened.
save_case="user preset saved with \"+\""
user_open_case="user preset, editor open, preset dropdown of the plug-in window"
user_never_case="user preset, editor never opened, Presets in the strip's context menu"
rm -rf "$work/home/.vst3"
user_values="" why=""
echo "== 4 $save_case"
if launch save && open_editor save && pick_in_window save "End Up" && answers "$main" "$wait_gui" && save_user_preset save; then
    save_session
    user_values="$(ports_in "$session/$OVADOD_SESSION_NAME.ardour")"
    echo "result: Ardour $ardour_version, $save_case: ok ($(basename "$user_presets")/$user_preset.vstpreset written)"
else
    failed "$save_case" "${why:-the GUI did not answer after Wide was picked}"
fi
stop

if [ -n "$user_values" ]; then
    echo "== 5 $user_open_case"
    if launch user-open && open_editor user-open && pick_in_window user-open; then
        verdict user-open "$user_open_case" "$user_preset" "$user_values"
    else
        failed "$user_open_case" "$why"
    fi
    stop

    echo "== 6 $user_never_case"
    if launch user-never && pick_in_strip user-never 5; then
        verdict user-never "$user_never_case" "$user_preset" "$user_values"
    else
        failed "$user_never_case" "$why"
    fi
    stop
fi

echo "screenshots: $work/shots"
exit "$status"
