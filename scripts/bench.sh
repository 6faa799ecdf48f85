#!/usr/bin/env bash
# Builds the benchmarks optimised and runs them all. Each benchmark is
# repeated and reported as its mean, median, spread (standard deviation) and
# coefficient of variation; arguments go to each program and override these
# (for example: scripts/bench.sh --benchmark_filter=Ini --benchmark_repetitions=10).
# --shuffle (first argument) runs the programs in a random order and, inside
# each program, the repetitions of its benchmarks randomly interleaved, so a
# figure that depends on what ran before it shows as a spread.
set -euo pipefail
shuffle=0
if [[ "${1:-}" == --shuffle ]]; then
  shuffle=1
  shift
fi
cd "$(dirname "$0")/.."
scripts/install-deps.sh
BUILD=build/bench
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/kalo-ccache}"
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKALO_BUILD_TESTS=OFF -DKALO_BUILD_BENCH=ON >/dev/null
# Only the benchmark programs and what they link.
cmake --build "$BUILD" --parallel "$(nproc)" --target kalo_benchmarks
programs=("$BUILD"/bin/kalo_bench_*)
order=()
if ((shuffle)); then
  mapfile -t programs < <(printf '%s\n' "${programs[@]}" | shuf)
  order=(--benchmark_enable_random_interleaving=true)
fi
for b in "${programs[@]}"; do
  echo "== $(basename "$b")"
  "$b" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true "${order[@]}" "$@"
done
