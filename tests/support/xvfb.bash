# A private X server for one test. Sourced, not run.
#
# xvfb_start <log file> <screen WxHxD> [more Xvfb arguments]: starts Xvfb on
# the first free display from :100 up and returns once it accepts clients;
# sets XVFB_PID and XVFB_DISPLAY. Low display numbers are left alone: ":0"
# is where a program that finds no DISPLAY looks for a server, and no other
# test may ever reach one of ours by accident. Two tests that pick the same
# number race for its lock; the loser's server exits and the next number is
# tried.
#
# xvfb_stop: stops it and waits until it has gone.

XVFB_PID=""
XVFB_DISPLAY=""

xvfb_start() {
    local log="$1" screen="$2"
    shift 2
    local fifo number n
    fifo="$(mktemp -u /tmp/vexolund-xvfb.XXXXXX)"
    mkfifo "$fifo"
    for ((n = 100; n < 500; n++)); do
        if [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; then
            continue
        fi
        # With -displayfd Xvfb writes the number once it accepts clients, and
        # exits without writing when the display is taken.
        Xvfb ":$n" -displayfd 3 -screen 0 "$screen" -nolisten tcp "$@" 3>"$fifo" >>"$log" 2>&1 &
        XVFB_PID=$!
        number=""
        if read -r -t 60 number <"$fifo" && [ "$number" = "$n" ]; then
            rm -f "$fifo"
            XVFB_DISPLAY=":$n"
            return 0
        fi
        kill -KILL "$XVFB_PID" 2>/dev/null || true
        wait "$XVFB_PID" 2>/dev/null || true
        XVFB_PID=""
    done
    rm -f "$fifo"
    echo "no private X server could be started (log: $log)"
    tail -n 20 "$log"
    return 1
}

xvfb_stop() {
    if [ -n "$XVFB_PID" ]; then
        kill -TERM "$XVFB_PID" 2>/dev/null || true
        wait "$XVFB_PID" 2>/dev/null || true
        XVFB_PID=""
    fi
}
