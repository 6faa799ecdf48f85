// The price-volume box of the chart side panel: the counting, the painting,
// the hover line with its detail box, and the statistics range dialog.
#include "charts/PriceVolumeBox.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "charts/ChartInstrument.h"
#include "charts/QuoteBoard.h"
#include "charts/SidePanelPart.h"
#include "charts/TDrawView.h"
#include "charts/TPriceVolumeSettingDialog.h"
#include "controls/KaloTabSet.h"
#include "controls/PaintKit.h"
#include "market/CDataAgent.h"
#include "market/UtilSettings.h"
#include "platform/text/GbkCodec.h"
#include "platform/windows/WinApi.h"
#include "quotes/QuoteViewHost.h"

namespace charts {

namespace {

// The low six bits hold the minute and the five above them the hour: 9 * 64 + 30 = 606 gives 570,
// the minute of the day for 9:30. Higher bits are ignored, so the date plays no part.
int ClockMinute(std::uint32_t packed) { return static_cast<int>(((packed >> 6) & 0x1F) * 60 + (packed & 0x3F)); }

// Turns a clock time written as a decimal number into the minute of the day: 2130 gives 21 * 60 +
// 30 = 1290.
int HhmmMinute(std::int32_t hhmm) { return (hhmm / 100) * 60 + hhmm % 100; }

// Adds a volume at a price, creating the entry at 0, and raises the running maximum. The sum is
// floored at each step, so fractions of a volume do not build up.
void Add(std::map<std::int32_t, std::int32_t>& map, std::int32_t price, double volume, std::int32_t* max) {
  std::int32_t& v = map[price];
  v = static_cast<std::int32_t>(std::floor(v + volume));
  *max = std::max(*max, v);
}

}  // namespace

// Tests a deal against the time setting: 1 is a span back from the last deal, 2 a clock window,
// and other values let every deal pass. Both limits are inclusive and compare whole minutes.
bool DealInRange(const STKTICK& deal, const STKTICK& last, const PriceVolumeRange& range) {
  const int minute = ClockMinute(deal.time);
  if (range.timeLimit == 1) {
    // Minutes back from the last deal, across midnight for a night session.
    const int back = (ClockMinute(last.time) - minute + 1440) % 1440;
    return back <= range.timeParam1;
  }
  if (range.timeLimit == 2) {
    // A window from 2100 to 230 becomes 1260 to 150; as the start is later, 23:00 and 1:00 both
    // pass while 10:00 does not.
    const int from = HhmmMinute(range.timeParam1);
    const int to = HhmmMinute(range.timeParam2);
    if (from <= to) return minute >= from && minute <= to;
    return minute >= from || minute <= to;  // a range over midnight
  }
  return true;
}

// Counts the deals in range by price and side and, with natures set, sorts their volume by how
// open interest moved. The deals must be in time order, since the last one anchors the time span
// and each is compared with its predecessor. The output is reset first, so a null or empty list
// yields cleared statistics.
void BuildPriceVolume(const STKTICK* deals, int count, const PriceVolumeRange& range, std::uint32_t volumeUnit,
                      std::uint32_t divisor, bool natures, float previousInterest, PriceVolumeStats* out) {
  *out = PriceVolumeStats{};
  if (deals == nullptr || count <= 0) return;
  // The smallest volume that counts: the limit is given in volume units, the deals in raw volume.
  const double least = static_cast<double>(volumeUnit) * range.volLimit;
  double counted = 0;
  double buySum = 0, sellSum = 0, buyVolume = 0, sellVolume = 0;
  std::int64_t nature[kNatureShares] = {};
  const auto add = [&](int k, double v) { nature[k] = static_cast<std::int64_t>(nature[k] + v); };
  for (int i = 0; i < count; ++i) {
    const STKTICK& d = deals[i];
    if (d.volume < least || !DealInRange(d, deals[count - 1], range)) continue;
    const bool buy = d.direction == 0;
    // Both sides share one maximum, so that opposing bars can be drawn to the same scale.
    Add(buy ? out->buy : out->sell, static_cast<std::int32_t>(d.price), d.volume, &out->maxSide);
    (buy ? buySum : sellSum) += static_cast<double>(d.price) * d.volume;
    (buy ? buyVolume : sellVolume) += d.volume;
    Add(out->total, static_cast<std::int32_t>(d.price), d.volume, &out->maxTotal);
    counted = std::floor(counted + d.volume);
    if (!natures) continue;
    // The predecessor is taken from the full list even if the filter skipped it; otherwise the
    // change would also contain that of the skipped deals.
    const float change = d.amount - (i > 0 ? deals[i - 1].amount : previousInterest);
    const double v = d.volume;
    // Open interest unchanged means positions changed hands; a change by the full volume means
    // that both sides opened or both closed.
    if (change == 0) {
      add(buy ? kShareLongChange : kShareShortChange, v);
    } else if (change == d.volume) {
      add(kShareDoubleOpen, v);
    } else if (change == -d.volume) {
      add(kShareDoubleClose, v);
    } else if (change > 0) {
      // A partial rise: a buy of 10 with a change of 4 adds 10 to the long-open share and 10 - 4 =
      // 6 to its part beyond the change. A change larger than the volume adds 0 there.
      add(buy ? kShareLongOpen : kShareShortOpen, v);
      add(buy ? kShareLongOpenBeyond : kShareShortOpenBeyond, std::fabs(v) >= std::fabs(change) ? v - change : 0);
    } else {
      // On a partial fall the change is negative, so it is added instead: a buy of 10 with a
      // change of -4 counts 10 as short closing and 6 beyond the change.
      add(buy ? kShareShortClose : kShareLongClose, v);
      add(buy ? kShareShortCloseBeyond : kShareLongCloseBeyond, std::fabs(v) >= std::fabs(change) ? v + change : 0);
    }
  }
  // Without counted volume there is nothing to divide by, and the shares keep their reset values.
  if (natures && counted > 0)
    for (int k = 0; k < kNatureShares; ++k) out->natures[k] = static_cast<float>(nature[k] / counted * 100.0);
  // Averages are weighted by volume and scaled by the divisor: 10 at 40000 and 30 at 40200 give
  // 40150, shown as 4015 for a divisor of 10. A zero divisor counts as 1.
  const double div = divisor != 0 ? divisor : 1;
  out->buyAverage = buyVolume != 0 ? buySum / buyVolume / div : 0;
  out->sellAverage = sellVolume != 0 ? sellSum / sellVolume / div : 0;
  out->buyVolume = buyVolume;
  out->sellVolume = sellVolume;
}

}  // namespace charts

