// Small pieces the alarm windows share: UTF-8 captions, an instrument's name
// and code as shown, limits as the grids and edits write them.
#pragma once

#include <QString>
#include <cstdio>
#include <string>

#include "controls/XPButton.h"
#include "market/MarketRecords.h"
#include "platform/text/GbkQt.h"
#include "quotes/AlarmEngine.h"

namespace quotes::alarmkit {

inline QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

// A push button of the alarm windows at (x, y), w x h.
inline controls::TXPButton* NewButton(QWidget* parent, const char* caption, int x = 0, int y = 0, int w = 75,
                                      int h = 25) {
  auto* b = new controls::TXPButton(parent);
  b->setText(Q(caption));
  b->setGeometry(x, y, w, h);
  return b;
}

inline QString NameOf(const STKNAME* n) {
  return n ? platform::QStringFromGbk(std::string_view(n->name, strnlen(n->name, sizeof n->name))) : QString();
}
inline QString CodeOf(const STKNAME* n) { return n ? platform::QStringFromGbk(::CodeOf(*n)) : QString(); }
// "%s(%s)": name(code), the editor's title label.
inline QString TitleOf(const STKPTR& s) {
  const STKNAME* n = AlarmNameRecord(s);
  return NameOf(n) + "(" + CodeOf(n) + ")";
}

// A price with the instrument's decimals.
inline QString PriceText(double value, int decimals) {
  char format[16], text[64];
  std::snprintf(format, sizeof format, "%%.%df", decimals);
  std::snprintf(text, sizeof text, format, value);
  return QString::fromLatin1(text);
}
inline QString VolumeText(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.0f", value);
  return QString::fromLatin1(text);
}
inline int DecimalsOf(const STKPTR& s) {
  const STKNAME* n = AlarmNameRecord(s);
  return n ? n->decimals : 2;
}
// The limit's text (a price with decimals, a volume whole); empty when off.
inline QString LimitText(const AlarmData& a, int limit) {
  if (!AlarmLimitOn(a.limits[limit])) return {};
  return limit <= kLimitLower ? PriceText(a.limits[limit], DecimalsOf(a.instrument)) : VolumeText(a.limits[limit]);
}

}  // namespace quotes::alarmkit
