/*
 * Builds two columns of labelled number entries and turns what is typed there into values within
 * each parameter's range. The constructor makes a label and an entry for every slot up to
 * kMaxIndexParams; LayOut then fills and fits those the indicator uses and hides the rest. The
 * entry texts are the only store of the edited values: the restore button and the range correction
 * write text, and ParamValue parses it again at each call.
 */
#include "formulaui/TIndexParamDlg.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "controls/PlainNumbers.h"
#include "formulaui/DialogKit.h"
#include "platform/shell/DialogHost.h"
#include "platform/text/GbkQt.h"

namespace formulaui {
namespace {

// The position is the slot number and does not follow the period's length: the 120 and 240 minute
// names stand last, at 13 and 14. Reordering would put wrong names in the caption.
constexpr const char* kPeriodNames[] = {"即时", "1分",  "3分",  "任意分", "5分",    "15分",  "30分", "60分",
                                        "日线", "周线", "月线", "季线",   "任意天", "120分", "240分"};
constexpr int kLeftX = 14, kRightX = 182, kEditLeftX = 74, kEditRightX = 242, kTopY = 15, kRowStep = 28;
constexpr int kEditWidth = 70;
// Window height over the client height: the caption bar the layout counts in.
constexpr int kCaptionBar = 28;

}  // namespace

const char* PeriodSlotName(int slot) {
  return slot >= 0 && slot < static_cast<int>(std::size(kPeriodNames)) ? kPeriodNames[slot] : "";
}

TIndexParamDlg::TIndexParamDlg(QWidget* owner, CVxIndex* indicator, int periodSlot)
    : platform::TForm(owner, HandleOf(owner)), indicator_(indicator), periodSlot_(periodSlot) {
  setObjectName("TIndexParamDlg");
  setWindowTitle(Q("指标参数"));
  setFont(DialogFont("Tahoma", 12));
  resize(324, 412);
  for (int i = 0; i < kMaxIndexParams; ++i) {
    const int row = i / 2;
    const bool left = i % 2 == 0;
    Label[i] = new QLabel(QString("P%1:").arg(i + 1), this);
    Label[i]->setGeometry(left ? kLeftX : kRightX, kTopY + row * kRowStep + 3, 56, 16);
    Edit[i] = new controls::TXPEdit(this);
    Edit[i]->setGeometry(left ? kEditLeftX : kEditRightX, kTopY + row * kRowStep, kEditWidth, 21);
    Edit[i]->setMaxLength(63);
  }
  CheckBox1 = new controls::TXPCheckBox(this);
  CheckBox1->setText(Q("应用到所有周期"));
  Memo1 = new controls::TXPMemo(this);
  Memo1->setReadOnly(true);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Button3 = NewButton(this, "恢复默认值", 0, 0, 85);
  Button1 = NewButton(this, "确定", 0, 0, 72);
  Button1->setDefault(true);
  Button2 = NewButton(this, "取消", 0, 0, 72);
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  connect(Button2, &QPushButton::clicked, this, [this] { done(IDCANCEL); });
  connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
  LayOut();
}

// Runs once, from the constructor: it moves the entries relative to where they stand, so a second
// run would shift them again.
void TIndexParamDlg::LayOut() {
  setWindowTitle(
      Q("%1 指标参数（%2）").arg(platform::QStringFromGbk(indicator_->name), Q(PeriodSlotName(periodSlot_))));
  // Capped at the size of the Label and Edit arrays, which the loops here index up to count_.
  count_ = static_cast<int>(std::min<std::uint32_t>(indicator_->paramCount, kMaxIndexParams));
  int widest = 0;
  for (int i = 0; i < count_; ++i) {
    const CVxIndexParam& p = indicator_->params[i];
    Label[i]->setText(platform::QStringFromGbk(std::string(p.name, strnlen(p.name, sizeof p.name))) + ":");
    Label[i]->adjustSize();
    widest = std::max(widest, Label[i]->width());
    Edit[i]->setText(NumberText(p.current));
  }
  // Entries of both columns begin 3 pixels right of the widest label.
  const int d = kEditLeftX - widest - kLeftX - 3;
  // With a widest label of 30, d is 74 - 30 - 14 - 3 = 27: the left entry moves from x 74 to 47
  // and grows from 70 to 97, so its right edge stays put. A label wider than 57 makes d negative
  // and narrows the entry instead.
  for (int i = 0; i < count_; ++i) Edit[i]->setGeometry(Edit[i]->x() - d, Edit[i]->y(), Edit[i]->width() + d, 21);
  for (int i = count_; i < kMaxIndexParams; ++i) {
    Label[i]->setVisible(i == 0 && count_ == 0);
    Edit[i]->hide();
  }
  const int width = 324;
  if (count_ == 0) {
    Label[0]->setText(Q("此指标无需设置参数。"));
    Label[0]->adjustSize();
    CheckBox1->hide();
    Memo1->hide();
    Button2->hide();
    Button3->hide();
    Button1->setGeometry((width - 75) / 2, Label[0]->geometry().bottom() + 1 + 8, 75, 25);
    setTabOrder(Button1, Edit[0]);
    Button1->setFocus();
    setFixedSize(width, Button1->geometry().bottom() + 1 + 40 - kCaptionBar);
    return;
  }
  Memo1->setPlainText(platform::QStringFromGbk(indicator_->Usage()));
  // Clearing the lowest bit gives the left entry of the last row: 5 and 6 parameters both give
  // index 4.
  const QRect lastLeft = Edit[(count_ - 1) & ~1]->geometry();
  CheckBox1->setGeometry(kLeftX, lastLeft.bottom() + 1 + 11, 200, 17);
  Memo1->setGeometry(kLeftX, CheckBox1->y() + 27, 297, 105);
  const int buttons = Memo1->geometry().bottom() + 1 + 8;
  Button3->setGeometry(kLeftX, buttons, 85, 25);
  Button1->setGeometry(160, buttons, 72, 25);
  Button2->setGeometry(239, buttons, 72, 25);
  setFixedSize(width, buttons + 25 + 40 - kCaptionBar);
}

double TIndexParamDlg::ParamValue(int i) const {
  double value = 0;
  if (i >= 0 && i < count_) EntryNumber(Edit[i]->text(), &value);
  return value;
}

// Checks the entries from first to last and stops at the first one the user has to mend, with the
// focus in it. Corrections already made to earlier entries stay.
void TIndexParamDlg::Button1Click() {
  for (int i = 0; i < count_; ++i) {
    if (Edit[i]->text().trimmed().isEmpty()) {
      MessageBox(Handle(), "参数值不能留空。  ", "错误", MB_OK | MB_ICONERROR);
      Edit[i]->setFocus();
      return;
    }
    // All of the entry is the number or it is none: "3,5" is never 3.
    double typed = 0;
    if (!EntryNumber(Edit[i]->text(), &typed)) {
      MessageBox(Handle(), "参数值必须是数字。  ", "错误", MB_OK | MB_ICONERROR);
      Edit[i]->setFocus();
      return;
    }
    const CVxIndexParam& p = indicator_->params[i];
    const double value = ParamValue(i);
    if (value <= p.maximum && value >= p.minimum) continue;
    char text[160];
    std::snprintf(text, sizeof text, "参数 %d 超出了允许的取值范围，是否进行修改？如果点击“否”程序将自动修正。", i + 1);
    if (MessageBox(Handle(), text, "警告", MB_YESNO | MB_ICONWARNING) == IDYES) {
      Edit[i]->setFocus();
      return;
    }
    // With a range of 1 to 100, 250 becomes 100 and -5 becomes 1; the loop then goes on to the
    // next entry.
    Edit[i]->setText(NumberText(value < p.minimum ? p.minimum : p.maximum));
  }
  done(IDOK);
}

// Only the entries change, so 取消 still drops the defaults and 确定 still checks them.
void TIndexParamDlg::Button3Click() {
  for (int i = 0; i < count_; ++i) Edit[i]->setText(NumberText(indicator_->params[i].defaultValue));
}

}  // namespace formulaui
