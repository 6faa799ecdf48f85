#include "trade/StopEngine.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/profile/Profile.h"
#include "platform/text/GbkCodec.h"
#include "trade/HeldVolume.h"
#include "trade/PositionStops.h"
#include "trade/TradeLog.h"

using platform::GBK;

namespace {

int ReadInt(const char* key, int fallback, const std::string& ini) {
  return static_cast<int>(GetPrivateProfileInt("Script", key, fallback, ini.c_str()));
}

// The short hedge label of task descriptions.
const char* TaskHedgeLabel(char hedge) {
  if (hedge == tradecode::kArbitrage) return "  套";
  if (hedge == tradecode::kHedge) return "  保";
  return "投";
}

const char* PartLabel(std::uint8_t kind) {
  if (kind == positionkind::kYesterday) return ",昨仓";
  if (kind == positionkind::kToday) return ",今仓";
  return "";
}

}  // namespace

StopSettings LoadStopSettings(const std::string& consignIni) {
  StopSettings s;
  s.stopTrigger = ReadInt("StopTrigger", 2, consignIni);
  s.stopTriggerP = ReadInt("StopTriggerP", 1, consignIni);
  s.stopTriggerMethodL = ReadInt("StopTriggerMethodL", 0, consignIni);
  s.stopTriggerMethodP = ReadInt("StopTriggerMethodP", 1, consignIni);
  s.stopLPrice = ReadInt("StopLPrice", 0, consignIni);
  s.stopPPrice = ReadInt("StopPPrice", 0, consignIni);
  const int offset = ReadInt("PriceOffset", 0, consignIni);
  s.priceOffsetS = ReadInt("PriceOffsetS", offset, consignIni);
  s.priceOffsetSSell = ReadInt("PriceOffsetSSell", offset, consignIni);
  return s;
}

bool PriceTriggerHolds(double price, double level, bool atOrAbove, const std::uint32_t (&history)[5],
                       std::uint32_t divisor, int confirmations) {
  auto holds = [&](double p) { return atOrAbove ? p >= level : p <= level; };
  if (!holds(price)) return false;
  const int older = std::min(confirmations, 6) - 1;
  for (int k = 0; k < older; ++k) {
    if (history[k] == 0 || !holds(static_cast<double>(history[k]) / divisor)) return false;
  }
  return true;
}

// What one call works with.
struct StopEngine::Tick {
  std::uint32_t item;
  const STKREAL& real;
  STKSNAP history{};
  std::uint32_t divisor = 1;
  double last = 0;
  bool fired = false;  // some node fired in this call
};

void StopEngine::CheckStopsOnTick(std::uint32_t item, const STKREAL& real) {
  if (!hooks_.IsAutomationMarket(item)) return;
  hooks_.SendLinkQuote(item, real);
  const bool queueWasEmpty = hooks_.TaskQueueEmpty();
  PositionContext& ctx = book_.Context();
  Tick tick{item, real};
  if (const STKSNAP* history = ctx.host.QuoteHistory(item)) tick.history = *history;
  tick.divisor = std::max<std::uint32_t>(ctx.host.PriceDivisor(item), 1);
  tick.last = static_cast<double>(real.last) / tick.divisor;
  // While the trade connection is down every order would be refused: nothing fires.
  const bool active = ctx.model.automationActive && ctx.model.connectionState >= 0;
  if (active && stopRight) RunStops(tick);

  if (hooks_.PositionsShown()) {
    const auto& entries = book_.Entries();
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (entries[i].item == item && entries[i].volume > 0 && book_.ContractOf(entries[i]) != nullptr)
        ctx.host.PositionCellsChanged(static_cast<int>(i), 6, 7);
    }
  }
  if (active && conditionRight && real.last != 0 &&
      hooks_.FirePriceConditions(item, real, tick.history, tick.divisor)) {
    hooks_.RefreshConditionPage();
  }
  if (!hooks_.TaskQueueEmpty()) {
    if (queueWasEmpty) {
      hooks_.StartOrderTasks();
    } else {
      hooks_.RunOrderTasks();
    }
  }
}

void StopEngine::RunStops(Tick& tick) {
  if (tick.real.last == 0) return;
  // Units of stops fired earlier stay ordered until their orders are in the
  // book (or refused): a later quote must not order them a second time.
  book_.SyncStopOrderedVolumes();
  for (int pass = 0; pass < 2; ++pass) {
    // Undivided entries and today parts first, then yesterday parts.
    for (std::size_t i = 0; i < book_.Entries().size(); ++i) {
      const bool yesterday = book_.Entries()[i].kind == positionkind::kYesterday;
      if (yesterday == (pass == 1)) HandleEntry(tick, static_cast<int>(i));
    }
  }
}

