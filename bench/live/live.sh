#!/usr/bin/env bash
# A live trading day, measured from outside: the test quote service with a
# simulated clock at 10x and 2,000 instruments in each futures market trading
# 30 times a minute, the installed program (Release, logged in with 联机 by the
# start-up probe in its "live" mode, on its default page) under Xvfb, and
# beside it, on the same display and the same service, the anchor
# (bench/live/LiveAnchor.cpp): a plain Qt program that subscribes the
# instruments the program subscribed (the service's subscription log line)
# through the program's own real-time client and shows what the default page
# shows: a QTableView of them, and for the list's first instrument (000001) the
# whole day's intraday trend, the day K-line with MA, VOL and MACD, and two side
# boards (quote board and deals), painted with QPainter at each of its pushed
# quotes. Both processes' CPU time (/proc/PID/stat) and resident memory
# (/proc/PID/status) are read over the same span.
#
#   bench/live/live.sh [SPAN]          the live day, then the market closed
#                                      (SPAN seconds each, default 60)
#   bench/live/live.sh soak [MINUTES]  the program alone for MINUTES (default
#                                      60: ten simulated trading hours), its
#                                      resident memory every minute, its quote
#                                      list zoomed to the page on a futures block
#                                      of 200 visible rows; at the end the rows'
#                                      最新 against the service's last logged
#                                      price of each (no quote lost)
#   KALO_LIVE_NO_BUILD=1 skips the build; KALO_LIVE_ONLY=live|closed runs one
#   phase; KALO_LIVE_PERF=FOLDER records the program with perf (call graphs)
#   over each span into FOLDER/PHASE.data; KALO_LIVE_KEEP=1 keeps the work folder;
#   KALO_LIVE_STRACE=FOLDER counts the program's system calls (strace -c);
#   KALO_LIVE_PROGRAM=FILE runs another build of the probe (before and after a change);
#   KALO_LIVE_SOAK_START=HH:MM starts the soak at that market time (default 09:00).
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
cd "$ROOT"
MODE=live
if [ "${1:-}" = soak ]; then
  MODE=soak
  SPAN=$((${2:-60} * 60))
else
  SPAN="${1:-60}"
fi
BUILD=build/bench
# shellcheck source=bench/service.sh
. bench/service.sh
bench_build "${KALO_LIVE_NO_BUILD:-0}" 2 kalo_startup_probe kalo_live_anchor

WORK="$(mktemp -d "${TMPDIR:-/tmp}/kalo-live.XXXXXX")"
PIDS=()
# shellcheck disable=SC2317 # run by the trap
cleanup() {
  local p
  for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  if [ -n "${KALO_LIVE_KEEP:-}" ]; then echo "kept: $WORK"; else rm -rf "$WORK"; fi
}
trap cleanup EXIT

DIST="$WORK/dist"
scripts/dist.sh install "$BUILD" "$DIST"
cp "${KALO_LIVE_PROGRAM:-$BUILD/bin/kalo_startup_probe}" "$DIST/bin/kalo-probe"
cp "$BUILD/bin/kalo_live_anchor" "$DIST/bin/kalo-live-anchor"
export HOME="$WORK/home" XDG_DATA_HOME="$WORK/data" TZ=Asia/Shanghai QT_QPA_PLATFORM=xcb
mkdir -p "$HOME"

# A display of its own, with a window manager so the program's window is maximised as on a desktop.
exec 3>"$WORK/display"
# The soak's screen is tall enough for 200 rows of the list zoomed to the page.
SCREEN=1920x1080x24
[ "$MODE" != soak ] || SCREEN=1920x4800x24
Xvfb -displayfd 3 -screen 0 "$SCREEN" -nolisten tcp -noreset 2>"$WORK/xvfb.log" &
PIDS+=($!)
exec 3>&-
for _ in $(seq 100); do [ -s "$WORK/display" ] && break; sleep 0.1; done
DISPLAY=":$(head -1 "$WORK/display")"
export DISPLAY
if command -v openbox >/dev/null; then
  openbox --sm-disable 2>"$WORK/openbox.log" &
  PIDS+=($!)
fi

PROBE_MODE=live
[ "$MODE" != soak ] || PROBE_MODE=soak
HZ="$(getconf CLK_TCK)"
# CPU ticks (user + system) of a process.
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
rss_kb() { awk '/^VmRSS:/ {print $2}' "/proc/$1/status"; }
quotes() { sed -n 's/^quotes //p' "$WORK/anchor.report" 2>/dev/null || echo 0; }
# Those of the instrument the charts show.
shown() { sed -n 's/^shown //p' "$WORK/anchor.report" 2>/dev/null || echo 0; }
load() { cut -d' ' -f1-3 /proc/loadavg; }

