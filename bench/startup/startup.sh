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
#   KALO_STARTUP_COMPARE=FOLDER: a second install tree (scripts/dist.sh
#   install, its kalo_startup_probe copied in as bin/kalo-probe), e.g. of the
#   code before a change, started in the same rounds right after this one's.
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
COMPARE="${KALO_STARTUP_COMPARE:-}"
if [ -n "$COMPARE" ]; then cp "$DIST/bin/server.ini" "$COMPARE/bin/server.ini"; fi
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

# A first start logs in: it fetches the market list and code tables that an
# offline start reads (a fresh install has none to browse), warms the page
# cache and writes the user's first files.
measure "$DIST/bin/kalo-probe" online 0 >/dev/null
if [ -n "$COMPARE" ]; then measure "$COMPARE/bin/kalo-probe" online c0 >/dev/null; fi
ANCHOR=() OFFLINE=() ONLINE=() COFFLINE=() CONLINE=()
for round in $(seq "$ROUNDS"); do
  a="$(measure "$BUILD/bin/kalo_startup_anchor" anchor "$round")"
  f="$(measure "$DIST/bin/kalo-probe" offline "$round")"
  n="$(measure "$DIST/bin/kalo-probe" online "$round")"
  line="round $round: anchor $a ms, offline $f ms, online $n ms"
  if [ -n "$COMPARE" ]; then
    cf="$(measure "$COMPARE/bin/kalo-probe" offline "c$round")"
    cn="$(measure "$COMPARE/bin/kalo-probe" online "c$round")"
    line="$line; compared: offline $cf ms, online $cn ms"
    COFFLINE+=("$cf") CONLINE+=("$cn")
  fi
  echo "$line; $(uptime | sed 's/.*load/load/')"
  ANCHOR+=("$a") OFFLINE+=("$f") ONLINE+=("$n")
done
ratio() { awk -v t="$1" -v a="$2" 'BEGIN {if (t == "-" || a == "-") print "-"; else printf "%.2f", t / a}'; }
A="$(echo "${ANCHOR[*]}" | median)" F="$(echo "${OFFLINE[*]}" | median)" N="$(echo "${ONLINE[*]}" | median)"
echo "medians: anchor $A ms, offline $F ms ($(ratio "$F" "$A")x), online $N ms ($(ratio "$N" "$A")x)"
if [ -n "$COMPARE" ]; then
  CF="$(echo "${COFFLINE[*]}" | median)" CN="$(echo "${CONLINE[*]}" | median)"
  echo "compared: offline $CF ms ($(ratio "$CF" "$A")x), online $CN ms ($(ratio "$CN" "$A")x)"
fi
