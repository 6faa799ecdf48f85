/*
 * Builds a month-calendar form, runs it modally and packs the chosen day into 32 bits. The
 * constructor takes the calendar's size hint first, derives the form's size and both button places
 * from it, then selects today. RunDatePicker raises the shared modal flag around the modal run and
 * returns 0 unless OK closed the form.
 */
#include "charts/TDatePickerDlg.h"

#include <QCalendarWidget>

#include "controls/XPButton.h"
#include "platform/clock/Clock.h"
#include "platform/windows/MessageLoop.h"

namespace {
constexpr int kBorder = 2;  // the calendar's inset from the dialog's edge
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 25;
}  // namespace

TDatePickerDlg::TDatePickerDlg(HWND owner) : TForm(nullptr, owner) {
  setObjectName("TDatePickerDlg");
  setWindowTitle(QString::fromUtf8("选择日期"));
  QFont font(QString::fromUtf8("Tahoma"));
  font.setPixelSize(11);
  setFont(font);
  MonthCalendar1 = new QCalendarWidget(this);
  MonthCalendar1->setObjectName("MonthCalendar1");
  MonthCalendar1->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
  const QSize calendar = MonthCalendar1->sizeHint();
  MonthCalendar1->setGeometry(kBorder, kBorder, calendar.width(), calendar.height());
  // The dialog fits its calendar; the buttons sit under it at the right.
  const int width = calendar.width() + 2 * kBorder;
  const int buttonsTop = kBorder + calendar.height() + 7;
  resize(width, buttonsTop + kButtonHeight + 8);
  Button2 = std::make_unique<controls::TXPButton>(this);
  Button2->setObjectName("Button2");
  Button2->setText(QString::fromUtf8("取消"));
  Button2->setGeometry(width - 12 - kButtonWidth, buttonsTop, kButtonWidth, kButtonHeight);
  Button1 = std::make_unique<controls::TXPButton>(this);
  Button1->setObjectName("Button1");
  Button1->setText(QString::fromUtf8("确定"));
  Button1->setDefault(true);
  // Placed from Button2's left edge, so Button2 must have its geometry first.
  Button1->setGeometry(Button2->x() - 5 - kButtonWidth, buttonsTop, kButtonWidth, kButtonHeight);
  QObject::connect(Button1.get(), &QPushButton::clicked, this, [this] { SetModalResult(IDOK); });
  QObject::connect(Button2.get(), &QPushButton::clicked, this, [this] { SetModalResult(IDCANCEL); });
  // Today in the market's time.
  SYSTEMTIME now{};
  GetLocalTime(&now);
  MonthCalendar1->setSelectedDate(QDate(now.wYear, now.wMonth, now.wDay));
}

// Needs the complete TXPButton, which the header only forward-declares.
TDatePickerDlg::~TDatePickerDlg() = default;

QDate TDatePickerDlg::Date() const { return MonthCalendar1->selectedDate(); }

std::uint32_t RunDatePicker(HWND owner) {
  TDatePickerDlg dialog(owner);
  // The earlier value is put back rather than 0, so a picker opened while the flag was already set
  // leaves it set.
  const unsigned char previous = platform::ModalFlag();
  platform::ModalFlag() = 1;
  const int result = dialog.ShowModal();
  platform::ModalFlag() = previous;
  if (result != IDOK) return 0;
  const QDate d = dialog.Date();
  // Year from bit 20, month from bit 16, day from bit 11, so packed days compare in calendar
  // order: 2024-03-15 gives 0x7E837800.
  return (static_cast<std::uint32_t>(d.year()) << 20) | (static_cast<std::uint32_t>(d.month()) << 16) |
         (static_cast<std::uint32_t>(d.day()) << 11);
}
