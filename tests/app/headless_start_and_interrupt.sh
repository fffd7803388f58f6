#!/usr/bin/env bash
# Without an X display the app runs headless: it opens the audio device,
# keeps processing until interrupted, and exits 0 on SIGINT without storing
# the host state (only a quit request stores it).
set -uo pipefail
app="$1"
source "$(dirname "$0")/../support/e2e-common.sh"
e2e_setup

env -u DISPLAY HOME="$E2E_HOME" XDG_CONFIG_HOME= "$app" >"$E2E_HOME/app.log" 2>&1 &
pid=$!
E2E_PIDS+=("$pid")

sleep 3
kill -0 "$pid" 2>/dev/null || e2e_fail "the app did not keep running headless: $(cat "$E2E_HOME/app.log")"

kill -INT "$pid"
e2e_wait_exit "$pid" 20 || e2e_fail "the app did not exit after SIGINT"
[ "$E2E_STATUS" = "0" ] || e2e_fail "exit status $E2E_STATUS after SIGINT"

settings="$E2E_HOME/.config/Vexolund.settings"
[ -f "$settings" ] || e2e_fail "no settings file written"
grep -q 'name="shouldMuteInput"' "$settings" || e2e_fail "settings lack shouldMuteInput"
grep -q 'name="filterState"' "$settings" && e2e_fail "an interrupt must not store filterState"
[ -d "$E2E_HOME/.config/Vexolund/Presets" ] || e2e_fail "the preset folder was not created"
echo "headless run: exit 0 on SIGINT, settings written"
