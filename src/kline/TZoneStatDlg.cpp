/*
 * Computes statistics over a marked range of bars and shows them in a dialog whose two spin
 * controls move the ends of the range. ComputeZoneStats does the arithmetic without any window: it
 * moves each end to an existing bar, then sums the bars between. The dialog's handlers share
 * start_, end_ and result_. Compute expects the times in the reference zone and leaves them in the
 * market's zone, so a handler replaces one end, calls ToReferZone for both and then Compute. When
 * bars are found, the chart gets the range by a posted message.
 */
#include "kline/TZoneStatDlg.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "charts/ChartInstrument.h"
#include "core/FindBarByTime.h"
#include "core/PackedTime.h"
#include "formulaui/DialogKit.h"
#include "market/ReferZoneTable.h"
#include "market/TMarketData.h"
#include "platform/text/GbkQt.h"
#include "platform/windows/MessageQueue.h"

namespace {

// The chart's message for the marked range (the two times as values).
constexpr UINT kSetChartCursor = 2555;
// The market whose bars carry no meaningful volume or amount.
constexpr int kMarketWithoutVolume = 4;

// The dialog created last. The destructor clears it only while it points to the object being
// destroyed, so closing an older dialog does not make IsOpen false for a newer one.
TZoneStatDlg* g_open = nullptr;

using formulaui::Q;

std::string Format(const char* format, double v) {
  char text[64];
  std::snprintf(text, sizeof text, format, v);
  return text;
}

std::string Price(double v, int decimals) {
  char format[16];
  std::snprintf(format, sizeof format, "%%.%df", decimals);
  return Format(format, v);
}

bool ValidTime(PackedTime t) {
  return PackedMonth(t) >= 1 && PackedMonth(t) <= 12 && PackedDay(t) >= 1 && PackedDay(t) <= 31 &&
         PackedHour(t) <= 23 && PackedMinute(t) <= 59;
}

// One minute later or earlier, across the hour and the day; false for a time
// that is not valid.
bool StepMinute(PackedTime* t, int direction) {
  if (!ValidTime(*t)) return false;
  unsigned h = PackedHour(*t), m = PackedMinute(*t);
  PackedTime day = *t & kPackedDateMask;
  if (direction > 0) {
    if (++m == 60) m = 0, ++h;
    if (h == 24) h = 0, day = NextDayValue(day);
  } else {
    // The decrements wrap the unsigned values at 0, but both are overwritten at once: 00:00
    // becomes 23:59 of the day before.
    if (m-- == 0) {
      m = 59;
      if (h-- == 0) {
        h = 23;
        PrevDay(&day);
      }
    }
  }
  *t = day | (h << 6) | m;
  return true;
}

// Kinds below 7 step by minutes, the others by days. A day step that leaves the date unchanged
// counts as failure, which ends the search in FindFrom.
bool StepTime(PackedTime* t, int agentKind, int direction) {
  if (agentKind < 7) return StepMinute(t, direction);
  const PackedTime before = *t;
  if (direction > 0)
    NextDay(t);
  else
    PrevDay(t);
  return *t != before;
}

// Walks *t towards limit until a bar has that time, and leaves the time reached in *t. From 09:28
// to a first bar at 09:31 it takes three minute steps. The limit itself is still looked up; after
// that the result stays negative. Each step is a new lookup, so wide gaps on minute data cost
// many.
int FindFrom(const KLineBar* bars, std::uint32_t count, int agentKind, PackedTime* t, PackedTime limit, int direction) {
  int i = FindBarByTime(bars, static_cast<int>(count), *t);
  while (i < 0 && (direction > 0 ? *t < limit : *t > limit)) {
    if (!StepTime(t, agentKind, direction)) break;
    i = FindBarByTime(bars, static_cast<int>(count), *t);
  }
  return i;
}

std::string AmountText(double s) {
  if (s >= 1e12) return Format("%.2f万亿", s * 1e-12);
  if (s >= 1e8) return Format("%.2f亿", s * 1e-8);
  if (s >= 10000) return Format("%.2f万", s * 1e-4);
  return Format("%8.2f", s);
}

}  // namespace

