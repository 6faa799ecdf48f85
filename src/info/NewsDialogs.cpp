/*
 * Builds two small modal dialogs and the two functions that run them for a news view. The type
 * dialog keeps each list box in step with a vector of type numbers: row i of the list stands for
 * element i of its vector, and one move routine changes both. Nothing is saved while the dialog is
 * open; the choice is written only after OK and at least one move. The address dialog likewise
 * hands its text back only after OK.
 */
#include "info/NewsDialogs.h"

#include <QLabel>

#include "market/ProfileAccess.h"
#include "platform/text/GbkCodec.h"
#include "platform/text/GbkQt.h"

namespace info {

namespace {

QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

controls::TXPButton* Button(QWidget* parent, const char* text, int x, int y) {
  auto* b = new controls::TXPButton(parent);
  b->setText(Q(text));
  b->setGeometry(x, y, 75, 25);
  return b;
}

}  // namespace

TSelNewsTypes::TSelNewsTypes(QWidget* parent, HWND owner, const std::string& iniFile) : platform::TForm(parent, owner) {
  setObjectName("SelNewsTypes");
  QFont f = font();
  f.setPixelSize(12);
  setFont(f);
  setWindowTitle(Q("选择新闻类型"));
  (new QLabel(Q("已选择的类型:"), this))->setGeometry(8, 6, 150, 18);
  ListBox1 = new controls::TXPListBox(this);
  ListBox1->setGeometry(8, 26, 150, 220);
  (new QLabel(Q("可供选择的类型:"), this))->setGeometry(250, 6, 150, 18);
  ListBox2 = new controls::TXPListBox(this);
  ListBox2->setGeometry(250, 26, 150, 220);
  Button1 = Button(this, "添加 <-", 166, 80);
  Button2 = Button(this, "删除 ->", 166, 120);
  Button3 = Button(this, "确定", 244, 256);
  Button3->setDefault(true);
  Button4 = Button(this, "取消", 325, 256);
  setFixedSize(408, 290);
  connect(Button1, &QPushButton::clicked, this, [this] { AddClick(); });
  connect(Button2, &QPushButton::clicked, this, [this] { RemoveClick(); });
  connect(ListBox2, &QListWidget::itemDoubleClicked, this, [this] { AddClick(); });
  connect(ListBox1, &QListWidget::itemDoubleClicked, this, [this] { RemoveClick(); });
  connect(Button3, &QPushButton::clicked, this, [this] { done(IDOK); });
  connect(Button4, &QPushButton::clicked, this, [this] { done(IDCANCEL); });
  const NewsFilter filter = ReadNewsFilter(iniFile);
  for (const char* section : {"OEMNEWS", "NEWSTYPE"}) {
    for (int t = 1; t <= 128; ++t) {
      const std::string name = mkt::ProfileString(iniFile, section, "ID" + std::to_string(t), "", 11);
      if (name.empty()) continue;
      // Text and number must go to the same side in the same step, since MoveSelected and Chosen
      // rely on row i matching element i.
      const bool on = filter.Enabled(t);
      (on ? ListBox1 : ListBox2)->addItem(platform::QStringFromGbk(name));
      (on ? chosen_ : available_).push_back(t);
    }
  }
  if (ListBox1->count() > 0) ListBox1->setCurrentRow(0);
  if (ListBox2->count() > 0) ListBox2->setCurrentRow(0);
}

NewsFilter TSelNewsTypes::Chosen() const {
  NewsFilter f;
  for (int t : chosen_) f.Set(t);
  return f;
}

// Moves the current row to the end of the other list, text and type number together. Without a
// current row (-1) or with an empty list nothing moves and changed_ stays as it was.
void TSelNewsTypes::MoveSelected(QListWidget* from, std::vector<int>& fromIds, QListWidget* to,
                                 std::vector<int>& toIds) {
  const int row = from->currentRow();
  if (from->count() == 0 || row < 0 || row >= static_cast<int>(fromIds.size())) return;
  to->addItem(from->item(row)->text());
  toIds.push_back(fromIds[static_cast<std::size_t>(row)]);
  // takeItem hands the item over to the caller, so it is deleted here, after its text was copied.
  delete from->takeItem(row);
  fromIds.erase(fromIds.begin() + row);
  // The row above becomes current: after row 2 goes, row 1; after row 0 goes, the new first row.
  if (from->count() > 0) from->setCurrentRow(row > 0 ? row - 1 : 0);
  // Stays set when a type is moved back, so it tells that something moved, not that the result
  // differs.
  changed_ = true;
}

void TSelNewsTypes::AddClick() { MoveSelected(ListBox2, available_, ListBox1, chosen_); }
void TSelNewsTypes::RemoveClick() { MoveSelected(ListBox1, chosen_, ListBox2, available_); }

TTSetNewsUrlForm::TTSetNewsUrlForm(QWidget* parent, HWND owner) : platform::TForm(parent, owner) {
  setObjectName("TSetNewsUrlForm");
  QFont f = font();
  f.setPixelSize(12);
  setFont(f);
  setWindowTitle(Q("设置新闻地址"));
  (new QLabel(Q("新闻窗口地址："), this))->setGeometry(8, 12, 96, 18);
  XPEdit1 = new controls::TXPEdit(this);
  XPEdit1->setText(Q("http://"));
  XPEdit1->setGeometry(104, 10, 260, 22);
  XPButton1 = Button(this, "确定", 289, 42);
  setFixedSize(372, 76);
  connect(XPButton1, &QPushButton::clicked, this, [this] { OkClick(); });
}

void TTSetNewsUrlForm::OkClick() {
  address_ = platform::GbkFromQString(XPEdit1->text()).substr(0, 127);
  done(IDOK);
}

bool ChooseNewsTypes(HWND owner, const std::string& iniFile) {
  TSelNewsTypes dialog(nullptr, owner, iniFile);
  // OK without a move counts as no change, so the user's saved filter is not written.
  if (dialog.ShowModal() != IDOK || !dialog.Changed()) return false;
  SaveUserNewsFilter(dialog.Chosen());
  return true;
}

bool AskNewsAddress(HWND owner, std::string* address) {
  TTSetNewsUrlForm dialog(nullptr, owner);
  // On Cancel *address keeps the value the caller gave it.
  if (dialog.ShowModal() != IDOK) return false;
  *address = dialog.Address();
  return true;
}

}  // namespace info
