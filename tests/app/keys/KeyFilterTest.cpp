// The application key filter, driven by injected input on the fake loop:
// function keys, hot keys, system keys, typed characters, the modal flag,
// the wheel and the mouse, against a recording main window.
#include <gtest/gtest.h>

#include "app/keys/HotKeyTable.h"
#include "app/keys/KeyFilter.h"
#include "app/support/CommandTestEnv.h"
#include "platform/windows/KeyboardState.h"
#include "platform/windows/WindowRegistry.h"
#include "platform/windows/WindowState.h"

namespace {

// A page on the fake loop with the filter installed, the main window 800 x 600
// at (100, 50) and active, and two focus targets: a plain child of the main
// window (focused) and an edit control.
struct FilterEnv {
  FilterEnv() {
    HotKeys().Load(HotKeyFile());  // no file: the default keys
    filter.Install();
    MoveWindow(t.target.MainWindow(), 100, 50, 800, 600, FALSE);
    SetActiveWindow(t.target.MainWindow());
    SetFocus(plain.Handle());
  }

  platform::TestDriver& Driver() { return t.env.driver; }
  // Presses a key with modifiers held around it.
  void Chord(const std::vector<int>& held, int vk) {
    for (int m : held) Driver().KeyDown(m);
    Driver().Key(vk);
    for (int m : held) Driver().KeyUp(m);
    Driver().ProcessPending();
  }
  LoggingWindow& Focused() {
    const HWND focus = GetFocus();
    return focus == edit.Handle() ? edit : plain;
  }
  void ClearWindows() {
    for (LoggingWindow* w : {&plain, &edit, &t.target.main_}) w->messages.clear();
    t.target.calls.clear();
  }

