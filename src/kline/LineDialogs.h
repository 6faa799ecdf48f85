// The two dialogs of a drawn object: TTextLineDlg asks for the text and font
// of a text object as it is placed; TLinePropertyDlg shows and edits the
// dates, times and prices of an object's anchors and its colour. Both are
// modal, made for one use; GUI thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/painting/Gdi.h"
#include "platform/windows/TForm.h"
#include "platform/windows/WinMessages.h"

class QDateEdit;
class QTimeEdit;
class QWidget;
namespace controls {
class TXPEdit;
class TXPButton;
}  // namespace controls

// Style bits of a text object's font.
inline constexpr int kTextBold = 1;
inline constexpr int kTextItalic = 2;
inline constexpr int kTextUnderline = 4;
inline constexpr int kTextStrikeOut = 8;

class TTextLineDlg : public platform::TForm {
 public:
  // The text object's own fields, written directly: text (256 bytes, GBK),
  // face name (32 bytes), colour, style bits, font height (negative for a
  // character height) and the measured text extent.
  TTextLineDlg(HWND owner, char* text, char* face, COLORREF* colour, int* style, int* fontHeight, SIZE* extent);
  ~TTextLineDlg() override;

  void Button1Click();
  void Button3Click();

  std::unique_ptr<controls::TXPEdit> Edit1;
  std::unique_ptr<controls::TXPButton> Button1, Button2, Button3;

 private:
  char* text_;
  char* face_;
  COLORREF* colour_;
  int* style_;
  int* fontHeight_;
  SIZE* extent_;
};

// The size of the text in the text object's font: as drawn, plus half the
// font height when italic (the slant leans past the measured box).
SIZE MeasureLineText(const char* text, const char* face, int style, int fontHeight);

// Packed date-time parts: year bits 20-31, month 16-19, day 11-15, hour
// 6-10, minute 0-5.
std::uint32_t PackLineTime(int year, int month, int day, int hour, int minute);

// What the properties dialog shows and edits: a copy of the object's shown
// anchors (time as packed, price as a number) and its colour.
struct LineProperties {
  int kind = 0;
  int anchors = 2;  // shown: 1 or 2
  std::uint32_t time[2] = {};
  double price[2] = {};
  COLORREF colour = 0;
};

// The chart's side of the dialog: the object's values, and the result on OK.
class LinePropertyTarget {
 public:
  virtual ~LinePropertyTarget() = default;
  virtual LineProperties CurrentLineProperties() const = 0;
  virtual void ApplyLineProperties(const LineProperties& typed) = 0;
};

// The anchors of a typed result made to fit the chart: for day-based
// periods (codes 8 to 12) the hour and minute are cleared; each time becomes
// the first bar time at or after it (the last bar's when every bar is
// earlier). Bar times ascend; nothing changes without bars.
void FitLineAnchors(LineProperties* typed, const std::uint32_t* barTimes, int count, int period);

class TLinePropertyDlg : public platform::TForm {
 public:
  // decimals: the instrument's decimal places (-1: no name-table record).
  TLinePropertyDlg(HWND owner, const LineProperties& object, int decimals);
  ~TLinePropertyDlg() override;

  void XPButton1Click();
  void XPButton2Click();
  // The values after OK.
  const LineProperties& Result() const { return values_; }

  QDateEdit* DateTimePicker1 = nullptr;
  QTimeEdit* DateTimePicker2 = nullptr;
  QDateEdit* DateTimePicker3 = nullptr;
  QTimeEdit* DateTimePicker4 = nullptr;
  std::unique_ptr<controls::TXPEdit> Edit1, Edit2;
  std::unique_ptr<controls::TXPButton> XPButton1, XPButton2, XPButton3;
  QWidget* SecondAnchor = nullptr;

 private:
  LineProperties values_;
};

// The text dialog for a new text object, writing its text, font, style and
// colour; false when cancelled or left empty.
class TLine;
bool RunTextLineDialog(HWND owner, TLine& line);

// Shows the properties dialog for the chart's object and applies an OK.
// True when the chart took the result.
bool RunLinePropertyDialog(HWND owner, LinePropertyTarget& chart, int decimals);