namespace {

// The y coordinate of the highest axis price; PriceY and the mouse handling both measure from
// here.
constexpr int kBarTop = 36;

// Colour keys count from 1, the array from 0.
COLORREF Key(int key) { return Settings().colors[key - 1]; }

using controls::Line;

// Skips empty or reversed rectangles, so callers can pass bars of zero length.
void Fill(HDC dc, int left, int top, int right, int bottom, COLORREF colour) {
  if (right > left && bottom > top) controls::Fill(dc, left, top, right, bottom, colour);
}

// Text in a row rectangle: left-aligned, right-aligned or at the left edge.
void Text(HDC dc, HFONT font, COLORREF colour, const RECT& row, const std::string& utf8, bool right) {
  // The ANSI text calls take bytes, so measuring and drawing must both use the length of the
  // converted string, not that of the UTF-8 text.
  const std::string gbk = platform::GBK(utf8);
  HGDIOBJ old = SelectObject(dc, font);
  SIZE s{};
  GetTextExtentPoint32A(dc, gbk.c_str(), static_cast<int>(gbk.size()), &s);
  SetTextColor(dc, colour);
  const int x = right ? row.right - s.cx : row.left;
  TextOutA(dc, x, row.top + (row.bottom - row.top - s.cy) / 2, gbk.c_str(), static_cast<int>(gbk.size()));
  SelectObject(dc, old);
}

int TextHeight(HFONT font, const char* utf8) { return TextSize(font, utf8).cy; }

std::string Format(const char* format, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, format, v);
  return buf;
}

}  // namespace

