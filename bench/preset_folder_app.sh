#!/usr/bin/env bash
# The app's window with a large preset folder, measured from outside (not
# run by CTest: it measures, it does not judge).
#  1. CPU of the idle window over a folder of 12,000 presets (10,000 in the
#     folder, 2,000 in 100 subfolders) against an empty folder: both apps
#     side by side on one private X server, over the same seconds.
#  2. With 120,000 presets (100,000 in the folder, 20,000 in 100 subfolders):
#     how long a click on DRIVE takes to show, and how long SIGINT takes to
#     end the app, and with which status.
#  3. With 12,000 and with 120,000 presets, a fresh app each: a preset
#     chosen from the "..." menu (one item per preset): how long the menu
#     takes to show after the click on "...", how long the chosen preset
#     takes to show in the preset window after the click on its item, and
#     the whole from one click to the other's result.
#
# Usage: bench/preset_folder_app.sh <path-to-Vexolund> [seconds to measure, default 30]
#        MENU_ONLY=1 bench/preset_folder_app.sh <path-to-Vexolund>: part 3 alone
# With KEEP_SHOTS=<folder>, part 3 keeps the window before and after each
# choice there, to see which preset was chosen.

set -euo pipefail
APP="$(readlink -f "$1")"
SECONDS_TO_MEASURE="${2:-30}"
HERE="$(cd "$(dirname "$0")" && pwd)"

WORK="$(mktemp -d /tmp/vexolund-bench.XXXXXX)"
OUT="$WORK"
source "$HERE/../tests/support/xvfb.bash"
source "$HERE/../tests/support/gui-window.bash"
SHOT="$WORK/shot.miff"
PIDS=()
cleanup() {
    for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null || true; done
    xvfb_stop
    rm -rf "$WORK"
}
trap cleanup EXIT

make_presets() { # make_presets <home> <files in the folder> <files in each of 100 subfolders>
    python3 - "$1/.config/Vexolund/Presets" "$2" "$3" <<'EOF'
import os, sys
folder, top, per = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
os.makedirs(folder, exist_ok=True)
text = '<?xml version="1.0" encoding="UTF-8"?>\r\n<Vexolund/>\r\n'
for i in range(top):
    with open(os.path.join(folder, f"Pack Preset {i}.xml"), "w") as f:
        f.write(text)
for sub in range(100 if per else 0):
    os.makedirs(os.path.join(folder, f"Pack {sub}"))
    for i in range(per):
        with open(os.path.join(folder, f"Pack {sub}", f"Sound {i}.xml"), "w") as f:
            f.write(text)
EOF
}

cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

start_app() { # start_app <home>: sets APP_PID
    HOME="$1" "$APP" >"$1.log" 2>&1 &
    APP_PID=$!
    PIDS+=("$APP_PID")
}

wait_for_window_of() { # the window of a pid
    local until=$((SECONDS + 60))
    until WIN="$(xdotool search --all --onlyvisible --pid "$1" --name '^Vexolund$' 2>/dev/null | head -1)" && [ -n "$WIN" ]; do
        [ $SECONDS -lt $until ] || { echo "no window for $1"; exit 1; }
        sleep 0.1
    done
}

xvfb_start "$WORK/xvfb.log" 2600x1600x24
export DISPLAY="$XVFB_DISPLAY"
unset XDG_CONFIG_HOME

if [ "${MENU_ONLY:-0}" = 0 ]; then
#------------------------------------------------------------------------------
mkdir -p "$WORK/empty" "$WORK/large"
make_presets "$WORK/empty" 0 0
make_presets "$WORK/large" 10000 20

start_app "$WORK/empty"; EMPTY_PID=$APP_PID
start_app "$WORK/large"; LARGE_PID=$APP_PID
wait_for_window_of "$EMPTY_PID"; xdotool windowmove "$WIN" 0 0
wait_for_window_of "$LARGE_PID"; xdotool windowmove "$WIN" 1300 0
sleep 5 # both past start-up

e0=$(cpu_ticks "$EMPTY_PID"); l0=$(cpu_ticks "$LARGE_PID")
sleep "$SECONDS_TO_MEASURE"
e1=$(cpu_ticks "$EMPTY_PID"); l1=$(cpu_ticks "$LARGE_PID")
hz=$(getconf CLK_TCK)
python3 - "$((e1 - e0))" "$((l1 - l0))" "$hz" "$SECONDS_TO_MEASURE" <<'EOF'
import sys
empty, large, hz, s = (float(x) for x in sys.argv[1:])
print(f"idle window, {s:.0f} s side by side: empty folder {100*empty/hz/s:.1f} % of a core, "
      f"12,000 presets {100*large/hz/s:.1f} % of a core, ratio {large/max(empty,1):.2f}")
EOF
kill -INT "$EMPTY_PID" "$LARGE_PID"; wait "$EMPTY_PID" "$LARGE_PID" || true

#------------------------------------------------------------------------------
mkdir -p "$WORK/huge"
make_presets "$WORK/huge" 100000 200
start_app "$WORK/huge"; HUGE_PID=$APP_PID
wait_for_window_of "$HUGE_PID"; xdotool windowmove "$WIN" 0 0
wait_for at_origin
sleep 3

