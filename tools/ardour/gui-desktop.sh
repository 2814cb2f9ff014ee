# The desktop that gui-preset.sh and gui-typing.sh drive Ardour's GUI on, how they find windows
# on it, and Ardour's GUI set-up.
# Sourced, not run; the caller has set work (with logs/ and shots/ in it) and keeps the pids it
# is handed for its cleanup.

# start_desktop FIRST WIDTHxHEIGHT: a virtual screen of our own, on the first free display from
# FIRST up, and a window manager on it (openbox: it creates the desktop's atoms, and xdotool raises
# and focuses windows through it). Exports DISPLAY; sets xvfb_pid and wm_pid.
start_desktop() {
    local n
    xvfb_pid=""
    for n in $(seq "$1" 120); do
        [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
        Xvfb ":$n" -screen 0 "$2x24" -nolisten tcp 2> "$work/logs/xvfb.log" &
        xvfb_pid=$!
        for _ in $(seq 50); do
            { [ -e "/tmp/.X11-unix/X$n" ] || ! kill -0 "$xvfb_pid" 2> /dev/null; } && break
            sleep 0.1
        done
        [ -e "/tmp/.X11-unix/X$n" ] && kill -0 "$xvfb_pid" 2> /dev/null && break
        kill "$xvfb_pid" 2> /dev/null
        wait "$xvfb_pid" 2> /dev/null
        xvfb_pid=""
    done
    [ -n "$xvfb_pid" ] || { echo "Xvfb did not start, see $work/logs/xvfb.log" >&2; exit 1; }
    export DISPLAY=":$n"
    openbox --sm-disable > "$work/logs/openbox.log" 2>&1 &
    wm_pid=$!
}

# ardour_gui_config FOLDER VERSION SCALE: no first-run wizard (.aN), no warning about locked
# memory, and the dummy backend started at once (it is hidden from the GUI unless asked for), so no
# audio/MIDI dialog; at SCALE 2 Ardour's own GUI at 200 %.
ardour_gui_config() {
    local config="$1" version="$2" scale="$3"
    touch "$config/.a$version"
    echo '<?xml version="1.0" encoding="UTF-8"?><instant><no-memory-warning/></instant>' > "$config/instant.xml"
    cat > "$config/config" << 'XML'
<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <Config>
    <Option name="try-autostart-engine" value="1"/>
    <Option name="hide-dummy-backend" value="0"/>
    <Option name="discover-plugins-on-start" value="0"/>
  </Config>
  <Extra>
    <AudioMIDISetup>
      <EngineStates>
        <State backend="None (Dummy)" driver="Normal Speed" device="Silence" input-device="" output-device=""
               sample-rate="48000" buffer-size="256" n-periods="2" input-latency="0" output-latency="0"
               lm-input="" lm-output="" active="1" use-buffered-io="0" midi-option="" lru="1">
          <MIDIDevices/>
        </State>
      </EngineStates>
    </AudioMIDISetup>
  </Extra>
</Ardour>
XML
    if [ "$scale" = 2 ]; then
        printf '<?xml version="1.0" encoding="UTF-8"?>\n<Ardour><UI><Option name="font-scale" value="%d"/></UI></Ardour>\n' \
            $((102400 * 2)) > "$config/ui_config"
    fi
}

shot() { import -window root "$work/shots/$1.png" 2> /dev/null; }

# find_window PATTERN SECONDS: the first visible window whose name matches PATTERN.
find_window() {
    local w
    for _ in $(seq $(($2 * 5))); do
        w="$(xdotool search --onlyvisible --name "$1" 2> /dev/null | head -n 1)"
        [ -n "$w" ] && { echo "$w"; return 0; }
        sleep 0.2
    done
    return 1
}
