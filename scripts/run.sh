#!/usr/bin/env bash
# Builds the install tree build/dist, starts the test quote service on
# loopback with the demo account, points the terminal's server list at it and
# runs the terminal. The service stops when the terminal ends.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

BUILD=build/release
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/kalo-ccache}"
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKALO_BUILD_TESTS=OFF >/dev/null
# Only what is run or installed below.
cmake --build "$BUILD" --parallel "$(nproc)" --target kalo kalo_quoteserver_app kalo_system_store

DIST=build/dist
mkdir -p "$DIST/bin" "$DIST/cfg" "$DIST/data"
[ -d dist-template ] && cp -rn dist-template/. "$DIST/"
cp -u "$BUILD"/bin/*.so "$DIST/bin/" 2>/dev/null || true
cp -u "$BUILD"/bin/quoteserver "$BUILD"/bin/kalo "$DIST/bin/"
cp -u "$BUILD"/dist/cfg/VxIndexS.dat "$DIST/cfg/"  # the system indicator store the build writes

# The installed client version the service's version check compares with.
[ -f "$DIST/bin/version.txt" ] || echo 1 >"$DIST/bin/version.txt"

ADDRESS_PORT=13130 INFO_PORT=13152 REALTIME_PORT=13153
"$DIST/bin/quoteserver" --bind 127.0.0.1 --seed 1 &
SERVER=$!
trap 'kill "$SERVER" 2>/dev/null || true' EXIT

# The server list: the address server and the data server's ports on loopback.
cat >"$DIST/bin/server.ini" <<INI
[Server]
Address=127.0.0.1
Port=$ADDRESS_PORT
Port1=$INFO_PORT
Port2=$REALTIME_PORT
dsAddr=127.0.0.1
INI
# The demo account, unless the user has saved an account of their own.
USER_DIR="${XDG_DATA_HOME:-$HOME/.local/share}/kalo"
mkdir -p "$USER_DIR"
if [ ! -f "$USER_DIR/SERVER.INI" ]; then
  printf '[Server]\r\nUserName=demo\r\nPassword=demo\r\n' >"$USER_DIR/SERVER.INI"
fi

echo "Test quote service on 127.0.0.1 (address $ADDRESS_PORT, information $INFO_PORT, real-time $REALTIME_PORT),"
echo "account demo / demo. Starting the terminal; closing it stops the service."
"$DIST/bin/kalo" "$@"
