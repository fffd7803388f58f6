# The real window, seen and worked from outside: shared by the tests that
# start the app on a private X server. Sourced, not run, after xvfb.bash.
# The app answers input in its own time, which on a loaded machine can take
# seconds: every check waits for what it expects, up to a generous deadline,
# and reports what it last saw.

# gui_prepare <name> <path-to-Vexolund> <output-dir>: sets APP, OUT (where
# screenshots are kept: <output-dir>/gui-<name>), WORK (a scratch folder)
# and a HOME of its own; at exit, the app and the X server are stopped
# (after gui_before_cleanup, when the test defines one) and WORK removed.
gui_prepare() {
    APP="$(readlink -f "$2")"
    OUT="$3/gui-$1"
    mkdir -p "$OUT"
    rm -f "$OUT"/*.png
    WORK="$(mktemp -d /tmp/vexolund-gui.XXXXXX)"
    SHOT="$WORK/shot.miff"
    export HOME="$WORK/home"
    unset XDG_CONFIG_HOME
    mkdir -p "$HOME"
    APP_PID=""
    trap gui_cleanup EXIT
}
gui_cleanup() {
    if declare -F gui_before_cleanup >/dev/null; then gui_before_cleanup; fi
    if [ -n "$APP_PID" ]; then
        kill "$APP_PID" 2>/dev/null || true
        wait "$APP_PID" 2>/dev/null || true
    fi
    xvfb_stop
    rm -rf "$WORK"
}

# gui_start_app <screen WxHxD>: a private X server, the app on it, and its
# window moved to the top left corner.
gui_start_app() {
    xvfb_start "$WORK/xvfb.log" "$1" || exit 1
    export DISPLAY="$XVFB_DISPLAY"
    echo "display $DISPLAY, home $HOME"
    "$APP" >"$WORK/app.log" 2>&1 &
    APP_PID=$!
    wait_for find_window || { echo "the window did not appear within $DEADLINE s"; cat "$WORK/app.log"; exit 1; }
    xdotool windowmove "$WIN" 0 0
    wait_for at_origin || fail "the window moved to 0,0 within $DEADLINE s (it is at $WX,$WY)"
}

FAILURES=0
fail() { echo "FAIL: $*"; FAILURES=$((FAILURES + 1)); }
pass() { echo "ok:   $*"; }
check() { # check <description> <command...>
    local what="$1"; shift
    if "$@"; then pass "$what"; else fail "$what"; fi
}

DEADLINE=60 # seconds for the app to show what a step should lead to

# wait_for <command...>: 0 as soon as the command succeeds, 1 when it still
# fails after the deadline.
wait_for() {
    local until=$((SECONDS + DEADLINE))
    until "$@"; do
        [ $SECONDS -lt $until ] || return 1
        sleep 0.1
    done
}

WIN=""
find_window() { WIN="$(xdotool search --onlyvisible --name '^Vexolund$' 2>/dev/null | head -1 || true)"; [ -n "$WIN" ]; }

# Geometry. The editor fills the window below JUCE's title bar and the
# "Audio input is muted" strip, inside a 4 px border; it is always 16:9.
EX=0 EY=0 EW=0 EH=0 WX=0 WY=0 WW=0 WH=0
measure() {
    local X Y WIDTH HEIGHT SCREEN
    eval "$(xdotool getwindowgeometry --shell "$WIN")"
    WX=$X WY=$Y WW=$WIDTH WH=$HEIGHT
    EW=$((WW - 8))
    EH=$((EW * 9 / 16))
    EX=$((WX + 4))
    EY=$((WY + WH - 4 - EH))
}
at_origin() { measure; [ "$WX" -eq 0 ] && [ "$WY" -eq 0 ]; }

# Design coordinates (laid out at 1280 x 720) to screen coordinates.
scr() { python3 -c "s=$EW/1280; print(round($EX+$1*s), round($EY+$2*s))"; }
move() { xdotool mousemove $(scr "$1" "$2"); }
click() { move "$1" "$2"; xdotool click 1; }

# Screenshots of the window alone, uncompressed: the checks take many.
shot() { import -window "$WIN" "$SHOT"; }
keep() { convert "$SHOT" "$OUT/$1.png"; } # keep <name>: into the output dir

# check_shown <description> <command...>: takes screenshots until the command
# finds what it looks for in one, up to the deadline; keeps the last one
# when it never does.
FAILED_SHOTS=0
shown() { shot && "$@"; }
check_shown() {
    local what="$1"; shift
    if wait_for shown "$@"; then
        pass "$what"
    else
        FAILED_SHOTS=$((FAILED_SHOTS + 1))
        keep "failed-$FAILED_SHOTS"
        fail "$what (after $DEADLINE s; last screenshot: failed-$FAILED_SHOTS.png)"
    fi
}

# "r g b" of an editor pixel (editor pixel coordinates at the current size).
pixel() {
    local x=$((EX - WX + $1)) y=$((EY - WY + $2))
    convert "$SHOT" -format "%[fx:int(255*p{$x,$y}.r+0.5)] %[fx:int(255*p{$x,$y}.g+0.5)] %[fx:int(255*p{$x,$y}.b+0.5)]" info:
}
is_colour() { # is_colour x y r g b tolerance
    local p; p=($(pixel "$1" "$2"))
    local d0=$((p[0] - $3)) d1=$((p[1] - $4)) d2=$((p[2] - $5))
    [ ${d0#-} -le "$6" ] && [ ${d1#-} -le "$6" ] && [ ${d2#-} -le "$6" ]
}

# How many pixels of an editor rectangle lie within 12 % of a colour:
# count_of <x> <y> <w> <h> <"rgb(r,g,b)">.
count_of() {
    convert "$SHOT" -crop "$3x$4+$((EX - WX + $1))+$((EY - WY + $2))" +repage -fuzz 12% \
        -fill white -opaque "$5" -fill black +opaque white -colorspace Gray -format "%[fx:int(w*h*mean+0.5)]" info:
}

# The preset bar at 1280 x 720: how many pixels of the preset window's text
# are dark (the marker " *" changes the count), how many of the light text
# of the notice under it show, and DRIVE's lamp.
preset_text_count() { count_of 499 26 384 39 "rgb(45,30,13)"; }
notice_text_count() { count_of 445 73 492 40 "rgb(220,229,224)"; }
drive_on() { local p; p=($(pixel 1078 494)); [ "${p[0]}" -gt 200 ] && [ "${p[1]}" -gt 140 ]; }
drive_off() { local p; p=($(pixel 1078 494)); [ "${p[0]}" -lt 60 ]; }
notice_shown() { [ "$(notice_text_count)" -gt 150 ]; }
notice_gone() { [ "$(notice_text_count)" -lt 10 ]; }

# save_fails_visibly <what> <screenshot name>: turns DRIVE on, so that the
# preset text gains the marker, and presses SAVE, which must fail: the
# notice shows and the marker stays. Sets UNMARKED and MARKED, the text's
# counts before and after DRIVE.
save_fails_visibly() {
    preset_text_drawn() { [ "$(preset_text_count)" -gt 500 ]; }
    check_shown "the preset text is drawn" preset_text_drawn
    UNMARKED="$(preset_text_count)"
    check "no notice at start" notice_gone

    click 1078 536
    marked() { drive_on && [ "$(preset_text_count)" -ne "$UNMARKED" ]; }
    check_shown "DRIVE on, and the preset text is marked as modified" marked
    MARKED="$(preset_text_count)"

    click 983 45
    check_shown "$1 shows a notice under the preset window" notice_shown
    keep "$2"
    check "the marker stays after $1" [ "$(preset_text_count)" -eq "$MARKED" ]
}

app_gone() { ! kill -0 "$APP_PID" 2>/dev/null; }

# finish: the closing lines of a window test, and its status.
finish() {
    echo "screenshots: $OUT"
    ls "$OUT"
    if [ "$FAILURES" -gt 0 ]; then
        echo "$FAILURES check(s) failed"
        exit 1
    fi
    echo "all checks passed"
}
