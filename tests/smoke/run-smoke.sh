#!/usr/bin/env bash
# The whole program as a user starts it, twice: the install tree and settings
# that scripts/run.sh makes (scripts/dist.sh), the test quote service started
# with its options, then the terminal through its own main() with the smoke
# user (SmokeDriver.cpp) at the keyboard: it logs in with one press of 联机,
# waits for the page and live quotes and closes the window. Each start must
# log in, show the page, receive quotes, write the user's files at close, end
# with exit code 0 and leave no sanitizer report; the second start logs in
# with the account the first one saved (password sealed). With --trade the
# first start trades before it closes: F12 (each press shows or hides the
# trading panel) until its login page shows, the demo trading account logs in
# by typed input, the statement is confirmed, a limit buy of a futures
# contract at the best ask fills and shows in the trades and positions lists,
# a sell at the best bid closes the position, and the trade side logs out.
#
#   run-smoke.sh BUILD_DIR SMOKE_PROGRAM [--trade] [--page FILE] [--view KIND]... [--close-file NAME]...
#     --trade            the first start trades (above)
#     --page FILE        start with this page file instead of the default page
#     --view KIND        the page must hold a view of this kind
#     --close-file NAME  a further file of the user folder the close must write
#   KEEP_SMOKE=1 keeps the work folder.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
BUILD="$(cd "$1" && pwd)"
PROGRAM="$2"
shift 2
PAGE="" VIEWS=() CLOSE_FILES=(SETTING.INI LP3.DAT) TRADE=0
while [ $# -gt 0 ]; do
  case "$1" in
    --trade) TRADE=1 && shift ;;
    --page) PAGE="$2" && shift 2 ;;
    --view) VIEWS+=("$2") && shift 2 ;;
    --close-file) CLOSE_FILES+=("$2") && shift 2 ;;
    *) echo "run-smoke.sh: unknown option $1" >&2 && exit 2 ;;
  esac
done

WORK="$(mktemp -d "${TMPDIR:-/tmp}/kalo-smoke.XXXXXX")"
SERVER=""
# shellcheck disable=SC2317 # run by the trap
cleanup() {
  if [ -n "$SERVER" ]; then kill "$SERVER" 2>/dev/null || true; fi
  if [ "${KEEP_SMOKE:-0}" != 1 ]; then rm -rf "$WORK"; fi
}
trap cleanup EXIT
FAILED=0
fail() {
  echo "FAIL: $*" >&2
  FAILED=1
}

DIST="$WORK/dist"
"$ROOT/scripts/dist.sh" install "$BUILD" "$DIST"
# The smoke run buys and sells at whatever hour it runs: the stand-in's
# exchanges match outside their sessions too.
echo 'always_open=1' >>"$DIST/bin/tradebridge.cfg"
cp "$PROGRAM" "$DIST/bin/kalo-smoke"

# The service as scripts/run.sh starts it, on ports the kernel chooses.
# shellcheck disable=SC2046 # the options are words
"$DIST/bin/quoteserver" $("$ROOT/scripts/dist.sh" quoteserver-args) \
  --address-port 0 --info-port 0 --realtime-port 0 2>"$WORK/quoteserver.log" &
SERVER=$!
for _ in $(seq 100); do
  grep -qs '^quoteserver: listening:' "$WORK/quoteserver.log" && break
  sleep 0.1
done
read -r ADDRESS_PORT INFO_PORT REALTIME_PORT < <(sed -n \
  's/^quoteserver: listening: address \([0-9]*\), information \([0-9]*\), real-time \([0-9]*\).*/\1 \2 \3/p' \
  "$WORK/quoteserver.log")
[ -n "${REALTIME_PORT:-}" ] || {
  cat "$WORK/quoteserver.log" >&2
  echo "FAIL: the quote service did not start" >&2
  exit 1
}

export HOME="$WORK/home" XDG_DATA_HOME="$WORK/data"
USER_DIR="$XDG_DATA_HOME/kalo"
"$ROOT/scripts/dist.sh" configure "$DIST" "$USER_DIR" "$ADDRESS_PORT" "$INFO_PORT" "$REALTIME_PORT"

