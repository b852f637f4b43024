#!/usr/bin/env bash
# Builds the program and starts it. On first use the sample books (the help
# book and the KJV and WEB Bibles) are built into the home folder; the program
# starts with them on its command line. Arguments are passed on after them.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
build=${QV_BUILD_DIR:-$root/build}
"$root/scripts/build.sh" --target quorvellanthine quorvel-write
"$root/scripts/build.sh" --target help_book >/dev/null 2>&1 || echo "The help book could not be built." >&2
home="${XDG_DATA_HOME:-$HOME/.local/share}/Brindlecroft/Quorvellanthine FMX"
mkdir -p "$home"
help="Help (English).quorvel"
if [ ! -f "$home/$help" ] && [ -f "$build/data/$help" ]; then
  cp "$build/data/$help" "$home/"
fi
books=()
samples=("King James Version.quorvel" "World English Bible.quorvel")
missing=0
for b in "${samples[@]}"; do [ -f "$home/$b" ] || missing=1; done
if [ "$missing" = 1 ]; then
  if QV_BUILD_DIR="$build" "$root/scripts/make-sample-books.sh" "$build/samples"; then
    for b in "${samples[@]}"; do
      [ -f "$build/samples/$b" ] && cp "$build/samples/$b" "$home/"
    done
  else
    echo "The sample Bibles could not be built; starting without them." >&2
  fi
fi
for b in "${samples[@]}" "$help"; do
  [ -f "$home/$b" ] && books+=("$home/$b")
done
exec "$build/app/quorvellanthine" "${books[@]}" "$@"
