# Shared by the end-to-end scripts that run the real app (tests/audio/*.sh,
# tests/faults/*.sh). Sourced, not run: CTest runs each script as
#   bash <script> <path-to-app> <output-dir>
#
# Every run gets its own HOME, so its ~/.asoundrc and ~/.config never touch
# the user's, and an ALSA configuration whose default device cannot be
# opened, so no run ever reaches a real sound card. The test devices are
# ALSA "file" PCMs over the clockless "null" device: capture reads a raw
# float32 file, playback goes through a pipe into VexolundAudioTool's pacer,
# which writes the recording at real-time speed.

set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/xvfb.bash"

E2E_APP="$(readlink -f "$1")"
E2E_OUTPUT_ROOT="$2"
E2E_TOOL="$(dirname "$E2E_APP")/VexolundAudioTool"
E2E_RATE=48000
E2E_BLOCK=512
E2E_INPUT_NAME="Vexolund Test Input"
E2E_OUTPUT_NAME="Vexolund Test Output"

# System call numbers, as /proc/<pid>/task/<tid>/syscall shows them.
case "$(uname -m)" in
    aarch64) E2E_SYSCALL_OPENAT=56 E2E_SYSCALL_WRITE=64 ;;
    *) E2E_SYSCALL_OPENAT=257 E2E_SYSCALL_WRITE=1 ;;
esac

E2E_APP_PID=""
E2E_XVFB_PID=""
E2E_FAILURES=0

[ -x "$E2E_APP" ] || { echo "no app at $E2E_APP"; exit 1; }
[ -x "$E2E_TOOL" ] || { echo "no VexolundAudioTool next to the app ($E2E_TOOL)"; exit 1; }

e2e_fail() {
    echo "FAIL: $*"
    E2E_FAILURES=$((E2E_FAILURES + 1))
}

e2e_cleanup() {
    if [ -n "$E2E_APP_PID" ] && kill -0 "$E2E_APP_PID" 2>/dev/null; then
        kill -KILL "$E2E_APP_PID" 2>/dev/null || true
    fi
    if [ -n "$E2E_XVFB_PID" ] && kill -0 "$E2E_XVFB_PID" 2>/dev/null; then
        kill -TERM "$E2E_XVFB_PID" 2>/dev/null || true
    fi
}
trap e2e_cleanup EXIT

# e2e_new_run <name>: a fresh folder with its own HOME; sets E2E_RUN.
e2e_new_run() {
    E2E_RUN="$E2E_OUTPUT_ROOT/e2e/$(basename "$0" .sh)/$1"
    rm -rf "$E2E_RUN"
    mkdir -p "$E2E_RUN/home/.config"
    export HOME="$E2E_RUN/home"
    unset XDG_CONFIG_HOME ALSA_CONFIG_PATH
    echo "--- $1 (files in $E2E_RUN)"
}

# e2e_prepare_run <name> [filterState]: a fresh run with the generated test
# signal as capture file, the ALSA test devices and a settings file that
# selects them; sets E2E_INPUT and E2E_RECORDING.
e2e_prepare_run() {
    e2e_new_run "$1"
    E2E_INPUT="$E2E_RUN/input.raw"
    E2E_RECORDING="$E2E_RUN/recording.raw"
    "$E2E_TOOL" generate "$E2E_INPUT" "$E2E_RATE"
    e2e_write_asoundrc "$E2E_INPUT" "$E2E_RECORDING"
    e2e_write_settings "${2:-}"
}

# e2e_write_asoundrc <input.raw> <recording.raw>
e2e_write_asoundrc() {
    local bytes_per_second=$((E2E_RATE * 2 * 4))
    cat > "$HOME/.asoundrc" <<EOF
# Nothing reaches a sound card: the default device cannot be opened.
pcm.!default { type hw card 99 }
ctl.!default { type hw card 99 }

pcm.vexolund_test_in {
    type file
    slave.pcm "null"
    file "/dev/null"
    infile "$1"
    format "raw"
    hint { show on description "$E2E_INPUT_NAME" }
}

pcm.vexolund_test_out {
    type file
    slave.pcm "null"
    file "|exec '$E2E_TOOL' pace $bytes_per_second '$2'"
    format "raw"
    hint { show on description "$E2E_OUTPUT_NAME" }
}

# Listed like any device, but it cannot be opened.
pcm.vexolund_broken {
    type hw
    card 98
    hint { show on description "Vexolund Broken Device" }
}
EOF
}