EXPECTED_PAGE='..\cfg\vxpage0.ppg'
if [ -n "$PAGE" ]; then
  cp "$PAGE" "$DIST/cfg/smoke.ppg"
  EXPECTED_PAGE='..\cfg\smoke.ppg'
  # The start page, as the program keeps it: 260 bytes, NUL-padded.
  { printf '%s' "$EXPECTED_PAGE" && head -c $((260 - ${#EXPECTED_PAGE})) /dev/zero; } >"$USER_DIR/LP3.DAT"
fi

# The boxes a start may show: the zone question (the tests' zone is not
# UTC+8), the close questions, and while trading the order confirmations and
# the trade side's close.
ALLOWED_BOXES='^box (提示:时区设置为东8区（北京）时，卡洛星盘才能正常运行。是否调整时区？  |确认:退出金融投资分析系统？  |确认:对默认页面所作的修改不会被保存，是否另存当前页面？  |确认:[A-Za-z0-9]+ (买入|卖出) [^ ]+ 1手 价格: [0-9.]+，[^，]+，确认吗？  |确认:关闭交易系统？  )$'

value() { sed -n "s/^$1 //p" "$2" | head -n 1; }
mtime_ms() { date -r "$1" +%s%3N; }

# The settings the close writes; a start after the first finds them gone, so
# only a write at close brings them back (an unchanged value is not rewritten).
CLOSE_KEYS=(TickFirst TrendFirst LastTheme QuoteBoard QuoteCol QuoteBlock WndPos)
user_setting() { find "$USER_DIR" -maxdepth 1 -iname SETTING.INI | head -n 1; }

for START in 1 2; do
  REPORT="$WORK/report$START" ERRORS="$WORK/stderr$START"
  if [ -n "$(user_setting)" ]; then
    for key in "${CLOSE_KEYS[@]}"; do sed -i "/^$key=/d" "$(user_setting)"; done
  fi
  set +e
  TRADING=0
  [ "$TRADE" = 1 ] && [ "$START" = 1 ] && TRADING=1
  KALO_SMOKE_REPORT="$REPORT" KALO_SMOKE_TRADE="$TRADING" timeout 150 "$DIST/bin/kalo-smoke" 2>"$ERRORS"
  RC=$?
  set -e
  touch "$REPORT"
  echo "--- start $START: exit $RC; the smoke user saw:"
  cat "$REPORT"
  [ "$RC" = 0 ] || fail "start $START: exit code $RC"
  if grep -qE 'Sanitizer|runtime error:' "$ERRORS"; then
    cat "$ERRORS" >&2
    fail "start $START: sanitizer report"
  fi
  [ "$(value machine-question-default "$REPORT")" != yes ] || fail "start $START: Enter on a question that changes the machine would answer Yes"
  grep '^box ' "$REPORT" | grep -vE "$ALLOWED_BOXES" | sed "s/^/FAIL: start $START: unexpected /" >&2 && FAILED=1
  [ "$(value servers "$REPORT")" -ge 1 ] 2>/dev/null || fail "start $START: empty server list"
  [ "$(value user "$REPORT")" = demo ] || fail "start $START: the login dialog does not show the demo account"
  [ "$(value password-filled "$REPORT")" = yes ] || fail "start $START: no password in the login dialog"
  [ "$(value connection "$REPORT")" = 3 ] || fail "start $START: not logged in (connection state '$(value connection "$REPORT")')"
  [ "$(value user-name "$REPORT")" = demo ] || fail "start $START: the main window's user is not demo"
  [ "$(value page "$REPORT")" = "$EXPECTED_PAGE" ] || fail "start $START: page '$(value page "$REPORT")', expected '$EXPECTED_PAGE'"
  for kind in "${VIEWS[@]}"; do
    grep -qx "view $kind" "$REPORT" || fail "start $START: no view of kind $kind on the page"
  done
  [ "$(value quotes "$REPORT")" = yes ] || fail "start $START: no live quotes"
  if [ "$TRADING" = 1 ]; then
    [ -z "$(value trade-failed "$REPORT")" ] || fail "start $START: trading: $(value trade-failed "$REPORT")"
    [ "$(value trade-f12 "$REPORT")" = toggles ] || fail "start $START: F12 does not show and hide the trading panel"
    [ "$(value trade-servers "$REPORT")" -ge 2 ] 2>/dev/null || fail "start $START: the trade server list is not the broker's"
    [ "$(value trade-server "$REPORT")" = 模拟电信站点 ] || fail "start $START: first trade server '$(value trade-server "$REPORT")'"
    [ "$(value trade-account "$REPORT")" = 80001 ] || fail "start $START: the typed account is '$(value trade-account "$REPORT")'"
    [ "$(value statement "$REPORT")" = yes ] || fail "start $START: no statement to confirm"
    [ "$(value trade-login "$REPORT")" = yes ] || fail "start $START: the trade login did not end logged in"
    [ "$(value bought "$REPORT")" = yes ] || fail "start $START: the buy at the ask did not fill"
    [ "$(value position-closed "$REPORT")" = yes ] || fail "start $START: the position was not closed"
    [ "$(value trade-logout "$REPORT")" = yes ] || fail "start $START: the trade side did not log out"
  fi

  # Every file the close writes, written after the close began.
  CLOSING="$(value closing "$REPORT")"
  for file in "${CLOSE_FILES[@]}"; do
    path="$(find "$USER_DIR" -maxdepth 1 -iname "$file" | head -n 1)"
    if [ -z "$path" ] || [ -z "$CLOSING" ] || [ "$(mtime_ms "$path")" -lt "$CLOSING" ]; then
      fail "start $START: $file not written at close"
    fi
  done
  for key in "${CLOSE_KEYS[@]}"; do
    grep -aq "^$key=" "$(user_setting)" || fail "start $START: SETTING.INI without $key"
  done
  # The account is kept, its password sealed.
  grep -aq '^UserName=demo' "$USER_DIR/SERVER.INI" || fail "start $START: the stored user name is gone"
  if grep -aq '^Password=demo' "$USER_DIR/SERVER.INI" || ! grep -aq '^Password=.' "$USER_DIR/SERVER.INI"; then
    fail "start $START: the stored password is not sealed"
  fi
done

kill "$SERVER"
wait "$SERVER" || fail "the quote service ended with $?"
SERVER=""
if grep -qE 'Sanitizer|runtime error:' "$WORK/quoteserver.log"; then
  cat "$WORK/quoteserver.log" >&2
  fail "sanitizer report from the quote service"
fi
[ "$FAILED" = 0 ] && echo "smoke run passed"
exit "$FAILED"
