#!/usr/bin/env bash
# Installs what is missing, builds everything (the app, the unit tests, their
# sanitizer variants and the benchmarks) and runs every test through CTest.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"

bash scripts/install-deps.sh

build_dir="${VEXOLUND_TEST_BUILD_DIR:-build-tests}"
jobs="$(nproc)"
# Also the job count of the clang build nested in this one (cmake/Sanitizers.cmake).
export CMAKE_BUILD_PARALLEL_LEVEL="$jobs"

cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVEXOLUND_SANITIZER_TESTS=ON
cmake --build "$build_dir" --parallel "$jobs"

cd "$build_dir"
junit="$PWD/test-output/ctest-results.xml"
status=0
ctest --output-on-failure --parallel "$jobs" --timeout 600 --output-junit "$junit" || status=$?

# Everything the tests need was installed above, so a skipped test (a script
# that found a tool missing, a GoogleTest GTEST_SKIP) is a check that did not
# run: the run fails, after CTest's own summary.
python3 "$root/scripts/check-no-skips.py" "$junit" || status=1
exit "$status"
