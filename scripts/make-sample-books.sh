#!/usr/bin/env bash
# Builds the sample Bibles "King James Version.quorvel" and "World English Bible.quorvel"
# from the public-domain SWORD modules Debian ships.
#   scripts/make-sample-books.sh [OUTPUT_DIR]        (default: build/samples)
# The book writer is taken from $QUORVEL_WRITE, else from the build folder
# ($QV_BUILD_DIR, default build/), else from PATH. With only the sources wanted
# (no writer built yet) set QV_SOURCES_ONLY=1.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QV_BUILD_DIR:-$root/build}
out=${1:-$build/samples}
mkdir -p "$out"
out=$(cd "$out" && pwd)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

have_module() {
  local list
  command -v diatheke >/dev/null 2>&1 || return 1
  list=$(diatheke -b system -k modulelist 2>/dev/null) || return 1
  grep -q "^$1 " <<<"$list"
}

if ! have_module engKJV2006eb || ! have_module engWEB2015eb; then
  echo "Installing diatheke and the KJV and WEB modules..."
  as_root apt-get update
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y diatheke sword-text-kjv sword-text-web
fi

writer=${QUORVEL_WRITE:-}
if [ -z "$writer" ]; then
  for c in "$build/tools/quorvel-write/quorvel-write" "$build/bin/quorvel-write" "$(command -v quorvel-write || true)"; do
    if [ -n "$c" ] && [ -x "$c" ]; then writer=$c; break; fi
  done
fi
dumper=${QUORVEL_DUMP:-}
if [ -z "$dumper" ]; then
  for c in "$build/tools/quorvel-dump/quorvel-dump" "$build/bin/quorvel-dump" "$(command -v quorvel-dump || true)"; do
    if [ -n "$c" ] && [ -x "$c" ]; then dumper=$c; break; fi
  done
fi
if [ -z "$writer" ] && [ "${QV_SOURCES_ONLY:-0}" != 1 ]; then
  echo "quorvel-write not found: build it first (scripts/build.sh --target quorvel-write)" >&2
  echo "or set QUORVEL_WRITE, or QV_SOURCES_ONLY=1 for the sources alone." >&2
  exit 1
fi

work="$out/source"
mkdir -p "$work"
whole_bible="Genesis 1:1-Revelation of John 22:21"

# module  book name  abbreviation  expected verses (0: not checked)
make_one() {
  local module=$1 name=$2 abbrev=$3 expect=$4
  local export="$work/$module.txt" source="$work/$name.qvs" book="$out/$name.quorvel"
  echo "Exporting $module..."
  # The internal form keeps each psalm title's milestone ids, which tell a title from
  # the copy diatheke repeats before every later verse.
  diatheke -b "$module" -f internal -k "$whole_bible" >"$export"
  python3 "$root/scripts/bible-convert.py" "$export" "$source" \
    --name "$name" --abbrev "$abbrev" --expect-verses "$expect"
  if [ -n "$writer" ]; then
    echo "Writing $book..."
    "$writer" "$source" "$book"
    if [ -n "$dumper" ]; then
      local dump labelled chapters
      dump=$("$dumper" "$book")
      labelled=$(awk '$1 == "labelled-verses" { print $2 }' <<<"$dump")
      chapters=$(awk '$1 == "chapter-keys" { print $2 }' <<<"$dump")
      echo "$name: $chapters chapters, $labelled labelled verses"
      if [ "$chapters" != 1189 ]; then
        echo "$book holds $chapters chapters, expected 1189" >&2
        exit 1
      fi
      if [ "$expect" -gt 0 ] && [ "$labelled" != "$expect" ]; then
        echo "$book holds $labelled labelled verses, expected $expect" >&2
        exit 1
      fi
    fi
  fi
}

make_one engKJV2006eb "King James Version" KJV 31102
make_one engWEB2015eb "World English Bible" WEB 0
echo "Done: $out"
