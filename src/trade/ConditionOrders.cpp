/*
 * Matches the waiting orders against quotes, exchange openings and the clock, and hands each one
 * that fires to the task queue. The automatic checks end in FireConditionOrder, which queues a
 * task, adds a history record, erases the order and saves the list. A copy stays in onTheirWay_
 * under a ticket until a report settles it by ticket or reference, or until SettleFromOrders finds
 * that the order never arrived and bringBack returns it to orders_. The contract table must be
 * filled before LoadConditionOrders runs, since records without a contract are dropped.
 */
#include "trade/ConditionOrders.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/clock/Clock.h"
#include "platform/files/FileApi.h"
#include "platform/shell/DialogHost.h"
#include "platform/text/GbkCodec.h"
#include "platform/windows/WinMessages.h"
#include "trade/AutoOrderText.h"
#include "trade/StopEngine.h"
#include "trade/TradeContracts.h"
#include "trade/TradeFiles.h"
#include "trade/TraderDll.h"

using autoorder::FieldView;
using autoorder::GbkFormat;
using platform::GBK;

namespace {

// Compares the whole byte, so a parked price order (0x80 or 0x81) is no price trigger here. This
// is what keeps parked orders out of CheckPriceConditions.
bool isPriceTrigger(std::uint8_t kind) {
  return kind == conditiontrigger::kPriceAtOrAbove || kind == conditiontrigger::kPriceAtOrBelow;
}

// Values other than 1 and 2 count as the last price, the same fallback CheckPriceConditions uses.
// The text is converted to GBK by the caller.
const char* sourceName(std::uint8_t source) {
  if (source == 1) return "买一价";
  if (source == 2) return "卖一价";
  return "最新价";
}

void box(const std::string& utf8, const char* caption) {
  MessageBox(TradeMessageOwner(), utf8, caption, MB_OK | MB_ICONWARNING);
}

}  // namespace

// Fields that do not apply to the order's trigger or price kind are written as 0, so leftover
// values in the record do not show up in the log. The trigger kind is printed signed: a parked
// order with kind 0x80 appears as -128.
std::string ConditionSnapshotText(const ConditionOrder_Save_14& o) {
  const bool priced = isPriceTrigger(o.TriggerKind);
  const bool ticks = o.PriceKind == conditionprice::kOpponent || o.PriceKind == conditionprice::kQueue;
  return GbkFormat(
      "%s|%i|%i|%i|%.3f|%i|%i|%i|%.3f|%c|%c|%i|%i|%i|%.3f|%.3f|%.3f|%i|%i|%i|%u|%u|%u|%u|%u|%u|%i|%u|%u|%u|%u|%u|%u|",
      std::string(FieldView(o.InstrumentID)).c_str(), static_cast<std::int8_t>(o.TriggerKind),
      priced ? o.PriceSource : 0, priced ? o.TickCount : 0, priced ? o.Level : 0.0,
      o.TriggerKind == conditiontrigger::kAtTime ? TriggerTimeOf(o) : 0, o.PriceKind,
      o.PriceKind == conditionprice::kOpponent ? o.AdjustTicks : 0,
      o.PriceKind == conditionprice::kFixed ? o.FixedPrice : 0.0, o.Direction, o.OffsetFlag, o.Volume, o.ValidDate,
      o.StateFlags, o.StopLoss, o.TrailStep, o.TakeProfit, ticks ? o.CancelAfter : 0,
      ticks && o.ReOrder != 0 ? o.ReOrder : 0, 0, unsigned(o.Time.wYear), unsigned(o.Time.wMonth),
      unsigned(o.Time.wDay), unsigned(o.Time.wHour), unsigned(o.Time.wMinute), unsigned(o.Time.wSecond), 0, 0u, 0u, 0u,
      0u, 0u, 0u);
}

ConditionOrders::ConditionOrders(TradeSessionModel& model, const TradeEventLog& log, const AutoOrderQuotes& quotes,
                                 AutoOrderPanel& panel, OrderTasks& tasks, std::string dataPrefix)
    : model_(model), log_(log), quotes_(quotes), panel_(panel), tasks_(tasks), dataPrefix_(std::move(dataPrefix)) {
  orders_.reserve(16);
}