# Starts the service with its clock at UTC second $1 (the rest: more options); sets SERVER.
start_service() {
  local clock="$1"
  shift
  bench_start_service --clock "$clock" --clock-speed 10 --instruments 2000 --rate 30 --log-requests "$@"
  PIDS+=("$SERVER")
}

# Starts the program logged in; sets PROGRAM. Waits for its first subscription.
start_program() {
  KALO_PROBE_REPORT=/dev/null KALO_PROBE_MODE="$PROBE_MODE" KALO_PROBE_DUMP="$WORK/list" KALO_LAUNCH_NS="$(date +%s%N)" \
    "$DIST/bin/kalo-probe" >"$WORK/program.out" 2>&1 &
  PROGRAM=$!
  PIDS+=("$PROGRAM")
  for _ in $(seq 600); do
    grep -qs 'subscription ' "$WORK/quoteserver.log" && return 0
    sleep 0.1
  done
  echo "live.sh: the program subscribed nothing in 60 s" >&2
  exit 1
}

# Starts the anchor on the program's latest subscription; sets ANCHOR.
start_anchor() {
  local list
  list="$(grep 'subscription ' "$WORK/quoteserver.log" | tail -1 | sed 's/.*subscription //')"
  rm -f "$WORK/anchor.report"
  (cd "$DIST/bin" && KALO_LIVE_SUBSCRIPTION="$list" KALO_LIVE_REPORT="$WORK/anchor.report" \
    exec ./kalo-live-anchor >"$WORK/anchor.out" 2>&1) &
  ANCHOR=$!
  PIDS+=("$ANCHOR")
  for _ in $(seq 300); do [ -s "$WORK/anchor.report" ] && break; sleep 0.1; done
  SUBSCRIBED="$(echo "$list" | wc -w)"
}

stop() {
  local p
  for p in "$@"; do kill "$p" 2>/dev/null || true; done
  for p in "$@"; do wait "$p" 2>/dev/null || true; done
}

# One span: both processes' CPU and memory, and the quotes the anchor was pushed.
measure() {
  local phase="$1" perf_pid=""
  if [ -n "${KALO_LIVE_STRACE:-}" ]; then
    timeout "$SPAN" strace -c -f -p "$PROGRAM" -o "$KALO_LIVE_STRACE/$phase.strace" 2>/dev/null &
  fi
  if [ -n "${KALO_LIVE_PERF:-}" ]; then
    perf record -q --call-graph dwarf,16384 -F 199 -p "$PROGRAM" -o "$KALO_LIVE_PERF/$phase.data" -- sleep "$SPAN" 2>/dev/null &
    perf_pid=$!
  fi
  local p0 a0 q0 s0 p1 a1 q1 s1 l0
  l0="$(load)"
  p0="$(ticks "$PROGRAM")" a0="$(ticks "$ANCHOR")" q0="$(quotes)" s0="$(shown)"
  sleep "$SPAN"
  p1="$(ticks "$PROGRAM")" a1="$(ticks "$ANCHOR")" q1="$(quotes)" s1="$(shown)"
  [ -z "$perf_pid" ] || wait "$perf_pid" || true
  awk -v phase="$phase" -v span="$SPAN" -v hz="$HZ" -v p="$((p1 - p0))" -v a="$((a1 - a0))" -v q="$((q1 - q0))" -v s="$((${s1:-0} - ${s0:-0}))" \
    -v prss="$(rss_kb "$PROGRAM")" -v arss="$(rss_kb "$ANCHOR")" -v n="$SUBSCRIBED" -v l0="$l0" -v l1="$(load)" \
    'BEGIN {
      pc = 100 * p / hz / span; ac = 100 * a / hz / span
      printf "%s (%d s, %d instruments, %d quotes pushed, %d for the charts): program %.2f %% of a core, anchor %.2f %%", phase, span, n, q, s, pc, ac
      if (a > 0) printf " (ratio %.2f)", p / a
      printf "; CPU per pushed quote: program %s, anchor %s; resident: program %.0f MB, anchor %.0f MB; load %s -> %s\n",
        (q > 0 ? sprintf("%.1f us", 1e6 * p / hz / q) : "-"), (q > 0 ? sprintf("%.1f us", 1e6 * a / hz / q) : "-"),
        prss / 1024, arss / 1024, l0, l1
    }'
}