// Maps a price to a pixel row, the highest at kBarTop and the lowest at bottom. With an axis of
// 3900 to 4100 and bottom at 236, 4000 lies at 200 * 0.5 + 36 = 136. The axis ends must differ,
// which the painting methods check before they call it.
int TDrawView::PriceY(std::uint32_t price, int bottom) const {
  const double span = static_cast<double>(PriceAxisHigh) - PriceAxisLow;
  return static_cast<int>(
      std::floor((bottom - kBarTop) * (1.0 - (static_cast<double>(price) - PriceAxisLow) / span) + kBarTop));
}

// Finds the traded price closest to the target: among 100 and 110, a target of 104 gives 100 and
// 107 gives 110. Beyond either end it gives the end price, and 0 when nothing was counted.
int TDrawView::NearestPrice(std::int32_t target) const {
  if (VolumeByPrice.empty()) return 0;
  auto above = VolumeByPrice.lower_bound(target);
  if (above == VolumeByPrice.end()) return std::prev(above)->first;
  if (above == VolumeByPrice.begin()) return above->first;
  auto below = std::prev(above);
  // The lower key wins a tie.
  return target - below->first <= above->first - target ? below->first : above->first;
}

// Recounts from the tick agent's records with the current range settings and replaces every figure
// the box shows. It runs on each full paint, so a changed setting needs only a repaint.
void TDrawView::RebuildPriceVolumeMaps() {
  BuyVolumeByPrice.clear();
  SellVolumeByPrice.clear();
  VolumeByPrice.clear();
  const void* records = nullptr;
  int n = 0;
  // A failed read also sets the count to 0, so the record pointer is not followed.
  if (tickAgent_ < 0 || !CDataAgent::GetData(tickAgent_, &records, &n)) n = 0;
  const STKREAL* quote = charts::QuoteOf(m_Attr.instrument);
  const charts::PriceVolumeRange range{VolLimit, TimeLimit, TimeParam1, TimeParam2};
  charts::PriceVolumeStats stats;
  // Without deals everything starts again from zero: another instrument's
  // numbers must not stay on the box.
  charts::BuildPriceVolume(static_cast<const STKTICK*>(records), n, range, charts::VolumeUnitOf(m_Attr.instrument),
                           charts::DivisorOf(m_Attr.instrument),
                           charts::MarketTypeOf(m_Attr.instrument) == kMarketFutures,
                           quote != nullptr ? quote->prevOpenInterest : 0.0f, &stats);
  BuyVolumeByPrice = std::move(stats.buy);
  SellVolumeByPrice = std::move(stats.sell);
  VolumeByPrice = std::move(stats.total);
  MaxSideVolume = stats.maxSide;
  MaxTotalVolume = stats.maxTotal;
  std::copy(std::begin(stats.natures), std::end(stats.natures), NaturePercents);
  BuyAveragePrice = stats.buyAverage;
  SellAveragePrice = stats.sellAverage;
  BuyVolume = stats.buyVolume;
  SellVolume = stats.sellVolume;
}

// Refreshes the box only while its tab is selected. Without a tick agent it subscribes first and
// paints nothing yet.
void TDrawView::PriceVolumePaint() {
  if (tabChooser_->TabIndex() != 1) return;
  if (tickAgent_ < 0) {
    SubscribeAgent(kAgentTicks);
    return;
  }
  priceVolume_->Repaint();
}