// An empty path means there is no file to use: loading then leaves the list empty and saving
// writes nothing.
std::string ConditionOrders::ListPath() const {
  return AccountFilePath(dataPrefix_, model_.investorId, "DEALLIST.SET");
}
std::string ConditionOrders::HistoryPath() const {
  return AccountFilePath(dataPrefix_, model_.investorId, "Dealed.dat");
}

// Gates the automatic checks only; an order fired by hand does not pass through here.
bool ConditionOrders::automationAllowed() const {
  // Nothing fires while the trade connection is down: the orders would be refused.
  return model_.automationActive && model_.connectionState >= 0 && panel_.ConditionRight();
}

bool ConditionOrders::HasActiveOrders() const {
  return std::any_of(orders_.begin(), orders_.end(),
                     [](const ConditionOrder& o) { return !IsParked(o) && !IsPaused(o); });
}

void ConditionOrders::LogSnapshot() const {
  std::vector<std::string> rows;
  rows.reserve(orders_.size());
  for (auto it = orders_.rbegin(); it != orders_.rend(); ++it) rows.push_back(ConditionSnapshotText(*it));
  LogConditionOrders(log_, rows);
}

// The list is cleared first, so an empty path or a missing file leaves no orders. Every order
// loaded gets a new key, so loss counts held under earlier keys do not apply to it.
void ConditionOrders::LoadConditionOrders(int tradeDate) {
  orders_.clear();
  const std::string path = ListPath();
  if (path.empty()) return;
  ConditionListFile file = ReadConditionList(path);
  if (!file.found) return;
  if (file.memoryShort) box("内存不足，部分条件单未能读入。  ", "错误");
  if (file.refused > 0) log_.TradeLog(0, GbkFormat("2|条件单文件有%i条无效记录，未读入", file.refused));
  for (const ConditionOrder_Save_14& r : file.records) {
    // Dates are yyyymmdd numbers and compare in calendar order. An order dated the trade date
    // itself stays, and 0 sets no end.
    if (r.ValidDate != 0 && r.ValidDate < tradeDate) continue;  // a day order of an earlier day
    const CContractInfo* contract = FindContractInfo(model_.contracts, FieldView(r.InstrumentID));
    if (contract == nullptr) continue;
    ConditionOrder o{};
    // Assigns only the saved part of the order. Item is not in the file and is filled from the
    // contract below; Key keeps the fresh value it got on construction.
    static_cast<ConditionOrder_Save_14&>(o) = r;
    o.Item = contract->Item;
    orders_.push_back(o);
  }
  if (!file.current) {
    platform::DeleteFilePath(path);
    SaveConditionOrders();
  }
}

void ConditionOrders::EndDayOrders(int tradeDate) {
  // Entries with an empty reference have not been accepted yet, so their report can still come and
  // they stay.
  std::erase_if(onTheirWay_, [](const OnItsWay& w) { return !w.ref.empty(); });
  const std::size_t before = orders_.size();
  std::erase_if(orders_, [tradeDate](const ConditionOrder& o) { return o.ValidDate != 0 && o.ValidDate < tradeDate; });
  // An unchanged size means nothing was dropped, which spares a file write and a panel refresh.
  if (orders_.size() == before) return;
  SaveConditionOrders();
  panel_.ConditionOrdersChanged();
}

void ConditionOrders::SaveConditionOrders() {
  // Loading against an empty contract table keeps no orders, so a write at that moment would put
  // an empty list in place of the saved one.
  if (model_.contracts.empty()) return;
  const std::string path = ListPath();
  if (path.empty()) return;
  switch (WriteConditionList(path, orders_)) {
    case ConditionSaveResult::kMagicFailed:
      box("写文件失败，条件单无法保存。  ", "错误");
      break;
    case ConditionSaveResult::kRecordFailed:
      box("写文件失败，条件单未能全部保存。  ", "错误");
      break;
    case ConditionSaveResult::kOk:
      break;
  }
  // Runs after a failed write too, so the log shows the list as it stands in memory.
  LogSnapshot();
}

