/*
 * Turns order, trade and position records into the text rows, row keys and cell colours of the
 * three lists. The builders fill each row's texts by column number, and those numbers must agree
 * with ListColumns, with the grouping of trades and with CellColour. Each row also keeps the index
 * of its source record, because order and trade rows appear in reverse and trades can be merged.
 * Prices pass through TrimmedPrice, and grouped trades read their running totals back from the
 * shown texts.
 */
#include "tradeui/OrderListRows.h"

#include <strings.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "platform/text/GbkCodec.h"
#include "trade/OrderRecordText.h"

namespace tradeui {

namespace {

// Record fields are GBK and may fill their array without a terminator, so the length is bounded
// before the conversion to UTF-8.
std::string Text(const char* field, std::size_t size) {
  return platform::GbkToUtf8(std::string(field, strnlen(field, size)));
}
template <std::size_t N>
std::string Text(const char (&field)[N]) {
  return Text(field, N);
}

bool EndsWith(const std::string& s, const char* tail) {
  // The size test comes first because the subtraction would wrap for a text shorter than the tail.
  const std::size_t n = std::strlen(tail);
  return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

std::string Lower(std::string s) {
  // std::tolower is undefined for negative values, hence the cast through unsigned char.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string Format(const char* format, double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

}  // namespace

std::string TrimPriceText(const std::string& text) {
  std::string s = text;
  bool cut = false;
  // Whole numbers lose the point and the zeros together: "3500.000" becomes "3500".
  if (s.size() >= 5 && EndsWith(s, ".000")) {
    s.resize(s.size() - 4);
    cut = true;
  } else if (s.size() >= 4 && EndsWith(s, ".00")) {
    s.resize(s.size() - 3);
    cut = true;
  }
  // Returning here protects the zeros of the whole part. A small negative value that rounded to
  // "-0.00" shows as "0", without its sign.
  if (cut) return s == "-0" ? "0" : s;
  // Only a text with a point may lose zeros: "3500.200" becomes "3500.2", while "3500" stays.
  if (s.find('.') != std::string::npos) {
    while (!s.empty() && s.back() == '0') s.pop_back();
  }
  return s;
}

std::string TrimmedPrice(double price, int decimals) {
  // Only 2 selects two decimals; other values give three.
  return TrimPriceText(Format(decimals == 2 ? "%.2f" : "%.3f", price));
}

const char* ListHedgeName(char hedge) { return hedge == '2' ? "套利" : hedge == '3' ? "保值" : "投机"; }
const char* ListHedgeShortName(char hedge) { return hedge == '2' ? "  套" : hedge == '3' ? "  保" : "投"; }
const char* ListOffsetName(char offset) { return offset == '1' ? "平仓" : offset == '3' ? "平今" : "开仓"; }

const char* ListDirectionText(char direction) {
  // Order and trade codes are normalised first. Positions use their own codes, '2' long and '3'
  // short, and so have a separate function.
  const char d = tradecode::DirectionOf(direction);
  return d == '0' ? "买　" : d == '1' ? "　卖" : "";
}

const char* PositionDirectionText(char direction) { return direction == '2' ? "买　" : direction == '3' ? "　卖" : ""; }

// The one-character names are padded with a full-width space, on the right for opening and on the
// left for closing. CellColour compares with these exact texts, space included.
const char* ListOffsetText(char offset) {
  switch (offset) {
    case '0':
      return "开　";
    case '1':
      return "　平";
    case '2':
      return "强平";
    case '3':
      return "平今";
    case '4':
      return "平昨";
    default:
      return "";
  }
}

// The tables are built once and live until the program ends, so the returned reference stays
// valid. A column moved here must also move in the row builder and in CellColour.
const std::vector<ListColumn>& ListColumns(ListKind kind) {
  static const std::vector<ListColumn> orders = {
      {"委托时间", 61, false}, {"合约", 50, false}, {"买卖", 37, false},   {"开平", 37, false},  {"委托价格", 60, true},
      {"委手", 42, true},      {"成手", 42, true},  {"成交均价", 0, true}, {"状态", 120, false}, {"撤单时间", 0, false},
      {"备注", 97, false},     {"投保", 37, false}, {"委托号", 72, true}};
  static const std::vector<ListColumn> trades = {{"成交时间", 61, false}, {"合约", 50, false},    {"买卖", 37, false},
                                                 {"开平", 37, false},     {"成交价格", 60, true}, {"手数", 42, true},
                                                 {"投保", 37, false},     {"委托号", 72, true}};
  static const std::vector<ListColumn> positions = {
      {"合约", 50, false},   {"方向", 37, false},     {"属性", 37, false},     {"持仓", 42, true},
      {"可用", 42, true},    {"开仓均价", 60, true},  {"持仓均价", 0, true},   {"浮动盈亏", 90, true},
      {"持仓盈亏", 0, true}, {"止损/数量", 84, true}, {"止盈/数量", 84, true}, {"投保", 37, false}};
  return kind == ListKind::kOrders ? orders : kind == ListKind::kTrades ? trades : positions;
}

std::vector<ListRow> BuildOrderRows(const std::vector<CKaloOrderField>& orders, bool cancellableOnly) {
  std::vector<ListRow> rows;
  rows.reserve(orders.size());
  // Walks backwards so that the last record becomes the top row.
  for (int i = static_cast<int>(orders.size()) - 1; i >= 0; --i) {
    const CKaloOrderField& o = orders[static_cast<std::size_t>(i)];
    if (cancellableOnly && !IsOrderCancellable(o)) continue;
    ListRow r;
    // The place in `orders`, not the row number: with filtering and reversal the two differ.
    r.index = i;
    r.texts.reserve(13);
    r.texts.push_back(Text(o.InsertTime));
    r.texts.push_back(Text(o.InstrumentID));
    r.texts.emplace_back(ListDirectionText(o.Direction));
    r.texts.emplace_back(ListOffsetText(o.OffsetFlag));
    r.texts.push_back(o.PriceKind == '1'   ? std::string("市价")
                      : o.PriceKind == '3' ? std::string("最优价")
                                           : TrimmedPrice(o.Price));
    r.texts.push_back(std::to_string(o.Volume));
    r.texts.push_back(std::to_string(o.TradedVolume));
    // Keeps the 成交均价 column in place with an empty text; without it the later texts would shift
    // one column to the left.
    r.texts.emplace_back();
    r.texts.push_back(OrderStatusText(o));
    r.texts.push_back(Text(o.SecondTime));
    r.texts.push_back(Text(o.Note));
    r.texts.emplace_back(ListHedgeShortName(o.HedgeFlag));
    // An order in this state shows a dash in place of its reference.
    r.texts.push_back(o.Status == tradecode::kOpeningTrigger ? std::string("-") : Text(o.OrderRef));
    // The exchange's number comes later: it is no part of the key.
    r.key = Text(o.InstrumentID) + '\x1f' + Text(o.OrderRef) + '\x1f' + Text(o.InsertTime) + '\x1f' + o.Direction +
            o.OffsetFlag;
    rows.push_back(std::move(r));
  }
  return rows;
}

namespace {

ListRow TradeRow(const Trade_Lite& t, int index) {
  ListRow r;
  r.index = index;
  r.texts = {
      Text(t.TradeTime),     Text(t.InstrumentID),     ListDirectionText(t.Direction),  ListOffsetText(t.OffsetFlag),
      TrimmedPrice(t.Price), std::to_string(t.Volume), ListHedgeShortName(t.HedgeFlag), Text(t.OrderRef)};
  // The separator keeps neighbouring parts apart, so that "ab" with "c" cannot give the same key
  // as "a" with "bc".
  r.key = Text(t.InstrumentID) + '\x1f' + Text(t.TradeID) + '\x1f' + t.Direction;
  return r;
}

// Texts[1 + cell]: the group a trade row belongs to.
std::string GroupKey(TradeGrouping grouping, const ListRow& r) {
  // By order, the group is the order reference and contract with letter case ignored. Otherwise it
  // is the contract, direction, offset and hedge, taken from the shown texts.
  if (grouping == TradeGrouping::kByOrder) return Lower(r.texts[7]) + '\x1f' + Lower(r.texts[1]);
  return r.texts[1] + '\x1f' + r.texts[2] + '\x1f' + r.texts[3] + '\x1f' + r.texts[6];
}

}  // namespace

std::vector<ListRow> BuildTradeRows(const std::vector<Trade_Lite>& trades, TradeGrouping grouping) {
  // Built oldest first at the back and turned round at the end: the newest row is the top one.
  std::vector<ListRow> rows;
  rows.reserve(trades.size());
  std::unordered_map<std::string, std::size_t> rowOf;
  for (std::size_t i = 0; i < trades.size(); ++i) {
    const Trade_Lite& t = trades[i];
    ListRow r = TradeRow(t, static_cast<int>(i));
    if (grouping != TradeGrouping::kDetail) {
      r.key = GroupKey(grouping, r);
      // rowOf maps a group to its position in `rows`. Positions survive the vector's growth, but
      // not the reversal, which therefore has to wait until the loop is done.
      const auto [it, added] = rowOf.emplace(r.key, rows.size());
      if (!added) {
        ListRow& g = rows[it->second];
        // The shown texts are the running values: the average works on the trimmed price.
        const double n = std::atof(g.texts[5].c_str());
        const double p = std::atof(g.texts[4].c_str());
        const double v = t.Volume;
        // Volume-weighted average: 2 at 3500 joined by 1 at 3503 gives 10503 / 3, so "3501" with
        // volume 3. A total volume of 0 keeps the old price instead of dividing by it.
        g.texts[4] = n + v != 0 ? TrimmedPrice((n * p + v * t.Price) / (n + v)) : g.texts[4];
        g.texts[5] = std::to_string(static_cast<long long>(n + v));
        // The group shows the time of its latest trade, while its index remains that of the first.
        g.texts[0] = r.texts[0];
        continue;
      }
    }
    rows.push_back(std::move(r));
  }
  // Groups stand in the order of their first trade, so a later fill updates a group without moving
  // it up.
  std::reverse(rows.begin(), rows.end());
  return rows;
}

std::array<std::string, 2> StopColumnTexts(const NearestStops& stops, int decimals) {
  char format[16];
  // Builds the format at run time: 2 decimals give "%.2f/%i", which prints 3450 and 2 as
  // "3450.00/2". The clamp keeps the precision to one digit.
  std::snprintf(format, sizeof format, "%%.%df/%%i", std::clamp(decimals, 0, 9));
  std::array<std::string, 2> out;
  char buffer[64];
  // A volume of 0 means there is no stop to show, and the cell stays empty.
  if (stops.stopVolume != 0) {
    std::snprintf(buffer, sizeof buffer, format, stops.stopPrice, stops.stopVolume);
    out[0] = buffer;
  }
  if (stops.takeProfitVolume != 0) {
    std::snprintf(buffer, sizeof buffer, format, stops.takeProfit, stops.takeProfitVolume);
    out[1] = buffer;
  }
  return out;
}

ListRow BuildPositionRow(const InvestorPosition_Lite& e, int index, const std::vector<CContractInfo>& contracts,
                         PositionQuotes& quotes) {
  ListRow r;
  r.index = index;
  // Creates the 12 cells empty, so that a column skipped below stays blank rather than missing.
  r.texts.resize(12);
  r.texts[0] = Text(e.contract);
  r.texts[1] = PositionDirectionText(e.direction);
  r.texts[2] = e.kind == positionkind::kToday ? "今仓" : e.kind == positionkind::kYesterday ? "昨仓" : "-";
  r.texts[3] = std::to_string(e.volume);
  // The units not tied up, the same difference PositionTasks closes.
  r.texts[4] = std::to_string(e.volume - e.frozenVolume);
  const CContractInfo* info = nullptr;
  for (const CContractInfo& c : contracts) {
    if (strncasecmp(c.InstrumentID, e.contract, sizeof c.InstrumentID) == 0) {
      info = &c;
      break;
    }
  }
  // Without contract data, units or a known side, the price and profit columns stay blank. The
  // stops and the hedge are still filled in below.
  if (info != nullptr && e.volume >= 1 && (e.direction == '2' || e.direction == '3')) {
    const bool noMultiplier = info->VolumeMultiple == 0;
    // Prices a reply gave as totals could not be turned into unit prices without the multiplier.
    auto price = [&](double p, bool emptyWhenZero) -> std::string {
      // The multiplier test comes first, so a price of 0 without a multiplier shows kNoValueText
      // even where 0 would otherwise give an empty cell.
      if (p == 0 && noMultiplier) return kNoValueText;
      if (p == 0 && emptyWhenZero) return {};
      return TrimmedPrice(p);
    };
    r.texts[5] = price(e.avgOpenPrice, false);
    r.texts[6] = price(e.avgHoldPrice, true);
    const STKREAL* q = e.item != kNoQuoteItem ? quotes.Quote(e.item) : nullptr;
    // Before the first trade the previous settlement price stands in for the last one. If both are
    // 0, the profit cells stay empty.
    const std::uint32_t raw = q == nullptr ? 0 : q->last != 0 ? q->last : q->prevSettle;
    if (raw != 0) {
      if (noMultiplier) {
        r.texts[7] = kNoValueText;
        r.texts[8] = kNoValueText;
      } else {
        // At least 1, so that a missing divisor cannot cause a division by zero.
        const std::uint32_t divisor = std::max<std::uint32_t>(quotes.Divisor(e.item), 1);
        const double last = static_cast<double>(raw) / divisor;
        const double s = e.direction == '2' ? 1 : -1;
        const double m = static_cast<double>(e.volume) * info->VolumeMultiple;
        // A raw price of 35000 with divisor 10 is 3500. A long of 2 opened at 3490 with multiplier
        // 10 then shows 10 * 20 = "200"; the same position held short shows "-200".
        r.texts[7] = TrimmedPrice(s * (last - e.avgOpenPrice) * m, 2);
        if (e.avgHoldPrice != 0) r.texts[8] = TrimmedPrice(s * (last - e.avgHoldPrice) * m, 2);
      }
    }
  }
  const int decimals = e.item != kNoQuoteItem ? quotes.Decimals(e.item) : 2;
  const auto stops = StopColumnTexts(GetNearestStops(e.stops, e.direction), decimals);
  r.texts[9] = stops[0];
  r.texts[10] = stops[1];
  r.texts[11] = ListHedgeName(e.hedge);
  // Volume and prices are left out, so the key stays the same while they change.
  r.key = r.texts[0] + '\x1f' + e.direction + '\x1f' + r.texts[2] + '\x1f' + e.hedge;
  return r;
}

std::vector<ListRow> BuildPositionRows(const std::vector<InvestorPosition_Lite>& entries,
                                       const std::vector<CContractInfo>& contracts, PositionQuotes& quotes) {
  std::vector<ListRow> rows;
  rows.reserve(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i)
    rows.push_back(BuildPositionRow(entries[i], static_cast<int>(i), contracts, quotes));
  return rows;
}

std::optional<std::uint32_t> CellColour(ListKind kind, int column, const std::string& text) {
  auto begins = [&](const char* head) { return text.rfind(head, 0) == 0; };
  constexpr std::uint32_t kRed = Rgb(255, 0, 0), kGreen = Rgb(0, 127, 0), kBlue = Rgb(0, 0, 255),
                          kPurple = Rgb(210, 0, 210), kBlack = Rgb(0, 0, 0);
  if (kind == ListKind::kPositions) {
    // The short text starts with a full-width space, so the test for 买 fails and it turns green.
    if (column == 1) return begins("买") ? kRed : kGreen;
    if (column == 2) {
      if (text.find("昨") != std::string::npos) return kPurple;
      if (text.find("今") != std::string::npos) return kBlue;
      return kBlack;
    }
    // The sign is read from the text itself, so a zero or empty profit counts as red.
    if (column == 7 || column == 8) return begins("-") ? kGreen : kRed;
    return std::nullopt;
  }
  // From here on orders and trades share the rules, as both have the direction in column 2 and the
  // offset in column 3.
  if (column == 2) return begins("买") ? kRed : kGreen;
  if (column == 3) {
    if (begins("开")) return kBlack;
    if (text == "　平") return kPurple;
    if (text == "平今") return kBlue;
    // What remains is mainly 强平 and 平昨.
    return kRed;
  }
  return std::nullopt;
}

}  // namespace tradeui
