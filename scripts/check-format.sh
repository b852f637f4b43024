#!/usr/bin/env bash
# Checks C++ files against .clang-format (clang-format 14) without changing them.
#   check-format.sh                 every tracked C++ file
#   check-format.sh --since REF     the C++ files changed between REF and HEAD
#   check-format.sh FILE...         the named files (other kinds are skipped)
# Exits 1 when a file drifts (clang-format names the lines), 2 on a usage or
# set-up fault.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

fmt=""
for candidate in clang-format-14 clang-format; do
  if command -v "$candidate" >/dev/null 2>&1 &&
     "$candidate" --version | grep -q 'version 14\.'; then
    fmt=$candidate
    break
  fi
done
if [ -z "$fmt" ]; then
  echo "check-format: clang-format 14 is not installed (scripts/setup.sh installs it)" >&2
  exit 2
fi

is_cpp() {
  case "$1" in
    *.cpp | *.h | *.hpp | *.cc | *.cxx) return 0 ;;
    *) return 1 ;;
  esac
}

files=()
if [ $# -eq 0 ]; then
  while IFS= read -r -d '' f; do files+=("$f"); done < <(git ls-files -z -- '*.cpp' '*.h' '*.hpp' '*.cc' '*.cxx')
elif [ "$1" = "--since" ]; then
  if [ $# -ne 2 ]; then
    echo "usage: $0 [--since REF | FILE...]" >&2
    exit 2
  fi
  if ! git rev-parse --verify --quiet "$2^{tree}" >/dev/null; then
    echo "check-format: no such revision: $2" >&2
    exit 2
  fi
  # Added, copied, modified and renamed files: a deleted one has nothing to check.
  while IFS= read -r -d '' f; do
    if is_cpp "$f"; then files+=("$f"); fi
  done < <(git diff -z --name-only --diff-filter=ACMR "$2" HEAD --)
else
  for f in "$@"; do
    if is_cpp "$f"; then files+=("$f"); fi
  done
fi

if [ ${#files[@]} -eq 0 ]; then
  echo "check-format: no C++ files to check"
  exit 0
fi
# A named file that is missing is a fault of the caller, not a pass.
for f in "${files[@]}"; do
  if [ ! -f "$f" ]; then
    echo "check-format: no such file: $f" >&2
    exit 2
  fi
done
if "$fmt" --dry-run -Werror --style=file -- "${files[@]}"; then
  echo "check-format: ${#files[@]} file(s) follow .clang-format"
else
  echo "check-format: files drift from .clang-format; fix with: $fmt -i FILE" >&2
  exit 1
fi
