#!/usr/bin/env bash
# Under X the app shows one window titled "Vexolund"; closing it with its
# close button stores the host state under "filterState" and exits 0. A
# second start restores that state into the new processor.
source "$(dirname "$0")/../support/e2e-common.bash"

# Waits up to 60 s for the window titled "Vexolund" to be shown, then clicks
# the close button at the right end of its own title bar.
close_window() {
    local id="" deadline=$((SECONDS + 60))
    while [ -z "$id" ] && [ $SECONDS -lt $deadline ]; do
        id="$(DISPLAY="$E2E_DISPLAY" xdotool search --onlyvisible --name '^Vexolund$' 2>/dev/null | head -n 1 || true)"
        [ -n "$id" ] || sleep 0.1
    done
    [ -n "$id" ] || { e2e_fail "no window titled Vexolund was shown within 60 s"; return 1; }
    DISPLAY="$E2E_DISPLAY" import -window root "$E2E_RUN/window-$1.png" 2>/dev/null || true
    local X Y WIDTH HEIGHT SCREEN WINDOW
    eval "$(DISPLAY="$E2E_DISPLAY" xdotool getwindowgeometry --shell "$id")"
    DISPLAY="$E2E_DISPLAY" xdotool mousemove --sync $((X + WIDTH - 14)) $((Y + 12)) click 1
}

e2e_prepare_run window
e2e_start_xvfb

e2e_start_app window
close_window first && e2e_wait_app_exit "window closed, first run"

settings="$(e2e_settings_file)"
first="$(e2e_settings_value filterState)"
[ -n "$first" ] || e2e_fail "closing the window did not store filterState"
grep -q 'name="windowX"' "$settings" || e2e_fail "the window position was not stored"

# The stored state comes back on the next start and is stored again as it was.
e2e_start_app window
close_window second && e2e_wait_app_exit "window closed, second run"
[ "$(e2e_settings_value filterState)" = "$first" ] || e2e_fail "the restored and stored states differ"
e2e_finish
