#!/usr/bin/env bash
# DISPLAY set but empty names no display: the app runs headless. JUCE would
# read an empty DISPLAY as ":0.0", so the test puts an X server of its own
# there, in a network and mount namespace of its own (nothing outside sees
# that server, and no other server is reached), and checks that the app
# processes audio, shows no window there and exits 0 on SIGINT.

set -euo pipefail
source "$(dirname "$0")/../support/skip.bash"
skip_unless_installed Xvfb xdotool xdpyinfo unshare mount

if [ -z "${VEXOLUND_IN_OWN_NAMESPACES:-}" ]; then
    [ "$(id -u)" -eq 0 ] || skip_test "a display :0 of the test's own needs root"
    VEXOLUND_IN_OWN_NAMESPACES=1 exec unshare --net --mount --propagation private bash "$0" "$@"
fi

source "$(dirname "$0")/../support/e2e-common.bash"
e2e_prepare_run empty-display

# The socket folder of its own holds the socket of display :0 (the abstract
# socket is the network namespace's own); no lock file, as another server
# outside may hold the one for :0.
mkdir -p -m 1777 /tmp/.X11-unix
mount -t tmpfs -o mode=1777 tmpfs /tmp/.X11-unix
ready="$E2E_RUN/xvfb-ready"
mkfifo "$ready"
Xvfb :0 -nolock -nolisten tcp -displayfd 3 -screen 0 1280x800x24 3>"$ready" >"$E2E_RUN/xvfb.log" 2>&1 &
E2E_XVFB_PID=$!
number=""
read -r -t 60 number <"$ready" || true
[ "$number" = 0 ] || { echo "no X server on :0 of the test's own (log: $E2E_RUN/xvfb.log)"; exit 1; }

E2E_DISPLAY="" e2e_start_app window
e2e_wait_for_size "$E2E_RECORDING" $((E2E_RATE * 8)) 30 || e2e_fail "no audio came through with an empty DISPLAY"
e2e_expect_running "empty DISPLAY" || true
# xdotool search fails alike when no window matches and when it cannot reach
# the server: "no window" counts only while the server still answers.
if windows="$(DISPLAY=:0 xdotool search --name 'Vexolund' 2>"$E2E_RUN/xdotool.log")"; then
    e2e_fail "the app opened a window on :0 ($windows)"
fi
DISPLAY=:0 xdpyinfo >/dev/null 2>&1 || e2e_fail "the X server on :0 did not answer, so no window could be looked for"
e2e_stop_app
grep -q 'name="audioSetup"' "$(e2e_settings_file)" || e2e_fail "the settings lack audioSetup"
e2e_finish
