/*
 * Keeps Windows-style menus as plain data: a table leads from each handle to a list of items, and
 * submenus are linked by handle. Calls look the handle up afresh, so a destroyed menu makes them
 * fail instead of reaching freed memory. TrackPopupMenu lets the owner prepare the menu, hands a
 * copy of the whole tree to the installed host, checks the choice against that copy, and returns
 * it or posts it as WM_COMMAND. The table has no lock; creating, destroying and tracking assert
 * the GUI thread.
 */
#include "platform/menus/Menu.h"

#include <algorithm>
#include <map>
#include <memory>

#include "platform/windows/MessageLoop.h"
#include "platform/windows/MessageQueue.h"
#include "platform/windows/WinMessages.h"
#include "platform/windows/WindowRegistry.h"

namespace platform {
namespace {

// An item is either a command, with id set and submenu null, or a submenu entry, with submenu set
// and id left 0.
struct MenuItem {
  UINT flags = 0;
  UINT_PTR id = 0;
  std::string text;
  HMENU submenu = nullptr;
};

struct MenuData {
  std::vector<MenuItem> items;
};

// Handles count up and are never reused in a run, as window handles are.
struct MenuTable {
  std::map<std::uintptr_t, std::unique_ptr<MenuData>> menus;
  std::uintptr_t next = 0x1000;
};

MenuTable& table() {
  // Never deleted, so the table is still there for calls made while static objects are destroyed
  // at exit.
  static auto* t = new MenuTable;
  return *t;
}

// Borrowed, not owned: whoever installs a host keeps it alive until another one, or null, is set.
// With null, TrackPopupMenu returns FALSE.
MenuHost* gHost = nullptr;

// The result stays valid while other menus come and go, because the table holds pointers to the
// data; it dangles once this menu is destroyed.
MenuData* find(HMENU menu) {
  auto it = table().menus.find(reinterpret_cast<std::uintptr_t>(menu));
  return it == table().menus.end() ? nullptr : it->second.get();
}

HMENU create() {
  AssertGuiThread("CreatePopupMenu");
  const std::uintptr_t h = table().next++;
  table().menus.emplace(h, std::make_unique<MenuData>());
  return reinterpret_cast<HMENU>(h);
}

// The item named by command id (searching submenus too) or by position.
MenuItem* findItem(MenuData* menu, UINT item, UINT flags) {
  // Null is accepted so that callers can pass the result of find() straight in.
  if (menu == nullptr) return nullptr;
  if (flags & MF_BYPOSITION) return item < menu->items.size() ? &menu->items[item] : nullptr;
  for (MenuItem& it : menu->items) {
    // An entry that opens a submenu is not matched by command itself, only searched; it can be
    // reached by position.
    if (it.submenu != nullptr) {
      if (MenuItem* inner = findItem(find(it.submenu), item, flags)) return inner;
    } else if (!(it.flags & MF_SEPARATOR) && it.id == item) {
      return &it;
    }
  }
  return nullptr;
}

// The index in `menu` of the item named by command (in this menu only) or position.
std::size_t insertIndex(MenuData* menu, UINT position, UINT flags) {
  // Positions past the end are clamped to the item count: position 9 in a menu of 3 gives 3, which
  // InsertMenuA takes as "append" and DeleteMenu as "not found". An unknown command gives the same
  // result.
  if (flags & MF_BYPOSITION) return std::min<std::size_t>(position, menu->items.size());
  for (std::size_t i = 0; i < menu->items.size(); ++i)
    if (menu->items[i].submenu == nullptr && menu->items[i].id == position) return i;
  return menu->items.size();
}

bool makeItem(UINT flags, UINT_PTR idOrSubmenu, const char* text, MenuItem& item) {
  // MF_BYPOSITION says how the caller's position is to be read and is no property of the item, so
  // it is not stored.
  item.flags = flags & ~MF_BYPOSITION;
  if (flags & MF_POPUP) {
    item.submenu = reinterpret_cast<HMENU>(idOrSubmenu);
    // A submenu must exist when it is attached. Callers build the item before they touch the list,
    // so a refusal leaves the menu unchanged.
    if (find(item.submenu) == nullptr) return false;
  } else {
    item.id = idOrSubmenu;
  }
  if (!(flags & MF_SEPARATOR) && text != nullptr) item.text = text;
  return true;
}

// Copies the tree by value, so later changes to the menu do not reach the copy. A submenu handle
// that no longer exists yields no children.
std::vector<MenuItemView> snapshot(const MenuData* menu, int depth = 0) {
  std::vector<MenuItemView> out;
  if (menu == nullptr || depth > 16) return out;  // a menu holding itself must not recurse forever
  for (const MenuItem& it : menu->items) {
    MenuItemView v{it.flags, it.id, it.text, {}};
    if (it.submenu) v.children = snapshot(find(it.submenu), depth + 1);
    out.push_back(std::move(v));
  }
  return out;
}

// True as soon as one selectable item in the tree has the id, even if another item with the same
// id is not selectable.
bool chosenIsSelectable(const std::vector<MenuItemView>& items, UINT_PTR id) {
  for (const MenuItemView& v : items) {
    if (!v.children.empty() && chosenIsSelectable(v.children, id)) return true;
    if (v.Selectable() && v.id == id) return true;
  }
  return false;
}

}  // namespace

void SetMenuHost(MenuHost* host) { gHost = host; }
MenuHost* CurrentMenuHost() { return gHost; }
std::size_t LiveMenuCount() { return table().menus.size(); }

}  // namespace platform

using platform::find;

HMENU CreatePopupMenu() { return platform::create(); }
HMENU CreateMenu() { return platform::create(); }

