#!/usr/bin/env bash
# The real window over a preset folder as a user who collects presets has
# it: 12,000 files (10,000 in the folder, 2,000 in 100 subfolders), and a
# folder standing where SAVE must write. A failed SAVE must say so in the
# panel and keep the modified marker; once the way is clear, SAVE writes and
# the marker goes; the arrows step through the large list; SIGINT ends the
# app with status 0.
#
# Usage: preset_files_window.sh <path-to-Vexolund> <output-dir>
# Screenshots go to <output-dir>/gui-preset-files/.

set -euo pipefail

source "$(dirname "$0")/../support/skip.bash"
skip_unless_installed Xvfb xdotool import convert python3

source "$(dirname "$0")/../support/xvfb.bash"
source "$(dirname "$0")/../support/gui-window.bash"
gui_prepare preset-files "$1" "$2"
PRESETS="$HOME/.config/Vexolund/Presets"
mkdir -p "$PRESETS"

python3 - "$PRESETS" <<'EOF'
import os, sys
folder = sys.argv[1]
text = '<?xml version="1.0" encoding="UTF-8"?>\r\n<Vexolund/>\r\n'
for i in range(10000):
    with open(os.path.join(folder, f"Pack Preset {i}.xml"), "w") as f:
        f.write(text)
for sub in range(100):
    os.makedirs(os.path.join(folder, f"Pack {sub}"))
    for i in range(20):
        with open(os.path.join(folder, f"Pack {sub}", f"Sound {i}.xml"), "w") as f:
            f.write(text)
EOF
# SAVE of the first factory preset must write exactly here.
BLOCKED="$PRESETS/Factory/01 Deep Foundation.xml"
mkdir -p "$BLOCKED"

#------------------------------------------------------------------------------
gui_start_app 2560x1600x24
check "the editor opens at 1280 x 720" [ "$EW" -eq 1280 ]

# SAVE into the folder that stands at the file's path.
save_fails_visibly "the failed SAVE" save-failed
check "the folder at the preset's path is untouched" [ -d "$BLOCKED" ]
leftovers="$(find "$PRESETS/Factory" -mindepth 1 -maxdepth 1 ! -name '01 Deep Foundation.xml' | wc -l)"
check "no temporary file left beside it" [ "$leftovers" -eq 0 ]

# OK closes the notice.
click 904 93
check_shown "OK closes the notice" notice_gone

# With the way clear, SAVE writes and the marker goes.
rmdir "$BLOCKED"
click 983 45
unmarked() { [ "$(preset_text_count)" -eq "$UNMARKED" ]; }
check_shown "a SAVE that writes removes the marker" unmarked
check "the preset file is written" [ -f "$BLOCKED" ]
check "no notice after a SAVE that wrote" notice_gone

# ">" steps to the second factory preset (DRIVE off) through the long list,
# and "<" back to the saved one (DRIVE on).
click 919 45
check_shown "\">\" loads Bass Glue: DRIVE off" drive_off
click 463 45
check_shown "\"<\" loads the saved Deep Foundation: DRIVE on" drive_on

# SIGINT ends the app with status 0.
kill -INT "$APP_PID"
if wait_for app_gone; then
    status=0
    wait "$APP_PID" || status=$?
    APP_PID=""
    check "SIGINT ends the app with status 0" [ "$status" -eq 0 ]
else
    fail "SIGINT ends the app within $DEADLINE s"
fi

finish
