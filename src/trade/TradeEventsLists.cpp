// The trade event handler's lists: the refreshes of the orders, trades and
// positions lists, their refills from the books (the orders filter, the
// trades grouping) and the texts of their cells.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "market/UtilSettings.h"
#include "platform/clock/Clock.h"
#include "platform/text/GbkCodec.h"
#include "platform/windows/WinMessages.h"
#include "trade/TradeEventHandler.h"
#include "trade/TradeEventsInternal.h"
#include "trade/TraderDll.h"

using platform::GbkToUtf8;
using namespace tradeevent_detail;

std::string DirectionText(char direction) {
  switch (tradecode::DirectionOf(direction)) {
    case tradecode::kBuy:
      return "买　";
    case tradecode::kSell:
      return "　卖";
    default:
      return {};
  }
}

std::string OffsetText(char offset) {
  switch (offset) {
    case tradecode::kOpen:
      return "开　";
    case tradecode::kClose:
      return "　平";
    case tradecode::kForceClose:
      return "强平";
    case tradecode::kCloseToday:
      return "平今";
    case tradecode::kCloseYesterday:
      return "平昨";
    default:
      return {};
  }
}

std::string HedgeShortName(char hedge) {
  switch (hedge) {
    case tradecode::kSpeculation:
      return "投机";
    case tradecode::kArbitrage:
      return "套利";
    case tradecode::kHedge:
      return "套保";
    default:
      return {};
  }
}

std::string PriceText(double price) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.3f", price);
  std::string text = buffer;
  // Trailing zeros say nothing about the price.
  while (!text.empty() && text.back() == '0') text.pop_back();
  if (!text.empty() && text.back() == '.') text.pop_back();
  return text;
}

NightTradeOrder CurrentNightTradeOrder() {
  const UtilSettings& settings = Settings();
  return {settings.resortTrade != 0, settings.beginMinute};
}

namespace {

// The sort key of a trade time: night times get their first digit lowered
// by 3 ("21:05:00" -> "/1:05:00"), which puts them before "00:..".
std::string TradeTimeKey(const char (&time)[9], const NightTradeOrder& night) {
  std::string key(time, strnlen(time, sizeof time));
  if (night.resort && MinuteOfDayOfText(key.c_str()) >= night.beginMinute) ShiftFirstDigit(key, -3);
  return key;
}

long long TradeIdValue(const char (&id)[21]) {
  return std::strtoll(std::string(id, strnlen(id, sizeof id)).c_str(), nullptr, 10);
}

}  // namespace

bool CompareTradeTimes(const Trade_Lite& a, const Trade_Lite& b, const NightTradeOrder& night) {
  const int order = TradeTimeKey(a.TradeTime, night).compare(TradeTimeKey(b.TradeTime, night));
  if (order != 0) return order < 0;
  return TradeIdValue(a.TradeID) < TradeIdValue(b.TradeID);
}

bool OrderRefLess(const CKaloOrderField& a, const CKaloOrderField& b) {
  return std::strtoll(Field(a.OrderRef).c_str(), nullptr, 10) < std::strtoll(Field(b.OrderRef).c_str(), nullptr, 10);
}

// ---- Refreshes of the orders, trades and positions lists ----

void TradeEventHandler::CheckRefresh() {
  constexpr std::uint32_t kRefreshTimeoutMs = 15000;
  if (model_.page < tradepage::kLoggedIn) return;
  if (model_.refreshMark) {
    if (GetTickCount() - model_.refreshTick < kRefreshTimeoutMs) return;
    model_.refreshMark = false;
    RefreshOrders(true);
    return;
  }
  if (tradingDayMoved()) return RefreshOrders(true);
  // Owed positions (a refresh asks for them itself): 3 s after the last ask,
  // the wait doubling up to 48 s while the broker keeps refusing.
  if (!model_.positionsOwed) return;
  const std::uint32_t wait = 3000u << std::min(model_.positionRetries, 4);
  if (GetTickCount() - model_.positionsAskTick >= wait) askPositionsAgain();
}

