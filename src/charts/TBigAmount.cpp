/*
 * Builds a small form by hand and runs it modally to edit a deal-size threshold and a flag.
 * RunBigAmountDialog seeds the controls from the caller's values, shows the form and, on OK,
 * writes both back. The number is checked at read-back, in Threshold, not while the form is open.
 */
#include "charts/TBigAmount.h"

#include <QLabel>
#include <algorithm>

#include "controls/XPButton.h"
#include "controls/XPCheckBox.h"
#include "controls/XPEdit.h"
#include "controls/XPUpDown.h"
#include "platform/windows/WinMessages.h"

TBigAmount::TBigAmount(HWND owner) : TForm(nullptr, owner) {
  setObjectName("BigAmount");
  setWindowTitle(QString::fromUtf8("大单提取"));
  QFont font(QString::fromUtf8("宋体"));
  font.setPixelSize(12);
  setFont(font);
  resize(260, 130);
  auto* text = new QLabel(QString::fromUtf8("现手大于等于以下标准时才在明细中显示:"), this);
  text->setGeometry(12, 10, 240, 16);
  auto* label = new QLabel(QString::fromUtf8("大单标准:"), this);
  label->setGeometry(12, 38, 60, 18);
  Edit1 = std::make_unique<controls::TXPEdit>(this);
  Edit1->setObjectName("Edit1");
  Edit1->setGeometry(76, 36, 80, 20);
  Edit1->setText("0");
  UpDown1 = std::make_unique<controls::TXPUpDown>(this);
  UpDown1->setObjectName("UpDown1");
  UpDown1->setGeometry(156, 36, 16, 20);
  UpDown1->Min = 0;
  UpDown1->Max = 32767;
  UpDown1->SetAssociate(Edit1.get());
  XPCheckBox1 = std::make_unique<controls::TXPCheckBox>(this);
  XPCheckBox1->setObjectName("XPCheckBox1");
  XPCheckBox1->setText(QString::fromUtf8("大单提取功能始终有效"));
  XPCheckBox1->setGeometry(12, 66, 200, 18);
  Button1 = std::make_unique<controls::TXPButton>(this);
  Button1->setObjectName("Button1");
  Button1->setText(QString::fromUtf8("确定"));
  Button1->setGeometry(92, 96, 75, 24);
  Button1->setDefault(true);
  QObject::connect(Button1.get(), &QPushButton::clicked, this, [this] { SetModalResult(IDOK); });
}

// Defined here, where the control types are complete: the header only forward-declares them, and
// unique_ptr needs the full type to delete.
TBigAmount::~TBigAmount() = default;

// Text that is no whole number gives Min, here 0; other numbers are clamped, so 40000 reads as
// 32767 and -5 as 0.
int TBigAmount::Threshold() const {
  bool ok = false;
  const long long typed = Edit1->text().trimmed().toLongLong(&ok);
  if (!ok) return UpDown1->Min;
  return static_cast<int>(std::clamp<long long>(typed, UpDown1->Min, UpDown1->Max));
}

bool RunBigAmountDialog(HWND owner, int* threshold, bool* enabled) {
  TBigAmount dialog(owner);
  dialog.Edit1->setText(QString::number(*threshold));
  // Only the low 16 bits are passed on: 70000 would arrive as 4464.
  dialog.UpDown1->SetPosition(*threshold & 0xFFFF);
  dialog.XPCheckBox1->setChecked(*enabled);
  // Leaving by anything but OK returns before the caller's values are touched.
  if (dialog.ShowModal() != IDOK) return false;
  *threshold = dialog.Threshold();
  *enabled = dialog.XPCheckBox1->isChecked();
  return true;
}