// Used for opening orders fired by hand. A buy with stop loss 3510 while the watched price is 3500
// is refused, because the new position would be past its stop at once; a sell is compared the
// other way round. Returns true after telling the trader, and the order stays in the list.
bool ConditionOrders::refusedByStops(const ConditionOrder& o) const {
  const STKREAL* q = quotes_.Quote(o.Item);
  const STKREAL none{};
  // Without a quote all prices are 0, the p > 0 tests fail and the order is let through.
  const STKREAL& quote = q != nullptr ? *q : none;
  // Quotes hold whole numbers scaled by the divisor: 35000 with divisor 10 is 3500.0. The minimum
  // of 1 prevents a division by zero.
  const double divisor = std::max<std::uint32_t>(1, quotes_.PriceDivisor(o.Item));
  const bool buy = o.Direction == tradecode::kBuy;
  // The bid (ask) when one is quoted, else the last price, as the stops
  // watch it; 0 when nothing is quoted, and nothing to compare then.
  auto watched = [&](int method) {
    const std::uint32_t side = method == 1 ? (buy ? quote.bids[0].price : quote.asks[0].price) : 0;
    return (side != 0 ? side : quote.last) / divisor;
  };
  if (o.StopLoss != 0) {
    const double p = watched(stopWatch_.stopLossMethod);
    if (p > 0 && (buy ? p <= o.StopLoss : p >= o.StopLoss)) {
      log_.TradeLog(0, GBK("2|最新价已超过条件单的止损价"));
      MessageBox(TradeMessageOwner(), "最新价已达到或超过止损价，请先修改止损价。  ", "提示", MB_OK);
      return true;
    }
  }
  if (o.TakeProfit != 0) {
    const double p = watched(stopWatch_.takeProfitMethod);
    if (p > 0 && (buy ? p >= o.TakeProfit : p <= o.TakeProfit)) {
      log_.TradeLog(0, GBK("2|最新价已超过条件单的止盈价"));
      MessageBox(TradeMessageOwner(), "最新价已达到或超过止盈价，请先修改止盈价。  ", "提示", MB_OK);
      return true;
    }
  }
  return false;
}

std::string ConditionOrders::taskText(const ConditionOrder& o) const {
  // The clamp keeps the precision to one digit, which bounds the length of the format strings
  // built below.
  const int decimals = std::clamp(quotes_.PriceDecimals(o.Item), 0, 9);
  const std::string code(FieldView(o.InstrumentID));
  std::string text;
  if (IsParked(o)) {
    text = GbkFormat("条件单: %s(预埋)", code.c_str());
  } else if (isPriceTrigger(o.TriggerKind)) {
    char format[64];
    // Builds a format first, then fills it. With 2 decimals the doubled percent signs collapse and
    // the last field becomes %.2f, so the level shows as many places as the contract's prices.
    std::snprintf(format, sizeof format, "条件单: %%s(%%s) %%s %%.%if", decimals);
    text = GbkFormat(format, code.c_str(), GBK(sourceName(o.PriceSource)).c_str(),
                     o.TriggerKind == conditiontrigger::kPriceAtOrBelow ? "<=" : ">=", o.Level);
  } else if (o.TriggerKind == conditiontrigger::kAtOpening) {
    text = GbkFormat("条件单: %s(开盘时)", code.c_str());
  } else {
    // Splits hhmmss by division: 93005 gives 9, 30 and 5, shown as 09:30:05.
    const int t = TriggerTimeOf(o);
    text = GbkFormat("条件单: %s(%02u:%02u:%02u)", code.c_str(), unsigned(t / 10000), unsigned(t / 100 % 100),
                     unsigned(t % 100));
  }
  if (o.StopLoss != 0 || o.TakeProfit != 0) {
    char format[96];
    std::snprintf(format, sizeof format, ", 止损 %%.%if 浮动 %%.%if 止盈 %%.%if", decimals, decimals, decimals);
    text += GbkFormat(format, o.StopLoss, o.TrailStep, o.TakeProfit);
  }
  return text;
}

