#!/usr/bin/env bash
# Under X the app shows one window titled "Vexolund"; closing it with its
# close button stores the host state under "filterState" and exits 0. A
# second start restores that state into the new processor.
source "$(dirname "$0")/../support/e2e-common.bash"
source "$(dirname "$0")/../support/e2e-window.bash"

e2e_prepare_run window
e2e_start_xvfb

e2e_start_app window
e2e_close_window first && e2e_wait_app_exit "window closed, first run"

settings="$(e2e_settings_file)"
first="$(e2e_settings_value filterState)"
[ -n "$first" ] || e2e_fail "closing the window did not store filterState"
grep -q 'name="windowX"' "$settings" || e2e_fail "the window position was not stored"

# The stored state comes back on the next start and is stored again as it was.
e2e_start_app window
e2e_close_window second && e2e_wait_app_exit "window closed, second run"
[ "$(e2e_settings_value filterState)" = "$first" ] || e2e_fail "the restored and stored states differ"
e2e_finish
