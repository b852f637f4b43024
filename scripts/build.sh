#!/usr/bin/env bash
# Configures (once) and builds the project into build/ (or $QV_BUILD_DIR).
# QV_BUILD_TYPE picks the CMake build type (default Release; RelWithDebInfo
# or Debug for debugging: debug information makes a clean build much slower).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QV_BUILD_DIR:-$root/build}
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${QV_BUILD_TYPE:-Release}"
fi
cmake --build "$build" "$@"