namespace {

// Trailing: the stop follows the price in whole steps, only in the position's
// favour; a node without a reference takes the price as its reference.
bool MoveTrailingStop(StopOrder& s, bool isLong, double last) {
  if (!HasStopLoss(s) || !PriceSet(s.trailStep)) return false;
  if (!PriceSet(s.trailReference)) {
    s.trailReference = last;
    return true;
  }
  // However far the price ran, the stop moves in one jump to a step or two
  // short of it, then step by step: a reference far from the price (damaged
  // or hostile) can never keep the engine in this loop.
  const double gap = isLong ? last - s.trailReference : s.trailReference - last;
  const double steps = std::floor(gap / s.trailStep);
  if (!std::isfinite(steps)) return false;
  const double direction = isLong ? 1.0 : -1.0;
  bool moved = false;
  if (steps > 2) {
    const double jump = (steps - 2) * s.trailStep * direction;
    s.trailReference += jump;
    s.stopPrice += jump;
    moved = true;
  }
  for (int k = 0; k < 4 && (isLong ? last >= s.trailReference + s.trailStep : last <= s.trailReference - s.trailStep);
       ++k) {
    s.trailReference += s.trailStep * direction;
    s.stopPrice += s.trailStep * direction;
    moved = true;
  }
  return moved;
}

}  // namespace

StopEngine::Trigger StopEngine::TestNode(const Tick& tick, const StopOrder& s, bool isLong) const {
  // The watched price and its history: the last price, or with method 1 the
  // bid of a long (the ask of a short), the last price while none is quoted.
  auto watched = [&](int method, double* price) -> const std::uint32_t(&)[5] {
    if (method != 1) {
      *price = tick.last;
      return tick.history.lastPrices;
    }
    const std::uint32_t raw = isLong ? tick.real.bids[0].price : tick.real.asks[0].price;
    *price = raw != 0 ? static_cast<double>(raw) / tick.divisor : tick.last;
    return isLong ? tick.history.bid1Prices : tick.history.ask1Prices;
  };
  double p = 0;
  if (HasStopLoss(s)) {
    const auto& history = watched(settings.stopTriggerMethodL, &p);
    if (PriceTriggerHolds(p, s.stopPrice, !isLong, history, tick.divisor, settings.stopTrigger))
      return {true, true, s.stopPrice};
  }
  if (HasTakeProfit(s)) {
    const auto& history = watched(settings.stopTriggerMethodP, &p);
    if (PriceTriggerHolds(p, s.takeProfit, isLong, history, tick.divisor, settings.stopTriggerP))
      return {true, false, s.takeProfit};
  }
  return {};
}

void StopEngine::HandleEntry(Tick& tick, int index) {
  InvestorPosition_Lite& e = book_.Entries()[index];
  if (e.item != tick.item || e.volume <= 0 || e.stops == nullptr || e.stops->Empty()) return;
  const OpenStopDialog& dialog = book_.stopDialog;
  if (dialog.open && dialog.item == e.item && dialog.direction == e.direction && dialog.hedge == e.hedge) return;
  const auto& contracts = book_.Context().model.contracts;
  const auto info =
      std::find_if(contracts.begin(), contracts.end(), [&](const CContractInfo& c) { return c.Item == e.item; });
  if (info == contracts.end()) return;
  const bool isLong = e.direction == tradecode::kLong;
  bool changed = false;
  auto& nodes = e.stops->Nodes();
  for (std::size_t n = 0; n < nodes.size();) {
    changed |= MoveTrailingStop(nodes[n].order, isLong, tick.last);
    const Trigger trigger = TestNode(tick, nodes[n].order, isLong);
    if (!trigger.fires) {
      nodes[n].frozenNoted = false;
      nodes[n].unpricedNoted = false;
      ++n;
      continue;
    }
    const FireResult result = FireNode(tick, index, n, trigger.stopLoss, trigger.level);
    if (result != FireResult::kUntouched) changed = true;
    if (result != FireResult::kRemoved) ++n;
  }
  if (changed) {
    book_.Context().host.UpdatePositionStopColumns(index);
    book_.Stops().SavePositionStops(index, true);
  }
}