# e2e_write_settings [filterState] [input name] [output name]
e2e_write_settings() {
    local state="${1:-}" input="${2:-$E2E_INPUT_NAME}" output="${3:-$E2E_OUTPUT_NAME}"
    {
        echo '<?xml version="1.0" encoding="UTF-8"?>'
        echo ''
        echo '<PROPERTIES>'
        echo '  <VALUE name="audioSetup">'
        echo "    <DEVICESETUP deviceType=\"ALSA\" audioOutputDeviceName=\"$output\" audioInputDeviceName=\"$input\""
        echo "                 audioDeviceRate=\"$E2E_RATE\" audioDeviceBufferSize=\"$E2E_BLOCK\"/>"
        echo '  </VALUE>'
        echo '  <VALUE name="shouldMuteInput" val="0"/>'
        if [ -n "$state" ]; then
            echo "  <VALUE name=\"filterState\" val=\"$state\"/>"
        fi
        echo '</PROPERTIES>'
    } > "$HOME/.config/Vexolund.settings"
}

e2e_settings_file() { echo "$HOME/.config/Vexolund.settings"; }

# e2e_use_fifo_output <fifo> [filterState]: makes the FIFO and a playback
# device that writes into it, as one feeds a network audio server, and a
# settings file that selects it. Its open waits for a reader of the FIFO,
# and its writes for the reader to read.
E2E_FIFO_OUTPUT_NAME="Vexolund FIFO Output"
e2e_use_fifo_output() {
    mkfifo "$1"
    cat >> "$HOME/.asoundrc" <<EOF

pcm.vexolund_test_fifo {
    type file
    slave.pcm "null"
    file "$1"
    format "raw"
    hint { show on description "$E2E_FIFO_OUTPUT_NAME" }
}
EOF
    e2e_write_settings "${2:-}" "$E2E_INPUT_NAME" "$E2E_FIFO_OUTPUT_NAME"
}

# e2e_start_xvfb: a private X server; sets E2E_DISPLAY for the window runs.
e2e_start_xvfb() {
    xvfb_start "$E2E_RUN/xvfb.log" 1280x800x24 || exit 1
    E2E_XVFB_PID="$XVFB_PID"
    export E2E_DISPLAY="$XVFB_DISPLAY"
}

e2e_stop_xvfb() {
    xvfb_stop
    E2E_XVFB_PID=""
}

# e2e_start_app headless|window: starts the app and returns once it handles
# SIGINT itself (until then SIGINT kills it, however far its start-up has got
# on a loaded machine); fails the run when it does not get there.
# The handler only counts once the process runs the app: between fork and
# exec it is still this shell, whose own SIGINT handler it shows, and a
# SIGINT then either ends it or is ignored by the app it turns into.
e2e_start_app() {
    if [ "$1" = window ]; then
        DISPLAY="$E2E_DISPLAY" "$E2E_APP" >"$E2E_RUN/app.log" 2>&1 &
    else
        env -u DISPLAY -u WAYLAND_DISPLAY "$E2E_APP" >"$E2E_RUN/app.log" 2>&1 &
    fi
    E2E_APP_PID=$!
    local deadline=$((SECONDS + 60)) caught
    while :; do
        caught=""
        # exec never goes back, so what status says after this is the app's.
        if [ "/proc/$E2E_APP_PID/exe" -ef "$E2E_APP" ]; then
            caught="$(sed -n 's/^SigCgt:[[:space:]]*//p' "/proc/$E2E_APP_PID/status" 2>/dev/null || true)"
        fi
        [ -n "$caught" ] && (((0x$caught >> 1) & 1)) && return 0
        if ! kill -0 "$E2E_APP_PID" 2>/dev/null || [ $SECONDS -ge $deadline ]; then
            echo "the app did not start (it does not handle SIGINT after 60 s); app log:"
            sed 's/^/    /' "$E2E_RUN/app.log"
            exit 1
        fi
        sleep 0.1
    done
}