// Paints the box from top to bottom: header, bars, cursor with its detail box, then the
// statistics. The counting comes first because everything below reads its results.
void TDrawView::PaintPriceVolumeBox(HDC dc, int W) {
  RebuildPriceVolumeMaps();
  const bool index = charts::IsIndexClass(m_Attr.instrument);
  // An index has no comparison of sides; the mode is kept but ignored, and applies again with the
  // next instrument that is not one.
  const bool compare = CompareMode != 0 && !index;
  const int H = panel1_->height();
  // Bottom of the bar area: with a panel height of 652 and a ratio of 0.5 it is 300 + 35 = 335.
  // The cursor painting repeats this formula, and the two must agree or the hover line misses the
  // bars.
  const int t = static_cast<int>(std::floor((H - 52) * PricePaneRatio + 35));
  Fill(dc, 0, 0, W, priceVolume_->height(), Key(1));
  SetBkMode(dc, TRANSPARENT);
  const HFONT label = ViewFonts().panel2;
  if (!index) {
    Text(dc, label, Key(31), RECT{30, 2, 150, 17}, "对比模式", false);
    HPEN pen = CreatePen(PS_SOLID, 1, Key(31));
    HGDIOBJ old = SelectObject(dc, pen);
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    Rectangle(dc, 15, 3, 27, 15);
    SelectObject(dc, oldBrush);
    if (compare) {
      // The two strokes of the tick are drawn three times, shifted by one pixel vertically, to
      // make them thicker.
      static const int kTick[6][4] = {{19, 11, 25, 5}, {19, 12, 25, 6},  {19, 10, 25, 4},
                                      {17, 9, 19, 11}, {17, 10, 19, 12}, {17, 8, 19, 10}};
      for (const auto& l : kTick) {
        MoveToEx(dc, l[0], l[1], nullptr);
        LineTo(dc, l[2], l[3]);
      }
    }
    // The pen has to leave the device context before it is deleted.
    SelectObject(dc, old);
    DeleteObject(pen);
  }
  Text(dc, label, Key(31), RECT{W / 2, 2, W / 2 + 100, 17}, "设置统计范围", false);
  Line(dc, W / 2, 15, W / 2 + TextSize(label, "设置统计范围").cx, 15, Key(31));
  Line(dc, 0, 18, W, 18, Key(14));
  if (compare) Line(dc, W / 2, 18, W / 2, t, Key(14));
  Line(dc, 0, t + 1, W, t + 1, Key(14));
  Line(dc, 0, t, W, t, Key(14));
  // Sides are scaled by the larger side's maximum, the plain view by the total, so the longest bar
  // just fills its space.
  const std::int32_t most = compare ? MaxSideVolume : MaxTotalVolume;
  // Equal axis ends would divide by zero in PriceY, and a zero maximum in the bar lengths.
  if (PriceAxisHigh != PriceAxisLow && most != 0) {
    if (compare) {
      for (const auto& [price, volume] : SellVolumeByPrice) {
        const int y = PriceY(static_cast<std::uint32_t>(price), t);
        // With a width of 208 a half has 104 - 4 = 100 pixels, so a price with half the largest
        // volume gets 50. Sells run right from the middle, buys left.
        const int length = static_cast<int>(std::floor(static_cast<double>(volume) / most * (W / 2 - 4)));
        Line(dc, W / 2 + 1, y, W / 2 + 1 + length, y, Key(19));
      }
      for (const auto& [price, volume] : BuyVolumeByPrice) {
        const int y = PriceY(static_cast<std::uint32_t>(price), t);
        const int length = static_cast<int>(std::floor(static_cast<double>(volume) / most * (W / 2 - 4)));
        Line(dc, W / 2 - length, y, W / 2, y, Key(21));
      }
    } else {
      for (const auto& [price, volume] : VolumeByPrice) {
        const int y = PriceY(static_cast<std::uint32_t>(price), t);
        const int length = static_cast<int>(std::floor(static_cast<double>(volume) / most * (W - 4)));
        Line(dc, 0, y, length, y, Key(33));
      }
    }
  }
  // Forgets the last hover price; the cursor painting below sets it again if the mouse points at
  // one.
  HoverPrice = -1;
  PaintPriceVolumeCursor(dc);
  int y = t + 57;
  if (charts::MarketTypeOf(m_Attr.instrument) == kMarketFutures) PaintDealNatureStats(dc, &y);
  PaintSideAverages(dc, y);
}