// The broker moved on to a new trading day under a session that stayed
// logged in: the orders and trades in the books are the old day's, and a
// position list split by them would take yesterday's units for today's (and
// close orders for them would name the wrong part). Orders come first, then
// trades, then positions, as at login; the list reloads the stops for the
// new day, so day stops of the old one end.
bool TradeEventHandler::tradingDayMoved() {
  if (model_.page < tradepage::kLoggedIn || model_.tradingDay.empty() || TraderDll().GetTradeDate == nullptr)
    return false;
  char day[kTradeDateSize] = {};
  TraderDll().GetTradeDate(day, sizeof day);
  if (day[0] == '\0' || model_.tradingDay == day) return false;
  model_.tradingDay = day;
  moveToTradingDay();
  return true;
}

void TradeEventHandler::positionsAsked() {
  model_.positionsAskTick = GetTickCount();
  // Records of an earlier list whose end never came are no part of the next one.
  model_.positionListOpen = false;
  ++model_.positionListsAwaited;
  frame_.PositionListAsked();
}

void TradeEventHandler::askPositionsAgain() {
  model_.positionsOwed = true;
  ++model_.positionRetries;
  model_.positionsAskTick = GetTickCount();
  if (TraderDll().QueryInvestorPosition(model_.page < 11 ? 1 : 0) == 0) positionsAsked();
}

void TradeEventHandler::RefreshOrders(bool manual) {
  // On a new day the whole chain runs, down to the positions.
  if (tradingDayMoved()) manual = true;
  if (manual) {
    model_.refreshMark = true;
    model_.refreshAgain = false;
  }
  model_.refreshTick = GetTickCount();
  // The book is emptied for the list only once the library took the query
  // (its answer comes later, on this thread): a query refused at once, for
  // its rate say, leaves the book as it was.
  const int result = TraderDll().QueryOrder(model_.page < 11 ? 1 : 0);
  if (result == 0) {
    NoteOrderQuerySent(model_);
    // The kept opening-trigger orders are the engine's own and stay in the
    // book: a save of Pending.dat or an exchange opening while the list is on
    // its way must still find them. The end of the list loads them again.
    std::erase_if(model_.orders, [](const CKaloOrderField& o) { return o.Status != tradecode::kOpeningTrigger; });
    model_.orderRows.clear();
    view_.OrdersChanged();
    return;
  }
  const std::string text = Format("查询当日委托失败 (%lld) ", result);
  if (model_.page < 11) return failLogin(text);
  // Nothing will answer: the refresh is over, or the next one is refused for ever.
  model_.refreshMark = false;
  if (model_.page != tradepage::kOrdersPage) {
    Box(text, "提示", MB_ICONERROR);
    frame_.RefocusOrderPanel();
  }
}

void TradeEventHandler::RefreshTrades(bool manual) {
  if (tradingDayMoved()) return RefreshOrders(true);
  if (manual) model_.refreshMark = true;
  model_.refreshTick = GetTickCount();
  const int result = TraderDll().QueryTrade(nullptr, nullptr, model_.page < 11 ? 1 : 0);
  if (result == 0) {
    // Emptied for the list only when it will come.
    model_.trades.clear();
    model_.tradeIds.clear();
    model_.tradeRows.clear();
    view_.TradesChanged();
    if (model_.page >= 11) view_.SetText(TradeText::kTradesNote, "正在查询当日成交...", TextColor::kBlue);
    return;
  }
  const std::string text = Format("查询当日成交失败 (%lld) ", result);
  if (model_.page < 11) return failLogin(text);
  model_.refreshMark = false;
  view_.SetText(TradeText::kTradesNote, text, TextColor::kRed);
  if (model_.page != tradepage::kTradesPage) {
    Box(text, "错误", MB_ICONERROR);
    frame_.RefocusOrderPanel();
  }
}

