#!/usr/bin/env bash
# Runs a unit suite again with its temporary folders (TMPDIR, and so every
# test's HOME) on a ramfs in a mount namespace of its own. A ramfs stamps
# files from the kernel's tick clock, as ext4, XFS, btrfs and tmpfs do on
# every kernel before 6.13: two changes within one tick get the same time.
# A test that counts on finer times fails here, on any machine.
#
# Usage: coarse_file_times.sh <suite executable> <output-dir> [gtest filter]

set -euo pipefail
source "$(dirname "$0")/skip.bash"

SUITE="$1"
RUN="$2/coarse-file-times/$(basename "$SUITE")"
FILTER="${3:-*}"

if [ -z "${VEXOLUND_IN_OWN_NAMESPACE:-}" ]; then
    [ "$(id -u)" -eq 0 ] || skip_test "a ramfs of the test's own needs root"
    skip_unless_installed unshare mount python3
    rm -rf "$RUN"
    mkdir -p "$RUN/ramfs"
    VEXOLUND_IN_OWN_NAMESPACE=1 exec unshare --mount --propagation private bash "$0" "$@"
fi

ramfs="$RUN/ramfs"
mount -t ramfs -o mode=1777 ramfs "$ramfs"

# The run proves something only where times are coarse: a file changed twice
# in a row must keep its time at least once in a hundred tries.
if ! python3 - "$ramfs/probe" <<'EOF'; then
import os, sys
path = sys.argv[1]
open(path, "w").close()
same = 0
for _ in range(100):
    os.utime(path)
    first = os.stat(path).st_ctime_ns
    os.utime(path)
    same += os.stat(path).st_ctime_ns == first
sys.exit(0 if same else 1)
EOF
    echo "FAIL: this ramfs stamps every change with a time of its own; it cannot show a test that counts on fine times"
    exit 1
fi
rm -f "$ramfs/probe"

echo "temporary folders on a ramfs at $ramfs"
TMPDIR="$ramfs" HOME="$ramfs" "$SUITE" --gtest_filter="$FILTER" --gtest_brief=1