// Draws the hover line and the detail box with the price and the volumes traded there. The nearest
// traded price is used rather than the exact one, so the line sits on an existing bar.
void TDrawView::PaintPriceVolumeCursor(HDC dc) {
  if (PriceAxisHigh == PriceAxisLow || dc == nullptr) return;
  const int W = priceVolume_->width();
  const int H = panel1_->height();
  const int g = static_cast<int>(std::floor((H - 52) * PricePaneRatio));
  const int t = static_cast<int>(std::floor((H - 52) * PricePaneRatio + 35));
  const double high = PriceAxisHigh, low = PriceAxisLow;
  // A HoverRatio of -1 puts the target one span above the top: on an axis of 3900 to 4100 it is
  // 4300. The detail box then shows the highest price if the prices lie within the axis, and no
  // line is drawn.
  const int nearest = NearestPrice(static_cast<std::int32_t>(std::floor(high - (high - low) * HoverRatio)));
  if (HoverRatio > -1) {
    HPEN pen = CreatePen(PS_SOLID, 1, Key(31));
    HGDIOBJ old = SelectObject(dc, pen);
    // XOR mixes the line with the bars beneath it; the old mode is restored so that later drawing
    // is not mixed too.
    const int rop = SetROP2(dc, R2_XORPEN);
    const int y = PriceY(static_cast<std::uint32_t>(nearest), t);
    MoveToEx(dc, 0, y, nullptr);
    LineTo(dc, W, y);
    SetROP2(dc, rop);
    SelectObject(dc, old);
    DeleteObject(pen);
    HoverPrice = nearest;
  }
  const HFONT label = ViewFonts().panel2;
  const HFONT value = ViewFonts().panel3;
  const int h = TextHeight(label, "测");
  HPEN frame = CreatePen(PS_SOLID, 1, Key(14));
  HBRUSH fill = CreateSolidBrush(Key(1));
  HGDIOBJ oldPen = SelectObject(dc, frame);
  HGDIOBJ oldBrush = SelectObject(dc, fill);
  // The left and right edges lie outside the box, so only the top and bottom lines are seen.
  Rectangle(dc, -1, g + 36, W + 1, g + 2 * h + 66);
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(fill);
  DeleteObject(frame);
  const charts::BoardSource board = Board();
  const RECT row1{3, g + 47, W / 2 - 3, g + h + 47};
  Text(dc, label, Key(31), row1, "价格", false);
  // The sum is taken in 64 bits because two unsigned 32-bit prices could wrap. The colour tells
  // whether the price lies above, below or on the middle of the axis.
  const std::int64_t middle = (static_cast<std::int64_t>(PriceAxisHigh) + PriceAxisLow) / 2;
  const COLORREF priceColour = nearest > middle ? Key(21) : nearest < middle ? Key(19) : Key(33);
  Text(dc, value, priceColour, row1, charts::FormatBoardPrice(board, nearest), true);
  const double unit = charts::VolumeUnitOf(m_Attr.instrument);
  // Looks up the volume at the shown price, 0 if that side has none, and cuts it to whole units:
  // 1250 with a unit of 100 shows 12.
  const auto volumeAt = [&](const std::map<std::int32_t, std::int32_t>& map) {
    const auto it = map.find(nearest);
    return Format("%.0f", std::trunc((it != map.end() ? it->second : 0) / unit));
  };
  const RECT left{3, g + h + 57, W / 2 - 3, g + 2 * h + 57};
  // An index shows a single figure, read from the sell map.
  if (charts::IsIndexClass(m_Attr.instrument)) {
    Text(dc, label, Key(31), left, "成交", false);
    Text(dc, value, Key(33), left, volumeAt(SellVolumeByPrice), true);
  } else {
    Text(dc, label, Key(31), left, "多方成交", false);
    Text(dc, value, Key(21), left, volumeAt(BuyVolumeByPrice), true);
    const RECT right{W / 2 + 3, g + h + 57, W - 3, g + 2 * h + 57};
    Text(dc, label, Key(31), right, "空方成交", false);
    Text(dc, value, Key(19), right, volumeAt(SellVolumeByPrice), true);
  }
}

