#!/bin/sh
# Rewrites every seed corpus: the hand-laid seeds (make_corpus.py), then the
# "real-" seeds recorded from the test quote service and its proxy stand-ins
# (kalo_fuzz_seed_capture). Argument: the build folder (default build/test,
# configured with the tests); the capture program is built there first.
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-build/test}
cd "$ROOT"
python3 fuzz/make_corpus.py
nice -n 19 ninja -C "$BUILD" kalo_fuzz_seed_capture
rm -f fuzz/corpus/*/real-*
QT_QPA_PLATFORM=offscreen LSAN_OPTIONS=suppressions=$ROOT/scripts/lsan.supp:print_suppressions=0 \
  "$BUILD/bin/kalo_fuzz_seed_capture" fuzz/corpus
