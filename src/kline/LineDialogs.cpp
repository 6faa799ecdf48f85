/*
 * Runs two modal dialogs, one for the text and font of a drawn text object, one for an object's
 * anchors and colour. The text dialog writes through pointers into its caller's fields while it is
 * open; the properties dialog edits its own copy, which reaches the chart after OK. Times are
 * packed integers, unpacked for the date and time editors and packed again on OK. Both Run
 * functions set the modal flag around ShowModal and then put the former value back.
 */
#include "kline/LineDialogs.h"

#include "kline/DrawLine.h"

#include <QDateEdit>
#include <QFrame>
#include <QLabel>
#include <QTimeEdit>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "controls/XPButton.h"
#include "controls/XPEdit.h"
#include "formulaui/IndexPaintHost.h"
#include "platform/shell/CommonDialogs.h"
#include "platform/text/GbkQt.h"
#include "platform/text/GbkText.h"
#include "platform/windows/MessageLoop.h"

namespace {

constexpr int kTextBytes = 256;
constexpr int kFaceBytes = 32;
constexpr BYTE kSwissFamily = 0x20;

QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

// Picks black or white against the background by weighted brightness, scaled by 1000 to stay in
// integers: white gives 255000 and the cut is near half. Pure green gives 587 * 255 = 149685, so
// black text; pure red gives 76245, so white.
COLORREF ProposedTextColour() {
  const COLORREF back = GetIndexPaintHost().SchemeColour(SchemeSlot(1));
  const long luminance = 299L * (back & 0xFF) + 587L * ((back >> 8) & 0xFF) + 114L * ((back >> 16) & 0xFF);
  return luminance >= 128000 ? RGB(0, 0, 0) : RGB(255, 255, 255);
}

HFONT CreateLineFont(const char* face, int style, int fontHeight) {
  return CreateFontA(fontHeight, 0, 0, 0, (style & kTextBold) ? FW_BOLD : FW_NORMAL, (style & kTextItalic) ? 1 : 0,
                     (style & kTextUnderline) ? 1 : 0, (style & kTextStrikeOut) ? 1 : 0, DEFAULT_CHARSET, 0, 0, 0,
                     kSwissFamily, face);
}

// Reverses PackLineTime for the date part. A time of 0 has month 0 and day 0, which makes an
// invalid QDate.
QDate DateOf(std::uint32_t t) {
  return QDate(static_cast<int>(t >> 20), static_cast<int>((t >> 16) & 0xF), static_cast<int>((t >> 11) & 0x1F));
}
QTime TimeOf(std::uint32_t t) { return QTime(static_cast<int>((t >> 6) & 0x1F), static_cast<int>(t & 0x3F), 0); }

// Text that does not parse as a number, an empty field included, becomes 0.
double PriceFrom(const QString& text) {
  bool ok = false;
  const double v = text.trimmed().toDouble(&ok);
  return ok ? v : 0.0;
}

}  // namespace

// ---------------------------------------------------------------- text

SIZE MeasureLineText(const char* text, const char* face, int style, int fontHeight) {
  // Stays zero when no device context can be had, so the caller gets an empty extent rather than
  // an error.
  SIZE size{0, 0};
  HDC dc = CreateCompatibleDC(nullptr);
  if (dc == nullptr) return size;
  HFONT font = CreateLineFont(face, style, fontHeight);
  HGDIOBJ old = SelectObject(dc, font);
  GetTextExtentPoint32A(dc, text, static_cast<int>(std::strlen(text)), &size);
  // The font must be out of the device context before it is deleted.
  SelectObject(dc, old);
  DeleteObject(font);
  DeleteDC(dc);
  // The height can be negative, hence the absolute value: -15 adds 7 pixels.
  if (style & kTextItalic) size.cx += std::abs(fontHeight) / 2;
  return size;
}

