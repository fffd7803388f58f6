#!/usr/bin/env bash
# The app's window with a large preset folder, measured from outside (not
# run by CTest: it measures, it does not judge).
#  1. CPU of the idle window over a folder of 12,000 presets (10,000 in the
#     folder, 2,000 in 100 subfolders) against an empty folder: both apps
#     side by side on one private X server, over the same seconds.
#  2. With 120,000 presets (100,000 in the folder, 20,000 in 100 subfolders):
#     how long a click on DRIVE takes to show, and how long SIGINT takes to
#     end the app, and with which status.
#
# Usage: bench/preset_folder_app.sh <path-to-Vexolund> [seconds to measure, default 30]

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
    until WIN="$(xdotool search --onlyvisible --pid "$1" --name '^Vexolund$' 2>/dev/null | head -1)" && [ -n "$WIN" ]; do
        [ $SECONDS -lt $until ] || { echo "no window for $1"; exit 1; }
        sleep 0.1
    done
}

xvfb_start "$WORK/xvfb.log" 2600x1600x24
export DISPLAY="$XVFB_DISPLAY"
unset XDG_CONFIG_HOME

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
