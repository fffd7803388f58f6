#!/usr/bin/env bash
# The real window: starts the standalone app on a private X server with a
# temporary HOME and works the panel with the mouse and keyboard as a person
# would. After each step it checks what can be seen from outside: pixels of a
# screenshot where a value shows, preset files, and the settings file that
# the app writes when its window is closed. The app answers input in its own
# time, which on a loaded machine can take seconds: every check waits for what
# it expects, up to a generous deadline, and reports what it last saw.
#
# Usage: editor_window.sh <path-to-Vexolund> <output-dir>
# Screenshots go to <output-dir>/gui-editor/.

set -euo pipefail

source "$(dirname "$0")/../support/skip.bash"
skip_unless_installed Xvfb xdotool import convert python3

source "$(dirname "$0")/../support/xvfb.bash"
source "$(dirname "$0")/../support/gui-window.bash"
gui_prepare editor "$1" "$2"
SETTINGS="$HOME/.config/Vexolund.settings"
PRESETS="$HOME/.config/Vexolund/Presets"

#------------------------------------------------------------------------------
gui_start_app 2560x1600x24

# Highest blue in an editor rectangle: the value colour of a knob's label
# (blue 0xE4) stands above the brass of its name (blue 0xA3).
max_blue() {
    convert "$SHOT" -crop "$3x$4+$((EX - WX + $1))+$((EY - WY + $2))" +repage -channel B -separate -format "%[fx:int(255*maxima+0.5)]" info:
}

# Knob centres at 1280 x 720, and the point on the lit-tick ring of tick i
# (0..24; tick 12 is at twelve o'clock, lit from 50 %).
declare -A KNOB_X=([depth]=139 [weight]=361 [bite]=583 [movement]=805)
KNOB_Y=558
tick_lit() { # tick_lit knob i
    local xy; xy=($(python3 -c "
import math
r = 0.39 * 164 + 15 - (3.5 if $2 % 4 == 0 else 2)
a = 1.2 * math.pi + $2 * 1.6 * math.pi / 24
print(round(${KNOB_X[$1]} + r * math.sin(a) - 0.5), round($KNOB_Y - r * math.cos(a) - 0.5))"))
    local p; p=($(pixel "${xy[0]}" "${xy[1]}"))
    [ "${p[2]}" -gt 170 ] && [ "${p[0]}" -lt 130 ]
}
tick_unlit() { ! tick_lit "$@"; }

# Switch lamps at 1280 x 720: amber when on.
declare -A SWITCH_X=([monoLows]=948 [follow]=1013 [drive]=1078 [killTrench]=1143)
lamp_on() { local p; p=($(pixel "${SWITCH_X[$1]}" 494)); [ "${p[0]}" -gt 200 ] && [ "${p[1]}" -gt 140 ]; }
lamp_off() { local p; p=($(pixel "${SWITCH_X[$1]}" 494)); [ "${p[0]}" -lt 60 ]; }

# The amber preset face between two scan lines, as a check that the editor
# is where the geometry says and drawn at the current size.
face_ok() {
    python3 - "$EW" <<'EOF' >"$WORK/face"
import sys
w = int(sys.argv[1]); s = w / 1280
step = max(1, round(4 * s))
print(int(0.39 * w) + 2 * step + 1 + (1 if step > 3 else 0), int(30 * s))
EOF
    is_colour $(cat "$WORK/face") 255 181 72 3
}

# Parameters of a state tree in XML text, from a preset file or the host
# state that the settings file keeps under "filterState".
params_of_file() { python3 - "$1" <<'EOF'
import re, sys
text = open(sys.argv[1], encoding="utf-8").read()
print(" ".join(f"{k}={v}" for k, v in re.findall(r'<PARAM id="(\w+)" value="([^"]*)"', text)))
EOF
}
host_state() { python3 - "$SETTINGS" <<'EOF'
import re, sys, xml.etree.ElementTree as ET
# JUCE's own text form of bytes: the byte count, a dot, then 6-bit groups in
# JUCE's alphabet, least significant bits first.
alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"
value = ET.parse(sys.argv[1]).getroot().find("VALUE[@name='filterState']").get("val")
count, digits = value.split(".", 1)
bits = 0
for i, c in enumerate(digits):
    bits |= alphabet.index(c) << (6 * i)
data = (bits & ((1 << (8 * int(count))) - 1)).to_bytes(int(count), "little")
text = data[8:].split(b"\0", 1)[0].decode("utf-8")  # after the binary-XML header
root = ET.fromstring(text)
print("currentPreset=" + root.get("currentPreset", "").replace(" ", "_"),
      " ".join(f"{p.get('id')}={p.get('value')}" for p in root.iter("PARAM")))
EOF
}
param() { # param <name> <"k=v k=v ..."> : the value of one parameter
    local kv
    for kv in $2; do [ "${kv%%=*}" = "$1" ] && { echo "${kv#*=}"; return; }; done
}
near() { python3 -c "import sys; sys.exit(0 if abs(float('$1') - float('$2')) <= float('${3:-0.0005}') else 1)"; }
above() { python3 -c "import sys; sys.exit(0 if float('$1') > float('$2') else 1)"; }

# Picks item index i (from 0) of the preset menu: the window named "menu"
# that opens below the "..." button, its items evenly stacked.
MENU=""
find_menu() { MENU="$(xdotool search --onlyvisible --name '^menu$' 2>/dev/null | head -1 || true)"; [ -n "$MENU" ]; }
no_menu() { ! xdotool search --onlyvisible --name '^menu$' >/dev/null 2>&1; }
pick_menu_item() { # pick_menu_item index count
    click 1107 45
    wait_for find_menu || { fail "the preset menu opened within $DEADLINE s"; return; }
    local X Y WIDTH HEIGHT SCREEN
    eval "$(xdotool getwindowgeometry --shell "$MENU")"
    import -window root -crop "$((X + WIDTH))x$((Y + HEIGHT))+0+0" +repage "$OUT/menu-open.png"
    xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT * (2 * $1 + 1) / (2 * $2)))
    # A JUCE menu ignores a button release that it handles within 250 ms of
    # its creation; it was created before it could be seen, so half a second
    # from here is always enough, however late the app handles the click.
    sleep 0.5
    xdotool click 1
    wait_for no_menu || fail "the preset menu closed on a click within $DEADLINE s"
}

