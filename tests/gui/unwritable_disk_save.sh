#!/usr/bin/env bash
# SAVE onto a disk that takes nothing, in the real window: the preset's
# folder is a small file system of the test's own (a tmpfs in a mount
# namespace of its own, so nothing outside the test sees it), first filled to
# the last block, then mounted read-only. Each time the panel must say that
# the preset was not saved, keep the modified marker, and leave the earlier
# file byte for byte with no temporary file beside it.
#
# Usage: unwritable_disk_save.sh <path-to-Vexolund> <output-dir>
# Screenshots go to <output-dir>/gui-unwritable-disk/.

set -euo pipefail
source "$(dirname "$0")/../support/skip.bash"
skip_unless_installed Xvfb xdotool import convert python3 unshare mount

if [ -z "${VEXOLUND_IN_OWN_MOUNTS:-}" ]; then
    [ "$(id -u)" -eq 0 ] || skip_test "a file system of the test's own needs root"
    VEXOLUND_IN_OWN_MOUNTS=1 exec unshare --mount --propagation private bash "$0" "$@"
fi

source "$(dirname "$0")/../support/xvfb.bash"
source "$(dirname "$0")/../support/gui-window.bash"
gui_prepare unwritable-disk "$1" "$2"
FACTORY="$HOME/.config/Vexolund/Presets/Factory"
mkdir -p "$FACTORY"
gui_before_cleanup() { umount "$FACTORY" 2>/dev/null || true; }

mount -t tmpfs -o size=64k tmpfs "$FACTORY"
EARLIER="$FACTORY/01 Deep Foundation.xml"
printf '<?xml version="1.0" encoding="UTF-8"?>\r\n<Vexolund earlier="1"/>\r\n' >"$EARLIER"
cp "$EARLIER" "$WORK/earlier"
dd if=/dev/zero of="$FACTORY/filler" bs=4096 2>/dev/null || true # until the disk is full
ls -l "$FACTORY"

gui_start_app 1400x900x24

# The current preset is the first factory preset, whose file is the
# earlier one; DRIVE makes it modified, SAVE must write that file.
save_fails_visibly "SAVE onto the full disk" save-on-full-disk
check "the earlier file is unchanged" cmp -s "$EARLIER" "$WORK/earlier"
check "no temporary file is left" [ "$(ls "$FACTORY" | wc -l)" -eq 2 ]

# Room again, but the file system read-only.
click 904 93
check_shown "OK closes the notice" notice_gone
rm "$FACTORY/filler"
mount -o remount,ro "$FACTORY"
click 983 45
check_shown "SAVE onto a read-only file system shows a notice" notice_shown
keep save-on-read-only-disk
check "the marker stays after SAVE onto a read-only file system" [ "$(preset_text_count)" -eq "$MARKED" ]
check "the earlier file is still unchanged" cmp -s "$EARLIER" "$WORK/earlier"
check "still no temporary file" [ "$(ls "$FACTORY" | wc -l)" -eq 1 ]

finish
