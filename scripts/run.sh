#!/usr/bin/env bash
# Installs what is missing, builds the standalone app and starts it.
# Extra arguments are passed to the app.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

build_dir="${VEXOLUND_BUILD_DIR:-build}"
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build_dir" --target Vexolund

exec "$build_dir/Vexolund" "$@"
