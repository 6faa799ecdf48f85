# shellcheck shell=bash
# Shared by the scripts that measure the installed program from outside
# (bench/startup/startup.sh, bench/live/live.sh); sourced from the checkout's
# root with BUILD set.

# Builds the Release programs the script runs ($@: its own targets) and what
# scripts/dist.sh installs, unless $1 is 1 (the script's NO_BUILD setting).
bench_build() {
  local skip="$1" jobs="$2"
  shift 2
  export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/kalo-ccache}"
  export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
  [ "$skip" = 1 ] && return 0
  cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKALO_BUILD_TESTS=OFF -DKALO_BUILD_BENCH=ON >/dev/null
  # shellcheck disable=SC2046 # the targets are words
  cmake --build "$BUILD" --parallel "$jobs" --target "$@" $(scripts/dist.sh targets)
}

# Starts the installed test quote service of $DIST on free loopback ports
# ($@: extra options), its log in $WORK/quoteserver.log; sets SERVER, waits
# until it listens and configures $DIST for the user folder
# $XDG_DATA_HOME/kalo on its ports.
bench_start_service() {
  : >"$WORK/quoteserver.log"
  # shellcheck disable=SC2046 # the options are words
  "$DIST/bin/quoteserver" $(scripts/dist.sh quoteserver-args) --address-port 0 --info-port 0 --realtime-port 0 \
    "$@" 2>"$WORK/quoteserver.log" &
  # shellcheck disable=SC2034 # read by the sourcing script
  SERVER=$!
  for _ in $(seq 300); do
    grep -qs '^quoteserver: listening:' "$WORK/quoteserver.log" && break
    sleep 0.1
  done
  local address info realtime
  read -r address info realtime < <(sed -n \
    's/^quoteserver: listening: address \([0-9]*\), information \([0-9]*\), real-time \([0-9]*\).*/\1 \2 \3/p' \
    "$WORK/quoteserver.log")
  scripts/dist.sh configure "$DIST" "$XDG_DATA_HOME/kalo" "$address" "$info" "$realtime"
}