void ConditionOrders::queueTask(const ConditionOrder& o, const CContractInfo& contract) {
  OrderScript task{};
  autoorder::SetField(task.Contract, FieldView(o.InstrumentID));
  autoorder::SetField(task.Description, taskText(o));
  task.Direction = o.Direction;
  task.OffsetFlag = o.OffsetFlag;
  task.HedgeFlag = o.HedgeFlag;
  task.Volume = o.Volume;
  task.Kind = static_cast<std::uint8_t>(TaskKind::kCondition);
  // The condition order's price kinds are the task's price modes.
  task.PriceMode = o.PriceKind;
  // For these two kinds Price carries a distance, not a price: 2 ticks of 0.2 give 0.4. The
  // limit-up and limit-down kinds leave it at 0.
  if (o.PriceKind == conditionprice::kOpponent || o.PriceKind == conditionprice::kQueue)
    task.Price = o.AdjustTicks * contract.PriceTick;
  else if (o.PriceKind == conditionprice::kFixed)
    task.Price = o.FixedPrice;
  task.TimeOut = o.CancelAfter > 0 ? o.CancelAfter : -1;
  // Overrides the line above: fixed and limit-price orders get no time limit, whatever CancelAfter
  // holds.
  if (o.PriceKind == conditionprice::kFixed || o.PriceKind == conditionprice::kLimitUp ||
      o.PriceKind == conditionprice::kLimitDown)
    task.TimeOut = -1;
  task.ReEnter = o.ReOrder;
  // The stops belong to the position being opened, so a closing task keeps them at 0.
  if (o.OffsetFlag == tradecode::kOpen) {
    task.StopLoss = o.StopLoss;
    task.TakeProfit = o.TakeProfit;
    task.TrailStep = o.TrailStep;
  }
  OnItsWay way;
  // Tickets start at 1, and 0 is skipped when the 32-bit counter wraps, so 0 is never given out.
  way.ticket = nextTicket_++;
  if (nextTicket_ == 0) nextTicket_ = 1;
  way.order = o;
  task.ConditionTicket = way.ticket;
  // Entered before Add, so that a report arriving during the call can find its ticket. A negative
  // result takes the entry off again.
  onTheirWay_.push_back(way);
  if (tasks_.Add(task) < 0) onTheirWay_.pop_back();
}

namespace {

// Brings references to one form so that padding and case do not matter: " ab 12" becomes "AB12".
// The cast to unsigned char is needed because toupper is undefined for negative values. A blank
// reference gives an empty key.
std::string refKey(std::string_view reference) {
  std::string key;
  for (char c : reference)
    if (c != ' ') key += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return key;
}

}  // namespace

// Stores the reference by which pushes, refusals and order lists are matched later, and the query
// count SettleFromOrders needs to judge whether an order list is recent enough. An unknown ticket
// changes nothing.
void ConditionOrders::ConditionOrderAccepted(std::uint32_t ticket, const std::string& ref, std::uint32_t queries) {
  for (OnItsWay& w : onTheirWay_) {
    if (w.ticket != ticket) continue;
    w.ref = refKey(ref);
    w.queries = queries;
  }
}

void ConditionOrders::ConditionOrderSettled(std::uint32_t ticket) {
  std::erase_if(onTheirWay_, [ticket](const OnItsWay& w) { return w.ticket == ticket; });
}

void ConditionOrders::OrderPushed(std::string_view ref) {
  const std::string key = refKey(ref);
  // Orders not yet accepted have an empty ref, so an empty key would match and settle all of them.
  if (key.empty()) return;
  // Must run before the entries are erased, since they hold the condition's key.
  for (const OnItsWay& w : onTheirWay_)
    if (w.ref == key) losses_.erase(w.order.Key);  // it got through: the count starts anew
  std::erase_if(onTheirWay_, [&key](const OnItsWay& w) { return w.ref == key; });
}

// Settles the entry as a push does, but leaves the condition's loss count as it is.
void ConditionOrders::OrderRefused(std::string_view ref) {
  const std::string key = refKey(ref);
  if (!key.empty()) std::erase_if(onTheirWay_, [&key](const OnItsWay& w) { return w.ref == key; });
}