ZoneStatResult ComputeZoneStats(const KLineBar* bars, std::uint32_t count, int agentKind, const ZoneStatInstrument& in,
                                std::uint32_t start, std::uint32_t end) {
  ZoneStatResult r;
  r.amountLabel = "成交额";
  const bool futures = in.marketType == kMarketFutures || in.marketType == kMarketForeignFutures;
  if (futures) r.amountLabel = "仓差";
  r.foundStart = start;
  r.foundEnd = end;
  r.count = "共0个";
  if (bars == nullptr || count == 0) return r;
  const int i = FindFrom(bars, count, agentKind, &r.foundStart, end, 1);
  const int j = FindFrom(bars, count, agentKind, &r.foundEnd, start, -1);
  // A range without bars, or ends given in the wrong order, leaves first, last and the fields as
  // they were; the dialog tests first for this.
  if (i < 0 || j < 0 || i > j) return r;
  r.first = i;
  r.last = j;
  const KLineBar& a = bars[i];
  const KLineBar& b = bars[j];
  const double d = in.divisor > 0 ? in.divisor : 1;
  const bool settled = (in.marketType == kMarketFutures || in.marketType == kMarketSpot) && agentKind == 7;
  // The change is measured from the first bar's own settlement or close, not from the bar before
  // the range. A base of 1000 and a last close of 1050 give +5.00%; a high of 1100 and a low of
  // 980 give an amplitude of 12.00%.
  const double base = settled && a.settle != 0 ? a.settle : a.close;
  std::uint32_t high = a.high, low = a.low;
  double volume = 0, amount = 0, weighted = 0;
  for (int k = i; k <= j; ++k) {
    high = std::max(high, bars[k].high);
    low = std::min(low, bars[k].low);
    volume += bars[k].volume;
    amount += bars[k].amount;
    // Closes of 10.00 on volume 100 and 11.00 on 300 add up to 4300, and 4300 / 400 gives the
    // average 10.75. The divisor is already applied here, so the average must not be divided
    // again.
    weighted += bars[k].close / d * bars[k].volume;
  }
  const bool noVolume = in.market == kMarketWithoutVolume;
  r.count = "共" + std::to_string(j - i + 1) + "个";
  r.fields[0] = Price(a.open / d, in.decimals);
  r.fields[1] = Price(high / d, in.decimals);
  r.fields[2] = Price(low / d, in.decimals);
  r.fields[3] = Price(b.close / d, in.decimals);
  if (!noVolume) r.fields[4] = Format("%.0f", volume);
  if (futures) {
    // Futures show the last bar's amount minus the first bar's, not the sum, so a single bar gives
    // 0.
    r.fields[5] = Format("%.0f", static_cast<double>(b.amount) - a.amount);
  } else if (!noVolume) {
    r.fields[5] = in.marketType == kMarketSpot ? Format("%.0f", amount) : AmountText(amount);
  }
  if (!noVolume && volume != 0) r.fields[6] = Price(weighted / volume, in.decimals);
  r.fields[7] = Format("%+.2f%%", base != 0 ? (b.close - base) * 100 / base : 0.0);
  r.fields[8] = Format("%.2f%%", base != 0 ? (double(high) - low) * 100 / base : 0.0);
  if (in.hasFinance && in.tradableShares != 0) {
    r.fields[9] = Format("%.2f%%", volume / in.tradableShares);
    r.turnoverSet = true;
  }
  return r;
}

// ---------------------------------------------------------------- the dialog

bool TZoneStatDlg::IsOpen() { return g_open != nullptr; }

// end comes before start in this list and both have the same type, so swapped arguments would
// compile. bars and timeAxis are kept as pointers and must stay valid while the dialog can
// recompute.
TZoneStatDlg::TZoneStatDlg(QWidget* owner, HWND chart, std::uint32_t barCount, std::uint32_t end, std::uint32_t start,
                           const KLineBar* bars, const std::uint32_t* timeAxis, int agentKind, STKPTR instrument)
    : platform::TForm(owner, formulaui::HandleOf(owner)),
      chart_(chart),
      barCount_(barCount),
      start_(start),
      end_(end),
      bars_(bars),
      axis_(timeAxis),
      agentKind_(agentKind),
      instrument_(instrument) {
  g_open = this;
  setObjectName("TZoneStatDlg");
  setFont(formulaui::DialogFont("Tahoma", 12));
  resize(308, 308);
  const STKNAME* name = charts::NameOf(instrument);
  TMarketData* market = charts::MarketOf(instrument);
  info_.market = instrument.market;
  info_.marketType = charts::MarketTypeOf(instrument);
  info_.divisor = charts::DivisorOf(instrument);
  info_.decimals = name != nullptr ? name->decimals : 2;
  info_.hasFinance = market != nullptr && market->Finance() != nullptr;
  if (info_.hasFinance && instrument.index < market->Count())
    info_.tradableShares = market->Finance()[instrument.index].values[5];
  const QString shown =
      name != nullptr ? platform::QStringFromGbk(std::string_view(name->name, strnlen(name->name, sizeof name->name)))
                      : QString();
  setWindowTitle(shown + Q(" 区间统计"));

  auto label = [this](const char* text, int x, int y) {
    auto* l = new QLabel(Q(text), this);
    l->setGeometry(x, y, 64, 20);
    return l;
  };
  label("起始时间", 12, 14);
  XPEdit1 = new controls::TXPEdit(this);
  XPEdit1->setReadOnly(true);
  XPEdit1->setGeometry(78, 12, 190, 21);
  XPUpDown1 = new controls::TXPUpDown(this);
  XPUpDown1->setGeometry(268, 12, 16, 21);
  label("结束时间", 12, 42);
  XPEdit2 = new controls::TXPEdit(this);
  XPEdit2->setReadOnly(true);
  XPEdit2->setGeometry(78, 40, 190, 21);
  XPUpDown2 = new controls::TXPUpDown(this);
  XPUpDown2->setGeometry(268, 40, 16, 21);
  for (controls::TXPUpDown* u : {XPUpDown1, XPUpDown2}) {
    u->Min = -1;
    u->Max = 1;
    u->Wrap = false;
    u->SetPosition(0);
  }
  // Refusing the change leaves the control at 0, between -1 and 1, so a click in either direction
  // can fire again and serves as one step.
  XPUpDown1->OnChanging = [this](QObject*, int position, bool* allow) {
    *allow = false;
    XPUpDown1ChangingEx(position > 0 ? 1 : -1);
  };
  XPUpDown2->OnChanging = [this](QObject*, int position, bool* allow) {
    *allow = false;
    XPUpDown2ChangingEx(position > 0 ? 1 : -1);
  };
  static const char* const kCaptions[10] = {"期初价", "最高价",   "最低价",   "期末价",   "成交量",
                                            "成交额", "加权均价", "区间涨幅", "区间振幅", "区间换手"};
  for (int k = 0; k < 10; ++k) {
    const int x = k % 2 == 0 ? 12 : 152, y = 76 + (k / 2) * 28;
    Labels[k] = label(kCaptions[k], x, y + 2);
    XPPriceEdit[k] = new controls::TXPPriceEdit(this);
    XPPriceEdit[k]->setReadOnly(true);
    XPPriceEdit[k]->setAlignment(Qt::AlignRight);
    XPPriceEdit[k]->setGeometry(x + 64, y, 72, 21);
  }
  Labels[9]->setVisible(info_.hasFinance);
  XPPriceEdit[9]->setVisible(info_.hasFinance);
  Label13 = label("分析周期", 12, 224);
  Label14 = new QLabel(Q("共0个"), this);
  Label14->setGeometry(80, 224, 120, 20);
  XPButton1 = formulaui::NewButton(this, "关闭", 214, 260, 72);
  connect(XPButton1, &QPushButton::clicked, this, [this] { done(IDCANCEL); });
  // Runs last because it writes into the controls created above.
  Compute();
}

