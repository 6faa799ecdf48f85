#!/usr/bin/env bash
# Builds the install tree build/dist, starts the test quote service on
# loopback with the demo account, points the terminal's server list at it and
# runs the terminal. The service stops when the terminal ends. The install
# tree and the settings come from scripts/dist.sh, which the start-up test
# (tests/smoke) uses too.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

BUILD=build/release
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/kalo-ccache}"
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
# Release, as scripts/bench.sh builds: what a trader runs is what the benchmarks measure.
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKALO_BUILD_TESTS=OFF >/dev/null
# Only what is run or installed below.
# shellcheck disable=SC2046 # the targets are words
cmake --build "$BUILD" --parallel "$(nproc)" --target $(scripts/dist.sh targets)

DIST=build/dist
scripts/dist.sh install "$BUILD" "$DIST"

ADDRESS_PORT=13130 INFO_PORT=13152 REALTIME_PORT=13153
# shellcheck disable=SC2046 # the options are words
"$DIST/bin/quoteserver" $(scripts/dist.sh quoteserver-args) \
  --address-port "$ADDRESS_PORT" --info-port "$INFO_PORT" --realtime-port "$REALTIME_PORT" &
SERVER=$!
trap 'kill "$SERVER" 2>/dev/null || true' EXIT

# The server list and, unless the user has saved an account of their own, the demo account.
USER_DIR="${XDG_DATA_HOME:-$HOME/.local/share}/kalo"
scripts/dist.sh configure "$DIST" "$USER_DIR" "$ADDRESS_PORT" "$INFO_PORT" "$REALTIME_PORT"

echo "Test quote service on 127.0.0.1 (address $ADDRESS_PORT, information $INFO_PORT, real-time $REALTIME_PORT),"
echo "account demo / demo; trading (F12) customer number 80001, trade password 111111, fund password 222222."
echo "Starting the terminal; closing it stops the service."
"$DIST/bin/kalo" "$@"
