// Small pieces the trading session's files share: UTF-8 text to and from
// the widgets, fixed-size record fields, plain numbers and prices as the
// order panels read and show them, the panels' notes, and the main window's
// messages the session posts. Only the session's own files include it.
#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QString>
#include <QWidget>
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/windows/WinMessages.h"
#include "trade/TradeSession.h"
#include "tradeui/OrderPricing.h"

namespace tradeui::sessionkit {

inline QString Q(const std::string& utf8) { return QString::fromStdString(utf8); }
inline std::string S(const QString& q) { return q.toStdString(); }
inline std::string Field(const char* text, std::size_t size) { return std::string(text, strnlen(text, size)); }

// A plain decimal above `floor` (its value in *value when given).
inline bool NumberAbove(const std::string& text, double floor, double* value = nullptr) {
  double v = 0;
  if (!ParsePlainDecimal(text, &v)) return false;
  if (value) *value = v;
  return v > floor;
}

inline std::string PlainPrice(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", std::clamp(decimals, 0, 8), value + (value >= 0 ? 0.000001 : -0.000001));
  return text;
}

inline void SetNote(QLabel* note, const std::string& utf8, TextColor color) {
  note->setStyleSheet(color == TextColor::kRed    ? "color:rgb(255,0,0);"
                      : color == TextColor::kBlue ? "color:rgb(0,0,255);"
                                                  : "");
  note->setText(Q(utf8));
}

inline std::string Formatted(const char* format, long long value) {
  char text[160];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// Writes a field the trader may be in only when its text changes: the same
// text written again drops his selection and moves his caret to the end, so a
// quote arriving as he selects the price word makes his digits follow it.
inline void Refill(QLineEdit* field, const QString& text) {
  if (field->text() != text) field->setText(text);
}

// A quote's rewrite of a field, left out while the trader has text of it
// selected or is typing in it: the rewrite would drop his selection, and
// what he types next would join the new text.
inline void RefillFromQuote(QLineEdit* field, const QString& text) {
  if (field->hasSelectedText() || (field->hasFocus() && field->isModified())) return;
  Refill(field, text);
}

inline bool Inside(const QWidget* w, const QWidget* ancestor) {
  return w != nullptr && (w == ancestor || ancestor->isAncestorOf(w));
}

// The largest volume of the standard and keyboard panels, and of the fast row.
inline constexpr int kVolumeMax = 32767;
inline constexpr int kFastVolumeMax = 100;

// The main window's messages: the trade contracts changed; the page's
// instruments may have changed, so the subscription follows.
inline constexpr UINT kUmTradeContractsMsg = 2565;
inline constexpr UINT kUmResubscribe = 2626;

}  // namespace tradeui::sessionkit
