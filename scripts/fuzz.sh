#!/usr/bin/env bash
# Builds every fuzz target with clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer in build/fuzz (the build fuzz/README.md
# documents) and runs each target for a few seconds on a copy of its
# committed corpus: the build must keep compiling with clang and the corpora
# must stay clean. Any crash, sanitizer report, leak or time-out fails.
# Only the fuzz targets and the libraries they link are built, at -O1 with
# line tables (enough for the sanitizers' stacks), through the shared ccache,
# so the step stays cheap enough for CI.
# FUZZ_SECONDS: seconds per target (default 5); JOBS: build jobs and targets
# run at once (default nproc). Arguments: the targets to run (corpus folder
# names; default all).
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
CC=clang CXX=clang++ cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -gline-tables-only" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -gline-tables-only" \
  -DKALO_SANITIZE=ON -DKALO_LIBFUZZER=ON -DKALO_BUILD_FUZZ=ON -DKALO_BUILD_TESTS=OFF -DKALO_BUILD_BENCH=OFF >/dev/null
cmake --build "$BUILD" --parallel "$JOBS" --target kalo_fuzz_all

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for corpus in fuzz/corpus/*/; do targets+=("$(basename "$corpus")"); done
fi

# The targets write their scratch files and any crash input in a folder of
# their own (they run side by side), never into the checkout.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TZ=America/New_York QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export LSAN_OPTIONS="suppressions=$ROOT/scripts/lsan.supp:print_suppressions=0"

run_target() {
  local name=$1 dir="$work/$1"
  mkdir -p "$dir/corpus"
  cp fuzz/corpus/"$name"/* "$dir/corpus/"
  if (cd "$dir" && "$ROOT/$BUILD/bin/kalo_fuzz_$name" "$dir/corpus" -max_total_time="$FUZZ_SECONDS" \
      -artifact_prefix="$dir/" -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 >"$dir/log" 2>&1); then
    touch "$dir/ok"
  fi
}

for name in "${targets[@]}"; do
  [ -d "fuzz/corpus/$name" ] || { echo "no corpus for fuzz target '$name'"; exit 1; }
  while [ "$(jobs -rp | wc -l)" -ge "$JOBS" ]; do wait -n || true; done
  run_target "$name" &
done
wait

failed=()
for name in "${targets[@]}"; do
  dir="$work/$name"
  if [ -e "$dir/ok" ]; then
    echo "== kalo_fuzz_$name (${FUZZ_SECONDS}s): $(grep -E '^stat::number_of_executed_units' "$dir/log" || echo ok)"
    continue
  fi
  echo "== kalo_fuzz_$name (${FUZZ_SECONDS}s): FAILED"
  tail -n 60 "$dir/log" || true
  failed+=("$name")
  for crash in "$dir"/crash-* "$dir"/timeout-* "$dir"/leak-* "$dir"/oom-*; do
    [ -e "$crash" ] && cp "$crash" "$BUILD/$name-$(basename "$crash")" && echo "kept $BUILD/$name-$(basename "$crash")"
  done
done

if [ ${#failed[@]} -ne 0 ]; then
  echo "fuzz targets that failed: ${failed[*]}"
  exit 1
fi
echo "all ${#targets[@]} fuzz targets ran clean"