BOOL DestroyMenu(HMENU menu) {
  platform::AssertGuiThread("DestroyMenu");
  auto& menus = platform::table().menus;
  auto it = menus.find(reinterpret_cast<std::uintptr_t>(menu));
  if (it == menus.end()) return FALSE;
  // The entry leaves the table before the submenus are destroyed, so a menu that contains itself
  // is not found the second time and the recursion ends. Submenus belong to their parent, and
  // their handles die with it.
  std::unique_ptr<platform::MenuData> data = std::move(it->second);
  menus.erase(it);
  for (const auto& item : data->items)
    if (item.submenu) DestroyMenu(item.submenu);
  return TRUE;
}

BOOL IsMenu(HMENU menu) { return find(menu) != nullptr ? TRUE : FALSE; }

BOOL AppendMenuA(HMENU menu, UINT flags, UINT_PTR idOrSubmenu, const char* text) {
  platform::MenuData* data = find(menu);
  platform::MenuItem item;
  if (data == nullptr || !platform::makeItem(flags, idOrSubmenu, text, item)) return FALSE;
  data->items.push_back(std::move(item));
  return TRUE;
}

BOOL InsertMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR idOrSubmenu, const char* text) {
  platform::MenuData* data = find(menu);
  platform::MenuItem item;
  if (data == nullptr || !platform::makeItem(flags, idOrSubmenu, text, item)) return FALSE;
  const std::size_t at = platform::insertIndex(data, position, flags);
  data->items.insert(data->items.begin() + static_cast<std::ptrdiff_t>(at), std::move(item));
  return TRUE;
}

BOOL DeleteMenu(HMENU menu, UINT position, UINT flags) {
  platform::MenuData* data = find(menu);
  if (data == nullptr) return FALSE;
  const std::size_t at = platform::insertIndex(data, position, flags);
  if (at >= data->items.size()) return FALSE;
  // The handle is saved before the erase frees the item, and the submenu is destroyed once nothing
  // in this menu refers to it. By command insertIndex skips submenu entries, so they can be
  // deleted by position only.
  const HMENU sub = data->items[at].submenu;
  data->items.erase(data->items.begin() + static_cast<std::ptrdiff_t>(at));
  if (sub) DestroyMenu(sub);
  return TRUE;
}

DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags) {
  platform::MenuItem* it = platform::findItem(find(menu), item, flags);
  // All bits set marks a missing item, which keeps it apart from 0, the answer for an item that
  // was unchecked.
  if (it == nullptr) return static_cast<DWORD>(-1);
  const DWORD previous = it->flags & MF_CHECKED;
  it->flags = (it->flags & ~MF_CHECKED) | (flags & MF_CHECKED);
  return previous;
}

BOOL EnableMenuItem(HMENU menu, UINT item, UINT flags) {
  platform::MenuItem* it = platform::findItem(find(menu), item, flags);
  if (it == nullptr) return -1;
  const UINT grey = MF_GRAYED | MF_DISABLED;
  const BOOL previous = static_cast<BOOL>(it->flags & grey);
  // Both bits are replaced together, so flags with neither of them (MF_ENABLED is 0) make the item
  // available again.
  it->flags = (it->flags & ~grey) | (flags & grey);
  return previous;
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
  platform::MenuItem* it = platform::findItem(find(menu), item, flags);
  return it ? it->flags : static_cast<UINT>(-1);
}

int GetMenuItemCount(HMENU menu) {
  platform::MenuData* data = find(menu);
  return data ? static_cast<int>(data->items.size()) : -1;
}

UINT GetMenuItemID(HMENU menu, int position) {
  platform::MenuData* data = find(menu);
  if (data == nullptr || position < 0 || static_cast<std::size_t>(position) >= data->items.size())
    return static_cast<UINT>(-1);
  const platform::MenuItem& it = data->items[static_cast<std::size_t>(position)];
  // A submenu entry has no command id and gives the same -1 as a bad position.
  return it.submenu ? static_cast<UINT>(-1) : static_cast<UINT>(it.id);
}

HMENU GetSubMenu(HMENU menu, int position) {
  platform::MenuData* data = find(menu);
  if (data == nullptr || position < 0 || static_cast<std::size_t>(position) >= data->items.size()) return nullptr;
  // Null means either a bad position or an item that opens no submenu.
  return data->items[static_cast<std::size_t>(position)].submenu;
}

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*) {
  platform::AssertGuiThread("TrackPopupMenu");
  platform::MenuHost* host = platform::gHost;
  if (host == nullptr || find(menu) == nullptr) return FALSE;
  if (owner != 0)
    platform::WindowRegistry::Instance().Deliver(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), 0);
  // The owner may have changed or destroyed the menu while preparing it.
  const platform::MenuData* data = find(menu);
  if (data == nullptr) return FALSE;
  // The host and the check after it both work on this copy, so changes to the menu while the popup
  // is open affect neither.
  platform::PopupMenuCall call{menu, platform::snapshot(data), x, y, flags, owner};
  UINT_PTR chosen = 0;
  {
    // The scope covers just the host's call and has ended before the choice is checked or posted.
    platform::ModalScope modal;
    chosen = host->TrackPopup(call);
  }
  if (chosen != 0 && !platform::chosenIsSelectable(call.items, chosen)) chosen = 0;  // never a grey item
  // With TPM_RETURNCMD the id itself is the result, 0 when nothing was chosen, and no WM_COMMAND
  // is posted.
  if (flags & TPM_RETURNCMD) return static_cast<BOOL>(chosen);
  if (chosen != 0 && !(flags & TPM_NONOTIFY) && owner != 0)
    PostMessage(owner, WM_COMMAND, static_cast<WPARAM>(chosen & 0xFFFF), 0);
  return chosen != 0 ? TRUE : FALSE;
}
