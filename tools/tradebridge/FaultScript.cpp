/*
 * Turns one line of a fault script into a Fault, and keeps the armed faults with a count each, so
 * that requests, orders and pushes can ask whether a fault strikes them now. ParseFault touches no
 * shared state; Arm puts its result in the plan. The questions walk the armed list under one mutex
 * and advance the count of the faults that match, so asking has an effect: a caller asks once for
 * a request, an order or a push, or the counts run ahead. Faults strike and are then done, except
 * a rate limit, which stays until Clear.
 */
#include "FaultScript.h"

#include <chrono>
#include <sstream>

namespace tradebridge {
namespace {

// The whole string must be the number: for "3ms" stoi stops after one character of three, so the
// result is false. An empty or overflowing text makes stoi throw, which also ends as false. out
// may already be overwritten when the answer is false, so callers give up on the fault then.
bool toCount(const std::string& s, int& out, int least) {
  try {
    std::size_t used = 0;
    out = std::stoi(s, &used);
    return used == s.size() && out >= least;
  } catch (...) {
    return false;
  }
}

}  // namespace

// error may be null, clear may not. An empty result with *clear still false means a bad line, so a
// caller has to look at *clear before it reports an error.
std::optional<Fault> ParseFault(const std::string& value, std::string* error, bool* clear) {
  auto fail = [&](const std::string& why) -> std::optional<Fault> {
    if (error != nullptr) *error = why;
    return std::nullopt;
  };
  *clear = false;
  std::istringstream words(value);
  std::string word;
  if (!(words >> word)) {
    *clear = true;
    return std::nullopt;
  }
  // Kept because the loop below reuses word, while its messages still need the fault's name.
  const std::string name = word;
  Fault f;
  if (word == "drop")
    f.kind = FaultKind::Drop;
  else if (word == "lose")
    f.kind = FaultKind::Lose;
  else if (word == "delay")
    f.kind = FaultKind::Delay;
  else if (word == "reorder")
    f.kind = FaultKind::Reorder;
  else if (word == "refuse-order")
    f.kind = FaultKind::RefuseOrder;
  else if (word == "fill-during")
    f.kind = FaultKind::FillDuring;
  else if (word == "twice")
    f.kind = FaultKind::Twice;
  else if (word == "rate")
    f.kind = FaultKind::Rate;
  else if (word == "exchange-cancel")
    f.kind = FaultKind::ExchangeCancel;
  else if (word == "partial-cancel")
    f.kind = FaultKind::PartialCancel;
  else if (word == "next-day")
    f.kind = FaultKind::NextDay;
  else if (word == "refuse")
    f.kind = FaultKind::Refuse;
  else
    return fail("unknown fault " + word);
  bool haveMs = false;
  while (words >> word) {
    const auto eq = word.find('=');
    if (eq == std::string::npos) {
      // A bare word is the entry, taken once and only by the three kinds that are written that
      // way; drop names its entry through on=.
      if ((f.kind != FaultKind::FillDuring && f.kind != FaultKind::Rate && f.kind != FaultKind::Refuse) ||
          !f.entry.empty())
        return fail("unexpected word " + word);
      f.entry = word;
      continue;
    }
    const std::string key = word.substr(0, eq);
    const std::string v = word.substr(eq + 1);
    bool ok = true;
    // Must be the last key on the line, since it swallows what follows: "text=no funds today"
    // gives v "no" and rest " funds today". An at= after it would become part of the text.
    if (key == "text" && f.kind == FaultKind::RefuseOrder) {
      // The text is the rest of the line, spaces and all.
      std::string rest;
      std::getline(words, rest);
      f.text = v + rest;
      if (f.text.empty()) return fail("refuse-order needs a text after text=");
      break;
    } else if (key == "at") {
      ok = toCount(v, f.at, 1);
    } else if (key == "event" && (f.kind == FaultKind::Lose || f.kind == FaultKind::Delay ||
                                  f.kind == FaultKind::Reorder || f.kind == FaultKind::Twice)) {
      ok = toCount(v, f.event, 1) && f.event <= 0xFFFF;
    } else if (key == "count" && f.kind == FaultKind::Lose) {
      ok = toCount(v, f.count, 1);
    } else if (key == "fill" && f.kind == FaultKind::PartialCancel) {
      ok = toCount(v, f.count, 1);
    } else if (key == "per" && f.kind == FaultKind::Rate) {
      ok = toCount(v, f.per, 1);
    } else if (key == "window" && f.kind == FaultKind::Rate) {
      ok = toCount(v, f.window, 1);
    } else if (key == "code" && f.kind == FaultKind::Refuse) {
      try {
        // Not read through toCount, because a return code may be negative, as the default -3 is. 0
        // is refused: it is what an accepted order returns.
        std::size_t used = 0;
        f.code = std::stoi(v, &used);
        ok = used == v.size() && f.code != 0;
      } catch (...) {
        ok = false;
      }
    } else if (key == "ms" && f.kind == FaultKind::Delay) {
      ok = toCount(v, f.ms, 1);
      haveMs = true;
    } else if (key == "back" && f.kind == FaultKind::Drop) {
      ok = toCount(v, f.ms, 0);
    } else if (key == "after" && f.kind == FaultKind::Drop) {
      ok = toCount(v, f.after, 1);
    } else if (key == "on" && f.kind == FaultKind::Drop) {
      f.entry = v;
      ok = !v.empty();
    } else {
      return fail("key " + key + " does not apply to " + name);
    }
    if (!ok) return fail("bad value " + word);
  }
  switch (f.kind) {
    case FaultKind::Drop:
      // The two sides are equal when both after= and on= were given or when neither was, and both
      // cases are errors.
      if ((f.after > 0) == !f.entry.empty()) return fail("drop needs one of after=N or on=Entry");
      break;
    case FaultKind::Lose:
    case FaultKind::Reorder:
    case FaultKind::Twice:
      if (f.event == 0) return fail(name + " needs event=E");
      break;
    case FaultKind::Rate:
      if (f.per == 0) return fail("rate needs per=N");
      break;
    case FaultKind::ExchangeCancel:
    case FaultKind::PartialCancel:
    case FaultKind::NextDay:
      break;
    case FaultKind::Delay:
      if (f.event == 0 || !haveMs) return fail("delay needs event=E and ms=MS");
      break;
    case FaultKind::FillDuring:
      if (f.entry.empty()) return fail("fill-during needs the entry of a request");
      break;
    case FaultKind::Refuse:
      if (f.entry.empty()) return fail("refuse needs the entry of a request");
      break;
    case FaultKind::RefuseOrder:
      if (f.text.empty()) f.text = "报单被拒绝：前置拒绝";
      break;
  }
  return f;
}

void FaultPlan::Arm(const Fault& f) {
  std::lock_guard lock(mu_);
  armed_.push_back({f});
}

// Lifts the down state as well, so disarming in the middle of an outage ends it.
void FaultPlan::Clear() {
  std::lock_guard lock(mu_);
  armed_.clear();
  down_ = false;
}

bool FaultPlan::DropAt(const std::string& entry, int* backMs) {
  std::lock_guard lock(mu_);
  bool drop = false;
  for (Armed& a : armed_) {
    if (a.done || a.fault.kind != FaultKind::Drop) continue;
    if (a.fault.after > 0 && entry == "TradeInitialize") continue;  // requests count from the login on
    // The equality lets after=3 strike at the third request alone. The count advances for each
    // armed drop, even when an earlier one has already struck this request.
    const bool hit = a.fault.after > 0 ? ++a.seen == a.fault.after : a.fault.entry == entry;
    if (!hit || drop) continue;
    a.done = true;
    drop = true;
    *backMs = a.fault.ms;
  }
  // Set under the same lock as the hit, so a request on another thread can't slip between the drop
  // and the down state. It holds until SetDown(false) or Clear.
  if (drop) down_ = true;
  return drop;
}

bool FaultPlan::Down() const {
  std::lock_guard lock(mu_);
  return down_;
}

void FaultPlan::SetDown(bool down) {
  std::lock_guard lock(mu_);
  down_ = down;
}

PushFate FaultPlan::OnPush(int event) {
  std::lock_guard lock(mu_);
  PushFate fate;
  for (Armed& a : armed_) {
    const Fault& f = a.fault;
    if (a.done || f.event != event) continue;
    if (f.kind != FaultKind::Lose && f.kind != FaultKind::Delay && f.kind != FaultKind::Reorder &&
        f.kind != FaultKind::Twice)
      continue;
    const int n = ++a.seen;
    if (n < f.at) continue;
    // Lose strikes a run of pushes: with at=2 and count=3 it takes pushes 2, 3 and 4, and is done
    // at 2 + 3 - 1 = 4. The other kinds are done after one.
    if (f.kind != FaultKind::Lose || n >= f.at + f.count - 1) a.done = true;
    // The first armed fault decides the push; a later one due on the same push has already been
    // counted, and may be used up without showing.
    if (fate.kind != PushFate::kPost) continue;
    fate.kind = f.kind == FaultKind::Lose    ? PushFate::kLose
                : f.kind == FaultKind::Delay ? PushFate::kDelay
                : f.kind == FaultKind::Twice ? PushFate::kTwice
                                             : PushFate::kReorder;
    fate.ms = f.ms;
  }
  return fate;
}

bool FaultPlan::RefuseOrder(std::string* text) {
  std::lock_guard lock(mu_);
  bool refuse = false;
  for (Armed& a : armed_) {
    // The order of the tests matters: the count advances only for a live fault of this kind, as
    // the last test is reached by no other.
    if (a.done || a.fault.kind != FaultKind::RefuseOrder || ++a.seen < a.fault.at) continue;
    a.done = true;
    if (!refuse) *text = a.fault.text;
    refuse = true;
  }
  return refuse;
}

bool FaultPlan::Refuse(const std::string& entry, int* code) {
  std::lock_guard lock(mu_);
  bool refuse = false;
  for (Armed& a : armed_) {
    if (a.done || a.fault.kind != FaultKind::Refuse || a.fault.entry != entry || ++a.seen < a.fault.at) continue;
    a.done = true;
    if (!refuse) *code = a.fault.code;
    refuse = true;
  }
  return refuse;
}

// Counts in fixed windows, not sliding ones. With per=2 and window=5, seconds 100 to 104 are
// window 20 and the third request there is refused; second 105 starts window 21 with a fresh
// count. Refused requests count too.
bool FaultPlan::RateRefused(const std::string& entry, bool query) {
  const std::int64_t second =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
  std::lock_guard lock(mu_);
  bool refused = false;
  for (Armed& a : armed_) {
    if (a.fault.kind != FaultKind::Rate || (a.fault.entry.empty() ? !query : a.fault.entry != entry)) continue;
    const std::int64_t window = second / a.fault.window;
    if (a.second != window) {
      a.second = window;
      a.seen = 0;
    }
    if (++a.seen > a.fault.per) refused = true;
  }
  return refused;
}

int FaultPlan::ExchangeCancels(int* lots) {
  std::lock_guard lock(mu_);
  int act = 0;
  // Both kinds count the same orders, each from its own arming. When two fall due on one order the
  // first armed acts and the other is used up.
  for (Armed& a : armed_) {
    const FaultKind k = a.fault.kind;
    if (a.done || (k != FaultKind::ExchangeCancel && k != FaultKind::PartialCancel) || ++a.seen < a.fault.at) continue;
    a.done = true;
    if (act != 0) continue;
    act = k == FaultKind::ExchangeCancel ? 1 : 2;
    *lots = a.fault.count;
  }
  return act;
}

bool FaultPlan::FillDuring(const std::string& entry) {
  std::lock_guard lock(mu_);
  bool fill = false;
  for (Armed& a : armed_) {
    if (a.done || a.fault.kind != FaultKind::FillDuring || a.fault.entry != entry || ++a.seen < a.fault.at) continue;
    a.done = true;
    fill = true;
  }
  return fill;
}

}  // namespace tradebridge
