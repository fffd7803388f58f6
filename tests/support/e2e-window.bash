# Closing the app's window the way a user does, for the end-to-end scripts
# that run it under their own Xvfb (e2e_start_xvfb). Sourced after
# e2e-common.bash, not run.

# e2e_close_enabled <window id> <width>: the close button at the right end of
# the window's own title bar is drawn in its full red. JUCE enables the title
# bar's buttons only once the window is active, which comes a moment after
# it is shown (later still on a loaded machine); a click before that is
# ignored, so an early click would not close the window.
e2e_close_enabled() {
    local shot="$E2E_RUN/close-button.miff"
    DISPLAY="$E2E_DISPLAY" import -window "$1" -crop "40x30+$(($2 - 40))+0" +repage "$shot" 2>/dev/null || return 1
    [ "$(convert "$shot" -fx 'r - g' -format '%[fx:int(255 * maxima)]' info:)" -ge 115 ]
}

# e2e_close_window <label>: waits up to 60 s for the window titled "Vexolund"
# to be shown with its close button enabled, then clicks that button until
# the app has gone. Sets E2E_LAST_CLICK to the time ($SECONDS) of the last
# click.
e2e_close_window() {
    local id="" deadline=$((SECONDS + 60))
    E2E_LAST_CLICK=""
    while [ -z "$id" ] && [ $SECONDS -lt $deadline ]; do
        id="$(DISPLAY="$E2E_DISPLAY" xdotool search --onlyvisible --name '^Vexolund$' 2>/dev/null | head -n 1 || true)"
        [ -n "$id" ] || sleep 0.1
    done
    [ -n "$id" ] || { e2e_fail "no window titled Vexolund was shown within 60 s"; return 1; }
    local X Y WIDTH HEIGHT SCREEN WINDOW
    eval "$(DISPLAY="$E2E_DISPLAY" xdotool getwindowgeometry --shell "$id")"
    until e2e_close_enabled "$id" "$WIDTH"; do
        [ $SECONDS -lt $deadline ] || { e2e_fail "the close button was not enabled within 60 s"; return 1; }
        sleep 0.1
    done
    DISPLAY="$E2E_DISPLAY" import -window root "$E2E_RUN/window-$1.png" 2>/dev/null || true
    # Still, on a loaded machine one click in a few dozen runs is not taken
    # (the window is shown, active and its close button drawn enabled): a
    # click is given 5 s to start the app's exit before the next one, as a
    # person would click again. A click while the app is already quitting
    # changes nothing.
    local clicks=0
    while kill -0 "$E2E_APP_PID" 2>/dev/null && [ $SECONDS -lt $deadline ]; do
        DISPLAY="$E2E_DISPLAY" xdotool mousemove --sync $((X + WIDTH - 14)) $((Y + 12)) click 1
        clicks=$((clicks + 1))
        E2E_LAST_CLICK=$SECONDS
        local until=$((SECONDS + 5))
        while kill -0 "$E2E_APP_PID" 2>/dev/null && [ $SECONDS -lt $until ]; do sleep 0.1; done
    done
    [ "$clicks" -le 1 ] || echo "note: the close button took $clicks clicks ($1 run)"
}
