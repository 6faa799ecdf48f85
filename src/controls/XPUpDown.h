// TXPUpDown: the spin control beside an edit. A press on a half steps the
// position once and, while held on that half, again on a repeat timer; the
// owner may refuse each step (OnChanging). It paints its own arrows and
// highlights the half under the mouse (hot) or held (pressed).
// Position, range (0 to 100 unless a form sets it), increment, wrapping and
// the arrow keys in the associate behave as the stock spin control's. GUI
// thread only.
#pragma once

#include <QLineEdit>
#include <QPointer>
#include <functional>

#include "controls/PaintKit.h"
#include "controls/SpinPainter.h"
#include "controls/XPColours.h"
#include "controls/XPControl.h"

namespace controls {

enum class TUDBtnType { btNext, btPrev };
enum class TUDOrientation { udVertical, udHorizontal };

// Sender, the position the step would set, allow flag (true on entry).
using TUDChangingEvent = std::function<void(TObject* sender, int newPosition, bool* allowChange)>;
using TUDClickEvent = std::function<void(TObject* sender, TUDBtnType button)>;

class TXPUpDown : public XPControl<QWidget> {
 public:
  // The first repeat follows the press after kRepeatDelayMs, the next ones every kRepeatIntervalMs.
  static constexpr unsigned kRepeatDelayMs = 400;
  static constexpr unsigned kRepeatIntervalMs = 100;

  explicit TXPUpDown(QWidget* owner = nullptr);

  int Min = 0;
  int Max = 100;
  int Increment = 1;
  bool Wrap = false;
  // Up and Down typed into the associate step the position, as the arrows do.
  bool ArrowKeys = true;
  TUDOrientation Orientation = TUDOrientation::udVertical;
  int Position() const { return position_; }
  // Sets the position by code (clamped to the range; no events).
  void SetPosition(int position);
  // An edit that shows the position; a number typed into it is where the next
  // step starts.
  void SetAssociate(QLineEdit* edit);

  TUDChangingEvent OnChanging;
  TUDClickEvent OnClick;

  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  int State() const { return state_; }
  // One step as a press on the upper (btNext) or lower (btPrev) half does it.
  void Step(TUDBtnType button);

 protected:
  bool SelfPainted() const override { return true; }
  void PaintControl(HDC dc) override;

 private:
  // 1 upper, 2 lower, 0 the middle row of an odd size or outside.
  int HalfAt(int x, int y) const;
  void SetState(int state);
  void ShowPosition();
  bool eventFilter(QObject* watched, QEvent* event) override;

  bool hover_ = false;
  int state_ = 0;
  int position_ = 0;
  int repeatHalf_ = 0;
  QPointer<QLineEdit> associate_;
};

}  // namespace controls
