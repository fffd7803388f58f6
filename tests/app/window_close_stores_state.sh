#!/usr/bin/env bash
# Under X the app shows one window titled "Vexolund"; closing it with its
# close button stores the host state under "filterState" and exits 0. A
# second start restores that state into the new processor.
set -uo pipefail
app="$1"
out="$2"
source "$(dirname "$0")/../support/e2e-common.sh"
e2e_setup
e2e_start_xvfb 2000x1200 || e2e_fail "no X server"

close_window() {
    local id="$1" x y w h
    eval "$(xdotool getwindowgeometry --shell "$id")"
    # The close button sits at the right end of the window's own title bar.
    xdotool mousemove --sync $((X + WIDTH - 14)) $((Y + 12)) click 1
}

HOME="$E2E_HOME" XDG_CONFIG_HOME= "$app" >"$E2E_HOME/app.log" 2>&1 &
pid=$!
E2E_PIDS+=("$pid")

wid="$(e2e_wait_window Vexolund 30)" || e2e_fail "no window titled Vexolund"
sleep 2
import -window root "$out/app-window.png" 2>/dev/null || true
close_window "$wid"

e2e_wait_exit "$pid" 20 || e2e_fail "the app did not exit after its window was closed"
[ "$E2E_STATUS" = "0" ] || e2e_fail "exit status $E2E_STATUS after closing"

settings="$E2E_HOME/.config/Vexolund.settings"
grep -q 'name="filterState"' "$settings" || e2e_fail "closing the window did not store filterState"
grep -q 'name="windowX"' "$settings" || e2e_fail "window position not stored"

# The stored state comes back on the next start (and is stored again on close).
before="$(grep -o 'name="filterState" val="[^"]*"' "$settings")"
HOME="$E2E_HOME" XDG_CONFIG_HOME= "$app" >>"$E2E_HOME/app.log" 2>&1 &
pid=$!
E2E_PIDS+=("$pid")
wid="$(e2e_wait_window Vexolund 30)" || e2e_fail "no window on the second start"
sleep 1
close_window "$wid"
e2e_wait_exit "$pid" 20 || e2e_fail "second run did not exit"
[ "$E2E_STATUS" = "0" ] || e2e_fail "second run exit status $E2E_STATUS"
after="$(grep -o 'name="filterState" val="[^"]*"' "$settings")"
[ "$before" = "$after" ] || e2e_fail "restored and stored state differ"
echo "window shown, closed with its close button, filterState stored and restored"
