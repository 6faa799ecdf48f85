#!/usr/bin/env bash
# The install tree and the connection settings of a local run, in one place:
# scripts/run.sh and the program's start-up test (tests/smoke) both make their
# install tree, server list and demo account here, so the two cannot drift.
#
#   scripts/dist.sh targets
#       the build targets the install tree needs (the programs, the stand-in
#       broker library with its companion, the trade event logger)
#   scripts/dist.sh install BUILD DIST
#       copies the programs, libraries and default files of the build folder
#       BUILD into the install tree DIST (bin/, cfg/, data/), and points the
#       stand-in broker library at the test quote service's market
#       (bin/tradebridge.cfg), so its account trades what the service quotes,
#       in the market's trading sessions
#   scripts/dist.sh configure DIST USER_DIR ADDRESS_PORT INFO_PORT REALTIME_PORT
#       points the install's server list at the test quote service on loopback
#       (bin/server.ini [Server] and one [RIGHT] entry) and gives the user
#       folder USER_DIR the demo account, unless it holds an account already
#   scripts/dist.sh quoteserver-args
#       the test quote service's options (listen address, market seed)
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"

# The market both the quote service and the stand-in broker account are made from.
MARKET_SEED=1
TARGETS="kalo kalo_quoteserver_app kalo_system_store kalo_alarm_sound kalo_report_template tradebridge wzkernel vxlogger"
# The trade libraries the program loads from its folder: the stand-in broker
# library, its companion and the trade event logger.
TRADE_LIBRARIES="libTradeBridge.so libWzKernel.so libvxlogger.so"

install_tree() {
  local build="$1" dist="$2"
  mkdir -p "$dist/bin" "$dist/cfg" "$dist/data"
  cp -rn "$ROOT/dist-template/." "$dist/"
  cp -u "$build"/bin/*.so "$dist/bin/" 2>/dev/null || true
  local lib
  for lib in $TRADE_LIBRARIES; do
    [ -f "$build/bin/$lib" ] || {
      echo "dist.sh: $build/bin/$lib is not built (build the targets of 'dist.sh targets')" >&2
      exit 1
    }
  done
  # Every request the stand-in gets goes to bin/tradebridge-requests.log, so a
  # run can be checked against what the terminal really sent, and each answered
  # one to bin/tradebridge-answers.log, so a run can tell nothing is pending.
  printf 'market_seed=%s\nrequest_log=tradebridge-requests.log\nanswer_log=tradebridge-answers.log\n' \
    "$MARKET_SEED" >"$dist/bin/tradebridge.cfg"
  cp -u "$build"/bin/quoteserver "$build"/bin/kalo "$dist/bin/"
  cp -u "$build"/dist/cfg/VxIndexS.dat "$dist/cfg/" # the system indicator store the build writes
  cp -u "$build"/dist/bin/alarm.wav "$dist/bin/"     # the default alarm sound the build writes
  mkdir -p "$dist/bin/images"                          # the report's chart template the build writes
  cp -u "$build"/dist/bin/images/Sample.bmp "$dist/bin/images/"
  # The installed client version the service's version check compares with.
  [ -f "$dist/bin/version.txt" ] || echo 1 >"$dist/bin/version.txt"
}

configure() {
  local dist="$1" user_dir="$2" address_port="$3" info_port="$4" realtime_port="$5"
  # The display name is GBK on disk, as every text the program reads.
  local name
  name="$(printf '本机测试行情' | iconv -f UTF-8 -t GBK)"
  # [Server]: the address server and the data server's ports, as the quote
  # clients read them; [RIGHT]: the login dialog's server list, one entry.
  printf '%s\r\n' \
    '[Server]' \
    'Address=127.0.0.1' \
    "Port=$address_port" \
    "Port1=$info_port" \
    "Port2=$realtime_port" \
    'dsAddr=127.0.0.1' \
    '[RIGHT]' \
    'svraddr0=127.0.0.1' \
    "company0=$name" \
    "svrport0=$address_port" \
    'login0=127.0.0.1' \
    "loginport0=$address_port" \
    'Network0=1' \
    'lastindex=0' >"$dist/bin/server.ini"
  mkdir -p "$user_dir"
  if [ ! -f "$user_dir/SERVER.INI" ]; then
    printf '[Server]\r\nUserName=demo\r\nPassword=demo\r\nSavePass=1\r\n' >"$user_dir/SERVER.INI"
  fi
}

case "${1:-}" in
  targets) echo "$TARGETS" ;;
  install) install_tree "$2" "$3" ;;
  configure) configure "$2" "$3" "$4" "$5" "$6" ;;
  quoteserver-args) echo "--bind 127.0.0.1 --seed $MARKET_SEED" ;;
  *)
    sed -n '2,19p' "$0" >&2
    exit 2
    ;;
esac