  CommandTestEnv t;
  KeyFilter filter{t.target, t.exec};
  LoggingWindow plain{t.target.MainWindow()};
  LoggingWindow edit{t.target.MainWindow(), 1};  // answers the line-count query: an edit control
};

bool GotKey(const LoggingWindow& w, int vk) {
  for (UINT msg : {WM_KEYDOWN, WM_SYSKEYDOWN}) {
    for (const auto& m : w.Of(msg)) {
      if (static_cast<int>(m.wParam) == vk) return true;
    }
  }
  return false;
}

struct FKey {
  int vk;
  int activeKind;
  const char* effect;
};

TEST(KeyFilter, FunctionKeysRunTheirCommandsEvenInAnEditControl) {
  const FKey kKeys[] = {
      {VK_F1, VIEW_TREND, "view 1 sub-page 28"},       {VK_F2, VIEW_KLINE, "view 1 sub-page 30"},
      {VK_F3, VIEW_TREND, "linked kind 4097 stk 0:0"}, {VK_F4, VIEW_TREND, "linked kind 4097 stk 1:0"},
      {VK_F5, VIEW_TREND, "switch kind 4098"},         {VK_F6, VIEW_TREND, "switch kind 8193"},
      {VK_F7, VIEW_KLINE, "view 1 strip click"},       {VK_F8, VIEW_KLINE, "frame cycle order"},
      {VK_F9, VIEW_TREND, "view 2 news back"},         {VK_F10, VIEW_TREND, "switch kind 8196"},
      {VK_F11, VIEW_TREND, "outside order 2"},         {VK_F12, VIEW_TREND, "frame trading panel"},
  };
  for (bool inEdit : {false, true}) {
    for (const FKey& k : kKeys) {
      FilterEnv f;
      if (inEdit) SetFocus(f.edit.Handle());
      f.t.target.AddView(k.activeKind);
      f.Driver().Key(k.vk);
      EXPECT_TRUE(f.t.HasEffect(k.effect)) << "F" << (k.vk - VK_F1 + 1) << (inEdit ? " in an edit" : "");
      EXPECT_FALSE(GotKey(f.Focused(), k.vk)) << "a key taken never reaches its window";
    }
  }
}

TEST(KeyFilter, HotKeysNeedTheirExactModifiersAndStayOutOfEditControls) {
  FilterEnv f;
  f.t.target.AddView(VIEW_REPORT);
  const struct {
    const char* name;
    HWND focus;
    std::vector<int> held;
    int vk;
    const char* effect;  // "" for none
    bool reachesWindow;
  } kCases[] = {
      {"Ctrl+P", f.plain.Handle(), {VK_CONTROL}, 'P', "frame full screen", false},
      {"Ctrl+Shift+P", f.plain.Handle(), {VK_CONTROL, VK_SHIFT}, 'P', "", true},
      {"Ctrl+P in an edit", f.edit.Handle(), {VK_CONTROL}, 'P', "", true},
      {"minus", f.plain.Handle(), {}, VK_SUBTRACT, "frame page cycling", false},
      {"Alt+F4 as a system key", f.plain.Handle(), {VK_MENU}, VK_F4, "frame exit", false},
      {"Alt+F4 in an edit", f.edit.Handle(), {VK_MENU}, VK_F4, "frame exit", false},
      // A hot key is taken even when its command does nothing for the active view.
      {"Alt+F12 on a quote list", f.plain.Handle(), {VK_MENU}, VK_F12, "", false},
      {"Alt+X is no hot key", f.plain.Handle(), {VK_MENU}, 'X', "", true},
  };
  for (const auto& c : kCases) {
    f.ClearWindows();
    SetFocus(c.focus);
    f.Chord(c.held, c.vk);
    if (*c.effect) {
      EXPECT_TRUE(f.t.HasEffect(c.effect)) << c.name;
    } else {
      EXPECT_TRUE(f.t.target.calls.empty()) << c.name;
    }
    EXPECT_EQ(GotKey(f.Focused(), c.vk), c.reachesWindow) << c.name;
  }
}

// A key press arrives as its key-down with its character right behind it.
// A hot key taken by its key-down keeps its character too: '-' asks for the
// cycling period and opens no wizard behind the dialog, whatever the command
// did meanwhile.
TEST(KeyFilter, AHotKeyTakenKeepsItsCharacter) {
  FilterEnv f;
  f.t.target.AddView(VIEW_REPORT);
  for (int vk : {VK_OEM_MINUS, VK_SUBTRACT}) {
    f.ClearWindows();
    f.Driver().KeyDown(vk);
    f.Driver().Char('-');
    f.Driver().KeyUp(vk);
    f.Driver().ProcessPending();
    EXPECT_EQ(f.t.target.calls, (std::vector<std::string>{"frame page cycling"})) << vk;
    EXPECT_TRUE(f.plain.Of(WM_CHAR).empty()) << vk;
  }
  // A character of its own, typed later, still opens the wizard.
  f.ClearWindows();
  f.Driver().Char('-');
  f.Driver().ProcessPending();
  ASSERT_EQ(f.t.target.calls.size(), 1u);
  EXPECT_EQ(f.t.target.calls[0].rfind("wizard 45 ", 0), 0u) << f.t.target.calls[0];
}

TEST(KeyFilter, ATakenFunctionKeyClosesTheWizard) {
  FilterEnv f;
  f.t.target.AddView(VIEW_TREND);
  f.t.target.wizardVisible = true;
  f.Driver().Key(VK_F5);
  f.Driver().ProcessPending();
  EXPECT_TRUE(f.t.HasEffect("switch kind 4098"));
  EXPECT_EQ(f.t.target.calls.back(), "close wizard");
  EXPECT_FALSE(GotKey(f.plain, VK_F5));
}

TEST(KeyFilter, SilentWhileAModalDialogOrTheInstrumentChooserIsOpen) {
  FilterEnv f;
  f.t.target.AddView(VIEW_TREND);
  for (bool chooser : {false, true}) {
    platform::ModalFlag() = chooser ? 0 : 1;
    f.t.target.chooserOpen = chooser;
    f.plain.messages.clear();
    f.Driver().Key(VK_F5);
    f.Chord({VK_CONTROL}, 'P');
    f.Chord({VK_MENU}, VK_F4);
    f.Driver().Key(VK_F10);
    f.Driver().ProcessPending();
    EXPECT_TRUE(f.t.target.calls.empty()) << chooser;
    EXPECT_TRUE(GotKey(f.plain, VK_F5) && GotKey(f.plain, 'P') && GotKey(f.plain, VK_F4) && GotKey(f.plain, VK_F10));
  }
  // Characters are silent under the modal flag only.
  platform::ModalFlag() = 1;
  f.t.target.chooserOpen = false;
  f.Driver().Char('a');
  f.Driver().ProcessPending();
  EXPECT_TRUE(f.t.target.calls.empty());
  EXPECT_EQ(f.plain.Of(WM_CHAR).size(), 1u);
  platform::ModalFlag() = 0;
}

// A view's text box that pauses the filter (the news search box) gets every
// key: function keys, system keys, hot keys and characters alike.
TEST(KeyFilter, SilentWhileAViewPausesIt) {
  FilterEnv f;
  f.t.target.AddView(VIEW_TREND);
  platform::KeyFilterPause() = 1;
  f.Driver().Key(VK_F5);
  f.Chord({VK_MENU}, VK_F4);
  f.Chord({VK_CONTROL}, 'P');
  f.Driver().Char('a');
  f.Driver().ProcessPending();
  EXPECT_TRUE(f.t.target.calls.empty());
  EXPECT_TRUE(GotKey(f.plain, VK_F5) && GotKey(f.plain, VK_F4) && GotKey(f.plain, 'P'));
  EXPECT_EQ(f.plain.Of(WM_CHAR).size(), 1u);
  platform::KeyFilterPause() = 0;
  f.Driver().Key(VK_F5);
  EXPECT_TRUE(f.t.HasEffect("switch kind 4098")) << "resumed";
}

TEST(KeyFilter, TypedCharactersOpenTheWizard) {
  FilterEnv f;
  f.t.target.AddView(VIEW_REPORT);
  // Main window 800 x 600 at (100, 50); wizard 200 x 150.
  const std::string opened = "wizard 97 at 697,481 kind 8193 modal";
  const struct {
    const char* name;
    HWND focus;
    unsigned character;
    std::vector<int> held;
    bool wizardVisible;
    const char* call;  // "" for none
    bool reachesWindow;
  } kCases[] = {
      {"a letter on a quote list", f.plain.Handle(), 'a', {}, false, opened.c_str(), false},
      {"a letter in an edit control", f.edit.Handle(), 'a', {}, false, "", true},
      {"a letter while the wizard is up", f.plain.Handle(), 'a', {}, true, "", true},
      {"Ctrl+A's character", f.plain.Handle(), 1, {VK_CONTROL}, false, "", true},
      // Ctrl+Z's character comes after the box its key opened, Ctrl let go meanwhile.
      {"Ctrl+Z's character after Ctrl went up", f.plain.Handle(), 26, {}, false, "", true},
      {"Backspace", f.plain.Handle(), '\b', {}, false, "", true},
      {"Tab", f.plain.Handle(), '\t', {}, false, "", true},
      {"Enter is swallowed", f.plain.Handle(), '\r', {}, false, "", false},
      {"Esc is swallowed", f.plain.Handle(), 0x1B, {}, false, "", false},
      {"Space passes", f.plain.Handle(), ' ', {}, false, "", true},
  };
  for (const auto& c : kCases) {
    f.t.target.calls.clear();
    f.t.target.wizardVisible = c.wizardVisible;
    for (LoggingWindow* w : {&f.plain, &f.edit}) w->messages.clear();
    SetFocus(c.focus);
    for (int m : c.held) f.Driver().KeyDown(m);
    f.Driver().Char(c.character);
    for (int m : c.held) f.Driver().KeyUp(m);
    f.Driver().ProcessPending();
    const LoggingWindow& focused = c.focus == f.plain.Handle() ? f.plain : f.edit;
    if (*c.call) {
      EXPECT_EQ(f.t.target.calls, (std::vector<std::string>{c.call})) << c.name;
    } else {
      EXPECT_TRUE(f.t.target.calls.empty()) << c.name;
    }
    EXPECT_EQ(focused.Of(WM_CHAR).size(), c.reachesWindow ? 1u : 0u) << c.name;
  }
  EXPECT_EQ(platform::ModalFlag(), 0) << "the flag is cleared when the wizard is done";

  // The wizard showed an instrument in the active chart: the character goes
  // on to the focused window.
  f.t.target.calls.clear();
  f.t.target.wizardVisible = false;
  f.t.target.wizardHandles = false;
  f.plain.messages.clear();
  SetFocus(f.plain.Handle());
  f.Driver().Char('a');
  f.Driver().ProcessPending();
  EXPECT_EQ(f.t.target.calls, (std::vector<std::string>{opened}));
  EXPECT_EQ(f.plain.Of(WM_CHAR).size(), 1u);
  EXPECT_EQ(platform::ModalFlag(), 0);
}

// The trading panel handles its own keys: a key its navigation left, or a
// character, on one of its buttons runs no hot key and opens no wizard; the
// function keys still run theirs.
TEST(KeyFilter, KeysInsideTheTradingPanelAreLeftToIt) {
  FilterEnv f;
  f.t.target.AddView(VIEW_REPORT);
  f.t.target.focusInPanel = true;
  f.Chord({}, VK_SUBTRACT);
  f.Chord({VK_CONTROL}, 'P');
  f.Driver().Char('1');
  f.Driver().ProcessPending();
  EXPECT_TRUE(f.t.target.calls.empty()) << f.t.target.calls.front();
  EXPECT_TRUE(GotKey(f.plain, VK_SUBTRACT));
  EXPECT_TRUE(GotKey(f.plain, 'P'));
  EXPECT_EQ(f.plain.Of(WM_CHAR).size(), 1u) << "the character reaches the panel's control";
  f.Driver().Key(VK_F12);
  EXPECT_TRUE(f.t.HasEffect("frame trading panel"));
}

TEST(KeyFilter, SystemCommands) {
  FilterEnv f;
  const struct {
    WPARAM command;
    bool fullScreen;
    bool leavesFullScreen;
    bool reachesWindow;
  } kCases[] = {
      {SC_MINIMIZE, true, true, true},   {SC_MAXIMIZE, true, true, true}, {SC_RESTORE + 2, true, true, true},
      {SC_MINIMIZE, false, false, true}, {SC_CLOSE, true, false, true},   {0xF140, false, false, false},
  };
  for (const auto& c : kCases) {
    f.t.target.calls.clear();
    f.t.target.main_.messages.clear();
    f.t.target.fullScreen = c.fullScreen;
    PostMessage(f.t.target.MainWindow(), WM_SYSCOMMAND, c.command, 0);
    f.Driver().ProcessPending();
    EXPECT_EQ(f.t.HasEffect("frame full screen"), c.leavesFullScreen) << std::hex << c.command;
    EXPECT_EQ(f.t.target.main_.Of(WM_SYSCOMMAND).size(), c.reachesWindow ? 1u : 0u) << std::hex << c.command;
  }
}

struct WheelCase {
  const char* name;
  int kind;
  int subPage;
  bool expanded;
  std::uint32_t listFlags;
  int delta;
  int key;  // 0: not taken
};

TEST(KeyFilter, WheelScrollsChartsAndQuoteLists) {
  const WheelCase kCases[] = {
      {"K-line up", VIEW_KLINE, 0, false, 0, 120, VK_PRIOR},
      {"K-line down", VIEW_KLINE, 0, false, 0, -120, VK_NEXT},
      {"K-line with its deal list expanded", VIEW_KLINE, 0, true, 0, 120, 0},
      {"K-line on its trade detail", VIEW_KLINE, 28, false, 0, 120, 0},
      {"K-line on its price-volume page", VIEW_KLINE, 30, false, 0, 120, 0},
      {"trend on its trade detail", VIEW_TREND, 28, false, 0, -120, VK_NEXT},
      {"trend on its price-volume page", VIEW_TREND, 30, false, 0, 120, 0},
      {"trend with its deal list expanded", VIEW_TREND, 0, true, 0, 120, 0},
      {"quote list up", VIEW_REPORT, 0, false, 0, 120, VK_UP},
      {"quote list down", VIEW_REPORT, 0, false, 0, -120, VK_DOWN},
      {"quote list paging by 0x80", VIEW_REPORT, 0, false, 0x80, -120, VK_NEXT},
      {"quote list paging by 0x100", VIEW_REPORT, 0, false, 0x100, 120, VK_PRIOR},
      {"news", VIEW_NEWS, 0, false, 0, 120, 0},
  };
  for (const WheelCase& c : kCases) {
    FilterEnv f;
    CommandTestEnv& e = f.t;
    const ViewId v = e.target.AddView(c.kind);
    FakeView& view = e.target.View(v);
    view.subPage = c.subPage;
    view.dealListExpanded = c.expanded;
    view.listFlags = c.listFlags;
    SetFocus(view.window.Handle());
    e.env.driver.Clock().setMonotonicMs(1ull << 32);  // the tick count reads 0
    e.env.driver.Wheel(c.delta, POINT{10, 10});
    e.env.driver.ProcessPending();
    const LoggingWindow& target = c.kind == VIEW_REPORT ? view.grid : view.window;
    if (c.key) {
      EXPECT_TRUE(view.window.Of(WM_MOUSEWHEEL).empty()) << c.name;
      ASSERT_EQ(target.Of(WM_KEYDOWN).size(), 1u) << c.name;
      EXPECT_EQ(static_cast<int>(target.Of(WM_KEYDOWN)[0].wParam), c.key) << c.name;
      EXPECT_EQ(target.Of(WM_KEYUP).size(), 1u) << c.name;
    } else {
      EXPECT_EQ(view.window.Of(WM_MOUSEWHEEL).size(), 1u) << c.name;
      EXPECT_TRUE(target.Of(WM_KEYDOWN).empty()) << c.name;
    }
    const bool list = c.kind == VIEW_REPORT;
    EXPECT_EQ(view.wheelScrolling, list) << c.name;
    EXPECT_EQ(e.target.wheelStamp, list ? 1u : 0u) << c.name << ": a tick count of 0 stamps 1";
  }
}

TEST(KeyFilter, WheelIsLeftAloneWhenAnotherWindowIsActive) {
  FilterEnv f;
  const ViewId v = f.t.target.AddView(VIEW_KLINE);
  LoggingWindow other;  // a top-level window of its own
  SetActiveWindow(other.Handle());
  f.Driver().Wheel(120, POINT{0, 0}, f.t.target.View(v).window.Handle());
  f.Driver().ProcessPending();
  EXPECT_TRUE(f.t.target.View(v).window.Of(WM_KEYDOWN).empty());
  EXPECT_EQ(f.t.target.View(v).window.Of(WM_MOUSEWHEEL).size(), 1u);
  // The active view's own window counts as the main window.
  SetActiveWindow(f.t.target.View(v).window.Handle());
  f.Driver().Wheel(120, POINT{0, 0}, f.t.target.View(v).window.Handle());
  f.Driver().ProcessPending();
  EXPECT_EQ(f.t.target.View(v).window.Of(WM_KEYDOWN).size(), 1u);
}

TEST(KeyFilter, MouseMoveTellsTheOtherViewsLastFirst) {
  FilterEnv f;
  for (int i = 0; i < 3; ++i) f.t.target.AddView(VIEW_TREND);
  PostMessage(f.t.target.View(2).window.Handle(), WM_MOUSEMOVE, 0, 0);
  f.Driver().ProcessPending();
  EXPECT_EQ(f.t.target.View(1).window.Of(WM_NCMOUSEMOVE).size(), 1u);
  EXPECT_TRUE(f.t.target.View(2).window.Of(WM_NCMOUSEMOVE).empty());
  EXPECT_EQ(f.t.target.View(3).window.Of(WM_NCMOUSEMOVE).size(), 1u);
  EXPECT_EQ(f.t.target.View(2).window.Of(WM_MOUSEMOVE).size(), 1u) << "the move itself is not taken";
}

}  // namespace