TZoneStatDlg::~TZoneStatDlg() {
  if (g_open == this) g_open = nullptr;
}

void TZoneStatDlg::Compute() {
  const char* format = agentKind_ < 7 ? "%04d-%02d-%02d %02d:%02d" : "%04d-%02d-%02d";
  auto text = [format](std::uint32_t t) {
    char s[32];
    std::snprintf(s, sizeof s, format, PackedYear(t), PackedMonth(t), PackedDay(t), PackedHour(t), PackedMinute(t));
    return QString::fromLatin1(s);
  };
  XPEdit1->setText(text(start_));
  XPEdit2->setText(text(end_));
  const int cls = charts::ClassOf(instrument_);
  // Converts the members in place, so a second Compute without ToReferZone in between would shift
  // the times twice.
  FromReferZoneTime(&ReferZones(), instrument_.market, cls, &start_);
  FromReferZoneTime(&ReferZones(), instrument_.market, cls, &end_);
  // Saved because the loop below overwrites field 9 even when no turnover was computed; the old
  // text is then put back.
  const QString turnover = XPPriceEdit[9]->text();
  result_ = ComputeZoneStats(bars_, barCount_, agentKind_, info_, start_, end_);
  Label14->setText(Q(result_.count.c_str()));
  Labels[5]->setText(Q(result_.amountLabel.c_str()));
  for (int k = 0; k < 10; ++k) XPPriceEdit[k]->setText(Q(result_.fields[k].c_str()));
  if (result_.first < 0) return;
  if (!result_.turnoverSet) XPPriceEdit[9]->setText(turnover);
  if (chart_ != 0) PostMessage(chart_, kSetChartCursor, result_.foundStart, result_.foundEnd);
}

// Undoes the conversion made by Compute. Both ends need it although a handler replaces only one,
// because Compute left both in the market's zone.
void TZoneStatDlg::ToReferZone() {
  const int cls = charts::ClassOf(instrument_);
  ToReferZoneTime(&ReferZones(), instrument_.market, cls, &start_);
  ToReferZoneTime(&ReferZones(), instrument_.market, cls, &end_);
}

void TZoneStatDlg::XPUpDown1ChangingEx(int direction) {
  int i = result_.first;
  const int j = result_.last;
  if (i < 0) return;
  // The start has to stay before the end: with j = 5 it moves from 3 to 4 and then stops.
  if (direction == 1 && i + 1 < j) {
    ++i;
  } else if (direction != 1 && i > 0) {
    --i;
  } else {
    return;
  }
  // Takes the time from axis_ at the bar's index, so axis_ and bars_ must run in step.
  start_ = axis_[i];
  ToReferZone();
  Compute();
}

void TZoneStatDlg::XPUpDown2ChangingEx(int direction) {
  const int i = result_.first;
  int j = result_.last;
  if (j < 0) return;
  // The end stops at the newest bar and, going back, one bar after the start: with i = 4 it moves
  // from 6 to 5 and then stops.
  if (direction == 1 && static_cast<std::uint32_t>(j + 1) < barCount_) {
    ++j;
  } else if (direction != 1 && j - 1 > i) {
    --j;
  } else {
    return;
  }
  end_ = axis_[j];
  ToReferZone();
  Compute();
}
