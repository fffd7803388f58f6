#!/usr/bin/env bash
# The project must build as a subdirectory of another CMake project: every
# path of its own is taken from its own folders, never from the top-level
# project's. Configures a scratch parent project around this source tree and
# builds the target whose inputs are the embedded pictures.
set -euo pipefail

source_dir="$(cd "$(dirname "$0")/../.." && pwd)"
output_root="$2"
work="$(mktemp -d "$output_root/as-subproject.XXXXXX")"
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/parent"
cat >"$work/parent/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.22)
project(SomeHost LANGUAGES C CXX)
add_subdirectory("$source_dir" vexolund)
CMAKE

if ! cmake -S "$work/parent" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DVEXOLUND_BUILD_BENCHMARKS=OFF >"$work/configure.log" 2>&1; then
    cat "$work/configure.log"
    echo "FAIL: configuring as a subdirectory"
    exit 1
fi

if ! cmake --build "$work/build" --target VexolundBinaryData >"$work/build.log" 2>&1; then
    cat "$work/build.log"
    echo "FAIL: building the embedded pictures as a subdirectory"
    exit 1
fi

echo "PASS: configured and built as a subdirectory"
