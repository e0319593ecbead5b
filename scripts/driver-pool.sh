#!/usr/bin/env bash
# Starts N WebKitWebDriver processes on the ports FIRST_PORT to FIRST_PORT+N-1, one driver a
# port, each serving one session at a time (each session its own KeshIE, started by its driver),
# for as many Selenium Grid relay nodes (scripts/grid-relay-node.toml) or clients of their own.
# Further arguments go to every driver: --host=all where a hub on another machine connects.
# SIGTERM or SIGINT stops every driver, and their sessions' programs end with them; so does a
# driver that ends by itself (a port already taken), after saying which, with status 1.
#
#   scripts/driver-pool.sh N FIRST_PORT [DRIVER_ARGUMENT...]
set -euo pipefail
driver=${WEBKIT_WEBDRIVER:-/usr/bin/WebKitWebDriver}
if [ $# -lt 2 ] || ! [[ $1 =~ ^[1-9][0-9]*$ && $2 =~ ^[1-9][0-9]*$ ]] ||
  [ $(($2 + $1 - 1)) -gt 65535 ]; then
  echo "usage: $0 N FIRST_PORT [DRIVER_ARGUMENT...] (N drivers on FIRST_PORT..FIRST_PORT+N-1)" >&2
  exit 2
fi
count=$1
first=$2
shift 2

pids=()
stop_all() {
  trap - TERM INT
  [ ${#pids[@]} -eq 0 ] || kill -TERM "${pids[@]}" 2>/dev/null || true
  wait || true
}
trap 'stop_all; exit 0' TERM INT

for ((i = 0; i < count; i++)); do
  port=$((first + i))
  "$driver" --port="$port" "$@" &
  pids+=($!)
  echo "driver-pool: WebKitWebDriver on port $port (process $!)"
done

# Here until a signal comes, or until a driver ends by itself.
ended=0
wait -n "${pids[@]}" || ended=$?
echo "driver-pool: a driver ended by itself (status $ended); stopping the others" >&2
stop_all
exit 1
