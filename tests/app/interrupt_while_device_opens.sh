#!/usr/bin/env bash
# The playback device writes into a FIFO that nobody reads, as when the audio
# server it feeds is stopped: the device's open waits for a reader, so the
# app never gets past its start-up. One SIGINT still ends it within seconds,
# with status 1 and the settings file left exactly as it was (nothing had
# started, so nothing is written). Headless and under X, and with the SIGINT
# sent at once, as early as the app takes it.
source "$(dirname "$0")/../support/e2e-common.bash"

# blocked_in_open: a thread of the app sits in an open() for writing (the
# FIFO's: O_WRONLY | O_CREAT | O_TRUNC), the same call in two looks 0.3 s
# apart. The FIFO has no reader, so that open never returns.
blocked_in_open() {
    local task first second
    for task in /proc/"$E2E_APP_PID"/task/*; do
        first="$(cat "$task/syscall" 2>/dev/null || true)"
        [[ "$first" =~ ^$E2E_SYSCALL_OPENAT\ [^\ ]+\ [^\ ]+\ 0x241\  ]] || continue
        sleep 0.3
        second="$(cat "$task/syscall" 2>/dev/null || true)"
        [ "$first" = "$second" ] && return 0
    done
    return 1
}

# run <label> headless|window at-once|once-blocked
run() {
    e2e_prepare_run "$1"
    e2e_use_fifo_output "$E2E_RUN/playback.fifo"
    cp "$(e2e_settings_file)" "$E2E_RUN/settings.before"

    e2e_start_app "$2"
    if [ "$3" = once-blocked ]; then
        e2e_wait_until "$1: the app gets to the FIFO's open" blocked_in_open || return 0
    fi
    kill -INT "$E2E_APP_PID"
    e2e_wait_app_end 10 1 "$1: SIGINT while the device opens"

    cmp -s "$E2E_RUN/settings.before" "$(e2e_settings_file)" || e2e_fail "$1: the settings file was changed"
    grep -q "the audio device had not opened" "$E2E_RUN/app.log" || e2e_fail "$1: the app did not say why it ended"
}

run headless headless once-blocked
run at-once headless at-once

e2e_new_run xvfb
e2e_start_xvfb
run window window once-blocked
e2e_stop_xvfb
e2e_finish
