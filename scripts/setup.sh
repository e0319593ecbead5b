#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need; quick when all are
# there already.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config clang-format
  libgtkmm-3.0-dev libwebkit2gtk-4.1-dev libsoup-3.0-dev
  googletest libgtest-dev libgmock-dev
  xvfb xauth xdotool imagemagick x11-utils
  fonts-wqy-microhei fonts-arphic-uming fonts-arphic-ukai
  desktop-file-utils appstream
  clang libclang-rt-14-dev
)
missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [ "$status" = "install ok installed" ] || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
echo "Installing: ${missing[*]}"
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO=sudo
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
