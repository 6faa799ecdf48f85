// Faults of a broker's front end the stand-in library plays on purpose, one a
// "fault=" line of the control file (or a TradeBridgeCommand):
//   fault=<fault> [Entry] [key=value ...]
// Counts run from the moment the fault is armed (the login that reads the
// file, or the command); "at" is 1-based and defaults to 1.
//   drop [after=N] [on=Entry] [back=MS]
//       The connection drops (event 2 with -1) at the N-th request from now
//       (after=), or at the next request of Entry (on=; on=TradeInitialize:
//       right after the login record); that request is lost. The connection
//       comes back (event 2 with 2) MS milliseconds later (default 0: at
//       once); requests made while it is down are refused with -1.
//   lose event=E [at=K] [count=C]
//       The K-th push of event E from now, and the C-1 pushes of E after it,
//       never arrive (their buffers are freed by the library).
//   delay event=E ms=MS [at=K]
//       The K-th push of event E arrives MS milliseconds late: later pushes
//       overtake it.
//   reorder event=E [at=K]
//       The K-th push of event E arrives after the push that follows it
//       (held until one follows).
//   refuse-order [at=K] [text=T]
//       The K-th order the library accepts from now (OrderInsert returned 0
//       and gave its reference) is then refused by event 6, which names
//       that reference (the engine's interface header gives the layout), with the text
//       (the rest of the line; default "报单被拒绝：前置拒绝"), and never
//       reaches the exchange.
//   fill-during Entry [at=K]
//       At the K-th request of Entry from now the oldest resting order fills
//       in full at its limit price before the answer goes out: its pushes
//       arrive while the query runs, and the answer already holds the fill.
//   twice event=E [at=K]
//       The K-th push of event E from now arrives twice (the same record in
//       two buffers, each to be given back).
//   rate [Entry] per=N [window=S]
//       More than N requests of Entry (without it: of any query) within one
//       second (S seconds) are refused at once with -3, as a front end does
//       that limits its query rate.
//   refuse Entry [at=K] [code=C]
//       The K-th request of Entry from now is turned down at once: the entry
//       returns C (default -3, as a front end that will not take the query
//       now) and nothing is asked of the account.
//   exchange-cancel [at=K]
//       The K-th order accepted from now is pushed queueing, then cancelled
//       by the exchange itself (the reason in its note); it never trades.
//   partial-cancel [at=K] [fill=N]
//       The K-th order accepted from now trades N lots (default 1, at most
//       all but one) at its limit price, then the exchange cancels the rest.
//   next-day
//       The broker moves on to the next trading day (the next weekday) at
//       once, while the session stays logged in: every position held is
//       yesterday's, the day's orders and trades lists start empty, and the
//       library's trade date is the new day's. Nothing is pushed.
// "fault=" with nothing after it disarms every fault.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tradebridge {

enum class FaultKind {
  Drop,
  Lose,
  Delay,
  Reorder,
  RefuseOrder,
  FillDuring,
  Twice,
  Rate,
  ExchangeCancel,
  PartialCancel,
  NextDay,
  Refuse
};

struct Fault {
  FaultKind kind = FaultKind::Drop;
  std::string entry;  // on= of drop; the entry of fill-during, rate and refuse
  int after = 0;      // drop: the request count that drops it (0: by entry)
  int event = 0;      // lose, delay, reorder
  int at = 1;
  int count = 1;     // lose; fill= of partial-cancel
  int per = 0;       // rate: requests a window
  int window = 1;    // rate: the window's seconds
  int ms = 0;        // delay; back= of drop
  int code = -3;     // refuse: what the entry returns
  std::string text;  // refuse-order, UTF-8
};

// One fault line's value (after "fault="); nullopt and the reason when it is
// bad. An empty value parses to no fault and sets *clear.
std::optional<Fault> ParseFault(const std::string& value, std::string* error, bool* clear);

// What becomes of one push.
struct PushFate {
  enum Kind { kPost, kLose, kDelay, kReorder, kTwice } kind = kPost;
  int ms = 0;
};

// The armed faults and their counts; thread-safe (requests arrive on the
// caller's thread, pushes go out on the library's).
class FaultPlan {
 public:
  void Arm(const Fault& f);
  void Clear();

  // A request of `entry` arrived: true when it drops the connection (the
  // request is lost); *backMs then says when the connection comes back.
  bool DropAt(const std::string& entry, int* backMs);
  bool Down() const;
  void SetDown(bool down);
  // The fate of the next push of `event`.
  PushFate OnPush(int event);
  // The order being accepted is to be refused: true and the text (UTF-8).
  bool RefuseOrder(std::string* text);
  // A request of `entry` runs: true when a resting order fills first.
  bool FillDuring(const std::string& entry);
  // A request of `entry` arrived: true when it is turned down, with *code.
  bool Refuse(const std::string& entry, int* code);
  // A request of `entry` (a query when `query`) arrived: true when it goes
  // beyond the rate allowed.
  bool RateRefused(const std::string& entry, bool query);
  // What the exchange does with the order being accepted: nothing (0), cancel
  // it after its queueing push (1), or trade *lots and cancel the rest (2).
  int ExchangeCancels(int* lots);

 private:
  struct Armed {
    Fault fault;
    int seen = 0;  // requests, pushes or orders counted so far
    bool done = false;
    std::int64_t second = -1;  // rate: the second counted
  };
  mutable std::mutex mu_;
  std::vector<Armed> armed_;
  bool down_ = false;
};

}  // namespace tradebridge
