#include "kline/TTechText.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "core/PackedTime.h"
#include "formula/VxIndex.h"
#include "formula/VxIndexVariable.h"
#include "formulaui/IndexPaintHost.h"
#include "formulaui/IndexPane.h"
#include "market/MarketRecords.h"
#include "market/UtilSettings.h"
#include "platform/text/GbkCodec.h"

namespace {

// A fixed-size text field of a record, up to its first NUL or its end.
template <std::size_t N>
std::string Field(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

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
  for (int i = static_cast<int>(std::min<std::uint32_t>(indicator.paramCount, kMaxIndexParams)) - 1; i >= 0; --i) {
    if (strncasecmp(indicator.params[i].name, param.c_str(), sizeof indicator.params[i].name) == 0 &&
        strnlen(indicator.params[i].name, sizeof indicator.params[i].name) == param.size()) {
      if (prefix) *prefix = std::string(name, first);
      return i;
    }
  }
  return -1;
}

bool TitledStyle(std::uint8_t style) { return !(style >= kStyleKStick && style <= kStylePointFigure) && style < 12; }

}  // namespace

std::string PeriodLabel(int period, int cycleN) {
  static const char* const kLabels[] = {"即时", "1分",  "3分",  "任意分", "5分",  "15分",  "30分", "60分",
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

void ApplyPaneMargins(int h, bool reversed, double& low, double& high) {
  double t = reversed ? 0.03 : 0.02;
  double b = reversed ? 0.02 : 0.03;
  if (h > 0) {
    const double minTop = reversed ? 14 : 7, minBottom = reversed ? 7 : 14;
    if (h * t < minTop) t = minTop / h;
    if (h * b < minBottom) b = minBottom / h;
  }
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
  unsigned previousKey = 0;
  int lastLeft = -65535, lastWidth = 0;
  unsigned lastUnit = 0;  // year (day-based) or month of the last label
  const std::uint64_t end = std::min<std::uint64_t>(count, std::uint64_t{first} + visible);
  for (std::uint64_t p = std::uint64_t{first} + 1; p < end; ++p) {
    const PackedTime t = times[p];
    const unsigned key = dayBased ? PackedYear(t) * 100 + PackedMonth(t) : PackedMonth(t) * 100 + PackedDay(t);
    if (key == previousKey) continue;
    previousKey = key;
    const int x = plotLeft + static_cast<int>(static_cast<double>(p - first) * pitch + gap + width * 0.5);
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
    lastUnit = unit;
  }
  return labels;
}

std::vector<TitlePiece> PaneTitlePieces(const CVxIndex& indicator, std::int32_t bar) {
  std::vector<TitlePiece> pieces;
  const COLORREF plain = Settings().colors[13 - 1];
  bool hideName = false;
  for (const CVxIndexVariable* v = indicator.variables.get(); v != nullptr; v = v->next.get())
    if (TitledStyle(v->style) && v->name[0] != '\0' && NamedParameter(indicator, v->name, nullptr) >= 0)
      hideName = true;
  if (!hideName) {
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
    pieces.push_back(TitlePiece{name, plain, 5});
  }
  for (const CVxIndexVariable* v = indicator.variables.get(); v != nullptr; v = v->next.get()) {
    if (!(v->flags & kVarOutput) || !TitledStyle(v->style)) continue;
    if ((v->flags & kVarColourIsSlot) && static_cast<int>(v->colour) == SchemeSlot(1)) continue;
    const double value =
        bar >= 0 && static_cast<std::uint32_t>(bar) < indicator.barsComputed ? v->GetValue(static_cast<std::uint32_t>(bar)) : 0;
    std::string text;
    const std::string name = Field(v->name);
    if (!name.empty()) {
      std::string prefix;
      const int p = NamedParameter(indicator, name.c_str(), &prefix);
      std::string shown = name;
      if (p >= 0) {
        char number[40];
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
