#!/usr/bin/env bash
# Builds the platform, network, trade engine and trading panel tests with
# ThreadSanitizer in build/tsan and runs them (labels platform, net, trade,
# tradeui); any data race fails its test. The trade tests drive the stand-in
# broker, which answers from a thread of its own.
# Extra arguments go to ctest. .ci/run runs it after the main suite.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

BUILD=build/tsan
JOBS="${JOBS:-$(nproc)}"
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/kalo-ccache}"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKALO_TSAN=ON \
  -DKALO_BUILD_TESTS=ON -DKALO_BUILD_BENCH=OFF >/dev/null
cmake --build "$BUILD" --parallel "$JOBS" --target kalo_platform_tests kalo_net_tests \
  kalo_trade_tests kalo_tradeui_tests kalo_tradeui_reports_tests

cd "$BUILD"
ctest --output-on-failure --parallel "$JOBS" -L '^(platform|net|trade|tradeui)$' "$@"
