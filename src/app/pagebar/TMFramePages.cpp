// The main window's page table, page commands, page bar and page menu.
#include "app/FramePages.h"
#include "app/TMFrame.h"
#include "app/pagebar/PageBar.h"
#include "app/pagebar/PageCommands.h"
#include "app/pagebar/PageTable.h"
#include "market/UtilSettings.h"
#include "platform/text/GbkQt.h"

namespace app {

void TMFrame::CreatePageCommands() {
  pageTable_ = std::make_unique<PageTable>(Settings().userFolder);
  pageTable_->LoadPageIndex();
  pageMenus_ = std::make_unique<PageCommands>(
      *pageTable_, [this] { return dynamic_cast<FramePages*>(PageWindow_.get()); }, this, Handle());
  pageMenus_->changed = [this] {
    if (pageBar_ != nullptr) pageBar_->update();
    if (chrome_) chrome_->RepaintPanel(3);
    RefreshPageMenu();
  };
  if (auto* pages = dynamic_cast<FramePages*>(PageWindow_.get())) {
    pages->SetPageRecordHooks(
        [this](std::string* name, std::string* path) { return pageMenus_->AskPageRecord(name, path); },
        [this](const std::string& name, const std::string& path) { pageMenus_->PageFileCreated(name, path); });
  }
  if (chrome_) {
    pageBar_ = new PageBar(this, *pageMenus_);
    chrome_->SetPageBar(pageBar_);
    chrome_->onPageNameMenu = [this](QPoint at) {
      if (pageBar_ != nullptr) pageBar_->ShowDropDown(at);
    };
    if (auto* pages = dynamic_cast<FramePages*>(PageWindow_.get())) pages->Refit();
  }
  // The bar marks the page the window opened with (the start page).
  int shown = -1;
  if (PageWindow_) {
    const int i = pageTable_->FindPath(PageWindow_->PagePath());
    if (i >= 0) shown = i + 1;
  }
  pageMenus_->RebuildPageMenus(shown);
}

void TMFrame::OpenPageIndex(int index) {
  if (pageMenus_) pageMenus_->OpenPageClick(index + 1, PageSender::kNone);
}

void TMFrame::StepUserPage(bool back) {
  if (!pageTable_ || pageTable_->Count() == 0) return;
  const int count = pageTable_->Count();
  const std::string path = PageWindow_ ? PageWindow_->PagePath() : std::string();
  // A page without a file, or one the index does not hold, starts before the first.
  const int at = path.empty() ? -1 : pageTable_->FindPath(path);
  int next;
  if (back) {
    next = at <= 0 ? count - 1 : at - 1;
  } else {
    next = at + 1 >= count ? 0 : at + 1;
  }
  OpenPageIndex(next);
}

// 导入页面(&I): the user pages and the install pages past the bar's 13.
void TMFrame::RefreshPageMenu() {
  if (!menu_ || !pageMenus_) return;
  menu_->SetChecked("N17", pageMenus_->AutoSave());
  controls::TMenuItem* import = menu_->Find("N8");
  if (import == nullptr) return;
  import->Clear();
  for (const PageMenuEntry& e : pageMenus_->Bar().importMenu) {
    controls::TMenuItem* item = import->Add(platform::QStringFromGbk(e.caption), [this](controls::TMenuItem* it) {
      if (pageMenus_) pageMenus_->OpenPageClick(it->Tag, PageSender::kMenuItem);
    });
    item->Tag = e.tag;
    item->Checked = e.checked;
  }
  import->Visible = import->Count() > 0;
}

}  // namespace app