void ConditionOrders::SettleFromOrders() {
  std::vector<OnItsWay> lost;
  // Walks a copy because OrderPushed and ConditionOrderSettled erase from onTheirWay_ inside the
  // loop.
  for (const OnItsWay& w : std::vector<OnItsWay>(onTheirWay_)) {
    if (w.ref.empty()) continue;
    const bool listed = std::any_of(model_.orders.begin(), model_.orders.end(),
                                    [&w](const CKaloOrderField& o) { return refKey(FieldView(o.OrderRef)) == w.ref; });
    if (listed) {
      OrderPushed(w.ref);
    } else if (OrderListShowsOrdersAcceptedAt(model_, w.queries)) {
      // Collected here and brought back after the walk. The entry is removed first, so if
      // bringBack's save shows a box and this method runs again meanwhile, the same order is not
      // restored twice.
      lost.push_back(w);
      ConditionOrderSettled(w.ticket);
    }
  }
  for (const OnItsWay& w : lost) bringBack(w);
  if (!lost.empty()) panel_.ConditionOrdersChanged();
}

void ConditionOrders::bringBack(const OnItsWay& lost) {
  const std::string code(FieldView(lost.order.InstrumentID));
  // The restored order keeps its key, so the count carries over from one firing to the next. With
  // a limit of 3, the first and second loss restore the condition; the third drops it along with
  // its count.
  const int count = ++losses_[lost.order.Key];
  if (count >= kConditionLossLimit) {
    losses_.erase(lost.order.Key);
    log_.TradeLog(0, GbkFormat("1|条件单委托连续%i次未到达交易所，条件单不再恢复|%s|%s", count, code.c_str(),
                               lost.ref.c_str()));
    tasks_.Tell(GbkFormat("错误: 条件单 %s 的委托已连续 %i 次未到达交易所（委托号-%s），该条件单不再恢复，请检查后重新设置。",
                          code.c_str(), count, lost.ref.c_str()));
    return;
  }
  // Goes to the end of the list, not to its former place, and can fire again as soon as its
  // condition holds.
  orders_.push_back(lost.order);
  SaveConditionOrders();
  log_.TradeLog(0, GbkFormat("1|条件单委托%s未到达交易所，条件单已恢复|%s", lost.ref.c_str(), code.c_str()));
  tasks_.Tell(GbkFormat("错误: 条件单 %s 的委托 %s 未到达交易所，该条件单已恢复。", code.c_str(), lost.ref.c_str()));
}

bool ConditionOrders::FireConditionOrder(int index, const CContractInfo* contract) {
  // An index outside the list returns false and changes nothing.
  if (index < 0 || index >= static_cast<int>(orders_.size())) return false;
  const bool byHand = contract == nullptr;
  // A copy, because the list entry is erased before this method ends and the list can change while
  // a message box is open.
  const ConditionOrder o = orders_[static_cast<std::size_t>(index)];
  const std::string code(FieldView(o.InstrumentID));
  if (byHand) {
    contract = FindContractInfo(model_.contracts, code);
    // An order fired by hand for a contract that is not in the table is removed without a task or
    // history record. It returns true because the list has changed.
    if (contract == nullptr) {
      log_.TradeLog(0, GbkFormat("2|合约%s不可交易", code.c_str()));
      orders_.erase(orders_.begin() + index);
      SaveConditionOrders();
      MessageBox(TradeMessageOwner(), "合约 " + platform::GbkToUtf8(code) + " 不可交易。  ", "提示", MB_OK);
      return true;
    }
    if (o.OffsetFlag == tradecode::kOpen && refusedByStops(o)) return false;
  }
  const bool priced = isPriceTrigger(o.TriggerKind);
  const bool ticks = o.PriceKind == conditionprice::kOpponent || o.PriceKind == conditionprice::kQueue;
  log_.TradeLog(
      3010, GbkFormat("7|%s|%s|%i|%i|%i|%.3f|%i|%i|%i|%.3f|%c|%c|%i|%i|%i|%.3f|%.3f|%.3f|%i|%i|%i|%u|%u|%u|%u|%u|%u",
                      GBK(byHand ? "手动" : "自动").c_str(), code.c_str(), static_cast<std::int8_t>(o.TriggerKind),
                      priced ? o.PriceSource : 0, priced ? o.TickCount : 0, priced ? o.Level : 0.0,
                      o.TriggerKind == conditiontrigger::kAtTime ? TriggerTimeOf(o) : 0, o.PriceKind,
                      o.PriceKind == conditionprice::kOpponent ? o.AdjustTicks : 0,
                      o.PriceKind == conditionprice::kFixed ? o.FixedPrice : 0.0, o.Direction, o.OffsetFlag, o.Volume,
                      o.ValidDate, 0, o.StopLoss, o.TrailStep, o.TakeProfit, ticks ? o.CancelAfter : 0,
                      ticks ? o.ReOrder : 0, 0, unsigned(o.Time.wYear), unsigned(o.Time.wMonth), unsigned(o.Time.wDay),
                      unsigned(o.Time.wHour), unsigned(o.Time.wMinute), unsigned(o.Time.wSecond)));
  queueTask(o, *contract);

  ConditionOrder_Save_14 history{};
  // Takes the first 88 of the 104 bytes. The remaining 16 are the creation time, which the history
  // replaces with the moment of firing.
  std::memcpy(&history, static_cast<const ConditionOrder_Save_14*>(&o), offsetof(ConditionOrder_Save_14, Time));
  if (byHand) history.StateFlags |= kConditionFiredByHand;
  GetLocalTime(&history.Time);
  const std::string historyPath = HistoryPath();
  if (!historyPath.empty()) history_.Append(historyPath, history);  // history writes fail silently

  // Erased before the save, so the order cannot fire a second time while a save error box runs its
  // loop.
  orders_.erase(orders_.begin() + index);
  SaveConditionOrders();
  return true;
}

