/*
 * Builds the settings box in code, fills it from a range, checks the entries and reads them back.
 * RunPriceVolumeSettingDialog drives it: Show copies the caller's range into the controls,
 * ShowModal waits, and OKClick ends with IDOK only when Refusal returns null. ChosenRange then
 * rebuilds a range from the same controls, which are the only state kept between the two calls.
 * The caller's range and the ini file are written only after IDOK, so a cancelled box changes
 * neither.
 */
#include "charts/TPriceVolumeSettingDialog.h"

#include <QLabel>
#include <algorithm>
#include <string>

#include "controls/XPButton.h"
#include "controls/XPCheckBox.h"
#include "controls/XPEdit.h"
#include "controls/XPRadioButton.h"
#include "controls/XPUpDown.h"
#include "market/ProfileAccess.h"
#include "market/UtilSettings.h"
#include "platform/windows/WinApi.h"
#include "platform/windows/WinMessages.h"

namespace {

// Gives 0 for empty text, for anything but a whole number and for a number too large for int.
// Refusal and ChosenRange both read through it, so the value checked is the value returned.
int Number(const controls::TXPEdit& edit) {
  bool ok = false;
  const int n = edit.text().trimmed().toInt(&ok);
  return ok ? n : 0;
}

}  // namespace

TPriceVolumeSettingDialog::TPriceVolumeSettingDialog(HWND owner) : TForm(nullptr, owner) {
  setObjectName("PriceVolumeSettingDialog");
  setWindowTitle(QString::fromUtf8("价量分布图设置"));
  QFont font(QString::fromUtf8("宋体"));
  font.setPixelSize(12);
  setFont(font);
  resize(300, 200);
  // The labels belong to the dialog as their Qt parent. The controls below have the same parent
  // but are also held by unique_ptr; members are destroyed before the base class, and each child
  // then leaves its parent, so nothing is deleted twice.
  auto* volume = new QLabel(QString::fromUtf8("成交量大于等于:"), this);
  volume->setGeometry(12, 14, 100, 18);
  VolumeLimit = std::make_unique<controls::TXPEdit>(this);
  VolumeLimit->setObjectName("VolumeLimit");
  VolumeLimit->setGeometry(114, 12, 70, 20);
  VolumeUpDown = std::make_unique<controls::TXPUpDown>(this);
  VolumeUpDown->setObjectName("VolumeUpDown");
  VolumeUpDown->setGeometry(184, 12, 16, 20);
  VolumeUpDown->Min = 0;
  VolumeUpDown->Max = 32767;
  // The edit has to exist before its raw pointer is passed on. It is also declared ahead of the
  // up-down in the class, so it is destroyed after it.
  VolumeUpDown->SetAssociate(VolumeLimit.get());
  All = std::make_unique<controls::TXPRadioButton>(this);
  All->setObjectName("All");
  All->setText(QString::fromUtf8("全部"));
  All->setGeometry(12, 44, 80, 18);
  Near = std::make_unique<controls::TXPRadioButton>(this);
  Near->setObjectName("Near");
  Near->setText(QString::fromUtf8("最近"));
  Near->setGeometry(12, 70, 60, 18);
  TimeLimit = std::make_unique<controls::TXPEdit>(this);
  TimeLimit->setObjectName("TimeLimit");
  TimeLimit->setGeometry(74, 68, 60, 20);
  TimeUpDown = std::make_unique<controls::TXPUpDown>(this);
  TimeUpDown->setObjectName("TimeUpDown");
  TimeUpDown->setGeometry(134, 68, 16, 20);
  TimeUpDown->Min = 0;
  TimeUpDown->Max = 1440;
  TimeUpDown->SetAssociate(TimeLimit.get());
  auto* minutes = new QLabel(QString::fromUtf8("分钟"), this);
  minutes->setGeometry(154, 70, 40, 18);
  Range = std::make_unique<controls::TXPRadioButton>(this);
  Range->setObjectName("Range");
  Range->setText(QString::fromUtf8("从"));
  Range->setGeometry(12, 96, 40, 18);
  StartTime = std::make_unique<QTimeEdit>(this);
  StartTime->setObjectName("StartTime");
  StartTime->setDisplayFormat("HH:mm");
  StartTime->setGeometry(56, 94, 70, 20);
  auto* to = new QLabel(QString::fromUtf8("到"), this);
  to->setGeometry(132, 96, 20, 18);
  EndTime = std::make_unique<QTimeEdit>(this);
  EndTime->setObjectName("EndTime");
  EndTime->setDisplayFormat("HH:mm");
  EndTime->setGeometry(154, 94, 70, 20);
  Default = std::make_unique<controls::TXPCheckBox>(this);
  Default->setObjectName("Default");
  Default->setText(QString::fromUtf8("保存为默认设置"));
  Default->setGeometry(12, 126, 160, 18);
  OK = std::make_unique<controls::TXPButton>(this);
  OK->setObjectName("OK");
  OK->setText(QString::fromUtf8("确定"));
  OK->setGeometry(120, 160, 75, 24);
  OK->setDefault(true);
  CANCEL = std::make_unique<controls::TXPButton>(this);
  CANCEL->setObjectName("CANCEL");
  CANCEL->setText(QString::fromUtf8("取消"));
  CANCEL->setGeometry(204, 160, 75, 24);
  QObject::connect(OK.get(), &QPushButton::clicked, this, [this] { OKClick(); });
  // Cancelling bypasses Refusal, so a bad entry can't keep the user in the dialog.
  QObject::connect(CANCEL.get(), &QPushButton::clicked, this, [this] { SetModalResult(IDCANCEL); });
}