#------------------------------------------------------------------------------
echo "window ${WW}x${WH} at $WX,$WY; editor ${EW}x${EH} at $EX,$EY"
check "the editor opens at 1280 x 720" [ "$EW" -eq 1280 ]
check_shown "preset face where the layout puts it" face_ok
keep panel-1280
check_shown "DEEP FOUNDATION: DEPTH at 45 % lights tick 8, not 12" eval 'tick_lit depth 8 && tick_unlit depth 12'
check_shown "DEEP FOUNDATION: MONO LOWS and FOLLOW on, DRIVE off" eval 'lamp_on monoLows && lamp_on follow && lamp_off drive'
check_shown "knob labels show their names in brass" eval '[ "$(max_blue 48 659 182 16)" -le 175 ]'

# ">" steps to the second factory preset.
click 919 45
check_shown "\">\": BASS GLUE's DEPTH (28 %) and WEIGHT (48 %) below tick 8 and 12" \
    eval 'tick_unlit depth 8 && tick_unlit weight 12'

# Drag DEPTH upwards. The release leaves the pointer above the knob, and the
# value shows there only for a second: the pointer goes back onto the knob,
# where the value shows for as long as it stays.
move 139 558
xdotool mousedown 1
for dy in $(seq 8 8 96); do move 139 $((558 - dy)); sleep 0.03; done
xdotool mouseup 1
check_shown "DEPTH dragged up past 50 %" tick_lit depth 12
keep depth-dragged
move 139 558
check_shown "DEPTH's label shows its value while hovered" eval '[ "$(max_blue 48 659 182 16)" -ge 200 ]'
move 640 300
check_shown "DEPTH's name is back after the release" eval '[ "$(max_blue 48 659 182 16)" -le 175 ]'

# Double-click WEIGHT, type 50 and Return.
move 361 558
xdotool click --repeat 2 --delay 80 1
check_shown "the entry field opens over WEIGHT's label" is_colour 276 667 5 15 16 4
keep weight-entry
xdotool type --delay 60 50
xdotool key Return
check_shown "WEIGHT typed to 50 % lights tick 12" tick_lit weight 12
check_shown "the entry field is closed" eval '! is_colour 276 667 5 15 16 4'
check_shown "WEIGHT's label shows its value while hovered" eval '[ "$(max_blue 270 659 182 16)" -ge 200 ]'
move 640 300

# Toggle DRIVE.
click 1078 536
check_shown "DRIVE switched on" lamp_on drive

