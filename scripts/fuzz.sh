#!/usr/bin/env bash
# Builds every fuzz target with clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer in build/fuzz (the build fuzz/README.md
# documents) and runs each target for a few seconds on a copy of its
# committed corpus: the build must keep compiling with clang and the corpora
# must stay clean. Any crash, sanitizer report, leak or time-out fails.
# FUZZ_SECONDS: seconds per target (default 5); JOBS: build jobs (default
# nproc). Arguments: the targets to run (corpus folder names; default all).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

ROOT="$PWD"
BUILD=build/fuzz
JOBS="${JOBS:-$(nproc)}"
FUZZ_SECONDS="${FUZZ_SECONDS:-5}"
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/kalo-ccache}"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
CC=clang CXX=clang++ cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKALO_SANITIZE=ON \
  -DKALO_LIBFUZZER=ON -DKALO_BUILD_FUZZ=ON -DKALO_BUILD_TESTS=OFF -DKALO_BUILD_BENCH=OFF >/dev/null
cmake --build "$BUILD" --parallel "$JOBS" --target kalo_fuzz_all

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for corpus in fuzz/corpus/*/; do targets+=("$(basename "$corpus")"); done
fi

# The targets write their scratch files and any crash input here, never
# into the checkout.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TZ=America/New_York QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export LSAN_OPTIONS="suppressions=$ROOT/scripts/lsan.supp:print_suppressions=0"
failed=()
for name in "${targets[@]}"; do
  mkdir -p "$work/$name"
  cp fuzz/corpus/"$name"/* "$work/$name/"
  echo "== kalo_fuzz_$name (${FUZZ_SECONDS}s)"
  if ! (cd "$work" && "$ROOT/$BUILD/bin/kalo_fuzz_$name" "$work/$name" -max_total_time="$FUZZ_SECONDS" \
        -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 >"$work/$name.log" 2>&1); then
    tail -n 60 "$work/$name.log"
    failed+=("$name")
    for crash in "$work"/crash-* "$work"/timeout-* "$work"/leak-* "$work"/oom-*; do
      [ -e "$crash" ] && cp "$crash" "$BUILD/" && echo "kept $BUILD/$(basename "$crash")"
    done
    rm -f "$work"/crash-* "$work"/timeout-* "$work"/leak-* "$work"/oom-*
  else
    grep -E '^stat::number_of_executed_units' "$work/$name.log" || true
  fi
done

if [ ${#failed[@]} -ne 0 ]; then
  echo "fuzz targets that failed: ${failed[*]}"
  exit 1
fi
echo "all ${#targets[@]} fuzz targets ran clean"
