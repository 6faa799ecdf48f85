/*
 * Converts between what the formula dialogs show and what the code behind them holds: fonts,
 * captions, numbers and text positions. NumberText and EntryNumber form a pair, so a finite number
 * written by one must stay readable by the other. The functions keep no state and can be called in
 * any order.
 */
#include "formulaui/DialogKit.h"

#include <QWidget>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>

#include "controls/PlainNumbers.h"
#include "controls/XPButton.h"
#include "platform/painting/GdiObject.h"
#include "platform/text/GbkCodec.h"
#include "platform/text/GbkQt.h"
#include "platform/windows/Window.h"

namespace formulaui {

QFont DialogFont(const char* faceUtf8, int pixelHeight) {
  LOGFONTA description{};
  // A negative height asks for the character height without the internal leading.
  description.lfHeight = -pixelHeight;
  description.lfWeight = 400;
  description.lfCharSet = 134;  // GB2312
  const std::string face = platform::GBK(faceUtf8);
  // The record starts zeroed and the last byte is left alone, so a long face name is cut but still
  // terminated.
  std::strncpy(description.lfFaceName, face.c_str(), sizeof description.lfFaceName - 1);
  return platform::FontFromDescription(description);
}

controls::TXPButton* NewButton(QWidget* parent, const char* captionUtf8, int x, int y, int width) {
  // The parent widget owns the button and deletes it.
  auto* b = new controls::TXPButton(parent);
  b->setText(Q(captionUtf8));
  b->setGeometry(x, y, width, 25);
  return b;
}

HWND HandleOf(QWidget* widget) {
  auto* window = dynamic_cast<platform::Window*>(widget);
  return window ? window->Handle() : 0;
}

QString NumberText(double value) {
  // Plain digits, never an exponent: the number cells take only plain
  // decimals, so what a dialog writes it can read back.
  char text[512];
  // The longest finite values need fewer than 350 characters in fixed form, so they fit. Infinity
  // and NaN take the general overload.
  const auto [end, error] = std::isfinite(value)
                                ? std::to_chars(text, text + sizeof text, value, std::chars_format::fixed)
                                : std::to_chars(text, text + sizeof text, value);
  if (error != std::errc()) return QString::number(value);
  return QString::fromLatin1(text, static_cast<int>(end - text));
}

bool EntryNumber(const QString& text, double* value) {
  const std::string entry = text.trimmed().toStdString();
  std::string_view number(entry);
  if (!number.empty() && number[0] == '+') {
    number.remove_prefix(1);
    // The plus is already removed here, so without this test "+-5" would reach the parser as "-5".
    if (!number.empty() && number[0] == '-') return false;  // one sign at most
  }
  return controls::ParsePlainDecimal(number, value);
}

bool CellNumber(const QString& text, double* value) {
  if (text.trimmed().isEmpty()) {
    *value = 0;
    return true;
  }
  return EntryNumber(text, value);
}

EditSpan GbkSpanInText(const QString& text, int bytePos, int byteLength) {
  const std::string gbk = platform::GbkFromQString(text);
  const auto clamp = [&](int n) { return static_cast<std::size_t>(std::clamp(n, 0, static_cast<int>(gbk.size()))); };
  // Decoding the bytes before each end and counting characters gives the position. In a text of
  // one two-byte character and "A", byte 2 with length 1 gives start 1, length 1. Ends outside the
  // text are pulled to its limits.
  const std::size_t from = clamp(bytePos), to = clamp(bytePos + std::max(byteLength, 0));
  const int start = static_cast<int>(platform::QStringFromGbk(std::string_view(gbk).substr(0, from)).size());
  const int end = static_cast<int>(platform::QStringFromGbk(std::string_view(gbk).substr(0, to)).size());
  return {start, end - start};
}

}  // namespace formulaui
