#!/usr/bin/env bash
# A unit suite never reaches an X server it did not start, whatever display
# the test run hands it: the suite runs whole with DISPLAY naming a live
# private Xvfb, which logs every client that connects. During a parallel run
# that server could be another test's, and a suite connected to it dies with
# "XIO: fatal IO error" when it goes away.
#
# Usage: unit_suite_stays_off_x.sh <suite executable> <output-dir>

set -euo pipefail
source "$(dirname "$0")/xvfb.bash"

SUITE="$1"
RUN="$2/unit-suite-off-x/$(basename "$SUITE")"
rm -rf "$RUN"
mkdir -p "$RUN"
trap xvfb_stop EXIT

source "$(dirname "$0")/skip.bash"
skip_unless_installed Xvfb

# -audit 2 logs each accepted connection before the client hears back.
xvfb_start "$RUN/xvfb.log" 640x480x24 -audit 2
echo "X server on $XVFB_DISPLAY (log in $RUN/xvfb.log)"

status=0
DISPLAY="$XVFB_DISPLAY" "$SUITE" --gtest_brief=1 >"$RUN/suite.log" 2>&1 || status=$?
xvfb_stop

failures=0
if [ "$status" -ne 0 ]; then
    echo "FAIL: the suite exited with status $status:"
    tail -n 30 "$RUN/suite.log"
    failures=$((failures + 1))
fi
if grep -q 'connected from' "$RUN/xvfb.log"; then
    echo "FAIL: the suite connected to the X server on $XVFB_DISPLAY:"
    grep 'AUDIT' "$RUN/xvfb.log"
    failures=$((failures + 1))
fi
[ "$failures" -eq 0 ] || exit 1
echo "the suite ran without reaching the X server"
