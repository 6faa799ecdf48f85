/*
 * Runs pop-up menus without a user: the driver is told in advance which item will be chosen,
 * TrackPopupMenu takes that choice, and the owner window records the messages it gets. A choice
 * has to be scripted before the tracking call, because that call returns with the menu already
 * closed. Both tests work on the same four-entry menu and check return values, item states and
 * what reaches the owner.
 */
#include "platform/menus/Menu.h"

#include <gtest/gtest.h>

#include "platform/text/GbkCodec.h"
#include "platform/windows/TestDriver.h"
#include "platform/windows/WinApi.h"

namespace {

using platform::GBK;

class Owner : public platform::Window {
 public:
  Owner() {
    platform::WindowParams params;
    params.width = 200;
    params.height = 100;
    CreateHandle(params);
  }
  // Destroying here, while the object is still an Owner, lets messages sent during destruction
  // reach this WndProc rather than the base one.
  ~Owner() override { DestroyHandle(); }
  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (msg == WM_INITMENUPOPUP) {
      ++inits;
      // Runs before the choice is resolved, so a change made to the menu here still decides the
      // result.
      if (onInit) onInit(reinterpret_cast<HMENU>(wParam));
    }
    // The low word holds the command id.
    if (msg == WM_COMMAND) commands.push_back(LOWORD(wParam));
    return platform::Window::WndProc(msg, wParam, lParam);
  }
  int inits = 0;
  std::vector<WORD> commands;
  std::function<void(HMENU)> onInit;
};

// The zoom menu of a chart: two commands, a separator and a block submenu.
HMENU BuildMenu() {
  // Once appended with MF_POPUP the submenu belongs to the outer menu, so the caller destroys just
  // the returned handle.
  HMENU blocks = CreatePopupMenu();
  AppendMenuA(blocks, MF_STRING | MF_CHECKED, 31, GBK("上期所").c_str());
  AppendMenuA(blocks, MF_STRING | MF_MENUBARBREAK, 32, GBK("大商所").c_str());
  HMENU menu = CreatePopupMenu();
  AppendMenuA(menu, MF_STRING, 1, GBK("区间放大 (&Z)").c_str());
  AppendMenuA(menu, MF_STRING | MF_GRAYED, 2, GBK("区间统计 (&S)").c_str());
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(blocks), GBK("板块").c_str());
  return menu;
}

TEST(PopupMenu, ReturnsTheChosenCommandAndNeverAGreyOne) {
  platform::TestDriver driver;
  Owner owner;
  HMENU menu = BuildMenu();
  // Taken after building, so the count already includes the menu and its submenu.
  const std::size_t live = platform::LiveMenuCount();

  struct Row {
    const char* name;
    std::function<void()> script;
    BOOL expected;
  };
  const Row rows[] = {
      {"by id", [&] { driver.Menus().ChooseId(1); }, 1},
      {"by text in a submenu", [&] { driver.Menus().ChooseText("大商所"); }, 32},
      {"grey item", [&] { driver.Menus().ChooseText("区间统计 (&S)"); }, 0},
      {"grey item by id", [&] { driver.Menus().ChooseId(2); }, 0},
      {"no such item", [&] { driver.Menus().ChooseId(77); }, 0},
      {"dismissed", [&] { driver.Menus().ChooseId(0); }, 0},
      {"unscripted", [] {}, 0},
  };
  for (const Row& row : rows) {
    row.script();
    EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 40, 50, 0, owner.Handle(), nullptr), row.expected) << row.name;
  }
  // Dismissing with id 0 counts as an answer; the empty script is the one that does not.
  EXPECT_EQ(driver.Menus().Unanswered(), 1);
  // Seven rows, one notification per opening, even where nothing could be chosen.
  EXPECT_EQ(owner.inits, 7);
  EXPECT_TRUE(owner.commands.empty());  // TPM_RETURNCMD never posts

  const platform::PopupMenuCall& shown = driver.Menus().Shown().front();
  EXPECT_EQ(platform::ScriptedMenus::Texts(shown.items),
            (std::vector<std::string>{"区间放大 (&Z)", "区间统计 (&S)", "-", "板块>"}));
  EXPECT_EQ(shown.x, 40);
  EXPECT_EQ(shown.owner, owner.Handle());
  EXPECT_TRUE(shown.items[3].children[0].flags & MF_CHECKED);

  EXPECT_TRUE(DestroyMenu(menu));
  EXPECT_EQ(platform::LiveMenuCount(), live - 2);  // the submenu goes with it
  EXPECT_FALSE(IsMenu(menu));
  EXPECT_FALSE(TrackPopupMenu(menu, TPM_RETURNCMD, 0, 0, 0, owner.Handle(), nullptr));
}

TEST(PopupMenu, CheckAndEnableReportThePreviousStateAndTheOwnerCanPrepareTheMenu) {
  platform::TestDriver driver;
  Owner owner;
  HMENU menu = BuildMenu();
  EXPECT_EQ(CheckMenuItem(menu, 31, MF_BYCOMMAND | MF_UNCHECKED), MF_CHECKED);  // found inside the submenu
  // The second call returns the state that the first one left.
  EXPECT_EQ(CheckMenuItem(menu, 31, MF_BYCOMMAND | MF_UNCHECKED), MF_UNCHECKED);
  EXPECT_EQ(CheckMenuItem(menu, 99, MF_BYCOMMAND), static_cast<DWORD>(-1));
  // Position 1 is the grey item with id 2. Enabling it here is what lets the later choice of id 2
  // succeed.
  EXPECT_EQ(EnableMenuItem(menu, 1, MF_BYPOSITION | MF_ENABLED), MF_GRAYED);
  // Four entries occupy positions 0 to 3, so 5 is out of range.
  EXPECT_EQ(EnableMenuItem(menu, 5, MF_BYPOSITION), -1);
  EXPECT_EQ(GetMenuItemCount(menu), 4);
  EXPECT_EQ(GetMenuItemID(menu, 3), static_cast<UINT>(-1));  // a submenu
  ASSERT_NE(GetSubMenu(menu, 3), nullptr);

  // The owner greys the first item when the menu opens (the "OnPopup" step).
  owner.onInit = [](HMENU m) { EnableMenuItem(m, 1, MF_BYCOMMAND | MF_GRAYED); };
  driver.Menus().ChooseId(1);
  // Item 1 is enabled when scripted but grey by the time the choice is applied, hence 0.
  EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 0, 0, 0, owner.Handle(), nullptr), 0);
  owner.onInit = nullptr;

  // Without TPM_RETURNCMD the choice reaches the owner as WM_COMMAND.
  bool modalWhileOpen = false;
  driver.Menus().ChooseId(2, [&](const platform::PopupMenuCall&) { modalWhileOpen = platform::ModalLoopDepth() > 0; });
  // Here the result means success, not a command id; the command itself is seen after the queue is
  // processed.
  EXPECT_TRUE(TrackPopupMenu(menu, TPM_RIGHTBUTTON, 0, 0, 0, owner.Handle(), nullptr));
  EXPECT_TRUE(modalWhileOpen);
  driver.ProcessPending();
  EXPECT_EQ(owner.commands, std::vector<WORD>{2});
  DestroyMenu(menu);
}

}  // namespace
