/*
 * Translates Qt key codes to Windows virtual-key codes and reads NumLock's state off keypad keys.
 * A lookup tries the keypad table first if the key came from the keypad, then computes digits,
 * letters and F1 to F12 by offset, and last searches the general table. The tables are constant
 * and no state is kept between calls.
 */
#include "platform/qt/QtKeyMap.h"

#include <Qt>

#include "platform/windows/WinMessages.h"

namespace platform {
namespace {

struct KeyRow {
  int qtKey;
  int vk;
};

// Keys of the keypad (Qt reports them with the keypad modifier).
constexpr KeyRow kKeypadRows[] = {
    {Qt::Key_0, VK_NUMPAD0},      {Qt::Key_1, VK_NUMPAD1},         {Qt::Key_2, VK_NUMPAD2},
    {Qt::Key_3, VK_NUMPAD3},      {Qt::Key_4, VK_NUMPAD4},         {Qt::Key_5, VK_NUMPAD5},
    {Qt::Key_6, VK_NUMPAD6},      {Qt::Key_7, VK_NUMPAD7},         {Qt::Key_8, VK_NUMPAD8},
    {Qt::Key_9, VK_NUMPAD9},      {Qt::Key_Asterisk, VK_MULTIPLY}, {Qt::Key_Plus, VK_ADD},
    {Qt::Key_Minus, VK_SUBTRACT}, {Qt::Key_Period, VK_DECIMAL},    {Qt::Key_Comma, VK_DECIMAL},
    {Qt::Key_Slash, VK_DIVIDE},
};

// Plain digits, letters and F1 to F12 are absent because VirtualKeyFromQt computes them before it
// looks here. Some symbols also stand in the keypad table with another code: Key_Asterisk is
// VK_MULTIPLY from the keypad but the 8 key here.
constexpr KeyRow kRows[] = {
    {Qt::Key_Backspace, VK_BACK},
    {Qt::Key_Tab, VK_TAB},
    {Qt::Key_Backtab, VK_TAB},
    {Qt::Key_Clear, VK_CLEAR},
    {Qt::Key_Return, VK_RETURN},
    {Qt::Key_Enter, VK_RETURN},
    {Qt::Key_Shift, VK_SHIFT},
    {Qt::Key_Control, VK_CONTROL},
    {Qt::Key_Alt, VK_MENU},
    {Qt::Key_AltGr, VK_MENU},
    {Qt::Key_Pause, VK_PAUSE},
    {Qt::Key_CapsLock, VK_CAPITAL},
    {Qt::Key_Escape, VK_ESCAPE},
    {Qt::Key_Space, VK_SPACE},
    {Qt::Key_PageUp, VK_PRIOR},
    {Qt::Key_PageDown, VK_NEXT},
    {Qt::Key_End, VK_END},
    {Qt::Key_Home, VK_HOME},
    {Qt::Key_Left, VK_LEFT},
    {Qt::Key_Up, VK_UP},
    {Qt::Key_Right, VK_RIGHT},
    {Qt::Key_Down, VK_DOWN},
    {Qt::Key_Print, VK_SNAPSHOT},
    {Qt::Key_Insert, VK_INSERT},
    {Qt::Key_Delete, VK_DELETE},
    {Qt::Key_NumLock, VK_NUMLOCK},
    {Qt::Key_ScrollLock, VK_SCROLL},
    // Shifted digits of the US layout are their digit keys.
    {Qt::Key_ParenRight, '0'},
    {Qt::Key_Exclam, '1'},
    {Qt::Key_At, '2'},
    {Qt::Key_NumberSign, '3'},
    {Qt::Key_Dollar, '4'},
    {Qt::Key_Percent, '5'},
    {Qt::Key_AsciiCircum, '6'},
    {Qt::Key_Ampersand, '7'},
    {Qt::Key_Asterisk, '8'},
    {Qt::Key_ParenLeft, '9'},
    // Symbol keys, unshifted and shifted.
    {Qt::Key_Semicolon, VK_OEM_1},
    {Qt::Key_Colon, VK_OEM_1},
    {Qt::Key_Equal, VK_OEM_PLUS},
    {Qt::Key_Plus, VK_OEM_PLUS},
    {Qt::Key_Comma, VK_OEM_COMMA},
    {Qt::Key_Less, VK_OEM_COMMA},
    {Qt::Key_Minus, VK_OEM_MINUS},
    {Qt::Key_Underscore, VK_OEM_MINUS},
    {Qt::Key_Period, VK_OEM_PERIOD},
    {Qt::Key_Greater, VK_OEM_PERIOD},
    {Qt::Key_Slash, VK_OEM_2},
    {Qt::Key_Question, VK_OEM_2},
    {Qt::Key_QuoteLeft, VK_OEM_3},
    {Qt::Key_AsciiTilde, VK_OEM_3},
    {Qt::Key_BracketLeft, VK_OEM_4},
    {Qt::Key_BraceLeft, VK_OEM_4},
    {Qt::Key_Backslash, VK_OEM_5},
    {Qt::Key_Bar, VK_OEM_5},
    {Qt::Key_BracketRight, VK_OEM_6},
    {Qt::Key_BraceRight, VK_OEM_6},
    {Qt::Key_Apostrophe, VK_OEM_7},
    {Qt::Key_QuoteDbl, VK_OEM_7},
};

// Keypad keys that Qt reports as navigation keys when NumLock is off.
constexpr int kKeypadNavigation[] = {Qt::Key_Insert,   Qt::Key_Delete, Qt::Key_End,   Qt::Key_Down,
                                     Qt::Key_PageDown, Qt::Key_Left,   Qt::Key_Clear, Qt::Key_Right,
                                     Qt::Key_Home,     Qt::Key_Up,     Qt::Key_PageUp};

// Gives the code of the first matching row; 0 can mean "not found" because no row holds that code.
template <std::size_t N>
int find(const KeyRow (&rows)[N], int qtKey) {
  for (const KeyRow& row : rows)
    if (row.qtKey == qtKey) return row.vk;
  return 0;
}

}  // namespace

int VirtualKeyFromQt(int qtKey, bool keypad) {
  // A keypad key missing from the keypad table goes on to the general steps: keypad Enter, for
  // one, ends up as VK_RETURN.
  if (keypad)
    if (int vk = find(kKeypadRows, qtKey)) return vk;
  if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return '0' + (qtKey - Qt::Key_0);
  if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return 'A' + (qtKey - Qt::Key_A);
  // Both sides number these keys consecutively, so the offset carries over: F5 is VK_F1 + 4. F13
  // and above match nothing and give 0.
  if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12) return VK_F1 + (qtKey - Qt::Key_F1);
  return find(kRows, qtKey);
}

// The caller must already know that the key is from the keypad, since a digit of the main row
// would give true as well. Keys outside both groups, such as Enter or plus, tell nothing and give
// an empty optional.
std::optional<bool> NumLockFromKeypadKey(int qtKey) {
  if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return true;
  for (int key : kKeypadNavigation)
    if (key == qtKey) return false;
  return std::nullopt;
}

}  // namespace platform