// Resets the caller's font fields to the defaults at once, whatever they held: height 15, no style
// bits, Tahoma and a colour that shows on the background. Cancelling does not bring the old values
// back.
TTextLineDlg::TTextLineDlg(HWND owner, char* text, char* face, COLORREF* colour, int* style, int* fontHeight,
                           SIZE* extent)
    : TForm(nullptr, owner),
      text_(text),
      face_(face),
      colour_(colour),
      style_(style),
      fontHeight_(fontHeight),
      extent_(extent) {
  setObjectName("TTextLineDlg");
  setWindowTitle(Q("请输入文字"));
  QFont font(Q("宋体"));
  font.setPixelSize(12);
  setFont(font);
  resize(300, 80);
  *fontHeight_ = 15;
  *style_ = 0;
  // Clears the whole field first, so no bytes of a longer earlier name stay behind the terminator.
  std::memset(face_, 0, kFaceBytes);
  std::strcpy(face_, "Tahoma");
  *colour_ = ProposedTextColour();

  // The controls are children of the form and also owned by unique_ptr. The members are destroyed
  // before the base widget, and a Qt child leaves its parent when deleted, so each is deleted
  // once.
  Edit1 = std::make_unique<controls::TXPEdit>(this);
  Edit1->setObjectName("Edit1");
  Edit1->setGeometry(10, 12, 280, 20);
  Button1 = std::make_unique<controls::TXPButton>(this);
  Button1->setObjectName("Button1");
  Button1->setText(Q("确定"));
  Button1->setDefault(true);
  Button1->setGeometry(50, 44, 70, 24);
  Button2 = std::make_unique<controls::TXPButton>(this);
  Button2->setObjectName("Button2");
  Button2->setText(Q("取消"));
  Button2->setGeometry(125, 44, 70, 24);
  Button3 = std::make_unique<controls::TXPButton>(this);
  Button3->setObjectName("Button3");
  Button3->setText(Q("字体(&F)"));
  Button3->setGeometry(200, 44, 70, 24);
  QObject::connect(Button1.get(), &QPushButton::clicked, this, [this] { Button1Click(); });
  QObject::connect(Button2.get(), &QPushButton::clicked, this, [this] { SetModalResult(IDCANCEL); });
  QObject::connect(Button3.get(), &QPushButton::clicked, this, [this] { Button3Click(); });
}

TTextLineDlg::~TTextLineDlg() = default;

// Opens the font dialog on the current values and stores a choice straight into the caller's
// fields, where a later press starts from it. Cancelling the font dialog leaves them alone.
// Weights from 700 up count as bold, so a chosen 600 is stored without the bold bit.
void TTextLineDlg::Button3Click() {
  platform::FontChoice initial;
  initial.font.lfHeight = *fontHeight_;
  initial.font.lfWeight = (*style_ & kTextBold) ? FW_BOLD : FW_NORMAL;
  initial.font.lfItalic = (*style_ & kTextItalic) ? 1 : 0;
  initial.font.lfUnderline = (*style_ & kTextUnderline) ? 1 : 0;
  initial.font.lfStrikeOut = (*style_ & kTextStrikeOut) ? 1 : 0;
  initial.font.lfCharSet = DEFAULT_CHARSET;
  std::strncpy(initial.font.lfFaceName, face_, sizeof initial.font.lfFaceName - 1);
  initial.colour = *colour_;
  const std::optional<platform::FontChoice> chosen = platform::ShowFontDialog(Handle(), initial);
  if (!chosen) return;
  *fontHeight_ = chosen->font.lfHeight;
  *style_ = (chosen->font.lfWeight >= FW_BOLD ? kTextBold : 0) | (chosen->font.lfItalic ? kTextItalic : 0) |
            (chosen->font.lfUnderline ? kTextUnderline : 0) | (chosen->font.lfStrikeOut ? kTextStrikeOut : 0);
  *colour_ = chosen->colour;
  platform::GbkCopyToField(std::string_view(chosen->font.lfFaceName, strnlen(chosen->font.lfFaceName, 32)), face_,
                           kFaceBytes);
}

// The typed text reaches the caller's field only here. The test for emptiness looks at the copied
// field, and the extent is measured last, with the font finally chosen.
void TTextLineDlg::Button1Click() {
  const std::string typed = platform::GbkFromQString(Edit1->text());
  platform::GbkCopyToField(typed, text_, kTextBytes);
  if (text_[0] == '\0') return SetModalResult(IDCANCEL);  // no text, no object
  *extent_ = MeasureLineText(text_, face_, *style_, *fontHeight_);
  SetModalResult(IDOK);
}

// ---------------------------------------------------------------- properties

