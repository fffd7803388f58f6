#!/usr/bin/env bash
# Installs what is missing, builds everything (the app, the unit tests, their
# sanitizer variants and the benchmarks) and runs every test through CTest.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

build_dir="${VEXOLUND_TEST_BUILD_DIR:-build-tests}"
jobs="$(nproc)"
# Also the job count of the clang build nested in this one (cmake/Sanitizers.cmake).
export CMAKE_BUILD_PARALLEL_LEVEL="$jobs"

cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVEXOLUND_SANITIZER_TESTS=ON
cmake --build "$build_dir" --parallel "$jobs"

cd "$build_dir"
ctest --output-on-failure --parallel "$jobs" --timeout 600
