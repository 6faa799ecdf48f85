#!/usr/bin/env bash
# Builds every test optimised (-O1, so an optimised build can never break
# unseen) with AddressSanitizer and UndefinedBehaviorSanitizer and runs them
# all; any sanitizer report fails its test. Assertions stay on (no NDEBUG).
# The benchmarks are compiled too (not run), so they cannot rot; the fuzz
# targets run over their corpus as tests. Extra arguments go to ctest (for
# example: scripts/test.sh -L core -R EArray).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

BUILD=build/test
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/kalo-ccache}"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"
# Hits across checkouts in other folders (CI builds a fresh clone elsewhere).
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g" \
  "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g" -DKALO_SANITIZE=ON -DKALO_BUILD_TESTS=ON -DKALO_BUILD_BENCH=ON >/dev/null
cmake --build "$BUILD" --parallel "$(nproc)"

cd "$BUILD"
if [ "$#" -gt 0 ]; then
  exec ctest --output-on-failure --parallel "$(nproc)" "$@"
fi
# The walk scenarios drive real windows with real input and bounded waits: they
# run after the rest, on a quieter machine, four groups side by side (each is
# a display server, the program and a quote service of its own; more at once
# would make the machine, not the program, the thing under test). A walk
# failure fails like any other.
rc=0
ctest --output-on-failure --parallel "$(nproc)" -LE '^walk$' || rc=$?
ctest --output-on-failure --parallel 4 -L '^walk$' || rc=$?
exit "$rc"