// Paints four rows of paired shares with bars growing out from the middle. y is both input and
// output: it comes in as the end of the section above and leaves as the closing line, where the
// averages begin.
void TDrawView::PaintDealNatureStats(HDC dc, int* y) {
  const int W = priceVolume_->width();
  const HFONT label = ViewFonts().panel2;
  const HFONT value = ViewFonts().panel3;
  const int h = TextHeight(label, "测");
  const float* p = NaturePercents;
  float most = 0;
  for (int k = 0; k < 8; ++k) most = std::max(most, p[k]);
  // With no shares at all the huge divisor gives every bar length 0 and avoids a division by zero.
  if (most == 0) most = 1e8f;
  // Bars stay in the middle third between the labels: with a width of 240 the longest is 39
  // pixels, so a pair spans 81 to 160 between cells ending at 80 and starting at 160.
  const int half = W / 6 - 1;
  const auto length = [&](float share) { return static_cast<int>(std::floor(half * share / most)); };
  static const struct {
    const char* left;
    int l;
    const char* right;
    int r;
  } kRows[] = {{"多换", charts::kShareLongChange, "空换", charts::kShareShortChange},
               {"双开", charts::kShareDoubleOpen, "双平", charts::kShareDoubleClose},
               {"多开", charts::kShareLongOpen, "空开", charts::kShareShortOpen},
               {"空平", charts::kShareShortClose, "多平", charts::kShareLongClose}};
  int top = *y + 10;
  for (int i = 0; i < 4; ++i, top += h + 10) {
    const auto& r = kRows[i];
    const RECT leftCell{3, top, W / 3, top + h};
    const RECT rightCell{W / 3 * 2, top, W - 3, top + h};
    Text(dc, label, Key(31), leftCell, r.left, false);
    Text(dc, value, Key(33), leftCell, Format("%2.1f%%", p[r.l]), true);
    Text(dc, label, Key(31), rightCell, r.right, true);
    Text(dc, value, Key(33), rightCell, Format("%2.1f%%", p[r.r]), false);
    const int L = length(p[r.l]), R = length(p[r.r]);
    const int mid = W / 2;
    // The first two rows have no part beyond the change, so each bar has one colour.
    if (i < 2) {
      const COLORREF lc = i == 0 ? Key(21) : Key(48), rc = i == 0 ? Key(19) : Key(48);
      Fill(dc, mid - L, top, mid, top + h, lc);
      Fill(dc, mid + 1, top, mid + 1 + R, top + h, rc);
    } else {
      // Opening and closing bars show the part beyond the change of open interest apart.
      const int lBeyond = length(p[i == 2 ? charts::kShareLongOpenBeyond : charts::kShareShortCloseBeyond]);
      const int rBeyond = length(p[i == 2 ? charts::kShareShortOpenBeyond : charts::kShareLongCloseBeyond]);
      // A left bar of 30 pixels with 12 beyond the change gets 18 outer pixels in key 48 and 12
      // inner ones in key 21. If the whole bar lies beyond the change, the outer part is empty and
      // Fill skips it.
      Fill(dc, mid - L, top, mid - lBeyond, top + h, Key(48));
      Fill(dc, mid - std::min(L, lBeyond), top, mid, top + h, Key(21));
      Fill(dc, mid + 1, top, mid + 1 + std::min(R, rBeyond), top + h, Key(19));
      Fill(dc, mid + 1 + rBeyond, top, mid + 1 + R, top + h, Key(48));
    }
  }
  const int lineY = top;  // 10 px below the last row
  Line(dc, 0, lineY, W, lineY, Key(12));
  *y = lineY;
}