// Defaulted here rather than in the header because the header only forward-declares the controls,
// and unique_ptr needs their full types to delete them.
TPriceVolumeSettingDialog::~TPriceVolumeSettingDialog() = default;

// Returns the first failed check only. The volume is checked in every mode, the minutes and clock
// times only while their own radio button is chosen, so leftovers in an unused field don't block
// OK.
const char* TPriceVolumeSettingDialog::Refusal() const {
  if (Range->isChecked() && StartTime->time() > EndTime->time()) return "起始时间应早于结束时间。  ";
  if (Number(*VolumeLimit) > 32767) return "数量限制不能超过 32767。  ";
  if (Near->isChecked() && Number(*TimeLimit) > 240) return "分钟数不能超过 240。  ";
  return nullptr;
}

void TPriceVolumeSettingDialog::OKClick() {
  if (const char* refusal = Refusal()) {
    MessageBox(Handle(), refusal, "提示", MB_ICONWARNING);
    return;
  }
  SetModalResult(IDOK);
}

void TPriceVolumeSettingDialog::Show(const charts::PriceVolumeRange& range) {
  VolumeLimit->setText(QString::number(range.volLimit));
  VolumeUpDown->SetPosition(std::clamp(range.volLimit, 0, 32767));
  // Splits a decimal HHMM number: 930 gives hour 9 and minute 30. The clamps keep QTime valid on
  // bad stored values, so 2460 shows as 23:59.
  const auto clock = [](int hhmm) { return QTime(std::clamp(hhmm / 100, 0, 23), std::clamp(hhmm % 100, 0, 59)); };
  // The meaning of timeParam1 depends on timeLimit: a count of minutes for 1, a start time for 2.
  // Any other value selects All and leaves the time fields untouched.
  switch (range.timeLimit) {
    case 1:
      Near->setChecked(true);
      TimeLimit->setText(QString::number(range.timeParam1));
      TimeUpDown->SetPosition(std::clamp(range.timeParam1, 0, 1440));
      break;
    case 2:
      Range->setChecked(true);
      StartTime->setTime(clock(range.timeParam1));
      EndTime->setTime(clock(range.timeParam2));
      break;
    default:
      All->setChecked(true);
      break;
  }
}

// Sets only the parameters the chosen mode uses; the others keep the defaults of a fresh
// PriceVolumeRange. Mode 2 is the fallback when neither All nor Near is checked.
charts::PriceVolumeRange TPriceVolumeSettingDialog::ChosenRange() const {
  charts::PriceVolumeRange r;
  r.volLimit = Number(*VolumeLimit);
  if (All->isChecked()) {
    r.timeLimit = 0;
  } else if (Near->isChecked()) {
    r.timeLimit = 1;
    r.timeParam1 = Number(*TimeLimit);
  } else {
    r.timeLimit = 2;
    // The reverse of the split in Show: 14:05 becomes 14 * 100 + 5 = 1405.
    r.timeParam1 = StartTime->time().hour() * 100 + StartTime->time().minute();
    r.timeParam2 = EndTime->time().hour() * 100 + EndTime->time().minute();
  }
  return r;
}

// range must not be null, as it is read before the dialog opens. A false result means it was left
// as it was.
bool RunPriceVolumeSettingDialog(HWND owner, charts::PriceVolumeRange* range) {
  TPriceVolumeSettingDialog dialog(owner);
  dialog.Show(*range);
  if (dialog.ShowModal() != IDOK) return false;
  *range = dialog.ChosenRange();
  // Writes all four values whatever the mode, so parameters saved earlier for another mode don't
  // survive beside the new timeLimit.
  if (dialog.Default->isChecked()) {
    const std::string ui = UserFile("defui.ini");
    mkt::WriteProfileString(ui, "PVStatistic", "VolLimit", std::to_string(range->volLimit));
    mkt::WriteProfileString(ui, "PVStatistic", "TimeLimit", std::to_string(range->timeLimit));
    mkt::WriteProfileString(ui, "PVStatistic", "TimeParam1", std::to_string(range->timeParam1));
    mkt::WriteProfileString(ui, "PVStatistic", "TimeParam2", std::to_string(range->timeParam2));
  }
  return true;
}