StopEngine::FireResult StopEngine::FireNode(Tick& tick, int index, std::size_t nodeIndex, bool stopLoss, double level) {
  auto& entries = book_.Entries();
  tick.fired = true;
  InvestorPosition_Lite& e = entries[index];
  StopNode& node = e.stops->Nodes()[nodeIndex];
  const StopOrder s = node.order;
  const std::int32_t available = HeldVolume(static_cast<std::int64_t>(e.volume) - e.frozenVolume - e.stopOrderedVolume);
  const bool shared = e.stops->Shared();
  if (available <= 0 && shared) return FireResult::kUntouched;  // the node waits for the position's other part
  // Every unit is tied up by a working close order: the node stays, so the
  // position is still protected should that order be cancelled; the reason is
  // logged once, not on every quote.
  if (available < 1 && node.frozenNoted) return FireResult::kUntouched;

  const TradeEventLog& log = book_.Context().log;
  StopTask task = MakeTask(index, s, stopLoss, level, std::max(1, std::min(available, s.volume)));
  if (!hooks_.StopTaskPriceable(task, tick.real)) {
    // At a locked limit the side the close needs has no quote: an order
    // could not even be priced. The stop waits for that side, said once.
    if (!node.unpricedNoted) {
      log.TradeLog(0, FormatLogText(GBK("1|止损止盈已触发，但没有可用的报价，等待报价后平仓|%s|%c|%c|%i|%.3f|%.3f"),
                                    e.contract, e.direction, e.hedge, s.volume, s.stopPrice, s.takeProfit));
      node.unpricedNoted = true;
    }
    return FireResult::kUntouched;
  }

  LogQuoteSnapshot(log, e.contract, tick.real, tick.history);
  const std::uint32_t created = s.created;  // CTime32 bits
  const std::int32_t logged = e.stops->RefCount() == 2 ? std::min(s.volume, available) : s.volume;
  log.TradeLog(3009,
               FormatLogText(GBK(stopLoss ? "7|%s|%s|%c|%c|%i|%i|%.3f|%.3f|%.3f|%u-%02u-%02u %02u:%02u:%02u"
                                          : "8|%s|%s|%c|%c|%i|%i|%.3f|%.3f|%.3f|%u-%02u-%02u %02u:%02u:%02u"),
                             GBK("自动").c_str(), e.contract, e.direction, e.hedge, int(e.kind), logged,
                             stopLoss ? s.stopPrice : 0.0, stopLoss ? s.trailStep : 0.0, stopLoss ? 0.0 : s.takeProfit,
                             2000 + (created >> 26), (created >> 22) & 0x0F, (created >> 17) & 0x1F,
                             (created >> 12) & 0x1F, (created >> 6) & 0x3F, created & 0x3F));
  if (!shared) {
    if (available < 1) {
      log.TradeLog(0, GBK("1|可用数量为0，未能平仓"));
    } else if (available < s.volume) {
      log.TradeLog(0, FormatLogText(GBK(stopLoss ? "1|可用数量（%i）小于止损数量，以可用数量下单"
                                                 : "1|可用数量（%i）小于止盈数量，以可用数量下单"),
                                    available));
    }
  }
  if (available < 1) {
    node.frozenNoted = true;
    return FireResult::kUntouched;
  }
  task.volume = std::min(available, s.volume);
  task.ticket = book_.NoteStopOrdered(index, s, task.volume);
  hooks_.QueueStopTask(task);
  auto& nodes = e.stops->Nodes();
  if (available >= s.volume) {
    nodes.erase(nodes.begin() + static_cast<std::ptrdiff_t>(nodeIndex));
    return FireResult::kRemoved;
  }
  // The units tied up by working close orders keep their stop: should those
  // orders be cancelled, the position is still protected.
  nodes[nodeIndex].order.volume = s.volume - available;
  return FireResult::kReduced;
}

StopTask StopEngine::MakeTask(int index, const StopOrder& node, bool stopLoss, double level,
                             std::int32_t volume) const {
  const InvestorPosition_Lite& e = book_.Entries()[index];
  const bool isLong = e.direction == tradecode::kLong;
  const auto& contracts = book_.Context().model.contracts;
  const auto info =
      std::find_if(contracts.begin(), contracts.end(), [&](const CContractInfo& c) { return c.Item == e.item; });
  const double priceTick = info != contracts.end() ? info->PriceTick : 0;
  StopTask task;
  task.contract.assign(e.contract, strnlen(e.contract, sizeof e.contract));
  const std::string side = GBK(isLong ? "买" : "卖");
  const std::string hedge = GBK(TaskHedgeLabel(e.hedge));
  const std::string part = GBK(PartLabel(e.kind));
  task.text = stopLoss
                  ? FormatLogText(GBK("对 %s(%s,%s%s) 执行止损（止损触发: %.3f，浮动: %.3f）"), task.contract.c_str(),
                                  side.c_str(), hedge.c_str(), part.c_str(), node.stopPrice, node.trailStep)
                  : FormatLogText(GBK("对 %s(%s,%s%s) 执行止盈（止盈触发: %.3f）"), task.contract.c_str(), side.c_str(),
                                  hedge.c_str(), part.c_str(), node.takeProfit);
  const bool selling = isLong;
  task.direction = selling ? tradecode::kSell : tradecode::kBuy;
  task.offset = e.kind == positionkind::kToday ? tradecode::kCloseToday : tradecode::kClose;
  task.hedge = e.hedge;
  task.volume = volume;
  switch (stopLoss ? settings.stopLPrice : settings.stopPPrice) {
    case 1:
      task.priceMode = 3;
      task.timeOut = -1;
      break;
    case 2:
      task.priceMode = selling ? 6 : 5;
      task.timeOut = -1;
      break;
    case 3:
      task.priceMode = 2;
      task.priceField = priceTick > 0 ? std::floor(level / priceTick + 0.000001) * priceTick : level;
      task.timeOut = -1;
      break;
    default:
      task.priceMode = 1;
      task.priceField = (selling ? settings.priceOffsetSSell : settings.priceOffsetS) * priceTick;
      task.timeOut = 0;
      break;
  }
  return task;
}
