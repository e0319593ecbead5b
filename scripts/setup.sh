#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need (the automation test
# drives the program through WebKitWebDriver with Selenium, and with WebdriverIO from npm, below;
# the network log's tests validate its files with har-validator, the console log's with
# python3-jsonschema); quick when all are there already. With `bench`, also the browsers that the benchmark sets the program against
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
  webkit2gtk-driver python3-selenium python3-jsonschema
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
# With `tests`, also the WebdriverIO test's client, from the npm registry at the versions its
# lock file pins, with the machine's Node.js and npm; again only when the lock file has changed.
# No package's install script runs: WebdriverIO's pull in drivers for other browsers, downloaded
# from their makers, which this test never starts.
if [ "${1:-}" = tests ]; then
  command -v npm >/dev/null || install_missing nodejs npm
  automation=$(cd "$(dirname "$0")/../tests/automation" && pwd)
  if ! cmp -s "$automation/package-lock.json" "$automation/node_modules/.keshie-installed-lock"; then
    echo "Installing the WebdriverIO test's packages (npm ci)"
    (cd "$automation" && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error >/dev/null)
    cp "$automation/package-lock.json" "$automation/node_modules/.keshie-installed-lock"
  fi
fi