# e2e_wait_for_size <file> <bytes> <timeout seconds>: 0 once the file holds
# that many bytes, 1 on timeout or when the app has gone.
e2e_wait_for_size() {
    local deadline=$((SECONDS + $3))
    while [ $SECONDS -lt $deadline ]; do
        if [ -f "$1" ] && [ "$(stat -c %s "$1")" -ge "$2" ]; then
            return 0
        fi
        kill -0 "$E2E_APP_PID" 2>/dev/null || return 1
        sleep 0.2
    done
    return 1
}

# e2e_wait_until <what> <command...>: up to 60 s for the command to succeed
# while the app runs; fails the run, with the app's log, when it does not.
e2e_wait_until() {
    local what="$1" deadline=$((SECONDS + 60))
    shift
    until "$@"; do
        if ! kill -0 "$E2E_APP_PID" 2>/dev/null || [ $SECONDS -ge $deadline ]; then
            e2e_fail "$what: not within 60 s, or the app has gone"
            sed 's/^/    /' "$E2E_RUN/app.log"
            return 1
        fi
        sleep 0.05
    done
}

# e2e_file_size <file>: its size in bytes, 0 when missing.
e2e_file_size() { if [ -f "$1" ]; then stat -c %s "$1"; else echo 0; fi; }

# e2e_expect_running: the app is still there.
e2e_expect_running() {
    if ! kill -0 "$E2E_APP_PID" 2>/dev/null; then
        e2e_fail "the app is no longer running ($*)"
        return 1
    fi
}

# e2e_wait_app_exit <what>: the app must exit by itself within 60 s, with
# status 0.
e2e_wait_app_exit() {
    e2e_wait_app_end 60 0 "$1"
    # Not a failure: on a loaded machine even a working device can take
    # longer to close than the app waits, or trip alsa-lib's assertion when
    # JUCE closes it under a slow audio thread. The settings are written by
    # then, so the user loses nothing; the line says it happened.
    if grep -q "ending now" "$E2E_RUN/app.log"; then
        echo "note: the app ended without waiting for its device ($1): $(grep "ending now" "$E2E_RUN/app.log")"
    fi
}

# e2e_wait_app_end <seconds> <status> <what>: the app must end within that
# many seconds with that status. It is given 60 s before it is killed, so a
# late exit still shows its status and log.
e2e_wait_app_end() {
    local limit="$1" expected="$2" what="$3" status=0
    local start=$SECONDS deadline=$((SECONDS + 60))
    while kill -0 "$E2E_APP_PID" 2>/dev/null && [ $SECONDS -lt $deadline ]; do
        sleep 0.1
    done
    local took=$((SECONDS - start))
    if kill -0 "$E2E_APP_PID" 2>/dev/null; then
        e2e_fail "the app did not end within 60 s ($what)"
        kill -KILL "$E2E_APP_PID" 2>/dev/null || true
    elif [ "$took" -gt "$limit" ]; then
        e2e_fail "the app took about $took s to end, more than $limit s ($what)"
    fi
    wait "$E2E_APP_PID" || status=$?
    E2E_APP_PID=""
    if [ "$status" -ne "$expected" ]; then
        e2e_fail "the app exited with status $status, not $expected ($what)"
        echo "app log:"
        sed 's/^/    /' "$E2E_RUN/app.log"
    fi
}

# e2e_stop_app: SIGINT, then the app must exit by itself with status 0.
e2e_stop_app() {
    kill -INT "$E2E_APP_PID" 2>/dev/null || true
    e2e_wait_app_exit "after SIGINT"
}

# e2e_settings_value <name>: the val of one VALUE of the settings file.
e2e_settings_value() {
    sed -n "s/.*<VALUE name=\"$1\" val=\"\([^\"]*\)\".*/\1/p" "$(e2e_settings_file)"
}

e2e_finish() {
    if [ "$E2E_FAILURES" -ne 0 ]; then
        echo "$E2E_FAILURES check(s) failed"
        exit 1
    fi
    echo "all checks passed"
}
