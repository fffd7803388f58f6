#!/usr/bin/env bash
# Regenerates the three pictures in resources/ (chassis texture, knob face,
# bass overlay). The normal build only embeds the committed PNGs; this is only
# needed to change them. Uses Debian's python3-numpy and python3-pil and
# installs them when missing.
#
#   scripts/make-pictures.sh [chassis|knob|bass ...] [--out DIR]
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
python=/usr/bin/python3

if ! "$python" -c "import numpy, PIL" 2>/dev/null; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends python3-numpy python3-pil
fi

exec "$python" "$here/make_pictures.py" --out "$here/../resources" "$@"
