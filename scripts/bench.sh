#!/usr/bin/env bash
# Builds the benchmarks optimised and runs them all (arguments go to each program).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
BUILD=build/bench
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/kalo-ccache}"
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKALO_BUILD_TESTS=OFF -DKALO_BUILD_BENCH=ON >/dev/null
cmake --build "$BUILD" --parallel "$(nproc)"
for b in "$BUILD"/bin/kalo_bench_*; do
  echo "== $(basename "$b")"
  "$b" "$@"
done
