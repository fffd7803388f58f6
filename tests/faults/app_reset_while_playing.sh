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

window="$(xdotool search --sync --name '^Vexolund$' | head -n 1)"
bytes_per_second=$((E2E_RATE * 8))

# Into the sine, so the processor is busy when it is replaced.
e2e_wait_for_size "$recording" $((bytes_per_second * 2)) 30 || e2e_fail "no audio before the first reset"

for round in 1 2 3; do
    # The Options button sits at the left of the window's own title bar and
    # opens its menu on mouse down; "Reset to default state" is its last item.
    xdotool mousemove --window "$window" 30 12 click 1
    menu="$(xdotool search --sync --onlyvisible --name '^menu$' | head -n 1)"
    eval "$(xdotool getwindowgeometry --shell "$menu")"
    # JUCE's menu ignores a click right after it opens and highlights the
    # item under the mouse from a timer: settle, point, settle, click.
    sleep 0.5
    xdotool mousemove --window "$menu" 60 $((HEIGHT - 14))
    sleep 0.3
    xdotool click 1
    while xdotool search --onlyvisible --name '^menu$' >/dev/null 2>&1; do sleep 0.1; done

    # Audio goes on with the new processor: another half second arrives.
    size=$(e2e_file_size "$recording")
    e2e_wait_for_size "$recording" $((size + bytes_per_second / 2)) 20 \
        || e2e_fail "round $round: the audio stopped after the reset"
    e2e_expect_running "round $round" || break
done

# The menu entry removes the saved state; the settings are written 3 s later.
sleep 3.5
e2e_stop_app
e2e_stop_xvfb

if grep -q 'name="filterState"' "$(e2e_settings_file)"; then
    e2e_fail "the saved state is still there: the reset did not happen"
fi
"$E2E_TOOL" check "$recording" || e2e_fail "the recording is not sane"

e2e_finish
