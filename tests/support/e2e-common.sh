# Shared helpers for the end-to-end scripts: a private HOME, a private X
# display, and cleanup of everything they start. Source it, then call
# e2e_setup.

e2e_setup() {
    E2E_HOME="$(mktemp -d /tmp/vexolund-e2e-home.XXXXXX)"
    E2E_PIDS=()
    trap e2e_cleanup EXIT
}

e2e_cleanup() {
    local pid
    for pid in "${E2E_PIDS[@]:-}"; do
        [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null || true
    done
    [ -n "${E2E_HOME:-}" ] && rm -rf "$E2E_HOME"
}

# Starts Xvfb on the first free display number from 140 upwards and exports
# DISPLAY. Usage: e2e_start_xvfb [WIDTHxHEIGHT]
e2e_start_xvfb() {
    local size="${1:-2400x1400}" n
    for n in $(seq 140 240); do
        if [ ! -e "/tmp/.X${n}-lock" ] && [ ! -e "/tmp/.X11-unix/X${n}" ]; then
            Xvfb ":$n" -screen 0 "${size}x24" -nolisten tcp >/dev/null 2>&1 &
            E2E_PIDS+=("$!")
            export DISPLAY=":$n"
            local i
            for i in $(seq 1 50); do
                xdpyinfo >/dev/null 2>&1 && return 0
                sleep 0.1
            done
        fi
    done
    echo "could not start Xvfb" >&2
    return 1
}

# Waits up to $2 seconds (default 20) for a window whose name matches $1 and
# prints its id.
e2e_wait_window() {
    local name="$1" timeout="${2:-20}" i id
    for i in $(seq 1 $((timeout * 10))); do
        id="$(xdotool search --name "^${name}\$" 2>/dev/null | head -n 1 || true)"
        if [ -n "$id" ]; then
            echo "$id"
            return 0
        fi
        sleep 0.1
    done
    return 1
}

# Waits up to $2 seconds for child process $1 to exit and sets E2E_STATUS
# to its exit status. Call it directly, not in $(...): only the shell that
# started the process can collect its status.
e2e_wait_exit() {
    local pid="$1" timeout="${2:-20}" i
    for i in $(seq 1 $((timeout * 10))); do
        if ! kill -0 "$pid" 2>/dev/null; then
            wait "$pid"
            E2E_STATUS=$?
            return 0
        fi
        sleep 0.1
    done
    return 1
}

e2e_fail() {
    echo "FAIL: $*" >&2
    exit 1
}