// Orders added during a walk are not in these keys and wait for the next check; those gone
// meanwhile are not found and are skipped.
std::vector<std::uint64_t> ConditionOrders::keysNow() const {
  std::vector<std::uint64_t> keys;
  keys.reserve(orders_.size());
  for (const ConditionOrder& o : orders_) keys.push_back(o.Key);
  return keys;
}

// Advances the tasks even when nothing fired. Callers must read tasksWereEmpty before their first
// firing, since firing adds tasks. CheckPriceConditions does not come through here; it only
// reports whether an order fired.
void ConditionOrders::afterAutomaticFiring(bool anyFired, bool tasksWereEmpty) {
  if (anyFired) panel_.ConditionOrdersChanged();
  tasks_.StartOrAdvance(tasksWereEmpty);
}

bool ConditionOrders::CheckPriceConditions(std::uint32_t item, const STKREAL& quote) {
  if (!automationAllowed() || quote.last == 0) return false;
  // Stands in when the instrument has no recent quotes, so the check always gets a history to
  // read.
  static const STKSNAP kNoHistory{};
  const STKSNAP* recent = quotes_.RecentQuotes(item);
  return CheckPriceConditions(item, quote, recent != nullptr ? *recent : kNoHistory,
                              std::max<std::uint32_t>(1, quotes_.PriceDivisor(item)));
}