// Paints the average price of each side and, below it, their shares of the volume with two
// opposing bars. An index gets one average, taken from the sell figures, and no shares.
void TDrawView::PaintSideAverages(HDC dc, int y) {
  const int W = priceVolume_->width();
  const HFONT label = ViewFonts().panel2;
  const HFONT value = ViewFonts().panel3;
  const int h = TextHeight(label, "测");
  const bool index = charts::IsIndexClass(m_Attr.instrument);
  const charts::BoardSource board = Board();
  const double divisor = charts::DivisorOf(m_Attr.instrument);
  const double middle = (static_cast<double>(PriceAxisHigh) + PriceAxisLow) / 2;
  const auto average = [&](double a, const RECT& cell) {
    // The averages were already divided by the divisor; multiplying it back makes them comparable
    // with the axis prices, which are raw.
    const double raw = a * divisor;
    const COLORREF c = raw > middle ? Key(21) : raw < middle ? Key(19) : Key(33);
    Text(dc, value, c, cell, charts::FormatBoardPrice(board, raw), true);
  };
  int top = y + 10;
  const RECT left{3, top, W / 2 - 3, top + h};
  Text(dc, label, Key(31), left, index ? "均价" : "多方均价", false);
  average(index ? SellAveragePrice : BuyAveragePrice, left);
  if (index) return;
  const RECT right{W / 2 + 3, top, W - 3, top + h};
  Text(dc, label, Key(31), right, "空方均价", false);
  average(SellAveragePrice, right);
  top += h + 10;
  const double sum = BuyVolume + SellVolume;
  // Without volume both shares are 0, and the test on the larger one below then leaves out the
  // bars and their division.
  const double buy = sum > 0 ? BuyVolume / sum * 100 : 0, sell = sum > 0 ? SellVolume / sum * 100 : 0;
  const RECT leftCell{3, top, W / 3, top + h};
  const RECT rightCell{W / 3 * 2, top, W - 3, top + h};
  Text(dc, label, Key(31), leftCell, "多", false);
  Text(dc, value, Key(33), leftCell, Format("%.1f%%", buy), true);
  Text(dc, label, Key(31), rightCell, "空", true);
  Text(dc, value, Key(33), rightCell, Format("%.1f%%", sell), false);
  const double larger = std::max(buy, sell);
  if (larger > 0) {
    const int half = W / 6 - 1;
    // The larger side fills the half and the other is drawn relative to it: for 60 and 40 percent
    // and a half of 40 pixels the bars are 40 and 26 long.
    const int b = static_cast<int>(std::floor(half * (buy / larger)));
    const int s = static_cast<int>(std::floor(half * (sell / larger)));
    Fill(dc, W / 2 - b, top, W / 2, top + h, Key(21));
    Fill(dc, W / 2 + 1, top, W / 2 + 1 + s, top + h, Key(19));
  }
}

// Turns the mouse height into a position on the price axis, 0 at the top and 1 at the bottom, held
// at 1 below the bars. In a pane of 300 pixels, y 186 gives 150 / 300 = 0.5.
void TDrawView::PriceVolumeMouseMove(int /*x*/, int y) {
  if (y < kBarTop) return;
  const int H = panel1_->height();
  const int pane = static_cast<int>(std::floor((H - 52) * PricePaneRatio));
  // A pane without height has no prices to point at.
  if (pane <= 0) return;
  HoverRatio = std::clamp(static_cast<float>(y - kBarTop) / pane, 0.0f, 1.0f);
  const double high = PriceAxisHigh, low = PriceAxisLow;
  const int nearest = NearestPrice(static_cast<std::int32_t>(std::floor(high - (high - low) * HoverRatio)));
  // HoverPrice was set by the last paint, so moving within reach of the same traded price causes
  // no repaint.
  if (nearest != HoverPrice) priceVolume_->Repaint();
}

// Handles the two clickable texts in the header: the comparison switch and the range setting. The
// areas are fixed pixel ranges matching where the painting puts them, so both must be changed
// together. A click elsewhere does nothing.
void TDrawView::PriceVolumeMouseDown(int x, int y) {
  const int W = priceVolume_->width();
  if (x >= 15 && x <= 72 && y >= 2 && y <= 17) {
    CompareMode = CompareMode ? 0 : 1;
  } else if (x >= W / 2 && x <= W / 2 + 78 && y >= 2 && y <= 17) {
    // The dialog edits a copy, so the settings stay as they were unless it is accepted.
    charts::PriceVolumeRange range{VolLimit, TimeLimit, TimeParam1, TimeParam2};
    // The host's modal flag has to be cleared again whether or not the dialog was accepted, so
    // this is done before the result is looked at.
    QuoteHost().SetModalFlag(true);
    const bool accepted = RunPriceVolumeSettingDialog(Handle(), &range);
    QuoteHost().SetModalFlag(false);
    if (accepted) {
      VolLimit = range.volLimit;
      TimeLimit = range.timeLimit;
      TimeParam1 = range.timeParam1;
      TimeParam2 = range.timeParam2;
    }
  } else {
    return;
  }
  // The repaint also recounts the deals, which brings a new range into effect.
  priceVolume_->Repaint();
}

void TDrawView::SetPriceVolumePaneRatio(double ratio) {
  // The old hover position belonged to the former pane height; -1 hides the line until the mouse
  // moves again.
  HoverRatio = -1;
  PricePaneRatio = static_cast<float>(ratio);
  if (priceVolume_->isVisible()) priceVolume_->Repaint();
}