void TradeEventHandler::RefreshPositions(bool manual) {
  if (tradingDayMoved()) return RefreshOrders(true);
  if (manual) model_.refreshMark = true;
  model_.refreshTick = model_.positionsAskTick = GetTickCount();
  // The book stays as it is until the list's first record: a refused query
  // leaves every position and stop in place.
  const int result = TraderDll().QueryInvestorPosition(model_.page < 11 ? 1 : 0);
  if (result == 0) return positionsAsked();
  const std::string text = Format("查询持仓失败 (%lld) ", result);
  if (model_.page < 11) return failLogin(text);
  model_.refreshMark = false;
  model_.positionsOwed = true;
  if (model_.page != tradepage::kPositionsPage) {
    Box(text, "提示", MB_ICONERROR);
    frame_.RefocusOrderPanel();
  }
}

// ---- Refills from the books ----

void TradeEventHandler::refillOrderList() {
  model_.orderRows.clear();
  for (int i = static_cast<int>(model_.orders.size()) - 1; i >= 0; --i) {
    if (!model_.cancellableFilter || IsOrderCancellable(model_.orders[static_cast<std::size_t>(i)]))
      model_.orderRows.push_back(i);
  }
  view_.OrdersChanged();
}

void TradeEventHandler::addTradeRow(int index, bool top) {
  const Trade_Lite& t = model_.trades[static_cast<std::size_t>(index)];
  TradeListRow row;
  row.caption = Field(t.TradeTime);
  row.cells[0] = GbkToUtf8(Field(t.InstrumentID));
  row.cells[1] = DirectionText(t.Direction);
  row.cells[2] = OffsetText(t.OffsetFlag);
  row.cells[3] = PriceText(t.Price);
  row.cells[4] = std::to_string(t.Volume);
  row.cells[5] = HedgeShortName(t.HedgeFlag);
  row.cells[6] = GbkToUtf8(StripBlanks(Field(t.OrderRef)));
  row.tradeIndex = index;
  if (top)
    model_.tradeRows.insert(model_.tradeRows.begin(), std::move(row));
  else
    model_.tradeRows.push_back(std::move(row));
}

namespace tradeevent_detail {

std::string GroupKey(TradeGrouping grouping, const TradeListRow& row) {
  auto lower = [](std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  };
  if (grouping == TradeGrouping::kByOrder) return lower(row.cells[6]) + "\x1f" + lower(row.cells[0]);
  return row.cells[0] + "\x1f" + row.cells[1] + "\x1f" + row.cells[2] + "\x1f" + row.cells[5];
}

// Adds volume v at price p to a grouped row.
void MergeIntoRow(TradeListRow& row, const Trade_Lite& t) {
  const double n = std::atof(row.cells[4].c_str());
  const double p = std::atof(row.cells[3].c_str());
  const double v = t.Volume;
  row.cells[3] = PriceText((n * p + v * t.Price) / (n + v));
  row.cells[4] = std::to_string(static_cast<long long>(n + v));
  row.caption = std::string(t.TradeTime, strnlen(t.TradeTime, sizeof t.TradeTime));
}

}  // namespace tradeevent_detail

void TradeEventHandler::refillTradeList() {
  // Newest first, grouped through a key map so that a long book fills in one pass.
  model_.tradeRows.clear();
  std::unordered_map<std::string, std::size_t> rowOf;
  for (std::size_t i = 0; i < model_.trades.size(); ++i) {
    addTradeRow(static_cast<int>(i), false);
    if (model_.grouping == TradeGrouping::kDetail) continue;
    const std::string key = GroupKey(model_.grouping, model_.tradeRows.back());
    const auto [it, added] = rowOf.emplace(key, model_.tradeRows.size() - 1);
    if (!added) {
      model_.tradeRows.pop_back();
      MergeIntoRow(model_.tradeRows[it->second], model_.trades[i]);
    }
  }
  std::reverse(model_.tradeRows.begin(), model_.tradeRows.end());
  view_.TradesChanged();
}

void TradeEventHandler::SetTradeGrouping(TradeGrouping grouping) {
  model_.grouping = grouping;
  refillTradeList();
}

void TradeEventHandler::SetCancellableFilter(bool on) {
  model_.cancellableFilter = on;
  refillOrderList();
}
