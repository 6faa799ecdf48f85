#!/bin/sh
# Rewrites every seed corpus: the hand-laid seeds (make_corpus.py), then the
# "real-" seeds recorded from the test quote service, its proxy stand-ins and
# the stand-in broker, and written by the program's own writers
# (kalo_fuzz_seed_capture). Argument: the build folder (default build/test,
# configured with the tests); the capture program is built there first. The
# real seeds are replaced only when the whole capture succeeds.
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-build/test}
cd "$ROOT"
python3 fuzz/make_corpus.py
nice -n 19 ninja -C "$BUILD" kalo_fuzz_seed_capture
OUT=$(mktemp -d /tmp/kalo-seeds-XXXXXX)
trap 'rm -rf "$OUT"' EXIT
QT_QPA_PLATFORM=offscreen LSAN_OPTIONS=suppressions=$ROOT/scripts/lsan.supp:print_suppressions=0 \
  "$BUILD/bin/kalo_fuzz_seed_capture" "$OUT"
rm -f fuzz/corpus/*/real-*
for folder in "$OUT"/*/; do
  name=$(basename "$folder")
  mkdir -p "fuzz/corpus/$name"
  cp "$folder"* "fuzz/corpus/$name/"
done
