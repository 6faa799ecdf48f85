// Qt input of a control as the messages the control set is written against,
// and back: the stock widget's Qt event for a message. Keys follow the
// Windows edit model: keys that type a character arrive as WM_CHAR (Ctrl+C
// as character 3), only the others as WM_KEYDOWN. GUI thread only.
#pragma once

#include <QKeyEvent>
#include <QMouseEvent>
#include <memory>
#include <vector>

#include "platform/windows/WinTypes.h"

class QWidget;
class QPainter;
class QColor;

namespace controls {

class ControlHandle;

enum class MouseKind { kPress, kRelease, kDouble };
// WM_LBUTTONDOWN and friends; 0 for buttons the controls do not use.
UINT MouseMessageOf(const QMouseEvent* e, MouseKind kind);
// Sends a mouse message at `local` (the widget's own coordinates) the way
// real input goes: through the platform's mouse routing from the topmost
// window with a handle, or straight to the control when it has none.
void RouteMouseMessage(QWidget* widget, ControlHandle& handle, UINT msg, const QMouseEvent* e, QPoint local);
// Qt saw the mouse leave a control: a tracked leave is due.
void NoteMouseLeftWidget();

struct KeyMessage {
  UINT msg;
  WPARAM wParam;
};
std::vector<KeyMessage> KeyMessagesOf(const QKeyEvent* e, bool down);
// The characters a key press types, as an edit sees them (its WM_CHARs):
// Ctrl+letter its control character; Backspace, Return, Escape and Tab
// theirs; otherwise the printable characters of the key's text. Keys that
// only move or edit (Delete, arrows, Home, End) type nothing, whatever text
// the window system gives them (X gives Delete U+007F).
std::vector<unsigned> TypedCharactersOf(const QKeyEvent* e);

std::unique_ptr<QMouseEvent> MakeMouseEvent(QWidget* widget, UINT msg, WPARAM keys, QPoint local);
// The stock widget's key event for WM_KEYDOWN, WM_KEYUP or WM_CHAR; null
// when the stock widget should not see it (a typing key's WM_KEYDOWN).
std::unique_ptr<QKeyEvent> StockKeyEvent(UINT msg, WPARAM wParam);

// The flat frame over a stock control's edge: the outer ring (0, 0, w, h) in
// the frame colour and, for edits, the ring inside it in the control's colour.
void DrawFlatFrame(QPainter& painter, int w, int h, bool innerRing, const QColor& inner);

// Virtual keys of the keys the controls act on.
inline constexpr int kVkBack = 0x08;
inline constexpr int kVkTab = 0x09;
inline constexpr int kVkReturn = 0x0D;
inline constexpr int kVkEscape = 0x1B;
inline constexpr int kVkSpace = 0x20;
inline constexpr int kVkPrior = 0x21;
inline constexpr int kVkNext = 0x22;
inline constexpr int kVkEnd = 0x23;
inline constexpr int kVkHome = 0x24;
inline constexpr int kVkLeft = 0x25;
inline constexpr int kVkUp = 0x26;
inline constexpr int kVkRight = 0x27;
inline constexpr int kVkDown = 0x28;
inline constexpr int kVkInsert = 0x2D;
inline constexpr int kVkDelete = 0x2E;

// The edit control's line-count query: a window-wide key filter asks the
// focus window, and leaves what is typed alone when it answers 1 or more.
inline constexpr UINT kLineCountQuery = 0x00BA;

}  // namespace controls