bool ConditionOrders::CheckPriceConditions(std::uint32_t item, const STKREAL& quote, const STKSNAP& snap,
                                           std::uint32_t divisor) {
  if (!automationAllowed() || quote.last == 0) return false;
  // Most quotes are of instruments no order watches: nothing to walk.
  if (std::none_of(orders_.begin(), orders_.end(), [item](const ConditionOrder& o) { return o.Item == item; }))
    return false;
  bool anyFired = false;
  for (std::uint64_t key : keysNow()) {
    const int i = FindConditionOrder(orders_, key);
    if (i < 0) continue;
    // Refers into the list, so it must not be used after FireConditionOrder has erased the entry.
    const ConditionOrder& o = orders_[static_cast<std::size_t>(i)];
    if (o.Item != item || !isPriceTrigger(o.TriggerKind) || IsPaused(o)) continue;
    const CContractInfo* contract = FindContractInfo(model_.contracts, FieldView(o.InstrumentID));
    if (contract == nullptr) continue;
    std::uint32_t raw = quote.last;
    const std::uint32_t(*history)[5] = &snap.lastPrices;
    if (o.PriceSource == 1) {
      // With no bid quoted the last price stands in. Otherwise the 0 would count as a price and
      // meet an at-or-below level. The ask below is treated the same way.
      raw = quote.bids[0].price != 0 ? quote.bids[0].price : quote.last;
      history = &snap.bid1Prices;
    } else if (o.PriceSource == 2) {
      raw = quote.asks[0].price != 0 ? quote.asks[0].price : quote.last;
      history = &snap.ask1Prices;
    }
    // Stops and condition orders share one confirmation rule. The quote
    // records are packed: the history is copied out before it is read as words.
    std::uint32_t recent[5];
    std::memcpy(recent, history, sizeof recent);
    // The price is scaled to the units of Level: raw 35125 with divisor 10 is compared as 3512.5.
    // The recent prices stay raw and go along with the divisor.
    if (!PriceTriggerHolds(static_cast<double>(raw) / divisor, o.Level,
                           o.TriggerKind == conditiontrigger::kPriceAtOrAbove, recent, divisor, o.TickCount))
      continue;
    LogQuoteSnapshot(log_, std::string(FieldView(o.InstrumentID)).c_str(), quote, snap);
    FireConditionOrder(i, contract);
    anyFired = true;
  }
  if (anyFired) panel_.ConditionOrdersChanged();
  return anyFired;
}

void ConditionOrders::FireOpenConditionOrders(std::string_view exchange) {
  if (!automationAllowed()) return;
  const bool wasEmpty = tasks_.IsEmpty();
  bool anyFired = false;
  for (std::uint64_t key : keysNow()) {
    const int i = FindConditionOrder(orders_, key);
    if (i < 0) continue;
    const ConditionOrder& o = orders_[static_cast<std::size_t>(i)];
    // A null contract doubles as the skip mark: it covers other trigger kinds, parked and paused
    // orders, and contracts missing from the table.
    const CContractInfo* contract = o.TriggerKind == conditiontrigger::kAtOpening && !IsPaused(o)
                                        ? FindContractInfo(model_.contracts, FieldView(o.InstrumentID))
                                        : nullptr;
    if (contract != nullptr && autoorder::EqualsNoCase(FieldView(contract->ExchangeID), exchange)) {
      FireConditionOrder(i, contract);
      anyFired = true;
    }
  }
  afterAutomaticFiring(anyFired, wasEmpty);
}

void ConditionOrders::FireTimedConditionOrders() {
  if (!automationAllowed()) return;
  SYSTEMTIME st{};
  GetLocalTime(&st);
  const int now = st.wHour * 10000 + st.wMinute * 100 + st.wSecond;
  // The window reaches back one minute, so a late or missed timer call still catches an order. At
  // 09:30:05 it covers times after 92905 up to 93005. A fired order leaves the list, so the
  // overlapping windows do not fire it again.
  int minute = st.wMinute - 1, hour = st.wHour;
  if (minute < 0) {
    minute = 59;
    hour = hour == 0 ? 23 : hour - 1;
  }
  int start = hour * 10000 + minute * 100 + st.wSecond;
  // At 00:00:20 now is 20 and start is 235920, a range nothing could fall in. With -1 the times 0
  // to 20 match, midnight itself included.
  if (now < start) start = -1;  // midnight passed within the minute
  const bool wasEmpty = tasks_.IsEmpty();
  bool anyFired = false;
  for (std::uint64_t key : keysNow()) {
    const int i = FindConditionOrder(orders_, key);
    if (i < 0) continue;
    const ConditionOrder& o = orders_[static_cast<std::size_t>(i)];
    const CContractInfo* contract = o.TriggerKind == conditiontrigger::kAtTime && !IsPaused(o)
                                        ? FindContractInfo(model_.contracts, FieldView(o.InstrumentID))
                                        : nullptr;
    // Worked out for every order, but it has meaning only for kAtTime; the null contract keeps the
    // other kinds out of the test below.
    const int t = TriggerTimeOf(o);
    if (contract != nullptr && t > start && t <= now) {
      FireConditionOrder(i, contract);
      anyFired = true;
    }
  }
  afterAutomaticFiring(anyFired, wasEmpty);
}
