#!/usr/bin/env bash
# The playback device writes into a FIFO whose reader stops reading, as when
# the audio server it feeds stalls: the audio thread blocks in a write, and
# closing the device would block on the same pipe. One SIGINT still ends the
# app within seconds with status 0 and the settings written as on a normal
# exit; so does closing its window, which stores the host state too. When
# the reader comes back while the device is being closed under the stuck
# audio thread (alsa-lib then fails an assertion), the end is the same.
source "$(dirname "$0")/../support/e2e-common.bash"
source "$(dirname "$0")/../support/e2e-window.bash"

# find_fifo_fds: sets fifo_fds to the app's descriptors of the FIFO, as
# /proc/<pid>/syscall shows them (hexadecimal).
find_fifo_fds() {
    local fd
    fifo_fds=()
    for fd in /proc/"$E2E_APP_PID"/fd/*; do
        [ "$(readlink "$fd" 2>/dev/null || true)" = "$fifo" ] && fifo_fds+=("$(printf '0x%x' "${fd##*/}")")
    done
    [ ${#fifo_fds[@]} -gt 0 ]
}

# writing_fifo <task dir>: that thread of the app is inside a write() to the
# FIFO. Only shell builtins: it is asked often, and forks are slow under load.
writing_fifo() {
    local number first rest fd
    read -r number first rest < "$1/syscall" 2>/dev/null || return 1
    [ "$number" = "$E2E_SYSCALL_WRITE" ] || return 1
    for fd in "${fifo_fds[@]}"; do
        [ "$first" = "$fd" ] && return 0
    done
    return 1
}

# audio_thread_stalled: a thread other than the main one is in a write to the
# FIFO, in two looks 0.3 s apart (nobody reads, so it stays there).
audio_thread_stalled() {
    local task
    find_fifo_fds || return 1
    for task in /proc/"$E2E_APP_PID"/task/*; do
        [ "${task##*/}" != "$E2E_APP_PID" ] || continue
        writing_fifo "$task" || continue
        sleep 0.3
        writing_fifo "$task" && return 0
    done
    return 1
}

# start_stalled <label> headless|window: the app plays into the FIFO, which
# this script holds open (read and write, so that its own open does not
# wait) and reads 1 MiB of, then no more.
start_stalled() {
    e2e_prepare_run "$1"
    fifo="$E2E_RUN/playback.fifo"
    e2e_use_fifo_output "$fifo"
    # Without it the app starts with the input muted and stores that at its
    # exit: a stored shouldMuteInput shows that the settings were written.
    sed -i '/name="shouldMuteInput"/d' "$(e2e_settings_file)"
    e2e_start_app "$2"
    # Opened after the start, so that the app does not inherit it; the app's
    # own open of the FIFO waits for it.
    exec 3<>"$fifo"
    local got
    got="$(timeout 60 head -c 1048576 <&3 | wc -c)"
    [ "$got" -eq 1048576 ] || { e2e_fail "$1: only $got bytes of audio came through the FIFO"; return 1; }
    e2e_wait_until "$1: the audio thread blocks in its write" audio_thread_stalled
}

# settings_as_on_exit <label> interrupt|close
settings_as_on_exit() {
    local settings
    settings="$(e2e_settings_file)"
    grep -q "audioOutputDeviceName=\"$E2E_FIFO_OUTPUT_NAME\"" "$settings" || e2e_fail "$1: audioSetup was not stored"
    [ "$(e2e_settings_value shouldMuteInput)" = 1 ] || e2e_fail "$1: shouldMuteInput was not stored"
    if [ "$2" = close ]; then
        [ -n "$(e2e_settings_value filterState)" ] || e2e_fail "$1: closing the window did not store filterState"
    elif grep -q 'name="filterState"' "$settings"; then
        e2e_fail "$1: an interrupt must not store filterState"
    fi
}

done_with_fifo() { exec 3>&-; }

# Headless, SIGINT while the audio thread is stuck.
if start_stalled headless headless; then
    kill -INT "$E2E_APP_PID"
    e2e_wait_app_end 10 0 "headless: SIGINT with a stalled device"
    settings_as_on_exit headless interrupt
    grep -q "the audio device did not stop" "$E2E_RUN/app.log" || e2e_fail "headless: the app did not say why it ended so"
fi
done_with_fifo

# Headless, and the reader comes back once the device is being closed (the
# main thread writes into the FIFO too).
if start_stalled reader-back headless; then
    kill -INT "$E2E_APP_PID"
    # The app may end before a look here sees the close (it is cut off 1.5 s
    # after its shutdown began); it must end as well either way.
    reader="" deadline=$((SECONDS + 10))
    while kill -0 "$E2E_APP_PID" 2>/dev/null && [ $SECONDS -lt $deadline ]; do
        if writing_fifo "/proc/$E2E_APP_PID/task/$E2E_APP_PID"; then
            timeout 30 cat <&3 >/dev/null &
            reader=$!
            break
        fi
        sleep 0.01
    done
    [ -n "$reader" ] || echo "note: the device's close was not seen; the reader did not come back"
    e2e_wait_app_end 10 0 "reader-back: SIGINT, then the reader reads again"
    [ -z "$reader" ] || kill "$reader" 2>/dev/null || true
    settings_as_on_exit reader-back interrupt
fi
done_with_fifo

e2e_new_run xvfb
e2e_start_xvfb

# Under X: the close button, then SIGINT, each with a stalled device.
if start_stalled window-close window; then
    e2e_close_window window-close
    e2e_wait_app_end 10 0 "window-close: the window closed with a stalled device"
    settings_as_on_exit window-close close
    grep -q 'name="windowX"' "$(e2e_settings_file)" || e2e_fail "window-close: the window position was not stored"
fi
done_with_fifo

if start_stalled window-interrupt window; then
    kill -INT "$E2E_APP_PID"
    e2e_wait_app_end 10 0 "window-interrupt: SIGINT with a stalled device"
    settings_as_on_exit window-interrupt interrupt
    grep -q 'name="windowX"' "$(e2e_settings_file)" || e2e_fail "window-interrupt: the window position was not stored"
fi
done_with_fifo

e2e_stop_xvfb
e2e_finish
