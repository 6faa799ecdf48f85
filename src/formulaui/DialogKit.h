// Small pieces every formula dialog uses: its font, UTF-8 captions, numbers
// as the entries show them, and GBK byte spans mapped onto edit positions.
// GUI thread only.
#pragma once

#include <QFont>
#include <QString>
#include <string>
#include <string_view>

#include "platform/windows/WinTypes.h"

class QWidget;
namespace controls {
class TXPButton;
}

namespace formulaui {

inline QString Q(const char* utf8) { return QString::fromUtf8(utf8); }
// The dialogs' face at a pixel height, GB2312 character set.
QFont DialogFont(const char* faceUtf8, int pixelHeight);
// A push button of the dialogs, 25 pixels high.
controls::TXPButton* NewButton(QWidget* parent, const char* captionUtf8, int x, int y, int width);
// The window handle of a form or control, 0 for anything else.
HWND HandleOf(QWidget* widget);
// The shortest plain-digit text that reads back as the same value ("12.5",
// "-3", "1000000").
QString NumberText(double value);
// A number typed into a dialog, one rule for every entry and cell: blanks
// around it are ignored, a "+" or "-" may lead, and the rest is a plain
// decimal; false for anything else, an empty text included.
bool EntryNumber(const QString& text, double* value);
// The value of a whole cell read as a number by that rule; an empty (or
// blank) cell reads as 0.
bool CellNumber(const QString& text, double* value);
// Character positions in the edit text of a byte span of its GBK form.
struct EditSpan {
  int start = 0;
  int length = 0;
};
EditSpan GbkSpanInText(const QString& text, int bytePos, int byteLength);

}  // namespace formulaui
