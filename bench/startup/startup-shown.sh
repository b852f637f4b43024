#!/usr/bin/env bash
# bench/startup/startup-shown.sh PROGRAM BOOK [RUNS]
# On an X display (run it under xvfb-run): starts the program (in a
# throw-away home) with BOOK on its command line and prints the median over
# RUNS (default 5) of
#   startup_shown ms   from the start until its main window is mapped
# (Qt paints a window as soon as the server maps it).
set -euo pipefail
prog=$(readlink -f "$1")
book=$(readlink -f "$2")
runs=${3:-5}
median() { sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }
shown=()
for ((i = 0; i < runs; i++)); do
  home=$(mktemp -d)
  start=$(date +%s%N)
  HOME=$home XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/share QT_QPA_PLATFORM=xcb \
    "$prog" "$book" >/dev/null 2>&1 &
  pid=$!
  at=
  for ((t = 0; t < 3000; t++)); do # 10 s at most
    if xwininfo -name Quorvellanthine 2>/dev/null | grep -q "IsViewable"; then
      at=$(date +%s%N)
      break
    fi
    sleep 0.003
  done
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  rm -rf "$home"
  [ -n "$at" ] && shown+=($(((at - start) / 1000000)))
done
[ ${#shown[@]} -gt 0 ] || { echo "the window never showed" >&2; exit 1; }
echo "startup_shown $(printf '%s\n' "${shown[@]}" | median) ms"
