// TDatePickerDlg: picks the past day whose intraday trend the trend view
// shows. A month calendar sized to the dialog, 确定 and 取消. The opening view
// reads the date back. GUI thread only.
#pragma once

#include <QDate>
#include <memory>

#include "platform/windows/TForm.h"
#include "platform/windows/WinMessages.h"

class QCalendarWidget;
namespace controls {
class TXPButton;
}

class TDatePickerDlg : public platform::TForm {
 public:
  explicit TDatePickerDlg(HWND owner);
  ~TDatePickerDlg() override;

  QDate Date() const;

  QCalendarWidget* MonthCalendar1 = nullptr;
  std::unique_ptr<controls::TXPButton> Button1, Button2;
};

// Shows the dialog; on OK the chosen day as a packed date (time bits 0),
// else 0.
std::uint32_t RunDatePicker(HWND owner);
