#!/usr/bin/env bash
# Start-up to the first paint, from outside, beside a bare Qt window with one
# table in the same rounds. Builds (Release, build/bench, as scripts/bench.sh
# and scripts/run.sh build), installs the program with the start-up probe in
# its place into a work folder (scripts/dist.sh), starts the test quote
# service on loopback and runs ROUNDS rounds (default 5) of: the anchor, the
# program offline (the login dialog's offline label), the program online (联机,
# first paint of the quote list after the first live quote). Each time is
# launch to the end of the first paint; the medians and their ratios to the
# anchor's median are printed with the load average.
#
#   bench/startup/startup.sh [ROUNDS]
#   KALO_STARTUP_PERF=FOLDER records each start of the program with perf
#   (call graphs) into FOLDER/offline.N.data and FOLDER/online.N.data.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
cd "$ROOT"
ROUNDS="${1:-5}"
BUILD=build/bench
# shellcheck source=bench/service.sh
. bench/service.sh
bench_build "${KALO_STARTUP_NO_BUILD:-0}" 3 kalo_startup_probe kalo_startup_anchor

WORK="$(mktemp -d "${TMPDIR:-/tmp}/kalo-startup.XXXXXX")"
SERVER=""
# shellcheck disable=SC2317 # run by the trap
cleanup() {
  if [ -n "$SERVER" ]; then kill "$SERVER" 2>/dev/null || true; fi
  if [ -z "${KALO_STARTUP_PERF:-}" ]; then rm -rf "$WORK"; else echo "kept: $WORK"; fi
}
trap cleanup EXIT

DIST="$WORK/dist"
scripts/dist.sh install "$BUILD" "$DIST"
cp "$BUILD/bin/kalo_startup_probe" "$DIST/bin/kalo-probe"
export HOME="$WORK/home" XDG_DATA_HOME="$WORK/data"
# shellcheck disable=SC2119 # no extra options
bench_start_service
# The program's own zone (no zone question), Qt's offscreen platform for both.
export TZ=Asia/Shanghai QT_QPA_PLATFORM=offscreen

# One start: prints the milliseconds to the first paint, or "-" when none came.
measure() {
  local report="$WORK/report"
  rm -f "$report"
  local perf=()
  if [ -n "${KALO_STARTUP_PERF:-}" ] && [ "$2" != anchor ]; then
    perf=(perf record -q -g --call-graph dwarf,16384 -F 2000 -o "$KALO_STARTUP_PERF/$2.$3.data" --)
  fi
  KALO_PROBE_REPORT="$report" KALO_PROBE_MODE="$2" KALO_LAUNCH_NS="$(date +%s%N)" \
    timeout 60 "${perf[@]}" "$1" >/dev/null 2>"$WORK/stderr" || true
  sed -n 's/^first_paint_ms //p' "$report" 2>/dev/null | grep . || echo -
}

median() { tr ' ' '\n' | grep -v '^-$' | sort -n | awk '{a[NR]=$1} END {if (NR) print a[int((NR+1)/2)]; else print "-"}'; }

# A first start warms the page cache and writes the user's first files.
measure "$DIST/bin/kalo-probe" offline 0 >/dev/null
ANCHOR=() OFFLINE=() ONLINE=()
for round in $(seq "$ROUNDS"); do
  a="$(measure "$BUILD/bin/kalo_startup_anchor" anchor "$round")"
  f="$(measure "$DIST/bin/kalo-probe" offline "$round")"
  n="$(measure "$DIST/bin/kalo-probe" online "$round")"
  echo "round $round: anchor $a ms, offline $f ms, online $n ms; $(uptime | sed 's/.*load/load/')"
  ANCHOR+=("$a") OFFLINE+=("$f") ONLINE+=("$n")
done
A="$(echo "${ANCHOR[*]}" | median)" F="$(echo "${OFFLINE[*]}" | median)" N="$(echo "${ONLINE[*]}" | median)"
echo "medians: anchor $A ms, offline $F ms ($(awk -v f="$F" -v a="$A" 'BEGIN {printf "%.2f", f / a}')x)," \
  "online $N ms ($(awk -v n="$N" -v a="$A" 'BEGIN {printf "%.2f", n / a}')x)"
