/*
 * Sorts the application's messages before their windows get them. The hook made by Install hands
 * each message to FilterAppMessage, which switches on its type to one handler; setting handled
 * also keeps it from the earlier hook. Key-downs are looked up as hot keys and run through the
 * executor, other characters can go to the wizard, and wheel turns become posted key presses. The
 * handlers ask the command target about the current view, and pressTaken_ links a key-down with
 * the character that follows it.
 */
#include "app/keys/KeyFilter.h"

#include "app/commands/ModalFlagScope.h"
#include "app/keys/HotKeyTable.h"
#include "pages/ViewHistory.h"
#include "platform/clock/Clock.h"
#include "platform/windows/KeyboardState.h"
#include "platform/windows/MessageQueue.h"
#include "platform/windows/WinMessages.h"
#include "platform/windows/WindowRegistry.h"
#include "platform/windows/WindowState.h"

namespace {

// An edit control answers the line-count query with 1 or more.
constexpr UINT kLineCountQuery = 0x00BA;
constexpr WPARAM kScreenSaveCommand = 0xF140;
constexpr std::uint32_t kListPagesOnWheel = 0x80 | 0x100;
// The wizard sits this far inside the main window's bottom-right corner.
constexpr int kWizardRightGap = 3;
constexpr int kWizardBottomGap = 19;

// The key-up's lParam has bits 30 and 31 set, as a real release does: the key was down before and
// is now going up. Both messages are posted, so this returns before the window reacts.
void PostKeyPress(HWND window, int vk) {
  PostMessage(window, WM_KEYDOWN, static_cast<WPARAM>(vk), 1);
  PostMessage(window, WM_KEYUP, static_cast<WPARAM>(vk), static_cast<LPARAM>(0xC0000001u));
}

}  // namespace

// Without Install previous_ is empty, and restoring it would drop a hook set by other code.
KeyFilter::~KeyFilter() {
  if (installed_) platform::SetMessageHook(previous_);
}

void KeyFilter::Install() {
  platform::AssertGuiThread("KeyFilter::Install");
  if (installed_) return;
  installed_ = true;
  previous_ = platform::SetMessageHook([this](MSG& msg, bool& handled) {
    FilterAppMessage(msg, handled);
    if (!handled && previous_) previous_(msg, handled);
  });
}

void KeyFilter::FilterAppMessage(MSG& msg, bool& handled) {
  // Tested before the reset below, which would otherwise clear the flag on this very character.
  if (msg.message == WM_CHAR && pressTaken_) {
    pressTaken_ = false;
    handled = true;
    return;
  }
  // Any other key message ends the press whose key-down a hot key took.
  if (msg.message == WM_CHAR || msg.message == WM_KEYDOWN || msg.message == WM_KEYUP ||
      msg.message == WM_SYSKEYDOWN || msg.message == WM_SYSKEYUP) {
    // F5 as a hot key brings no character; its key-up clears the flag here, so the next typed
    // letter is not swallowed.
    pressTaken_ = false;
  }
  switch (msg.message) {
    case WM_KEYDOWN:
      return OnKeyDown(msg, handled);
    case WM_SYSKEYDOWN:
      return OnSysKeyDown(msg, handled);
    case WM_CHAR:
      return OnChar(msg, handled);
    case WM_SYSCOMMAND:
      return OnSysCommand(msg, handled);
    case WM_MOUSEMOVE:
      return OnMouseMove(msg);
    case WM_MOUSEWHEEL:
      return OnWheel(msg, handled);
    default:
      return;
  }
}

bool KeyFilter::KeysIgnored() const {
  return platform::ModalFlag() != 0 || platform::KeyFilterPause() != 0 || target_.InstrumentChooserOpen();
}

bool KeyFilter::TypingTarget(HWND focus) const { return focus != 0 && SendMessage(focus, kLineCountQuery, 0, 0) >= 1; }

bool KeyFilter::RunHotKey(int vk) {
  const int command = FindHotKeyCommand(vk);
  if (command == 0) return false;
  executor_.ExecuteCommand(command);
  return true;
}

void KeyFilter::OnKeyDown(const MSG& msg, bool& handled) {
  if (KeysIgnored()) return;
  const HWND focus = GetFocus();
  const int vk = static_cast<int>(msg.wParam);
  // Function keys work everywhere, an edit control included.
  if (vk >= VK_F1 && vk <= VK_F12 && RunHotKey(vk)) {
    if (target_.WizardVisible()) target_.CloseWizard();
    handled = true;
    pressTaken_ = true;
    return;
  }
  // The panel's own navigation has had the key and left it.
  if (TypingTarget(focus) || target_.FocusInTradingPanel()) return;
  // Set once the command is done: a dialog it opened has had its own keys.
  if (RunHotKey(vk)) handled = pressTaken_ = true;
}

