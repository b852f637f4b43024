#!/usr/bin/env bash
# bench/compare/compare.sh [ROUNDS] [BEFORE]
# Runs our benchmarks and their peers side by side on the sample Bibles and
# prints one table: path, ours, peer, peer/ours (above 1: we are faster).
# Figures are medians over ROUNDS (default 3) interleaved rounds. BEFORE, a
# folder holding copies of an earlier build's quorvel-bench-search,
# quorvel-bench-reference, quorvel-bench-render, quorvel-bench-firstrender
# and quorvellanthine, adds a column of that build's figures, timed in the
# same rounds. Peers: SWORD (libsword-dev, libsword-utils, sword-text-kjv,
# sword-text-web; see README "Benchmarks"), built into
# quorvel-bench-search; without it the peer column stays empty.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${QV_BUILD_DIR:-$root/build}
rounds=${1:-3}
before=${2:-}
K="$build/samples/King James Version.quorvel"
W="$build/samples/World English Bible.quorvel"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# One round of one build: "path value" lines (ms, MB) into $2.
round() {
  local bin=$1 file=$2 prog=$3
  "$bin/quorvel-bench-search" "$K" 2>/dev/null | awk '
    $1 == "case" { print $2, $4; for (i = 5; i < NF; i++) {
                     if ($i == "index_ms") print "peer:" $2, $(i + 1)
                     if ($i == "peer_ms") print "peer:" $2, $(i + 1) } }
    $1 == "peer" && $2 == "render_genesis1" { print "peer:first_render_genesis1", $4; print "peer:render_genesis1_warm", $6 }
    $1 == "peer" && $2 == "parallel_john3" { print "peer:parallel_john3", $4 }' >>"$file"
  "$bin/quorvel-bench-reference" "$K" "$W" 2>/dev/null | awk '{ print $1, $2 }' >>"$file"
  "$bin/quorvel-bench-render" "$K" 2>/dev/null | awk '$1 == "render" && $2 == "genesis1" { print "render_genesis1_cold", $3 }' >>"$file"
  if [ -x "$bin/quorvel-bench-firstrender" ]; then
    "$bin/quorvel-bench-firstrender" "$K" 2>/dev/null | awk '{ print $1, $2 }' >>"$file"
  fi
  if [ -x "$prog" ]; then
    # On a virtual display where there is one: the graphics stack a user's
    # display loads is part of what start-up maps.
    local display=()
    command -v xvfb-run >/dev/null 2>&1 && display=(xvfb-run -a -s "-screen 0 1400x900x24" env QT_QPA_PLATFORM=xcb)
    "${display[@]}" "$root/bench/startup/startup-memory.sh" "$prog" "$K" 1 | awk '$1 == "startup_peak_rss" { print $1, $2 }' >>"$file"
  fi
}

now_bins=$out/now
mkdir -p "$now_bins"
for b in search reference render firstrender; do
  [ -x "$build/bench/$b/quorvel-bench-$b" ] && ln -s "$build/bench/$b/quorvel-bench-$b" "$now_bins/"
done
for ((r = 0; r < rounds; r++)); do
  round "$now_bins" "$out/ours" "$build/app/quorvellanthine"
  [ -n "$before" ] && round "$before" "$out/before" "$before/quorvellanthine"
done

median() { # file key
  awk -v k="$2" '$1 == k { print $2 }' "$1" 2>/dev/null | sort -g | awk '{ a[NR] = $1 } END { if (NR) print a[int((NR + 1) / 2)]; else print "-" }'
}
paths=$(awk '$1 !~ /^peer:/ { print $1 }' "$out/ours" | awk '!seen[$0]++')
# A path only the peer has a figure for (its warm render) comes last.
echo "$paths" | grep -qx render_genesis1_warm || paths="$paths render_genesis1_warm"
if [ -n "$before" ]; then
  printf '%-30s %10s %10s %10s %10s\n' path before ours peer peer/ours
else
  printf '%-30s %10s %10s %10s\n' path ours peer peer/ours
fi
for p in $paths; do
  ours=$(median "$out/ours" "$p")
  key=$p
  [ "$p" = render_genesis1_cold ] && key=first_render_genesis1
  [ "$p" = first_render_genesis1 ] && key=first_render_genesis1
  peer=$(median "$out/ours" "peer:$key")
  ratio=$(awk -v a="$ours" -v b="$peer" 'BEGIN { if (a != "-" && b != "-" && a > 0) printf "%.2f", b / a; else print "-" }')
  if [ -n "$before" ]; then
    printf '%-30s %10s %10s %10s %10s\n' "$p" "$(median "$out/before" "$p")" "$ours" "$peer" "$ratio"
  else
    printf '%-30s %10s %10s %10s\n' "$p" "$ours" "$peer" "$ratio"
  fi
done
