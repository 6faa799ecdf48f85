/*
 * Translates input in both directions between Qt events and window messages. Going out, a widget's
 * mouse or key event first has its modifiers synced to the platform's keyboard state, then becomes
 * a message number with its parameters; mouse messages are routed from here, key messages are
 * returned for the caller to send. Coming back, a message is rebuilt as the Qt event a stock
 * widget understands, with the modifiers mostly read from GetKeyState and not from the message. A
 * key press may go out as both WM_KEYDOWN and WM_CHAR, but only one of the two comes back as a Qt
 * press, so a stock widget acts on it once.
 */
#include "controls/QtMessages.h"

#include <QGuiApplication>
#include <QPainter>
#include <QWidget>

#include "controls/ControlHandle.h"
#include "platform/qt/QtInput.h"
#include "platform/qt/QtKeyMap.h"
#include "platform/windows/KeyboardState.h"
#include "platform/windows/MouseState.h"
#include "platform/windows/WinMessages.h"

namespace controls {
namespace {

// Virtual keys and the Qt keys the stock widgets know them by; the keys that
// never type a character.
struct KeyPair {
  int vk;
  Qt::Key key;
};
constexpr KeyPair kNavigationKeys[] = {
    {kVkPrior, Qt::Key_PageUp},  {kVkNext, Qt::Key_PageDown}, {kVkEnd, Qt::Key_End},     {kVkHome, Qt::Key_Home},
    {kVkLeft, Qt::Key_Left},     {kVkUp, Qt::Key_Up},         {kVkRight, Qt::Key_Right}, {kVkDown, Qt::Key_Down},
    {kVkInsert, Qt::Key_Insert}, {kVkDelete, Qt::Key_Delete}, {0x70, Qt::Key_F1},        {0x71, Qt::Key_F2},
    {0x72, Qt::Key_F3},          {0x73, Qt::Key_F4},          {0x74, Qt::Key_F5},        {0x75, Qt::Key_F6}};

// Keys whose press comes as WM_CHAR and whose release still reaches the widget.
constexpr KeyPair kTypingKeys[] = {{kVkBack, Qt::Key_Backspace},
                                   {kVkTab, Qt::Key_Tab},
                                   {kVkReturn, Qt::Key_Return},
                                   {kVkEscape, Qt::Key_Escape},
                                   {kVkSpace, Qt::Key_Space}};

// GetKeyState sets the high bit of its result while a key is down, which makes the value negative;
// the toggle bit alone leaves it positive.
Qt::KeyboardModifiers CurrentModifiers() {
  Qt::KeyboardModifiers mods;
  if (GetKeyState(0x10) < 0) mods |= Qt::ShiftModifier;
  if (GetKeyState(0x11) < 0) mods |= Qt::ControlModifier;
  if (GetKeyState(0x12) < 0) mods |= Qt::AltModifier;
  return mods;
}

Qt::Key QtKeyOf(int vk) {
  for (const KeyPair& p : kNavigationKeys)
    if (p.vk == vk) return p.key;
  for (const KeyPair& p : kTypingKeys)
    if (p.vk == vk) return p.key;
  // Qt numbers the digit and capital letter keys by their ASCII codes, as Windows does, so 'A'
  // (0x41) is Qt::Key_A without a table.
  if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z')) return static_cast<Qt::Key>(vk);
  return Qt::Key_unknown;
}

bool IsNavigationKey(int vk) {
  for (const KeyPair& p : kNavigationKeys)
    if (p.vk == vk) return true;
  return false;
}

}  // namespace

UINT MouseMessageOf(const QMouseEvent* e, MouseKind kind) {
  platform::MouseAction action = kind == MouseKind::kPress     ? platform::MouseAction::kPress
                                 : kind == MouseKind::kRelease ? platform::MouseAction::kRelease
                                                               : platform::MouseAction::kDoubleClick;
  return platform::MouseMessageFromQt(e->button(), action);
}

void RouteMouseMessage(QWidget* widget, ControlHandle& handle, UINT msg, const QMouseEvent* e, QPoint local) {
  platform::SyncModifiersFromQt(e->modifiers());
  const WPARAM keys = platform::MouseKeysFromQt(e->buttons(), e->modifiers());
  QWidget* root = handle.RootWidget(widget);
  if (root == nullptr || handle.Handle() == 0) {
    // With no root or no handle there is nothing to route from, so the control gets the message at
    // once, in its own coordinates. The mask keeps the low 16 bits of each coordinate: x = -1
    // travels as 0xFFFF and reads back as -1 when taken as a signed short.
    handle.WndProc(msg, keys, static_cast<LPARAM>(MAKELONG(local.x() & 0xFFFF, local.y() & 0xFFFF)));
    return;
  }
  // Routing needs the point twice: in the root's coordinates for the window that receives real
  // input, and in the control's own for the control already found.
  const QPoint p = widget->mapTo(root, local);
  // The toolkit found the control under the mouse, overlapping windows
  // stacked as they are shown: the press is the control's.
  platform::MouseState::Instance().RouteTo(ControlHandle::HandleOf(root), handle.Handle(), POINT{local.x(), local.y()},
                                           msg, keys, p.x(), p.y());
}

void NoteMouseLeftWidget() { platform::MouseState::Instance().LeftTopLevel(); }

std::vector<unsigned> TypedCharactersOf(const QKeyEvent* e) {
  const int vk = platform::VirtualKeyFromQt(e->key(), (e->modifiers() & Qt::KeypadModifier) != 0);
  // Ctrl+C gives 'C' - 'A' + 1 = 3. This comes before the text is looked at, so the result does
  // not depend on what text Qt attached to the key.
  if ((e->modifiers() & Qt::ControlModifier) && vk >= 'A' && vk <= 'Z') return {static_cast<unsigned>(vk - 'A' + 1)};
  if (vk == kVkBack || vk == kVkReturn || vk == kVkEscape || vk == kVkTab) return {static_cast<unsigned>(vk)};
  std::vector<unsigned> out;
  // The text is taken by UTF-16 unit, so a character outside the basic plane gives two entries.
  for (QChar c : e->text())
    if (c.unicode() >= 0x20 && c.unicode() != 0x7F) out.push_back(c.unicode());
  return out;
}

std::vector<KeyMessage> KeyMessagesOf(const QKeyEvent* e, bool down) {
  platform::SyncModifiersFromQt(e->modifiers());
  const int vk = platform::VirtualKeyFromQt(e->key(), (e->modifiers() & Qt::KeypadModifier) != 0);
  std::vector<KeyMessage> out;
  // A key without a virtual key sends no WM_KEYDOWN or WM_KEYUP, but its text can still follow as
  // WM_CHAR.
  if (vk != 0) out.push_back({down ? WM_KEYDOWN : WM_KEYUP, static_cast<WPARAM>(vk)});
  if (!down) return out;
  // The characters come after the key-down, in the order Windows sends them: Ctrl+C gives
  // WM_KEYDOWN 'C', then WM_CHAR 3. A release has returned above, as it types nothing.
  for (const unsigned c : TypedCharactersOf(e)) out.push_back({WM_CHAR, static_cast<WPARAM>(c)});
  return out;
}

// Qt counts the button that caused a press among the held buttons and leaves it out on release.
// The cases below enforce that whatever `keys` says: WM_LBUTTONUP with MK_LBUTTON still set yields
// an event whose held buttons lack the left one. A message outside the switch becomes a move with
// no causing button, keeping the held buttons from `keys`.
std::unique_ptr<QMouseEvent> MakeMouseEvent(QWidget* widget, UINT msg, WPARAM keys, QPoint local) {
  Qt::MouseButtons buttons;
  if (keys & MK_LBUTTON) buttons |= Qt::LeftButton;
  if (keys & MK_RBUTTON) buttons |= Qt::RightButton;
  Qt::MouseButton button = Qt::NoButton;
  QEvent::Type type = QEvent::MouseMove;
  switch (msg) {
    case WM_LBUTTONDOWN:
      type = QEvent::MouseButtonPress;
      button = Qt::LeftButton;
      buttons |= Qt::LeftButton;
      break;
    case WM_RBUTTONDOWN:
      type = QEvent::MouseButtonPress;
      button = Qt::RightButton;
      buttons |= Qt::RightButton;
      break;
    case WM_LBUTTONUP:
      type = QEvent::MouseButtonRelease;
      button = Qt::LeftButton;
      buttons &= ~Qt::MouseButtons(Qt::LeftButton);
      break;
    case WM_RBUTTONUP:
      type = QEvent::MouseButtonRelease;
      button = Qt::RightButton;
      buttons &= ~Qt::MouseButtons(Qt::RightButton);
      break;
    case WM_LBUTTONDBLCLK:
      type = QEvent::MouseButtonDblClick;
      button = Qt::LeftButton;
      buttons |= Qt::LeftButton;
      break;
    case WM_RBUTTONDBLCLK:
      type = QEvent::MouseButtonDblClick;
      button = Qt::RightButton;
      buttons |= Qt::RightButton;
      break;
    default:
      break;
  }
  const QPointF global = widget->mapToGlobal(QPointF(local));
  return std::make_unique<QMouseEvent>(type, QPointF(local), global, button, buttons, CurrentModifiers());
}

std::unique_ptr<QKeyEvent> StockKeyEvent(UINT msg, WPARAM wParam) {
  const int code = static_cast<int>(wParam);
  const Qt::KeyboardModifiers mods = CurrentModifiers();
  // Releases pass for every key, typing keys included; one not in the tables and not a letter or
  // digit goes out as Key_unknown.
  if (msg == WM_KEYUP) return std::make_unique<QKeyEvent>(QEvent::KeyRelease, QtKeyOf(code), mods);
  if (msg == WM_KEYDOWN) {
    // A typing key's press is made from its WM_CHAR; answering here too would enter the character
    // twice.
    if (!IsNavigationKey(code)) return nullptr;
    return std::make_unique<QKeyEvent>(QEvent::KeyPress, QtKeyOf(code), mods);
  }
  // WM_CHAR: control characters are the edit commands typed with Ctrl.
  switch (code) {
    case 1:
      return std::make_unique<QKeyEvent>(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier);
    case 3:
      return std::make_unique<QKeyEvent>(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier);
    case 22:
      return std::make_unique<QKeyEvent>(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier);
    case 24:
      return std::make_unique<QKeyEvent>(QEvent::KeyPress, Qt::Key_X, Qt::ControlModifier);
    case 26:
      return std::make_unique<QKeyEvent>(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier);
    case kVkBack:
    case kVkTab:
    case kVkReturn:
    case kVkEscape:
      return std::make_unique<QKeyEvent>(QEvent::KeyPress, QtKeyOf(code), Qt::NoModifier);
    default:
      break;
  }
  if (code < 0x20) return nullptr;
  const QChar c(static_cast<char16_t>(code));
  // The text carries the character and the key is only its name: 'a' (97) becomes Key_A (65) with
  // the text "a", while a letter beyond ASCII keeps its text under Key_unknown.
  const Qt::Key key = c.isLetterOrNumber() && c.unicode() < 0x80 ? static_cast<Qt::Key>(c.toUpper().unicode())
                      : code == ' '                              ? Qt::Key_Space
                                                                 : Qt::Key_unknown;
  // Only Shift is passed on, so a Ctrl or Alt held at this moment does not turn a typed character
  // into a shortcut.
  return std::make_unique<QKeyEvent>(QEvent::KeyPress, key, mods & Qt::ShiftModifier, QString(c));
}

// A one-pixel pen covers one pixel more than the width and height given to drawRect, hence the
// subtractions: for w = 100 the outer ring spans columns 0 to 99 and the inner one, of width 97,
// columns 1 to 98.
void DrawFlatFrame(QPainter& painter, int w, int h, bool innerRing, const QColor& inner) {
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QColor(127, 157, 185));
  painter.drawRect(0, 0, w - 1, h - 1);
  if (!innerRing) return;
  painter.setPen(inner);
  painter.drawRect(1, 1, w - 3, h - 3);
}

}  // namespace controls