if [ "$MODE" = live ] && [ "${KALO_LIVE_ONLY:-live}" = live ]; then
  # 10:00 market time on a Monday: stocks and futures trade throughout the span.
  start_service "$(date -u -d '2026-12-14 02:00:00' +%s)"
  start_program
  sleep 15 # the page settles and the list's subscription with it
  start_anchor
  sleep 5
  measure live
  stop "$ANCHOR" "$PROGRAM" "$SERVER"
fi
if [ "$MODE" = live ] && [ "${KALO_LIVE_ONLY:-closed}" = closed ]; then
  # 16:30 market time: the day session has closed and the night one is hours away.
  start_service "$(date -u -d '2026-12-14 08:30:00' +%s)"
  start_program
  sleep 15
  start_anchor
  sleep 5
  measure closed
  stop "$ANCHOR" "$PROGRAM" "$SERVER"
fi
# The soak's list as shown now ("CODE LAST" a row) into $WORK/list; false
# when the program did not write it within 20 s.
dump_list() {
  rm -f "$WORK/list"
  : >"$WORK/list.request"
  for _ in $(seq 200); do [ -s "$WORK/list" ] && return 0; sleep 0.1; done
  return 1
}

if [ "$MODE" = soak ]; then
  # Soak: from 09:00 market time, ten simulated hours take the day session and
  # end with the market closed, so the last prices stand still when compared.
  # KALO_LIVE_SOAK_START=HH:MM (market time) starts elsewhere (a short check
  # of the script: 14:52 for one minute ends after the close).
  clock="$(TZ=Asia/Shanghai date -d "2026-12-14 ${KALO_LIVE_SOAK_START:-09:00}:00" +%s)"
  # A first start learns which instruments the zoomed list shows (the same
  # market every start: the service's seed), so the service can log their prices.
  start_service "$clock"
  start_program
  rows=0
  for _ in $(seq 12); do
    sleep 5
    dump_list || continue
    rows="$(wc -l <"$WORK/list")"
    [ "$rows" -lt 200 ] || break
  done
  if [ "$rows" -lt 200 ]; then
    echo "live.sh: the zoomed list shows $rows rows, not 200" >&2
    exit 1
  fi
  stop "$PROGRAM" "$SERVER"
  codes=()
  # The list shows futures codes in lower case; the service names them in upper case.
  while read -r code _; do codes+=(--log-quotes "${code^^}"); done < <(head -200 "$WORK/list")
  start_service "$clock" "${codes[@]}"
  start_program
  sleep 5
  first="" tenth=""
  for minute in $(seq "$((SPAN / 60))"); do
    sleep 60
    r="$(rss_kb "$PROGRAM")"
    [ -n "$first" ] || first="$r"
    [ "$minute" != 10 ] || tenth="$r"
    echo "minute $minute: resident $((r / 1024)) MB; load $(load)"
  done
  last="$(rss_kb "$PROGRAM")"
  [ -n "$tenth" ] || tenth="$first"
  awk -v t="$tenth" -v l="$last" 'BEGIN {printf "resident after ten minutes %.0f MB, at the end %.0f MB: %+.1f %%\n",
    t / 1024, l / 1024, 100 * (l - t) / t}'
  # The list's prices once the service's last push has reached it.
  sleep 5
  dump_list || { echo "live.sh: the program did not write its list" >&2; exit 1; }
  sed -n 's/^quoteserver: quote: \([^ ]*\) \([^ ]*\) bid .*/\1 \2/p' "$WORK/quoteserver.log" >"$WORK/pushed"
  awk -v growth="$(awk -v t="$tenth" -v l="$last" 'BEGIN {print 100 * (l - t) / t}')" '
    FILENAME == ARGV[1] { pushed[$1] = $2; n[$1]++; next }
    FNR <= 200 {
      rows++
      code = toupper($1)
      if (!(code in pushed)) { never++; next }
      if ($2 + 0 != pushed[code] + 0) {
        lost++
        if (lost <= 10) printf "lost: %s shows %s, last pushed %s\n", code, $2, pushed[code]
      }
      quotes += n[code]
    }
    END {
      printf "list: %d rows, %d quotes pushed to them, %d rows never pushed, %d rows not showing their last push\n",
        rows, quotes, never, lost
      ok = lost == 0 && never == 0 && growth <= 5
      print ok ? "soak: passed" : "soak: FAILED"
      exit ok ? 0 : 1
    }' "$WORK/pushed" "$WORK/list"
  stop "$PROGRAM" "$SERVER"
fi
