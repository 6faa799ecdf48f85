/*
 * Turns K-line chart data into finished strings, colours and label positions for the drawing code.
 * Numbers mostly go through Format, which builds a printf pattern with the wanted decimals and
 * then applies it; indicator titles share NameWithParams and NamedParameter. Prices arrive as raw
 * integers, are compared raw to choose colours, and are divided by the instrument's divisor for
 * display. Literals are UTF-8 and pass through platform::GBK on the way out, except in
 * PeriodLabel, which returns UTF-8. The functions keep no state between calls; some read the
 * colour table from Settings().
 */
#include "kline/TTechText.h"

#include <strings.h>
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/ChartUtilities.h"
#include "core/PackedTime.h"
#include "formula/VxIndex.h"
#include "formula/VxIndexVariable.h"
#include "formulaui/IndexPaintHost.h"
#include "formulaui/IndexPane.h"
#include "kline/COverlappedStock.h"
#include "market/MarketRecords.h"
#include "market/UtilSettings.h"
#include "platform/text/GbkCodec.h"

namespace {

// A fixed-size text field of a record, up to its first NUL or its end.
template <std::size_t N>
std::string Field(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

// Works in two passes, because the format is a template for another format: "%%.%if " with 2
// decimals first becomes "%.2f " and then prints 3.14159 as "3.14 ". The clamp keeps the built
// pattern short enough for its 16 bytes.
std::string Format(const char* format, double value, int decimals) {
  char pattern[16];
  std::snprintf(pattern, sizeof pattern, format, std::clamp(decimals, 0, 10));
  char text[64];
  std::snprintf(text, sizeof text, pattern, value);
  return text;
}

// The parameter a name of the form prefix_P_rest refers to, or -1; prefix
// gets the part before the first underscore.
int NamedParameter(const CVxIndex& indicator, const char* name, std::string* prefix) {
  const char* first = std::strchr(name, '_');
  if (first == nullptr) return -1;
  const char* second = std::strchr(first + 1, '_');
  if (second == nullptr || second == first + 1) return -1;
  const std::string param(first + 1, second);
  // Searches from the last parameter down, so if two share a name the later one wins.
  for (int i = static_cast<int>(std::min<std::uint32_t>(indicator.paramCount, kMaxIndexParams)) - 1; i >= 0; --i) {
    // strncasecmp stops at the field size, so a longer text that merely begins with a full field
    // would pass; the length comparison rules that out.
    if (strncasecmp(indicator.params[i].name, param.c_str(), sizeof indicator.params[i].name) == 0 &&
        strnlen(indicator.params[i].name, sizeof indicator.params[i].name) == param.size()) {
      if (prefix) *prefix = std::string(name, first);
      return i;
    }
  }
  return -1;
}

// "NAME(p1,p2)" with the parameters' current values, the name alone without any.
std::string NameWithParams(const CVxIndex& indicator) {
  std::string name = Field(indicator.name);
  const std::uint32_t params = std::min<std::uint32_t>(indicator.paramCount, kMaxIndexParams);
  if (params > 0) {
    name += "(";
    for (std::uint32_t i = 0; i < params; ++i) {
      char value[40];
      std::snprintf(value, sizeof value, "%.0f,", indicator.params[i].current);
      name += value;
    }
    name.back() = ')';
  }
  return name;
}

// Decides which outputs take part in a title. The test relies on the numeric order of the styles,
// so a style inserted into the run changes the answer.
bool TitledStyle(std::uint8_t style) { return !(style >= kStyleKStick && style <= kStylePointFigure) && style < 12; }

}  // namespace

// Codes 3 and 12 are answered before the table is read, so its entries there only keep the later
// indexes aligned: 8 stays 日线 and 13 stays 120分. An unknown code gives an empty text.
std::string PeriodLabel(int period, int cycleN) {
  static const char* const kLabels[] = {"即时", "1分",  "3分",  "任意分", "5分",    "15分",  "30分", "60分",
                                        "日线", "周线", "月线", "季线",   "任意天", "120分", "240分"};
  if (period == 3) return std::to_string(cycleN) + "分";
  if (period == 12) return std::to_string(cycleN) + "天";
  if (period < 0 || period >= static_cast<int>(std::size(kLabels))) return "";
  return kLabels[period];
}

std::string ChartTitle(const STKNAME& instrument, const std::string& periodGbk, ExRightsMode adjust) {
  std::string text = Field(instrument.name) + "(" + Field(instrument.code) + ")<" + periodGbk;
  if (adjust == ExRightsMode::kForward) text += " " + platform::GBK("前复权");
  if (adjust == ExRightsMode::kBackward) text += " " + platform::GBK("后复权");
  return text + ">";
}

// t and b are shares of the final, widened range, so the old range is divided by 1 - t - b. With h
// = 200, not reversed, 2 % is 4 px and is raised to 7 (0.035), 3 % is 6 px and is raised to 14
// (0.07); a range of 10 to 18.95 gets span 10 and becomes 9.3 to 19.3.
void ApplyPaneMargins(int h, bool reversed, double& low, double& high) {
  double t = reversed ? 0.03 : 0.02;
  double b = reversed ? 0.02 : 0.03;
  if (h > 0) {
    const double minTop = reversed ? 14 : 7, minBottom = reversed ? 7 : 14;
    if (h * t < minTop) t = minTop / h;
    if (h * b < minBottom) b = minBottom / h;
  }
  // At h = 20 the minimums alone need 21 px and the shares add up to 1.05; dropping both keeps the
  // divisor below positive.
  if (t + b >= 1) t = b = 0;
  const double span = (high - low) / (1 - t - b);
  high += t * span;
  low -= b * span;
}

std::vector<AxisLabel> TimeAxisLabels(const std::uint32_t* times, std::uint32_t count, std::uint32_t first,
                                      std::uint32_t visible, bool dayBased, int plotLeft, int plotRight, double width,
                                      double gap, const std::function<int(const std::string&)>& measure) {
  std::vector<AxisLabel> labels;
  const double pitch = width + gap;
  // 0 equals no real date key, so the first position examined counts as a change.
  unsigned previousKey = 0;
  int lastLeft = -65535, lastWidth = 0;
  unsigned lastUnit = 0;  // year (day-based) or month of the last label
  const std::uint64_t end = std::min<std::uint64_t>(count, std::uint64_t{first} + visible);
  for (std::uint64_t p = std::uint64_t{first} + 1; p < end; ++p) {
    const PackedTime t = times[p];
    const unsigned key = dayBased ? PackedYear(t) * 100 + PackedMonth(t) : PackedMonth(t) * 100 + PackedDay(t);
    if (key == previousKey) continue;
    // Stored before the spacing tests, so a month or day rejected there is dropped and not retried
    // at its next bar.
    previousKey = key;
    const int x = plotLeft + static_cast<int>(static_cast<double>(p - first) * pitch + gap + width * 0.5);
    // The distance runs from the last label's left edge to this bar's centre; the start value
    // -65535 lets the first label through.
    if (x - lastLeft <= std::max(lastWidth + 10, 70)) continue;
    char text[16];
    const unsigned unit = dayBased ? PackedYear(t) : PackedMonth(t);
    if (dayBased) {
      if (unit == lastUnit)
        std::snprintf(text, sizeof text, "%02u", PackedMonth(t));
      else
        std::snprintf(text, sizeof text, "%u%02u", PackedYear(t), PackedMonth(t));
    } else if (unit == lastUnit) {
      std::snprintf(text, sizeof text, "%02u", PackedDay(t));
    } else {
      std::snprintf(text, sizeof text, "%02u%02u", PackedMonth(t), PackedDay(t));
    }
    const int w = measure(text);
    const int left = std::max(x - w / 2, plotLeft + 2);
    if (left + w >= plotRight) continue;
    labels.push_back(AxisLabel{left, text});
    lastLeft = left;
    lastWidth = w;
    // Only a placed label updates the unit, so when the January label is skipped, the next one
    // placed still shows its year.
    lastUnit = unit;
  }
  return labels;
}

// The variables are walked twice because the name piece has to come first, and whether it appears
// depends on the outputs' names.
std::vector<TitlePiece> PaneTitlePieces(const CVxIndex& indicator, std::int32_t bar) {
  std::vector<TitlePiece> pieces;
  const COLORREF plain = Settings().colors[13 - 1];
  bool hideName = false;
  for (const CVxIndexVariable* v = indicator.variables.get(); v != nullptr; v = v->next.get())
    if (TitledStyle(v->style) && v->name[0] != '\0' && NamedParameter(indicator, v->name, nullptr) >= 0)
      hideName = true;
  if (!hideName) {
    pieces.push_back(TitlePiece{NameWithParams(indicator), plain, 5});
  }
  for (const CVxIndexVariable* v = indicator.variables.get(); v != nullptr; v = v->next.get()) {
    if (!(v->flags & kVarOutput) || !TitledStyle(v->style)) continue;
    if ((v->flags & kVarColourIsSlot) && static_cast<int>(v->colour) == SchemeSlot(1)) continue;
    // The limit is barsComputed and not the chart's bar count, so bars the indicator has not
    // reached show 0.
    const double value = bar >= 0 && static_cast<std::uint32_t>(bar) < indicator.barsComputed
                             ? v->GetValue(static_cast<std::uint32_t>(bar))
                             : 0;
    std::string text;
    const std::string name = Field(v->name);
    if (!name.empty()) {
      std::string prefix;
      const int p = NamedParameter(indicator, name.c_str(), &prefix);
      std::string shown = name;
      if (p >= 0) {
        char number[40];
        // The name MA_N_X with N = 5 is shown as MA5. Adding 0.1 lifts a half: 2.5 prints as 3
        // here, while the plain %.0f in NameWithParams rounds it to the even 2.
        std::snprintf(number, sizeof number, "%.0f", indicator.params[p].current + 0.1);
        shown = prefix + number;
      }
      text = shown + ":" + Format("%%.%if ", value, v->precision);
    } else {
      text = Format("%%.%if ", value, v->precision);
    }
    const bool ownColour = v->style == kStyleLine || v->style == kStyleCircleDot || v->style == kStyleSslInternal;
    pieces.push_back(TitlePiece{text, ownColour ? OutputColour(v->flags, v->colour) : plain, 0});
  }
  return pieces;
}

// The main indicator's first variable is read as the spread and the second as the ratio, so their
// order in the list matters. The line ends early at whatever is missing: no main or first gives no
// pieces, no variable gives only the heading.
std::vector<TitlePiece> ArbitrageTitlePieces(const ArbitrageTitleInput& in) {
  std::vector<TitlePiece> pieces;
  if (in.main == nullptr || in.first == nullptr) return pieces;
  const COLORREF plain = Settings().colors[12];
  static const char* const kItems[] = {"开盘价", "最高价", "最低价", "收盘价"};
  const std::string first = Field(in.first->name);
  const std::string second = in.second != nullptr ? Field(in.second->name) : std::string();
  pieces.push_back(TitlePiece{Field(in.main->name) + "(" + platform::GBK(kItems[std::clamp(in.dataItem, 0, 3)]) + ") " +
                                  first + (in.mode == kSpreadRatio ? "/" : "-") + second,
                              plain, 10});
  const CVxIndexVariable* spreadLine = in.main->variables.get();
  if (spreadLine == nullptr) return pieces;
  const bool has = in.bar >= 0 && static_cast<std::uint32_t>(in.bar) < in.main->barsComputed;
  const auto valueText = [](double v, int cap) {
    return Format("%%.%if ", v, std::min(std::clamp(CountDecimalPlaces(v), 0, 4), cap));
  };
  const auto lineColour = [&](const CVxIndexVariable& line) {
    return line.style == 0 || line.style == 3 || line.style == 11 ? OutputColour(line.flags, line.colour) : plain;
  };
  // A difference is shown with no more decimals than the finer-priced of the two instruments has;
  // a ratio may use 4.
  const int decimals = std::max<int>(in.first->decimals, in.second != nullptr ? in.second->decimals : 0);
  const double spread = has ? spreadLine->GetValue(static_cast<std::uint32_t>(in.bar)) : 0;
  pieces.push_back(
      TitlePiece{valueText(spread, in.mode == kSpreadRatio ? 4 : std::min(decimals, 4)), lineColour(*spreadLine), 10});
  const CVxIndexVariable* ratioLine = spreadLine->next.get();
  if (in.mode != kSpreadBoth || ratioLine == nullptr || in.second == nullptr) return pieces;
  pieces.push_back(TitlePiece{first + "/" + second, plain, 2});
  double ratio = 0;
  // The ratio line is stored stretched onto the spread's scale and is mapped back linearly: with a
  // spread of 0 to 10 and a ratio of 1.0 to 1.2, a stored 5 gives 1.1. An empty spread range would
  // divide by zero, so the ratio stays 0.
  if (has && in.spreadMax > in.spreadMin) {
    const double v = ratioLine->GetValue(static_cast<std::uint32_t>(in.bar));
    ratio = in.ratioMin + (v - in.spreadMin) / (in.spreadMax - in.spreadMin) * (in.ratioMax - in.ratioMin);
  }
  pieces.push_back(TitlePiece{valueText(ratio, 4), lineColour(*ratioLine), 0});
  return pieces;
}

// The unit is chosen before rounding, so 99999999 reads 10000.00万 while 123456789 reads 1.23亿.
// Negative amounts fall to the last branch and get no unit.
std::string AmountText(double a) {
  char text[64];
  if (a >= 1e12) {
    std::snprintf(text, sizeof text, "%.2f万亿", a * 1e-12);
  } else if (a >= 1e8) {
    std::snprintf(text, sizeof text, "%.2f亿", a * 1e-8);
  } else if (a >= 10000) {
    std::snprintf(text, sizeof text, "%.2f万", a * 1e-4);
  } else {
    std::snprintf(text, sizeof text, "%8.2f", a);
  }
  return platform::GBK(text);
}

DataWindowContent FillDataWindow(const DataWindowInput& in) {
  DataWindowContent c;
  const int type = in.marketType;
  c.amountCaption = platform::GBK(type == 2 || type == 7 ? "持    仓" : type == 8 ? "订 货 量" : "成交金额");
  const bool dayChart = in.period == 8;
  c.settlementRows = type == 2 && dayChart;
  // The caption and the settlement flag are already set here, so they stay correct when the next
  // line returns without a bar.
  for (DataWindowValue& v : c.values) v.text = "------";
  if (in.bars == nullptr || in.bar < 0 || static_cast<std::uint32_t>(in.bar) >= in.barCount) return c;
  const KLineBar& b = in.bars[in.bar];
  const double divisor = in.divisor > 0 ? in.divisor : 1;
  const int decimals = std::clamp(in.decimals, 0, 10);

  // The reference stays in raw units like the bar's prices; only the change is divided, and the
  // percentage multiplies the divisor back in. Close 1050 after 1000 with divisor 100 gives a
  // change of 0.50 and 5 %. The oldest bar has no predecessor and keeps reference 0.
  std::uint32_t reference = 0;
  double change = 0, percent = 0;
  if (in.bar > 0) {
    const KLineBar& prev = in.bars[in.bar - 1];
    reference = prev.close;
    // Types 2 and 8 measure a day's change from the previous settlement and fall back to the
    // previous close when none is recorded.
    if ((type == 2 || type == 8) && dayChart && prev.settle != 0) reference = prev.settle;
    change = (double(b.close) - reference) / divisor;
    percent = reference != 0 ? change * divisor * 100 / reference : 0;
  }
  // Today's bar on the day chart follows the live quote's reference.
  if (dayChart && in.quote != nullptr && in.tradingDate != 0 &&
      (in.tradingDate & kPackedDateMask) == (b.time & kPackedDateMask)) {
    const STKREAL& q = *in.quote;
    // The new reference also decides the colours of the price rows, which are compared with it
    // further down.
    reference = type == 2 ? q.prevSettle : q.prevClose;
    change = (double(q.last) - reference) / divisor;
    // A quote without its reference yet gives 0 %, never a division by 0.
    percent = reference != 0 ? (double(q.last) - reference) * 100 / reference : 0;
  }
  const auto colourOf = [&](std::uint32_t v) {
    return reference == 0 ? (v != 0 ? 21 : 20) : UpDownColorIndex(v, reference);
  };
  const auto priceText = [&](double v) { return Format("%%.%df", v, decimals); };

  char date[32];
  if (in.period >= 8 && in.period <= 12) {
    std::snprintf(date, sizeof date, "%04u%02u%02u", PackedYear(b.time), PackedMonth(b.time), PackedDay(b.time));
  } else {
    const std::uint32_t t = in.labelTime != 0 ? in.labelTime : b.time;
    std::snprintf(date, sizeof date, "%02u%02u%02u%02u", PackedMonth(t), PackedDay(t), PackedHour(t), PackedMinute(t));
  }
  c.values[kDwDate] = {date, 31};
  const int closeColour = colourOf(b.close);
  // The currency factor scales the change and the prices, but not the percentage, which is a
  // ratio, nor the colours, which compare raw prices.
  c.values[kDwChange] = {Format("%%+.%df", change * in.factor, decimals), closeColour};
  char pct[32];
  std::snprintf(pct, sizeof pct, "%+.2f%%", percent);
  c.values[kDwPercent] = {pct, closeColour};
  c.values[kDwClose] = {priceText(b.close / divisor * in.factor), closeColour};
  c.values[kDwOpen] = {priceText(b.open / divisor * in.factor), colourOf(b.open)};
  c.values[kDwHigh] = {priceText(b.high / divisor * in.factor), colourOf(b.high)};
  c.values[kDwLow] = {priceText(b.low / divisor * in.factor), colourOf(b.low)};
  char volume[32];
  std::snprintf(volume, sizeof volume, "%.0f", double(b.volume));
  c.values[kDwVolume] = {volume, 33};
  if (type == 2 || type == 7 || type == 8) {
    std::snprintf(volume, sizeof volume, "%.0f", double(b.amount));
    c.values[kDwAmount] = {volume, 33};
  } else {
    c.values[kDwAmount] = {AmountText(b.amount), 33};
  }
  if (type == 2) c.values[kDwSettle] = {priceText(b.settle / divisor * in.factor), colourOf(b.settle)};
  return c;
}

std::string HistoryHeader(int column, int marketType) {
  static const char* const kHeaders[kHistoryColumns] = {"时间", "开", "高", "低", "收", "成交量", "成交额"};
  if (column < 0 || column >= kHistoryColumns) return {};
  if (column == 6 && marketType == 2) return platform::GBK("持仓量");
  if (column == 6 && marketType == 8) return platform::GBK("订货量");
  return platform::GBK(kHeaders[column]);
}

HistoryCell HistoryCellAt(const HistoryTableInput& in, int column, int row) {
  HistoryCell cell;
  if (in.bars == nullptr || row < 1 || static_cast<std::uint32_t>(row) > in.barCount) return cell;
  // Rows count from 1 under the header, so row r shows bars[r - 1] and the bar before it is bars[r
  // - 2].
  const KLineBar& b = in.bars[row - 1];
  char text[64];
  switch (column) {
    case 0: {
      cell.align = 1;
      if (in.period >= 8 && in.period <= 12) {
        std::snprintf(text, sizeof text, "%02u-%02u-%02u", PackedYear(b.time), PackedMonth(b.time), PackedDay(b.time));
      } else {
        const std::uint32_t t = in.shownTime ? in.shownTime(b.time) : b.time;
        std::snprintf(text, sizeof text, "%02u-%02u %02u:%02u", PackedMonth(t), PackedDay(t), PackedHour(t),
                      PackedMinute(t));
      }
      cell.text = text;
      return cell;
    }
    case 1:
    case 2:
    case 3:
    case 4: {
      // Each price is coloured against the previous close in raw units; settlement prices play no
      // part in this table.
      const std::uint32_t v = column == 1 ? b.open : column == 2 ? b.high : column == 3 ? b.low : b.close;
      // The first bar has no close before it: flat.
      cell.colour = row == 1 ? 20 : UpDownColorIndex(v, in.bars[row - 2].close);
      cell.text = Format("%%-8.%df", v / (in.divisor > 0 ? in.divisor : 1), in.decimals);
      return cell;
    }
    case 5:
      // A record without a volume unit shows the raw volume.
      std::snprintf(text, sizeof text, "%8.0f", double(b.volume) / (in.volumeUnit != 0 ? in.volumeUnit : 1));
      cell.text = text;
      return cell;
    case 6:
      // Types 1 and 6 show the amount in units of 10000 without a suffix: 2500000 reads 250.00,
      // padded to width 8.
      if (in.marketType == 1 || in.marketType == 6) {
        std::snprintf(text, sizeof text, "%8.2f", double(b.amount) * 1e-4);
      } else {
        std::snprintf(text, sizeof text, "%8.0f", double(b.amount));
      }
      cell.text = text;
      return cell;
    default:
      return cell;
  }
}

std::string CursorDateLabel(std::uint32_t t, bool minutePeriod) {
  char text[48];
  if (minutePeriod) {
    std::snprintf(text, sizeof text, "%02u-%02u %02u:%02u", PackedMonth(t), PackedDay(t), PackedHour(t),
                  PackedMinute(t));
    return text;
  }
  static const char* const kDays[] = {"日", "一", "二", "三", "四", "五", "六"};
  // A weekday outside 0 to 6 would index past kDays and falls back to entry 0.
  const int wd = PackedDayOfWeek(t);
  std::snprintf(text, sizeof text, "%u-%02u-%02u(%s)", PackedYear(t), PackedMonth(t), PackedDay(t),
                kDays[wd >= 0 && wd < 7 ? wd : 0]);
  return platform::GBK(text);
}

// The top 17 px lie outside the scale. With top 0, bottom 117 and a range of 10 to 20, y = 67 is
// halfway and gives 15; reversed, y = 17 gives low. A y outside the plot extrapolates, and a pane
// with no height left gives low.
double ValueAtY(int y, int top, int bottom, double low, double high, bool reversed) {
  const int h = bottom - top - 17;
  if (h <= 0) return low;
  return reversed ? low + double(y - top - 17) / h * (high - low) : low + double(bottom - y) / h * (high - low);
}

std::vector<TitlePiece> StatusLinePieces(const STKREAL& q, const STKNAME& instrument, int marketType, int hour) {
  const double divisor = instrument.priceDivisor != 0 ? instrument.priceDivisor : 1;
  const int decimals = std::clamp<int>(instrument.decimals, 0, 10);
  const std::uint32_t ref = marketType == 2 ? q.prevSettle : q.prevClose;
  const auto colour = [&](std::uint32_t v) { return Settings().colors[UpDownColorIndex(v, ref) - 1]; };
  const COLORREF label = Settings().colors[29];
  const auto price = [&](std::uint32_t v) {
    return v == 0 ? std::string("---") : Format("%%.%df", v / divisor, decimals);
  };
  std::vector<TitlePiece> pieces;
  // The low 17 bits are taken as seconds, of which only the minute and second parts are used: 3725
  // gives 02 and 05. The hour comes from the caller because it depends on the zone.
  const std::uint32_t seconds = q.changeTime & 0x1FFFFu;
  char head[48];
  std::snprintf(head, sizeof head, "[%02d:%02u:%02u] 最新:", hour, seconds / 60 % 60, seconds % 60);
  pieces.push_back({platform::GBK(head), label, 0});
  std::string last = "---";
  if (q.last != 0 && ref != 0) {
    char pattern[32], text[64];
    // The four percent signs halve in each of the two passes: with 2 decimals the pattern becomes
    // %.2f %+.2f%% and the text ends in a single %.
    std::snprintf(pattern, sizeof pattern, "%%.%df %%+.2f%%%%", decimals);
    std::snprintf(text, sizeof text, pattern, q.last / divisor, (double(q.last) - ref) * 100.0 / ref);
    last = text;
  }
  pieces.push_back({last, colour(q.last), 8});
  const auto pair = [&](const char* caption, std::uint32_t v) {
    pieces.push_back({platform::GBK(caption), label, 0});
    pieces.push_back({price(v), colour(v), 8});
  };
  pair("今开:", q.open);
  pair("最高:", q.high);
  pair("最低:", q.low);
  pair(marketType == 2 ? "昨结:" : "昨收:", ref);
  return pieces;
}

std::string OverlayHeading(const CVxIndex& main) { return NameWithParams(main) + platform::GBK("  叠加 "); }