std::uint32_t PackLineTime(int year, int month, int day, int hour, int minute) {
  // The parts occupy separate bit ranges with the year on top, so comparing two packed values
  // compares their times; FitLineAnchors relies on that for its search. For 09:30 the low 11 bits
  // are 9 * 64 + 30 = 606.
  return (static_cast<std::uint32_t>(year) << 20) | (static_cast<std::uint32_t>(month & 0xF) << 16) |
         (static_cast<std::uint32_t>(day & 0x1F) << 11) | (static_cast<std::uint32_t>(hour & 0x1F) << 6) |
         static_cast<std::uint32_t>(minute & 0x3F);
}

void FitLineAnchors(LineProperties* typed, const std::uint32_t* barTimes, int count, int period) {
  // Without this, the fallback to the last bar would read before the start of an empty array.
  if (barTimes == nullptr || count <= 0) return;
  for (int i = 0; i < typed->anchors && i < 2; ++i) {
    std::uint32_t t = typed->time[i];
    // The low 11 bits are the hour and minute, so 09:30 on a day becomes 00:00 of that day.
    if (period >= 8 && period <= 12) t &= ~0x7FFu;
    const std::uint32_t* at = std::lower_bound(barTimes, barTimes + count, t);
    // With bars at 10:00 and 10:05, a typed 10:02 becomes 10:05, and so does 10:10, for which the
    // search returns the end, an address that must not be read. Two anchors can land on the same
    // bar.
    typed->time[i] = at == barTimes + count ? barTimes[count - 1] : *at;
  }
}

// Fills the controls from values_, a copy of the object's properties, so nothing outside the
// dialog changes here.
TLinePropertyDlg::TLinePropertyDlg(HWND owner, const LineProperties& object, int decimals)
    : TForm(nullptr, owner), values_(object) {
  setObjectName("TLinePropertyDlg");
  setWindowTitle(Q("自画线属性"));
  QFont font(Q("Tahoma"));
  font.setPixelSize(12);
  setFont(font);
  char format[16];
  // Builds the price format at run time: 2 decimals give "%.2f", and a negative count gives
  // "%.4f".
  std::snprintf(format, sizeof format, "%%.%df", decimals < 0 ? 4 : decimals);

  // Builds one anchor's box and hands the two editors back through the pointers. Qt's parent
  // ownership frees them, so the raw members need no delete. The price edit is made separately,
  // after the boxes.
  auto group = [this](int top, const char* title, QDateEdit** date, QTimeEdit** time, const char* dateName,
                      const char* timeName) {
    auto* box = new QWidget(this);
    box->setGeometry(0, top, 251, 84);
    auto* caption = new QLabel(Q(title), box);
    caption->setGeometry(10, 4, 120, 16);
    auto* line = new QFrame(box);
    line->setFrameShape(QFrame::HLine);
    line->setGeometry(90, 11, 150, 2);
    *date = new QDateEdit(box);
    (*date)->setObjectName(dateName);
    (*date)->setDisplayFormat("yyyy-MM-dd");
    (*date)->setGeometry(10, 26, 110, 22);
    auto* timeLabel = new QLabel(Q("时间:"), box);
    timeLabel->setGeometry(128, 29, 36, 16);
    *time = new QTimeEdit(box);
    (*time)->setObjectName(timeName);
    (*time)->setDisplayFormat("HH:mm:ss");
    (*time)->setGeometry(164, 26, 78, 22);
    auto* priceLabel = new QLabel(Q("价格:"), box);
    priceLabel->setGeometry(10, 57, 36, 16);
    return box;
  };
  group(0, "端点①坐标", &DateTimePicker1, &DateTimePicker2, "DateTimePicker1", "DateTimePicker2");
  SecondAnchor = group(84, "端点②坐标", &DateTimePicker3, &DateTimePicker4, "DateTimePicker3", "DateTimePicker4");
  // A child of the form, not of the first box; that box sits at 0,0, so the coordinates agree. It
  // is created later and therefore lies above the box.
  Edit1 = std::make_unique<controls::TXPEdit>(this);
  Edit1->setObjectName("Edit1");
  Edit1->setGeometry(48, 54, 110, 20);
  // A child of the second box, so hiding the box hides this edit too.
  Edit2 = std::make_unique<controls::TXPEdit>(SecondAnchor);
  Edit2->setObjectName("Edit2");
  Edit2->setGeometry(48, 54, 110, 20);

  DateTimePicker1->setDate(DateOf(values_.time[0]));
  DateTimePicker2->setTime(TimeOf(values_.time[0]));
  Edit1->setText(QString::asprintf(format, values_.price[0]));
  int buttonsTop = 168;
  // With one anchor the second box is hidden and the buttons move up from 168 to 92, into the
  // space it would have taken.
  if (values_.anchors < 2) {
    SecondAnchor->hide();
    buttonsTop = 92;
    resize(251, 158);
  } else {
    DateTimePicker3->setDate(DateOf(values_.time[1]));
    DateTimePicker4->setTime(TimeOf(values_.time[1]));
    Edit2->setText(QString::asprintf(format, values_.price[1]));
    resize(251, 200);
  }

  XPButton1 = std::make_unique<controls::TXPButton>(this);
  XPButton1->setObjectName("XPButton1");
  XPButton1->setText(Q("颜色"));
  XPButton2 = std::make_unique<controls::TXPButton>(this);
  XPButton2->setObjectName("XPButton2");
  XPButton2->setText(Q("确定"));
  XPButton2->setDefault(true);
  XPButton3 = std::make_unique<controls::TXPButton>(this);
  XPButton3->setObjectName("XPButton3");
  XPButton3->setText(Q("取消"));
  XPButton1->setGeometry(10, buttonsTop, 70, 24);
  XPButton2->setGeometry(92, buttonsTop, 70, 24);
  XPButton3->setGeometry(172, buttonsTop, 70, 24);
  QObject::connect(XPButton1.get(), &QPushButton::clicked, this, [this] { XPButton1Click(); });
  QObject::connect(XPButton2.get(), &QPushButton::clicked, this, [this] { XPButton2Click(); });
  QObject::connect(XPButton3.get(), &QPushButton::clicked, this, [this] { SetModalResult(IDCANCEL); });
}