# One look (a screenshot and a pixel) costs time of its own: measured first.
before=$(date +%s.%N)
shot && drive_on || true
looked=$(date +%s.%N)
started=$(date +%s.%N)
click 1078 536
until shot && drive_on; do :; done
shown=$(date +%s.%N)
python3 -c "print(f'120,000 presets: a click on DRIVE shows within {($shown - $started):.2f} s, of which one look at the window takes {($looked - $before):.2f} s')"

started=$(date +%s.%N)
kill -INT "$HUGE_PID"
status=0
wait "$HUGE_PID" || status=$?
ended=$(date +%s.%N)
python3 -c "print(f'120,000 presets: SIGINT ends the app in {($ended - $started):.2f} s with status $status')"
fi

#------------------------------------------------------------------------------
MENU=""
menu_window() { # the preset menu, a window of its own
    # --all: without it, xdotool takes any window of the pid as well.
    MENU="$(xdotool search --all --onlyvisible --pid "$APP_PID" --name '^menu$' 2>/dev/null | head -1 || true)"
    [ -n "$MENU" ]
}
preset_text_drawn() { [ "$(preset_text_count)" -gt 500 ]; }
another_preset_shown() { preset_text_drawn && [ "$(preset_text_count)" -ne "$UNCHOSEN" ]; }
POLL_DEADLINE=600
# Polled without a pause, so that the time measured is the app's; bounded,
# so that a click the menu ignored ends the run instead of hanging it.
poll() { # poll <what> <command...>
    local what="$1" until=$((SECONDS + POLL_DEADLINE))
    shift
    until "$@"; do
        [ $SECONDS -lt $until ] || { echo "$LABEL: $what did not show within $POLL_DEADLINE s"; exit 1; }
    done
}
keep_shot() { [ -z "${KEEP_SHOTS:-}" ] || { mkdir -p "$KEEP_SHOTS"; convert "$SHOT" "$KEEP_SHOTS/$1.png"; }; }

# The menu opens at "..." with the current preset, the first factory
# preset, as its first item; the second item is the first that changes what
# the preset window shows, and lies at the menu's top edge, where no
# scrolling can move it.
POINTER_REST=0.3
choose_from_menu() { # choose_from_menu <label> <home above> <files in the folder> <files in each of 100 subfolders>
    LABEL="$1"
    # A home of its own: the apps above leave their state in theirs. The
    # presets they were given move along rather than being written again.
    local home="$WORK/menu-$3"
    if [ -d "$2/.config/Vexolund/Presets" ]; then
        mkdir -p "$home/.config/Vexolund"
        mv "$2/.config/Vexolund/Presets" "$home/.config/Vexolund/"
    else
        make_presets "$home" "$3" "$4"
    fi
    start_app "$home"
    wait_for_window_of "$APP_PID"; xdotool windowmove "$WIN" 0 0
    wait_for at_origin
    sleep 3
    wait_for shown preset_text_drawn || { echo "$LABEL: the preset window shows no text"; exit 1; }
    UNCHOSEN="$(preset_text_count)"
    keep_shot "$LABEL-before"

    # What the polling below costs per round, to be taken off in reading.
    local before looked searched
    before=$(date +%s.%N)
    shot && another_preset_shown || true
    looked=$(date +%s.%N)
    menu_window || true
    searched=$(date +%s.%N)

    local clicked opened chosen shown
    clicked=$(date +%s.%N)
    click 1107 45
    poll "the menu" menu_window
    opened=$(date +%s.%N)

    local X Y WIDTH HEIGHT SCREEN
    eval "$(xdotool getwindowgeometry --shell "$MENU")"
    # Items are 22 px high under a 2 px border: the second item's middle.
    xdotool mousemove $((X + 40)) $((Y + 35))
    # A menu ignores a click in its first 250 ms, and the pointer must have
    # been seen over the item: a user's hand rests there at least as long.
    sleep "$POINTER_REST"
    chosen=$(date +%s.%N)
    xdotool click 1
    poll "the chosen preset" shown another_preset_shown
    shown=$(date +%s.%N)
    keep_shot "$LABEL-after"
    local chosen_count
    chosen_count="$(preset_text_count)"

    python3 - "$LABEL" "$clicked" "$opened" "$chosen" "$shown" "$before" "$looked" "$searched" "$POINTER_REST" \
        "$UNCHOSEN" "$chosen_count" "$HEIGHT" <<'EOF'
import sys
label = sys.argv[1]
clicked, opened, chosen, shown, before, looked, searched, rest = (float(x) for x in sys.argv[2:10])
unchosen, chosen_count, menu_height = sys.argv[10:13]
print(f'{label}: a click on "..." shows the preset menu ({menu_height} px high) within {opened - clicked:.2f} s')
print(f'{label}: a click on the menu\'s second item shows its preset within {shown - chosen:.2f} s '
      f'(the preset text\'s dark pixels {unchosen} before, {chosen_count} after)')
print(f'{label}: from the click on "..." to the chosen preset shown {shown - clicked:.2f} s, '
      f'of which the pointer rests {rest:.2f} s on the item')
print(f'{label}: one look at the window (a screenshot and the preset text\'s pixels) takes {looked - before:.2f} s, '
      f'one search for the menu window {searched - looked:.2f} s')
EOF
    kill -INT "$APP_PID"; wait "$APP_PID" || true
}

choose_from_menu "12,000 presets" "$WORK/large" 10000 20
choose_from_menu "120,000 presets" "$WORK/huge" 100000 200
