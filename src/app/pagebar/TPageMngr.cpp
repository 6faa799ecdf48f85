/*
 * One dialog serves two roles over the caller's page table: as constructed it prompts for a new
 * name, and SetManagerMode turns it into the manager. List row i always stands for table entry i,
 * so each deletion or move is made in both. The manager's edits are not written to the index here;
 * Modified tells the caller that there is something to save. In the prompt role the result is in
 * Chosen once the dialog has closed with IDOK.
 */
#include "app/pagebar/TPageMngr.h"

#include <cstring>

#include "platform/files/FileApi.h"
#include "platform/text/GbkCodec.h"
#include "platform/text/GbkQt.h"
#include "platform/windows/WinApi.h"

namespace app {

namespace {

QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

}  // namespace

TPageMngr::TPageMngr(QWidget* parent, HWND owner, PageTable& table) : platform::TForm(parent, owner), table_(table) {
  setObjectName("TPageMngr");
  setWindowTitle(Q("页面管理"));
  setFixedSize(307, 225);
  Label2 = new QLabel(Q("页面名称:"), this);
  Label2->setGeometry(12, 12, 70, 20);
  Edit1 = new controls::TXPEdit(this);
  // Ten characters of two GBK bytes each take 20 bytes, well within the 63 that a page name can
  // hold.
  Edit1->setMaxLength(10);
  Edit1->setGeometry(84, 10, 211, 22);
  Label1 = new QLabel(Q("已保存的页面:"), this);
  Label1->setGeometry(12, 40, 120, 20);
  ListBox1 = new controls::TXPListBox(this);
  ListBox1->setGeometry(12, 62, 203, 116);
  XPButton1 = new controls::TXPButton(this);
  XPButton1->setText(Q("上移"));
  XPButton1->setGeometry(224, 62, 71, 25);
  XPButton2 = new controls::TXPButton(this);
  XPButton2->setText(Q("下移"));
  XPButton2->setGeometry(224, 94, 71, 25);
  Button1 = new controls::TXPButton(this);
  Button1->setText(Q("确定"));
  Button1->setGeometry(144, 188, 71, 25);
  Button1->setDefault(true);
  Button2 = new controls::TXPButton(this);
  Button2->setText(Q("取消"));
  Button2->setGeometry(224, 188, 71, 25);
  for (int i = 0; i < table_.Count(); ++i) ListBox1->addItem(platform::QStringFromGbk(table_.Name(i)));
  QObject::connect(Button1, &QPushButton::clicked, [this] { Button1Click(); });
  QObject::connect(Button2, &QPushButton::clicked, [this] { SetModalResult(IDCANCEL); });
  QObject::connect(ListBox1, &QListWidget::itemClicked, [this] { ListBox1Click(); });
  QObject::connect(XPButton1, &QPushButton::clicked, [this] { XPButton1Click(); });
  QObject::connect(XPButton2, &QPushButton::clicked, [this] { XPButton2Click(); });
  // As the name prompt it opens ready for the name to be typed.
  Edit1->setFocus();
}

void TPageMngr::SetManagerMode(const std::string& currentPath) {
  managerMode_ = true;
  Button1->setText(Q("删除"));
  // The default moves to the closing button, so that Enter does not start a deletion.
  Button1->setDefault(false);
  Button2->setDefault(true);
  Button2->setText(Q("关闭"));
  Edit1->setEnabled(false);
  // Cut to 259 bytes, the longest path a table entry holds with its terminator, so the comparison
  // on deletion sees equal lengths.
  currentPath_ = currentPath.substr(0, 259);
}

void TPageMngr::ListBox1Click() {
  // The row is -1 when nothing is selected, and currentItem would then be null.
  if (ListBox1->currentRow() < 0) return;
  Edit1->setText(ListBox1->currentItem()->text());
  Edit1->setFocus();
}

void TPageMngr::Button1Click() {
  if (managerMode_) {
    const int i = ListBox1->currentRow();
    if (i < 0 || i >= table_.Count()) return;
    if (IsSystemPageEntry(table_.At(i))) {
      ::MessageBox(Handle(), "不允许删除系统页面。  ", "提示", MB_ICONINFORMATION);
      return;
    }
    if (SamePagePath(table_.Path(i), currentPath_)) {
      ::MessageBox(Handle(), "您不能删除当前正在使用的页面。  ", "提示", MB_ICONINFORMATION);
      return;
    }
    const std::string ask = "确定删除页面 " + platform::GbkToUtf8(table_.Name(i)) + " 吗？  ";
    if (::MessageBox(Handle(), ask.c_str(), "确认", MB_YESNO | MB_ICONQUESTION) != IDYES) return;
    platform::DeleteFilePath(table_.Path(i));
    // Table and list drop the same index together to stay in step; takeItem hands the item over to
    // the caller, hence the delete.
    table_.Remove(i);
    delete ListBox1->takeItem(i);
    modified_ = true;
    return;
  }
  // Table names are GBK, so the typed text is converted before the comparison, which is byte for
  // byte: names differing only in case count as different.
  const std::string name = platform::GbkFromQString(Edit1->text());
  if (name.empty()) {
    ::MessageBox(Handle(), "请指定页面文件的名称。  ", "未命名", MB_ICONWARNING);
    Edit1->setFocus();
    return;
  }
  for (int i = 0; i < table_.Count(); ++i) {
    if (table_.Name(i) == name) {
      ::MessageBox(Handle(), "同名页面已存在，请使用其它名称。  ", "提示", MB_ICONINFORMATION);
      Edit1->setFocus();
      return;
    }
  }
  // Only the name is filled in; the path stays empty.
  chosen_ = CPageData{};
  std::memcpy(chosen_.name, name.data(), std::min<std::size_t>(name.size(), 63));
  SetModalResult(IDOK);
}

void TPageMngr::XPButton1Click() {
  const int i = ListBox1->currentRow();
  // Covers both no selection (-1) and the top row, which cannot move up.
  if (i <= 0 || !table_.Swap(i, i - 1)) return;
  ListBox1->item(i)->setText(platform::QStringFromGbk(table_.Name(i)));
  ListBox1->item(i - 1)->setText(platform::QStringFromGbk(table_.Name(i - 1)));
  // The selection follows the moved page, so repeated clicks carry it further: from row 2 to 1,
  // then to 0.
  ListBox1->setCurrentRow(i - 1);
  modified_ = true;
}

void TPageMngr::XPButton2Click() {
  const int i = ListBox1->currentRow();
  // With three pages, row 2 gives 3 >= 3 and stays where it is.
  if (i < 0 || i + 1 >= table_.Count() || !table_.Swap(i, i + 1)) return;
  ListBox1->item(i)->setText(platform::QStringFromGbk(table_.Name(i)));
  ListBox1->item(i + 1)->setText(platform::QStringFromGbk(table_.Name(i + 1)));
  ListBox1->setCurrentRow(i + 1);
  modified_ = true;
}

}  // namespace app