TLinePropertyDlg::~TLinePropertyDlg() = default;

void TLinePropertyDlg::XPButton1Click() {
  // The choice stays in values_ until OK. The mask keeps the three colour bytes and clears the top
  // one.
  if (std::optional<COLORREF> chosen = platform::ShowColourDialog(Handle(), values_.colour))
    values_.colour = *chosen & 0xFFFFFF;
}

// Copies the controls into values_, which Result then returns. Seconds are shown in the time
// editors but have no place in the packed time.
void TLinePropertyDlg::XPButton2Click() {
  auto read = [](QDateEdit* date, QTimeEdit* time) {
    const QDate d = date->date();
    const QTime t = time->time();
    return PackLineTime(d.year(), d.month(), d.day(), t.hour(), t.minute());
  };
  values_.time[0] = read(DateTimePicker1, DateTimePicker2);
  values_.price[0] = PriceFrom(Edit1->text());
  // The hidden editors of a one-anchor object were never filled, so its second time and price keep
  // the values passed in.
  if (values_.anchors >= 2) {
    values_.time[1] = read(DateTimePicker3, DateTimePicker4);
    values_.price[1] = PriceFrom(Edit2->text());
  }
  SetModalResult(IDOK);
}

bool RunTextLineDialog(HWND owner, TLine& line) {
  // Style and height go through locals that are copied back only on OK; text, face, colour and
  // extent are the object's own fields.
  int style = line.style, height = line.fontHeight;
  TTextLineDlg dialog(owner, line.text, line.fontName, &line.colour, &style, &height, &line.textExtent);
  // Saved rather than assumed to be 0, so a dialog opened inside another modal state does not
  // clear the outer one's flag.
  const unsigned char previous = platform::ModalFlag();
  platform::ModalFlag() = 1;
  const int result = dialog.ShowModal();
  platform::ModalFlag() = previous;
  if (result != IDOK) return false;
  line.style = style;
  line.fontHeight = height;
  return line.text[0] != '\0';
}

bool RunLinePropertyDialog(HWND owner, LinePropertyTarget& chart, int decimals) {
  TLinePropertyDlg dialog(owner, chart.CurrentLineProperties(), decimals);
  const unsigned char previous = platform::ModalFlag();
  platform::ModalFlag() = 1;
  const int result = dialog.ShowModal();
  platform::ModalFlag() = previous;
  if (result != IDOK) return false;
  // The chart is first touched here; cancelling returns above and leaves the object as it was.
  chart.ApplyLineProperties(dialog.Result());
  return true;
}