void KeyFilter::OnSysKeyDown(const MSG& msg, bool& handled) {
  if (KeysIgnored()) return;
  // No focus test here, so these hot keys run even from an edit control. pressTaken_ is not
  // needed: a system key yields WM_SYSCHAR, not WM_CHAR.
  if (RunHotKey(static_cast<int>(msg.wParam))) handled = true;
}

void KeyFilter::OnChar(const MSG& msg, bool& handled) {
  if (platform::ModalFlag() != 0 || platform::KeyFilterPause() != 0) return;
  if (TypingTarget(GetFocus()) || target_.FocusInTradingPanel()) return;
  const unsigned character = static_cast<unsigned>(msg.wParam);
  // Ctrl+A to Ctrl+Z arrive as 1 to 26 and stay with the window. Enter is 13 as well, so the Ctrl
  // state tells them apart, and this must precede the Enter test.
  if (character >= 1 && character <= 26 && GetKeyState(VK_CONTROL) < 0) return;
  if (character == '\r' || character == 0x1B) {
    handled = true;
    return;
  }
  // Control characters never open the wizard, whether Ctrl is still down or
  // was let go while the box its key opened was up (Ctrl+Z's character comes
  // after 加入自选板块 closes).
  if (character < 0x20 || character == 0x7F) return;
  if (character == ' ' || target_.WizardVisible()) return;

  RECT frame{};
  GetWindowRect(target_.MainWindow(), &frame);
  const SIZE wizard = target_.WizardSize();
  // With the frame's corner at 1000,700 and a wizard of 200 by 150 this gives 797,531.
  const POINT at{frame.right - wizard.cx - kWizardRightGap, frame.bottom - wizard.cy - kWizardBottomGap};
  const ViewId active = target_.ActiveView();
  const int kind = active == kNoView ? 0 : target_.Kind(active);
  ModalFlagScope modal;
  // An instrument shown in the active chart leaves the character to it.
  handled = target_.RunWizard(character, at, kind);
}

void KeyFilter::OnSysCommand(const MSG& msg, bool& handled) {
  // The system uses the low four bits itself: a double-click on the title bar sends 0xF032, which
  // must compare as SC_MAXIMIZE, 0xF030.
  const WPARAM command = msg.wParam & 0xFFF0;
  if ((command == SC_MINIMIZE || command == SC_RESTORE || command == SC_MAXIMIZE) && target_.FullScreen()) {
    target_.RunFrameHandler(FrameHandler::kFullScreen);
  }
  if (command == kScreenSaveCommand) handled = true;
}

void KeyFilter::OnMouseMove(const MSG& msg) {
  const std::vector<ViewId> views = target_.PageViews();
  for (auto it = views.rbegin(); it != views.rend(); ++it) {
    const HWND window = target_.Window(*it);
    if (window != msg.hwnd) PostMessage(window, WM_NCMOUSEMOVE, 0, 0);
  }
}

void KeyFilter::OnWheel(const MSG& msg, bool& handled) {
  // The delta is signed: -120 comes as 0xFF88, which without the cast would read as 65416 and
  // scroll up.
  const bool up = static_cast<short>(HIWORD(msg.wParam)) > 0;
  const ViewId view = target_.ActiveView();
  if (view == kNoView) return;
  const HWND active = GetActiveWindow();
  if (active != target_.MainWindow() && active != target_.Window(view)) return;

  switch (target_.Kind(view)) {
    case VIEW_KLINE:
    case VIEW_TREND: {
      const int subPage = target_.SubPage(view);
      const bool klineDetail = target_.Kind(view) == VIEW_KLINE && subPage == 28;
      // Left unhandled, so the wheel message goes on. Page 28 counts only for the K-line kind,
      // page 30 for both.
      if (target_.SideDealListExpanded(view) || subPage == 30 || klineDetail) return;
      PostKeyPress(target_.Window(view), up ? VK_PRIOR : VK_NEXT);
      break;
    }
    case VIEW_REPORT: {
      const DWORD now = GetTickCount();
      // The tick count passes through 0 when it wraps; 1 is stored instead, so the stamp set here
      // is never 0.
      target_.SetWheelStamp(now != 0 ? now : 1);
      target_.SetWheelScrolling(view);
      const bool pages = (target_.ListFlags(view) & kListPagesOnWheel) != 0;
      PostKeyPress(target_.Grid(view), pages ? (up ? VK_PRIOR : VK_NEXT) : (up ? VK_UP : VK_DOWN));
      break;
    }
    default:
      return;
  }
  handled = true;
}
