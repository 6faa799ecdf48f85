/*
 * Keeps the state the page bar shows and carries out its commands: opening, creating, saving and
 * managing pages. RebuildPageMenus divides the table's entries between buttons and menus and marks
 * the current one. A command that leaves a page without a file offers to save it first, then lets
 * FramePages act and rebuilds the menus. Pages go by their table index plus one, with 0 for the
 * default page. FramePages is fetched anew for each command and may be null.
 */
#include "app/pagebar/PageCommands.h"

#include <cstring>

#include "app/FramePages.h"
#include "app/commands/ModalFlagScope.h"
#include "app/pagebar/TPageMngr.h"
#include "market/ProfileAccess.h"
#include "market/UtilSettings.h"
#include "pages/PagePaths.h"
#include "pages/TMultiViewMain.h"
#include "platform/files/FileApi.h"
#include "platform/text/GbkCodec.h"
#include "platform/windows/WinApi.h"

namespace app {

namespace {

const std::string kMyPages = platform::Utf8ToGbk("我的页面");

}  // namespace

PageCommands::PageCommands(PageTable& table, std::function<FramePages*()> pages, QWidget* owner, HWND ownerHandle)
    : table_(table), pages_(std::move(pages)), owner_(owner), ownerHandle_(ownerHandle) {
  bar_.other.visible = true;
  bar_.other.caption = kMyPages;
}

// `a` is the page number to mark. -1 looks it up from the stored start page, -2 gives the last
// button its 我的页面 caption for a new page, and 0 matches no entry.
void PageCommands::RebuildPageMenus(int a) {
  bar_.importMenu.clear();
  bar_.dropDown.clear();
  if (a == -1) {
    const std::string start = ReadStartPage(platform::ResolvePath(table_.UserFolder()));
    // A shorter path is not looked up; `a` then stays -1 and no entry is marked.
    if (start.size() > 10) {
      const int i = table_.FindPath(start);
      if (i >= 0) a = i + 1;
    }
  }
  bar_.dropDown.push_back({platform::Utf8ToGbk("新建页面(&N)"), 0, false, 1});
  bar_.dropDown.push_back({platform::Utf8ToGbk("另存页面(&E)"), 0, false, 2});
  bar_.dropDown.push_back({"-", 0, false, 0});
  int taken = 0;
  for (int i = 0; i < table_.Count(); ++i) {
    if (table_.At(i).path[0] == 0) continue;
    const int number = i + 1;
    // System pages take the buttons in table order, and once these are full the rest join the
    // menus. Empty entries are skipped but still count: system, empty, user gives a button with
    // tag 1 and a menu entry with tag 3.
    if (IsSystemPageEntry(table_.At(i)) && taken < PageBarState::kButtons) {
      PageButton& b = bar_.pages[taken++];
      b = {table_.Name(i), number, number == a, true};
      continue;
    }
    bar_.importMenu.push_back({table_.Name(i), number, number == a, 0});
    bar_.dropDown.push_back({table_.Name(i), number, number == a, 0});
    if (number == a) bar_.userPageName = table_.Name(i).substr(0, 28);
  }
  // Resets the slots that an earlier rebuild with more system pages had filled.
  for (int b = taken; b < PageBarState::kButtons; ++b) bar_.pages[b] = PageButton{};
  bool anyPressed = false;
  for (const PageButton& b : bar_.pages) anyPressed = anyPressed || b.pressed;
  // The caption changes only when no page button is pressed, so it otherwise goes on naming the
  // last user page.
  if (!anyPressed) bar_.other.caption = a == -2 ? kMyPages : bar_.userPageName;
  bar_.other.pressed = !anyPressed;
  bar_.other.tag = anyPressed ? 0 : 1;
  if (changed) changed();
}

// True means the command must stop, the opposite sense of AskSaveNewPage.
bool PageCommands::RefuseBlankPane() {
  FramePages* pages = pages_();
  if (pages == nullptr || !pages->HasEmptyPane()) return false;
  ::MessageBox(ownerHandle_, "请先指定空白窗口的内容。  ", "提示", MB_ICONINFORMATION);
  return true;
}

// A new page without a file: the user may keep it first. False when the
// keeping was refused (a blank pane) and the command stops.
bool PageCommands::AskSaveNewPage() {
  FramePages* pages = pages_();
  if (pages == nullptr || pages->Page() == nullptr || !pages->PagePath().empty()) return true;
  if (::MessageBox(ownerHandle_, "是否保存当前页面？  ", "确认", MB_YESNO | MB_ICONQUESTION) != IDYES) return true;
  if (RefuseBlankPane()) return false;
  pages->Page()->SavePage(0);
  return true;
}

// The last button is pressed exactly when no page button is. The visible test keeps unused slots
// out whatever their tag.
void PageCommands::PressButtons(int n) {
  bool any = false;
  for (PageButton& b : bar_.pages) {
    b.pressed = b.visible && b.tag == n;
    any = any || b.pressed;
  }
  bar_.other.pressed = !any;
  bar_.other.tag = any ? 0 : 1;
}

void PageCommands::WriteLp3(const std::string& path) {
  WriteStartPage(platform::ResolvePath(table_.UserFolder()), path);
}

void PageCommands::OpenPageClick(int n, PageSender sender, int button) {
  FramePages* pages = pages_();
  if (pages == nullptr || pages->Page() == nullptr) return;
  if (n > table_.Count()) return;  // not a page of the table
  const std::string current = pages->PagePath();
  if (n > 0 && SamePagePath(current, table_.Path(n - 1))) {
    // The page shown: an install page is read again from its file.
    if (IsSystemPageEntry(table_.At(n - 1))) pages->Page()->OpenPage(table_.Path(n - 1), 0);
    if (sender == PageSender::kButton && button >= 0 && button < PageBarState::kButtons) {
      PressButtons(bar_.pages[button].tag);
    } else if (sender == PageSender::kMenuItem) {
      // -3 is no page's number, so this releases all page buttons and presses the last one.
      PressButtons(-3);
    }
    if (changed) changed();
    return;
  }
  if (n == 0 && current == kDefaultPageName) {
    PressButtons(-3);
    if (changed) changed();
    return;
  }
  // Asked before any button changes, so a refusal leaves the bar as it was.
  if (current.empty() && !AskSaveNewPage()) return;
  PressButtons(n);
  if (n == 0) {
    pages->Page()->OpenPage(std::string(), 2);
    RebuildPageMenus(0);
    WriteLp3(kDefaultPageName);
  } else if (!platform::FileExists(table_.Path(n - 1))) {
    // The file is gone, so the index is read again and the mark returns to the stored start page,
    // undoing the press above. The start page itself is not rewritten.
    table_.LoadPageIndex();
    RebuildPageMenus(-1);
    ::MessageBox(ownerHandle_, "指定的页面不存在。  ", "提示", MB_ICONERROR);
  } else {
    pages->Page()->OpenPage(table_.Path(n - 1), 0);
    RebuildPageMenus(n);
    // Stores the path the frame reports after opening, which a later rebuild with -1 looks up.
    WriteLp3(pages->PagePath());
  }
  bool any = false;
  for (const PageButton& b : bar_.pages) any = any || b.pressed;
  if (!any) bar_.other.caption = bar_.userPageName;
  if (changed) changed();
}

void PageCommands::NewPage() {
  FramePages* pages = pages_();
  if (pages == nullptr) return;
  if (pages->Page() != nullptr && pages->PagePath().empty() && !AskSaveNewPage()) return;
  pages->NewPage();
  // The new page has no table entry to mark, hence -2.
  RebuildPageMenus(-2);
}

void PageCommands::SavePage() {
  FramePages* pages = pages_();
  if (pages == nullptr || pages->Page() == nullptr || RefuseBlankPane()) return;
  const std::string path = pages->PagePath();
  // The default page, known by name or by file, is saved the way SavePageAs does it.
  const bool asNew = path == kDefaultPageName || SamePagePath(path, kDefaultPageFile);
  pages->Page()->SavePage(asNew ? 1 : 0);
}

void PageCommands::SavePageAs() {
  FramePages* pages = pages_();
  if (pages == nullptr || pages->Page() == nullptr || RefuseBlankPane()) return;
  pages->Page()->SavePage(1);
}

bool PageCommands::AutoSave() const {
  // The default of 1 leaves auto-save on until the setting is written, so the first toggle writes
  // "0".
  return mkt::ProfileInt(UserFile("SETTING.INI"), "Parameter", "AutoSavePage", 1) != 0;
}

void PageCommands::ToggleAutoSave() {
  mkt::WriteProfileString(UserFile("SETTING.INI"), "Parameter", "AutoSavePage", AutoSave() ? "0" : "1");
}

void PageCommands::ManagePages() {
  FramePages* pages = pages_();
  TPageMngr dialog(owner_, ownerHandle_, table_);
  dialog.SetManagerMode(pages != nullptr ? pages->PagePath() : std::string());
  {
    ModalFlagScope modal;  // no page key acts behind the dialog
    dialog.ShowModal();
  }
  if (dialog.Modified()) {
    table_.Save();
    // Looks the page up again by its stored path, as a number from before the dialog may no longer
    // fit the table.
    RebuildPageMenus(-1);
  }
}

bool PageCommands::AskPageRecord(std::string* name, std::string* path) {
  TPageMngr dialog(owner_, ownerHandle_, table_);
  dialog.XPButton1->hide();
  dialog.XPButton2->hide();
  if (dialog.ShowModal() != IDOK) return false;
  // A full index takes no new page: nothing is saved.
  if (table_.Count() >= PageTable::kMaxPages) {
    ::MessageBox(ownerHandle_, "页面文件的数目已经达到上限，无法创建新页面。  ", "提示", MB_ICONERROR | MB_TOPMOST);
    return false;
  }
  *name = std::string(dialog.Chosen().name, strnlen(dialog.Chosen().name, 64));
  // The name is read up to 64 bytes, so one that fills its field needs no terminator. Both outputs
  // are left alone on the false returns.
  path->clear();
  return true;
}

void PageCommands::PageFileCreated(const std::string&, const std::string& path) {
  table_.LoadPageIndex();
  const int i = table_.FindPath(path);
  // Written before the rebuild, because the -1 used when the path is not in the table reads this
  // start page back.
  WriteLp3(path);
  RebuildPageMenus(i >= 0 ? i + 1 : -1);
}

// True asks the caller to show the drop-down menu.
bool PageCommands::SysPageClick(int button, bool inDropDown) {
  if (button >= 0 && button < PageBarState::kButtons) {
    OpenPageClick(bar_.pages[button].tag, PageSender::kButton, button);
    return false;
  }
  // Away from the arrow, an unpressed last button that names a user page goes back to that page;
  // if it is pressed or still has its default caption, the menu opens instead.
  if (!inDropDown && !bar_.other.pressed && bar_.other.caption != kMyPages) {
    for (int i = 0; i < table_.Count(); ++i) {
      if (IsSystemPageEntry(table_.At(i))) continue;
      if (SamePagePath(table_.Name(i), bar_.other.caption)) {
        OpenPageClick(i + 1, PageSender::kNone);
        return false;
      }
    }
    return false;
  }
  return true;
}

void PageCommands::RunDropDownEntry(const PageMenuEntry& entry) {
  if (entry.command == 1) return NewPage();
  if (entry.command == 2) return SavePageAs();
  // The separator has neither command nor tag, so it does nothing.
  if (entry.tag > 0) OpenPageClick(entry.tag, PageSender::kMenuItem);
}

}  // namespace app
