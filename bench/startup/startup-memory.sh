#!/usr/bin/env bash
# bench/startup/startup-memory.sh PROGRAM BOOK [RUNS]
# Starts the program (offscreen, in a throw-away home) with BOOK on its
# command line, lets it settle (until its processor time stops growing),
# and prints the medians over RUNS (default 5):
#   startup_peak_rss MB    the whole process's peak resident memory
#   startup_settled ms     from the start until it settled
#   webengine_mapped 0|1   whether the web engine's libraries are mapped
#   ffmpeg_mapped 0|1      whether FFmpeg's libraries are mapped
set -euo pipefail
prog=$(readlink -f "$1")
book=$(readlink -f "$2")
runs=${3:-5}
ticks() { awk '{print $14 + $15}' "/proc/$1/stat" 2>/dev/null || echo 0; }
median() { sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }
rss=() settle=() mapped=0 ffmpeg=0
for ((i = 0; i < runs; i++)); do
  home=$(mktemp -d)
  start=$(date +%s%N)
  HOME=$home XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/share QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} \
    "$prog" "$book" >/dev/null 2>&1 &
  pid=$!
  last=-1 still=0 settled=0
  for ((t = 0; t < 300 && still < 10; t++)); do   # 100 ms steps; settled after 1 s without work
    sleep 0.1
    now=$(ticks "$pid")
    if [ "$now" = "$last" ]; then still=$((still + 1)); else still=0; settled=$(date +%s%N); fi
    last=$now
  done
  rss+=("$(awk '/VmHWM/ {print int($2 / 1024)}' "/proc/$pid/status")")
  settle+=($(((settled - start) / 1000000)))
  grep -q libQt6WebEngineCore "/proc/$pid/maps" && mapped=1
  grep -q libavformat "/proc/$pid/maps" && ffmpeg=1
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  rm -rf "$home"
done
echo "startup_peak_rss $(printf '%s\n' "${rss[@]}" | median) MB"
echo "startup_settled $(printf '%s\n' "${settle[@]}" | median) ms"
echo "webengine_mapped $mapped"
echo "ffmpeg_mapped $ffmpeg"
