#!/usr/bin/env bash
# Builds the install tree build/dist and runs what the project has so far.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

BUILD=build/release
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/kalo-ccache}"
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKALO_BUILD_TESTS=OFF >/dev/null
# Only what is run or installed below (the test quote service and the system indicator store).
cmake --build "$BUILD" --parallel "$(nproc)" --target kalo_quoteserver_app kalo_system_store

DIST=build/dist
mkdir -p "$DIST/bin" "$DIST/cfg" "$DIST/data"
[ -d dist-template ] && cp -rn dist-template/. "$DIST/"
cp -u "$BUILD"/bin/*.so "$DIST/bin/" 2>/dev/null || true
cp -u "$BUILD"/bin/quoteserver "$DIST/bin/"
cp -u "$BUILD"/dist/cfg/VxIndexS.dat "$DIST/cfg/"  # the system indicator store the build writes

echo "Install tree ready in $DIST."
echo "The terminal program is not built yet; the libraries it stands on are in $DIST/bin."
echo "Starting the test quote service on 127.0.0.1 (address 13130, information 13152, real-time 13153),"
echo "account demo / demo. Ctrl-C stops it."
exec "$DIST/bin/quoteserver" --bind 127.0.0.1 --seed 1
