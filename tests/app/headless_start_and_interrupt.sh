#!/usr/bin/env bash
# Without an X display the app runs headless: it opens the audio device,
# keeps processing until interrupted, and exits 0 on SIGINT without storing
# the host state (only a quit request stores it).
source "$(dirname "$0")/../support/e2e-common.bash"

e2e_prepare_run headless
recording="$E2E_RECORDING"

e2e_start_app headless
e2e_wait_for_size "$recording" $((E2E_RATE * 8)) 30 || e2e_fail "no audio came through headless"
e2e_expect_running "headless"
e2e_stop_app

settings="$(e2e_settings_file)"
grep -q 'name="shouldMuteInput"' "$settings" || e2e_fail "settings lack shouldMuteInput"
grep -q 'name="audioSetup"' "$settings" || e2e_fail "settings lack audioSetup"
grep -q 'name="filterState"' "$settings" && e2e_fail "an interrupt must not store filterState"
[ -d "$HOME/.config/Vexolund/Presets" ] || e2e_fail "the preset folder was not created"
e2e_finish
