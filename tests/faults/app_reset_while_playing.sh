#!/usr/bin/env bash
# "Options" -> "Reset to default state" destroys the processor and builds a
# new one while the audio device keeps running. Done three times under Xvfb,
# with the mouse as a user would, while a restored state (DRIVE on, MIX 0.5)
# plays: the app keeps playing sane audio throughout, forgets the saved
# state as the menu entry says, and exits with status 0 on SIGINT.

source "$(dirname "$0")/../support/e2e-common.bash"

e2e_prepare_run reset_while_playing "$("$E2E_TOOL" state drive=1 mix=0.5)"
recording="$E2E_RECORDING"

e2e_start_xvfb
export DISPLAY="$E2E_DISPLAY"
e2e_start_app window

# find_window <name> [seconds]: sets found to the first shown window of that
# name, waiting up to 60 s (or the seconds given) for one.
find_window() {
    local deadline=$((SECONDS + ${2:-60}))
    found=""
    while [ -z "$found" ] && [ $SECONDS -lt $deadline ]; do
        found="$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1 || true)"
        [ -n "$found" ] || sleep 0.1
    done
    [ -n "$found" ]
}

find_window Vexolund || { e2e_fail "the window was not shown within 60 s"; e2e_finish; }
window="$found"
bytes_per_second=$((E2E_RATE * 8))

# Into the sine, so the processor is busy when it is replaced.
e2e_wait_for_size "$recording" $((bytes_per_second * 2)) 30 || e2e_fail "no audio before the first reset"

for round in 1 2 3; do
    # The Options button sits at the left of the window's own title bar and
    # opens its menu on mouse down; "Reset to default state" is its last item.
    # On a loaded machine a click on Options soon after a reset is now and
    # then not taken (the app is still rebuilding the window's content), and
    # a test that waited for that one click would hang. A click that opens
    # no menu within 5 s is repeated, as a person would.
    deadline=$((SECONDS + 60))
    clicks=1
    until xdotool mousemove --window "$window" 30 12 click 1 && find_window menu 5; do
        [ $SECONDS -lt $deadline ] || break
        clicks=$((clicks + 1))
    done
    [ "$clicks" -eq 1 ] || echo "note: round $round: Options took $clicks clicks"
    [ -n "$found" ] || { e2e_fail "round $round: the Options menu did not open within 60 s"; break; }
    menu="$found"
    eval "$(xdotool getwindowgeometry --shell "$menu")"
    # JUCE's menu ignores a button release that it handles within 250 ms of
    # its creation, and it was created before it could be seen: half a
    # second from here is always enough, however late the app handles it.
    # The menu highlights the item under the pointer from its own timer, and
    # on a loaded machine that can lag behind the click, which then selects
    # nothing and leaves the menu open. A click that has not closed the menu
    # within 5 s is repeated after a small move over the same item, as a
    # person would; the note shows how often that happens.
    deadline=$((SECONDS + 60))
    clicks=0
    menu_open=1
    while [ $menu_open -eq 1 ] && [ $SECONDS -lt $deadline ]; do
        clicks=$((clicks + 1))
        xdotool mousemove --window "$menu" $((58 + clicks % 5)) $((HEIGHT - 14))
        sleep 0.5
        # A late reaction to the click before may have closed it meanwhile.
        xdotool search --onlyvisible --name '^menu$' >/dev/null 2>&1 || { menu_open=0; break; }
        xdotool click 1
        wait_until=$((SECONDS + 5))
        while xdotool search --onlyvisible --name '^menu$' >/dev/null 2>&1; do
            [ $SECONDS -lt $wait_until ] || continue 2
            sleep 0.1
        done
        menu_open=0
    done
    [ "$clicks" -le 1 ] || echo "note: round $round: the menu item took $clicks clicks"
    [ $menu_open -eq 0 ] || { e2e_fail "round $round: the menu did not close on the click within 60 s"; break; }

    # Audio goes on with the new processor: another half second arrives.
    size=$(e2e_file_size "$recording")
    e2e_wait_for_size "$recording" $((size + bytes_per_second / 2)) 20 \
        || e2e_fail "round $round: the audio stopped after the reset"
    e2e_expect_running "round $round" || break
done

# The menu entry removes the saved state; the settings file follows 3 s later.
settings="$(e2e_settings_file)"
deadline=$((SECONDS + 60))
while grep -q 'name="filterState"' "$settings" && [ $SECONDS -lt $deadline ]; do sleep 0.2; done
e2e_stop_app
e2e_stop_xvfb

if grep -q 'name="filterState"' "$(e2e_settings_file)"; then
    e2e_fail "the saved state is still there: the reset did not happen"
fi
"$E2E_TOOL" check "$recording" || e2e_fail "the recording is not sane"

e2e_finish