# SAVE writes the current preset's file.
click 983 45
SAVED="$PRESETS/Factory/02 Bass Glue.xml"
saved_with_drive() { [ -f "$SAVED" ] && near "$(param drive "$(params_of_file "$SAVED" 2>/dev/null)")" 1 2>/dev/null; }
wait_for saved_with_drive || true
check "SAVE writes Factory/02 Bass Glue.xml" [ -f "$SAVED" ]
if [ -f "$SAVED" ]; then
    values="$(params_of_file "$SAVED")"
    echo "      saved: $values"
    check "saved WEIGHT is 0.5" near "$(param body "$values")" 0.5
    check "saved DRIVE is on" near "$(param drive "$values")" 1
    check "saved DEPTH is the dragged value" above "$(param sub "$values")" 0.5
    check "saved OUTPUT is Bass Glue's -1 dB" near "$(param output "$values")" -1
fi

# The "..." menu: the saved file adds no entry; pick Small Speaker.
pick_menu_item 2 4
check_shown "menu: SMALL SPEAKER has DRIVE and KILL TRENCH on, FOLLOW off" \
    eval 'lamp_on drive && lamp_on killTrench && lamp_off follow'
keep small-speaker
check_shown "menu: SMALL SPEAKER's DEPTH 8 % and WEIGHT 62 %" eval 'tick_unlit depth 4 && tick_lit weight 12'

# Bass Glue from the menu now loads the saved file.
pick_menu_item 1 4
check_shown "menu: Bass Glue loads the saved file (DRIVE on, WEIGHT 50 %, DEPTH high)" \
    eval 'lamp_on drive && lamp_off killTrench && tick_lit weight 12 && tick_lit depth 12'

# Resize with the corner handle: up to the largest size, then the smallest.
# check_size <description> <editor width>: waits for the window to reach
# that size.
editor_width_is() { measure; [ "$EW" -eq "$1" ]; }
drag_corner_to() { # drag_corner_to <editor width to drag to> [<editor width it ends at>]
    local ends_at=${2:-$1}
    local from_x=$((EX + EW - 5)) from_y=$((EY + EH - 5))
    local dx=$(($1 - EW)) dy=$((($1 - EW) * 9 / 16))
    local to_x=$((from_x + dx)) to_y=$((from_y + dy))
    xdotool mousemove "$from_x" "$from_y" mousedown 1
    for i in 1 2 3 4 5 6 7 8 9 10; do
        xdotool mousemove $((from_x + dx * i / 10)) $((from_y + dy * i / 10))
        sleep 0.04
    done
    # On a loaded machine the window can settle at an earlier step's size
    # (the resize of one step overtaking the next): while the button is
    # still down, move over the last step again until the size arrives.
    local tries=0
    until DEADLINE=10 wait_for editor_width_is "$ends_at"; do
        tries=$((tries + 1))
        [ $tries -le 5 ] || break
        echo "      (the window stayed ${EW} wide; dragging over the last step again)"
        xdotool mousemove $((to_x - 8)) $((to_y - 5))
        sleep 0.04
        xdotool mousemove "$to_x" "$to_y"
    done
    xdotool mouseup 1
}
check_size() {
    if wait_for editor_width_is "$2"; then
        pass "$1"
    else
        fail "$1 (after $DEADLINE s the window is ${WW}x${WH}, the editor ${EW}x${EH})"
    fi
}
drag_corner_to 1920
check_size "resized to 1920 x 1080" 1920
check_shown "preset face at 1920" face_ok
keep panel-1920
drag_corner_to 900 960
check_size "the smallest size is 960 x 540" 960
check_shown "preset face at 960" face_ok
keep panel-960

# Close with the title bar's close button: the app stores its state and quits.
xdotool mousemove $((WX + WW - 20)) $((WY + 16)) click 1
if ! wait_for app_gone; then
    fail "the app quits on the close button"
else
    pass "the app quits on the close button"
    APP_PID=""
fi
check "the settings file is written" [ -f "$SETTINGS" ]
if [ -f "$SETTINGS" ]; then
    state="$(host_state)"
    echo "      stored: $state"
    check "stored preset is Factory/02 Bass Glue" [ "$(param currentPreset "$state")" = "Factory/02_Bass_Glue" ]
    check "stored WEIGHT is 0.5" near "$(param body "$state")" 0.5
    check "stored DRIVE is on, KILL TRENCH off" eval 'near "$(param drive "$state")" 1 && near "$(param killTrench "$state")" 0'
    check "stored window position" grep -q 'name="windowX" val="0"' "$SETTINGS"
fi

finish
