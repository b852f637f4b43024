#!/usr/bin/env bash
# Builds everything, makes the sample Bibles once, and runs every test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
build=${QV_BUILD_DIR:-$root/build}
export QV_BUILD_DIR=$build
# The tests on real text read the sample Bibles; they are built, never committed.
kjv="$build/samples/King James Version.quorvel"
web="$build/samples/World English Bible.quorvel"
if [ ! -f "$kjv" ] || [ ! -f "$web" ] || [ "$root/scripts/bible-convert.py" -nt "$kjv" ]; then
  "$root/scripts/make-sample-books.sh" "$build/samples"
fi
jobs=$(nproc 2>/dev/null || echo 2)
cd "$build"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$jobs"
