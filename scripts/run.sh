#!/usr/bin/env bash
# Builds the program and starts it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" --target quorvellanthine
build=${QV_BUILD_DIR:-$root/build}
exec "$build/app/quorvellanthine" "$@"
