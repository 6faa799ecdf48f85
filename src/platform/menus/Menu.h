// Popup menus with the Win32 names: a menu is a handle to a list of items
// (text in GBK bytes, command id, check and grey states, separators,
// submenus), built and changed by the caller and shown by TrackPopupMenu,
// which returns the chosen command. Showing goes through the installed
// MenuHost: a QMenu in production, a script in tests (ScriptedMenus), so a
// test never blocks on a menu. GUI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/windows/WinTypes.h"

using HMENU = void*;
using UINT_PTR = std::uintptr_t;

// Item flags (AppendMenuA, InsertMenuA, CheckMenuItem, EnableMenuItem).
inline constexpr UINT MF_STRING = 0x0000;
inline constexpr UINT MF_BYCOMMAND = 0x0000;
inline constexpr UINT MF_ENABLED = 0x0000;
inline constexpr UINT MF_UNCHECKED = 0x0000;
inline constexpr UINT MF_GRAYED = 0x0001;
inline constexpr UINT MF_DISABLED = 0x0002;
inline constexpr UINT MF_CHECKED = 0x0008;
inline constexpr UINT MF_POPUP = 0x0010;
inline constexpr UINT MF_MENUBARBREAK = 0x0020;
inline constexpr UINT MF_MENUBREAK = 0x0040;
inline constexpr UINT MF_BYPOSITION = 0x0400;
inline constexpr UINT MF_SEPARATOR = 0x0800;
// TrackPopupMenu flags.
inline constexpr UINT TPM_LEFTALIGN = 0x0000;
inline constexpr UINT TPM_RIGHTBUTTON = 0x0002;
inline constexpr UINT TPM_CENTERALIGN = 0x0004;
inline constexpr UINT TPM_RIGHTALIGN = 0x0008;
inline constexpr UINT TPM_BOTTOMALIGN = 0x0020;
inline constexpr UINT TPM_NONOTIFY = 0x0080;
inline constexpr UINT TPM_RETURNCMD = 0x0100;

namespace platform {

// What a host is asked to show: a snapshot of the menu tree.
struct MenuItemView {
  UINT flags = 0;  // MF_* state of the item
  UINT_PTR id = 0;
  std::string text;                    // GBK
  std::vector<MenuItemView> children;  // the submenu's items (MF_POPUP)
  bool Selectable() const { return (flags & (MF_GRAYED | MF_DISABLED | MF_SEPARATOR | MF_POPUP)) == 0; }
};

struct PopupMenuCall {
  HMENU menu = nullptr;
  std::vector<MenuItemView> items;
  int x = 0;  // screen coordinates
  int y = 0;
  UINT flags = 0;  // TPM_*
  HWND owner = 0;
};

class MenuHost {
 public:
  virtual ~MenuHost() = default;
  // Shows the menu until the user chooses or dismisses it; the chosen
  // command id (of a selectable item), 0 when dismissed.
  virtual UINT_PTR TrackPopup(const PopupMenuCall& call) = 0;
};

// The caller keeps the host alive while it is installed; null removes it.
void SetMenuHost(MenuHost* host);
MenuHost* CurrentMenuHost();

// Menus alive now (for leak checks in tests).
std::size_t LiveMenuCount();

}  // namespace platform

HMENU CreatePopupMenu();
HMENU CreateMenu();
// Destroys the menu and its submenus; FALSE for an unknown handle.
BOOL DestroyMenu(HMENU menu);
BOOL IsMenu(HMENU menu);
// Text is GBK (ignored for MF_SEPARATOR); with MF_POPUP, idOrSubmenu is a
// submenu handle and the menu takes it over (destroyed with it).
BOOL AppendMenuA(HMENU menu, UINT flags, UINT_PTR idOrSubmenu, const char* text);
// Inserts before the item at `position` (by command or by position); at the
// end when no such item.
BOOL InsertMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR idOrSubmenu, const char* text);
BOOL DeleteMenu(HMENU menu, UINT position, UINT flags);
// The item's previous check state (MF_CHECKED or MF_UNCHECKED); -1 (as
// DWORD) when there is no such item.
DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags);
// The item's previous grey state (MF_GRAYED, MF_DISABLED or MF_ENABLED);
// -1 when there is no such item.
BOOL EnableMenuItem(HMENU menu, UINT item, UINT flags);
UINT GetMenuState(HMENU menu, UINT item, UINT flags);  // -1 when no such item
int GetMenuItemCount(HMENU menu);                      // -1 for an unknown menu
UINT GetMenuItemID(HMENU menu, int position);          // -1 for a submenu or no item
HMENU GetSubMenu(HMENU menu, int position);
// Shows the menu at (x, y) for `owner`. The owner hears WM_INITMENUPOPUP
// first. With TPM_RETURNCMD the chosen id is returned (0 when dismissed);
// otherwise the choice is posted to the owner as WM_COMMAND (unless
// TPM_NONOTIFY) and the result is nonzero when something was chosen.
// Nested loop: posted messages and timers keep running meanwhile.
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner, const RECT* rect);
