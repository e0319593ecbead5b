#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need (the automation test
# drives the program through WebKitWebDriver with Selenium; the network log's tests validate its
# files with har-validator); quick when all are
# there already. With `bench`, also the browsers that the benchmark sets the program against
# and the session bus they start in, and the documentation set whose real pages it loads; the
# test command never installs them.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config clang-format
  libgtkmm-3.0-dev libwebkit2gtk-4.1-dev libsoup-3.0-dev libjson-glib-dev
  googletest libgtest-dev libgmock-dev
  xvfb xauth xdotool imagemagick x11-utils
  fonts-wqy-microhei fonts-arphic-uming fonts-arphic-ukai
  desktop-file-utils appstream
  webkit2gtk-driver python3-selenium
  node-har-validator node-har-schema
  clang
)

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO=sudo
export DEBIAN_FRONTEND=noninteractive
updated=false
install_missing() {
  local missing=() status p
  for p in "$@"; do
    status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
    [ "$status" = "install ok installed" ] || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  if [ "$updated" = false ]; then
    $SUDO apt-get update -qq
    updated=true
  fi
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

install_missing "${packages[@]}"
# The sanitizers' and libFuzzer's runtime belongs to the clang just installed: its package
# carries that clang's major version.
clang_major=$(clang --version | sed -n 's/.*clang version \([0-9][0-9]*\).*/\1/p' | head -n1)
if [ -z "$clang_major" ]; then
  echo "setup.sh: cannot read the major version of $(command -v clang)" >&2
  exit 1
fi
install_missing "libclang-rt-$clang_major-dev"
if [ "${1:-}" = bench ]; then
  install_missing surf epiphany-browser dbus-daemon cmake-doc
fi
