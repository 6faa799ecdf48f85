// The trend view's display options: what the options dialog shows of the
// view (its Property bits, the side panel and the quote board's items) and
// how the view takes the user's choices back. The dialog itself belongs to
// the main window and is reached through the chart host.
#include <algorithm>
#include <cstring>

#include "charts/ChartInstrument.h"
#include "charts/ChartViewHost.h"
#include "charts/TRendForm.h"
#include "market/UtilSettings.h"

namespace {

// The code is what DetailItems stores and what the options dialog passes back. The caption is only
// the default, since BoardItemCaption replaces some by market type.
struct BoardItem {
  std::uint8_t code;
  const char* caption;
};

// The quote board's items in their default order.
constexpr BoardItem kBoardItems[] = {
    {1, "最新"},  {2, "均价"},  {3, "涨跌"},  {4, "昨结"},  {5, "幅度"},  {6, "开盘"},  {7, "总手"},
    {8, "最高"},  {9, "现手"},  {10, "最低"}, {11, "持仓"}, {12, "仓差"}, {13, "外盘"}, {14, "内盘"},
    {15, "委比"}, {16, "委差"}, {17, "买一"}, {18, "买二"}, {19, "买三"}, {20, "买四"}, {21, "买五"},
    {27, "卖一"}, {28, "卖二"}, {29, "卖三"}, {30, "卖四"}, {31, "卖五"}, {37, "涨停"}, {38, "跌停"},
    {39, "买均"}, {40, "卖均"}, {43, "昨收"}, {44, "市盈"}, {45, "市净"}, {46, "换手"}, {47, "均价"},
};

// Filters stored codes before they reach the dialog. No table entry has code 0, which leaves 0
// free to end a stored list.
bool KnownItem(std::uint8_t code) {
  return std::any_of(std::begin(kBoardItems), std::end(kBoardItems),
                     [code](const BoardItem& i) { return i.code == code; });
}

void SetBit(std::uint32_t* word, std::uint32_t bit, bool on) { *word = on ? (*word | bit) : (*word & ~bit); }

}  // namespace

// The market-dependent codes must be tested before the table, which would otherwise answer with
// its default caption. Code 11 reads 金额 for market types 1 and 6 and 持仓 elsewhere. An unknown code
// gives an empty string, never null.
const char* BoardItemCaption(int code, int marketType) {
  const bool stocks = marketType == 1 || marketType == 6;
  if (code == 2) return marketType == 2 ? "结算" : "均价";
  if (code == 11) return stocks ? "金额" : "持仓";
  if (code == 12) return stocks ? "量比" : "仓差";
  for (const BoardItem& i : kBoardItems)
    if (i.code == code) return i.caption;
  return "";
}

// Also reloads DetailItems from the settings, so ApplyOptions later compares the user's choice
// with the list read here.
TrendOptions TRendForm::CurrentOptions() {
  const std::uint32_t p = m_Attr.Property;
  TrendOptions o;
  o.showPanel = PanelShown();
  o.panelLeft = (p & kPropertyPanelLeft) != 0;
  // Options tested with == 0 have an inverted bit: a clear bit means the option is on.
  // ApplyOptions negates the same ones when it writes them back.
  o.tradeLines = (p & kPropertyNoTradeMarks) == 0;
  o.dealsUpwards = (p & kPropertyNewestDealOnTop) != 0;
  o.enterCycles = (p & kPropertyEnterCrossHair) == 0;
  o.centreOnReference = (p & kPropertyNotCentred) == 0;
  o.tickAverage = (p & kPropertyNoTickAverage) == 0;
  o.redGreenVolume = (p & kPropertyVolumeRedGreen) != 0;
  o.raisedInterest = (p & kPropertyInterestFullPane) == 0;
  // The stored items first, checked, then the rest of the default order.
  LoadDetailItems(m_Attr.instrument.market, DetailItems);
  for (std::uint8_t code : DetailItems) {
    if (code == 0) break;
    if (KnownItem(code)) o.items.push_back({code, true});
  }
  // Items not stored follow unchecked, so the dialog can offer the whole table. A stored list of
  // 8, 1 gives 8 and 1 checked, then 2, 3, 4 and so on unchecked.
  for (const BoardItem& i : kBoardItems) {
    const bool stored = std::any_of(o.items.begin(), o.items.end(), [&](const auto& s) { return s.code == i.code; });
    if (!stored) o.items.push_back({i.code, false});
  }
  const int type = charts::MarketTypeOf(m_Attr.instrument);
  o.itemsLocked = charts::IsIndexClass(m_Attr.instrument) && (type == 1 || type == 6);
  return o;
}

void TRendForm::ApplyOptions(const TrendOptions& o) {
  // Kept so that before ^ p shows which bits have changed and only the affected parts are redrawn.
  const std::uint32_t before = m_Attr.Property;
  std::uint32_t& p = m_Attr.Property;
  SetBit(&p, kPropertyPanelLeft, o.panelLeft);
  SetBit(&p, kPropertyNoTradeMarks, !o.tradeLines);
  // The side bit is already written here, so both branches work with the new side.
  if (PanelShown() != o.showPanel) {
    N5Click();
  } else if ((before ^ p) & kPropertyPanelLeft) {
    LayOutPanel();
    PlaceCmdBox();
    ChartRect = RECT{};  // a full layout
    FormResize();
  }
  SetBit(&p, kPropertyNotCentred, !o.centreOnReference);
  SetBit(&p, kPropertyNoTickAverage, !o.tickAverage);
  SetBit(&p, kPropertyVolumeRedGreen, o.redGreenVolume);
  SetBit(&p, kPropertyInterestFullPane, !o.raisedInterest);
  const std::uint32_t chart =
      kPropertyNotCentred | kPropertyNoTickAverage | kPropertyVolumeRedGreen | kPropertyInterestFullPane;
  // Must be set before the rebuild below, which draws with it.
  if ((before ^ p) & kPropertyNoTickAverage) Tick.ShowAverage = o.tickAverage ? 1 : 0;
  if ((before ^ p) & chart) RebuildAndRender(false);
  if ((before ^ p) & kPropertyNotCentred) PriceVolumePaint();
  // Unused slots stay 0, which ends the list when CurrentOptions reads it. At most 32 checked
  // items are kept, in the dialog's order.
  std::uint8_t items[32] = {};
  int n = 0;
  for (const TrendOptions::Item& i : o.items)
    if (i.checked && n < 32) items[n++] = i.code;
  // The comparison covers all 32 bytes in order, so merely moving an item counts as a change.
  if (!o.itemsLocked && std::memcmp(items, DetailItems, sizeof items) != 0) {
    std::memcpy(DetailItems, items, sizeof items);
    SaveDetailItems(m_Attr.instrument.market, DetailItems);
    PaintQuoteBoard();
    PriceVolumePaint();
  }
  SetBit(&p, kPropertyNewestDealOnTop, o.dealsUpwards);
  if ((before ^ p) & kPropertyNewestDealOnTop) {
    DealGridPaused = 0;
    FillDealGrid(true);
    PriceVolumePaint();
  }
  SetBit(&p, kPropertyEnterCrossHair, !o.enterCycles);
  if ((before ^ p) & kPropertyNoTradeMarks) RebuildAndRender(true);
}

// The dialog edits a copy, so a false return leaves the view as it was.
void TRendForm::NPropertyClick() {
  TrendOptions options = CurrentOptions();
  if (ChartHost().EditTrendOptions(Handle(), m_Attr.instrument, &options)) ApplyOptions(options);
}
