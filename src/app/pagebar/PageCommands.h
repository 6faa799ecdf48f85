// The page commands of the main window: opening a page from the page bar,
// the page menus or the keyboard wizard, new / save / save as / automatic
// saving / the page manager, and the page bar's state (13 buttons for the
// install pages, "我的页面" with its drop-down menu for the user's own) built
// from the page table. The page window is the frame's FramePages. GUI
// thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/pagebar/PageTable.h"
#include "platform/windows/WinTypes.h"

class QWidget;

namespace app {

class FramePages;

struct PageButton {
  std::string caption;  // GBK
  int tag = -1;         // page number, -1 for none
  bool pressed = false;
  bool visible = false;
};

struct PageMenuEntry {
  std::string caption;  // GBK; "-" a separator
  int tag = 0;          // page number; 0 for the two commands of the drop-down
  bool checked = false;
  int command = 0;  // 1 new page, 2 save as (drop-down only)
};

struct PageBarState {
  static constexpr int kButtons = 13;
  PageButton pages[kButtons];
  PageButton other;                       // "我的页面": tag 1 while pressed
  std::vector<PageMenuEntry> importMenu;  // 导入页面(&I)
  std::vector<PageMenuEntry> dropDown;    // PageOther's menu
  std::string userPageName;               // at most 28 bytes, GBK
};

enum class PageSender { kNone, kButton, kMenuItem, kOther };

class PageCommands {
 public:
  PageCommands(PageTable& table, std::function<FramePages*()> pages, QWidget* owner, HWND ownerHandle);

  // Refills the bar and menus; a = page number to mark, -1 the page of
  // LP3.DAT, -2 a new unsaved page.
  void RebuildPageMenus(int a);
  // Opens page number n (0 the default page); `button` is the pressing bar
  // button for a button sender.
  void OpenPageClick(int n, PageSender sender, int button = -1);
  void NewPage();         // 新建页面
  void SavePage();        // 保存页面
  void SavePageAs();      // 另存页面
  void ToggleAutoSave();  // 自动保存页面
  bool AutoSave() const;
  void ManagePages();  // 页面管理
  // The page writer's hooks: the name prompt and a new page file made.
  bool AskPageRecord(std::string* name, std::string* path);
  void PageFileCreated(const std::string& name, const std::string& path);

  // A click on a page-bar button (0-12), or on "我的页面" (-1) inside or
  // outside its drop-down part. Returns true when the drop-down is to be
  // shown (the caller shows dropDown and runs the chosen entry).
  bool SysPageClick(int button, bool inDropDown);
  void RunDropDownEntry(const PageMenuEntry& entry);

  const PageBarState& Bar() const { return bar_; }
  PageTable& Table() { return table_; }
  // Repaint the bar and the page-name panel.
  std::function<void()> changed;

 private:
  bool AskSaveNewPage();
  bool RefuseBlankPane();
  void PressButtons(int n);
  void WriteLp3(const std::string& path);

  PageTable& table_;
  std::function<FramePages*()> pages_;
  QWidget* owner_;
  HWND ownerHandle_;
  PageBarState bar_;
};

}  // namespace app
