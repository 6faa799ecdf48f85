// What scripts the stand-in broker library: the install's "tradebridge.cfg"
// beside the library, then a control file named by the environment variable
// KALO_TRADEBRIDGE_SCRIPT, both read at each TradeInitialize, with one
// "key=value" per line ('#' starts a comment):
//   market_seed=N              trade the test quote service's market of this seed
//   market_rate=N              ... started with this trading rate (--rate, default 4)
//   market_instruments=N       ... and this many instruments per futures market (--instruments)
//   market_clock_offset_ms=N   ... whose simulated clock is the real clock plus N ms (the
//                              service logs it as "clock offset ms: N"; default 0: real time)
//                              With a market the contracts, their live quotes, the day's
//                              limits and the trading day are the service's; quotes= and
//                              limit_pct= no longer apply. Its exchanges match orders only
//                              in their trading sessions (not in a break, at night outside
//                              a night session, on weekends or the service's holidays):
//                              orders placed meanwhile are accepted and rest, and match
//                              once the session opens.
//   always_open=1              every exchange matches at any hour, whatever the market's
//                              sessions (tests that need a fill whatever the clock)
//   delay_ms=N                 real-time pause before each event
//   backend=0|1|2              back-end kind (GetShortNameOfTradeSystem)
//   trading_date=yyyymmdd      trading day
//   login_flags=NN             the two flag digits of the login record
//   account=id,tradepw,fundpw,name   an account (repeatable; replaces the default)
//   quotes=path                fixed quote file: "code last bid ask" per line
//   fill_mode=trade|notify|both  how a fill is reported (22, 21 with volume 0, or both)
//   fill_parts=N               each marketable order fills in N parts
//   depth=N                    at most N lots of an order fill at each match; the rest rests (0: no limit)
//   limit_pct=N                price limits: the day's first last price +/- N percent (default 10)
//   max_volume=N               the exchange refuses orders above N lots (default 500)
//   drop_after_login=1         the connection drops (2 with -1) and comes back (2 with 2) right after the login record
//   closed=SHFE,CZCE           exchanges not open: OrderInsert refuses at once with "未处于开盘状态"
//   price_convention=1|2       position reply prices: totals (1) or open price and amount (2)
//   statement_layout=L         pipe, column, bill or futuresbill (default: by back-end kind 0, 1, other)
//   statement_missing=d1,d2    statement days or months answered with "未发布"/"未生成"
//   banks=id:name:account[:password],...  the account's banks (replaces the two
//                              default ones; an empty account: the bank answers no
//                              account; no password: the default bank password 333333)
//   floor=N                    the withdrawal floor QueryFutureToBankLimit answers
//   refuse.<Entry>=code[|text] the entry returns code at once (OrderInsert also gives the text); empty: no more
//   fail.<Entry>=text          the entry's answer comes with the error flag and this text; empty: no more
//   nullerror.<Entry>=1        the entry's answer comes with the error flag and a null buffer
//   request_log=path           one line per request received (order inserts with contract,
//                              direction, offset, hedge, price and volume; cancels; queries),
//                              appended to path (relative: beside the library); empty: none
//   answer_log=path            one line ("Answered <entry>") per logged request once the stand-in
//                              has answered it (its events posted, or refused at once): a run
//                              knows nothing is pending when it holds as many lines as request_log
//   limits=code,down,up        the contract's day limits: the exchange refuses (21, cancelled,
//                              the reason in its note) a limit price outside them; empty after
//                              the first comma: the contract's own limits again
//   fault=<fault> ...          a fault of the broker's front end (repeatable): drop and restore
//                              the connection, lose, delay or reorder a push, refuse an accepted
//                              order or one request, fill a resting order while a query runs (FaultScript.h
//                              lists them); "fault=" alone disarms them all
// Blank lines and lines starting with '#' are skipped; any other line that is
// not one of these stops TradeInitialize: it returns 0x7ffffffb and the
// library writes the file, the line's number and why on standard error.
// The same lines can be given at run time through TradeBridgeCommand (they hold
// until TradeFinalize, also for a login that follows), which
// also takes actions: "drop", "reconnect", "sysmsg <text>", "exchange_open <id>",
// "exchange_status <id>", "relogin", "stale", "quote <code> <last> <bid> <ask>", "match",
// "burst <orders> <trades> <positions>" (a load of pushes for benchmarks), and "reset": the
// session ends and every kept account, run-time line and fault is forgotten (a test's clean
// start). A command that is none of these stops the process with a message on standard error.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "FaultScript.h"
#include "MarketFeed.h"

namespace tradebridge {

struct AccountSetup {
  std::string id;
  std::string tradePassword;
  std::string fundPassword;
  std::string name;  // GBK
};

struct QuoteLine {
  double last = 0;
  double bid = 0;
  double ask = 0;
};

struct BridgeSettings {
  int delayMs = 0;
  int backend = 0;
  std::string tradingDate = "20230901";
  bool tradingDateGiven = false;      // by a trading_date line
  std::optional<MarketSetup> market;  // the test quote service's market, when traded
  std::string loginFlags = "10";
  std::vector<AccountSetup> accounts;
  std::map<std::string, QuoteLine> quotes;  // by contract code
  std::string fillMode = "trade";
  int fillParts = 1;
  int depth = 0;
  double limitPercent = 10;
  int maxVolume = 500;
  std::set<std::string> closedExchanges;
  bool dropAfterLogin = false;
  bool alwaysOpen = false;  // always_open=1: orders match whatever the market's sessions
  int priceConvention = 1;
  std::vector<std::string> banks;  // "id:name:account[:password]"; empty: the defaults
  int floor = 0;
  std::string statementLayout;  // pipe, column, bill or futuresbill; empty: by back-end kind
  std::set<std::string> statementMissing;
  std::map<std::string, std::string> refuse;  // entry -> "code|text"
  std::map<std::string, std::string> fail;    // entry -> text (GBK)
  std::set<std::string> nullError;            // entries
  std::string answerLog;                      // answer_log: where answered requests are written; empty: nowhere
  std::string requestLog;                     // request_log: where requests are written; empty: nowhere
  std::map<std::string, std::pair<double, double>> limits;  // limits=: down, up by contract code
  std::vector<Fault> faults;                                // fault= lines, in order
  bool faultsCleared = false;                               // a "fault=" line disarmed the earlier ones

  // Defaults: one account, the built-in quotes of the test quote service's contracts.
  static BridgeSettings Defaults();
  // Applies one "key=value" line; false and the reason when the line is bad.
  bool Apply(const std::string& line, std::string* error = nullptr);
  // Reads a control file; missing file: nothing changes. False at the first
  // bad line, with the file, the line's number and the reason.
  bool ApplyFile(const std::string& path, std::string* error = nullptr);
  bool LoadQuoteFile(const std::string& path);
};

std::vector<std::string> SplitText(const std::string& text, char separator);

}  // namespace tradebridge
