#!/usr/bin/env bash
# Runs a test program on a virtual X display (Xvfb) when xvfb-run is there,
# so that tests that need a real display (the web engine) run instead of
# skipping. Listing the tests needs no display.
set -euo pipefail
for a in "$@"; do
  if [ "$a" = "--gtest_list_tests" ]; then exec "$@"; fi
done
if command -v xvfb-run >/dev/null 2>&1; then
  exec xvfb-run -a -s "-screen 0 1400x900x24" env QT_QPA_PLATFORM=xcb "$@"
fi
exec "$@"
