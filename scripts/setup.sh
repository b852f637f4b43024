#!/usr/bin/env bash
# Installs the Debian packages the project needs, only when some are missing.
set -euo pipefail

PACKAGES=(
  cmake ninja-build g++ ccache pkg-config
  qt6-base-dev qt6-base-private-dev qt6-base-dev-tools qt6-multimedia-dev qt6-image-formats-plugins
  libpcre2-dev zlib1g-dev libdeflate-dev libgtest-dev libgmock-dev
  fonts-liberation
  # The format check (scripts/check-format.sh).
  clang-format-14
  # Qt Multimedia plays on its FFmpeg back end (the plugin comes with
  # libqt6multimedia6); the play-time scan reads play times and the tests
  # write MP4 files with FFmpeg's own libraries. The tests play into a
  # PulseAudio daemon of their own with a null sink.
  libavformat-dev libavcodec-dev libavutil-dev
  pulseaudio
  qt6-webengine-dev
  xvfb xauth
)
# Extra packages named by the caller (for example the sample-book sources).
PACKAGES+=("$@")

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
