// TXPTabControl and TXPPageControl: a stock tab bar (tab list, rectangles,
// selection, change signal) whose whole painting is the system's own: a white
// body with a grey frame and a soft shadow, tabs with cut corners blended
// into the parent's colour, an orange top line on the tab under the mouse and
// a raised active tab. The tab control also remembers the last pressed tab
// (TabClicking) and lets its owner veto a change (OnChanging). Its content
// panels are shared and shown by the owner; the page control shows the page
// of the active tab itself. GUI thread only.
#pragma once

#include <QTabBar>
#include <functional>
#include <vector>

#include "controls/XPControl.h"

namespace controls {

// Clear the flag to keep the current tab.
using TTabChangingEvent = std::function<void(TObject* sender, bool* allowChange)>;
using TTabNotifyEvent = std::function<void(TObject* sender)>;

// A colour between t and c, num/den of the way from t back to c, channel by
// channel (num = 0 gives t, num = den gives c).
COLORREF PullToward(COLORREF c, COLORREF t, int num, int den);

// What the tab painter needs of a tab control.
struct TabPaintInput {
  int width = 0;
  int height = 0;
  COLORREF parent = 0;
  std::vector<RECT> tabs;
  std::vector<QString> captions;
  int active = -1;
  POINT mouse{-1, -1};
  COLORREF textColour = 0;
  const QWidget* fontSource = nullptr;
};
void PaintTabControl(HDC dc, const TabPaintInput& input);

class TXPTabControl : public XPControl<QTabBar> {
 public:
  explicit TXPTabControl(QWidget* owner = nullptr);

  // Index of the last tab pressed, -1 before the first press on a tab.
  int TabClicking() const { return clicking_ - 1; }
  int TabIndex() const { return currentIndex(); }
  RECT TabRect(int index) const;
  // Selects a tab unless OnChanging vetoes it; true when the tab changed.
  bool ChangeTo(int index);

  TTabChangingEvent OnChanging;
  TTabNotifyEvent OnChange;

  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

 protected:
  bool SelfPainted() const override { return true; }
  void PaintControl(HDC dc) override;
  // The tab strip spans the control; the body lies below it.
  QSize sizeHint() const override { return QTabBar::sizeHint().expandedTo(size()); }
  QSize tabSizeHint(int index) const override;
  virtual void TabChanged(int index);
  // The wheel does not page through the tabs.
  void wheelEvent(QWheelEvent* e) override;

 private:
  int hotTab(POINT mouse) const;
  int clicking_ = 0;
  int hot_ = -1;
};

// The page control: each tab has a page that the control shows in its body.
class TXPPageControl : public TXPTabControl {
 public:
  explicit TXPPageControl(QWidget* owner = nullptr);
  // Adds a page under a new tab; the page becomes a child of the control.
  void AddPage(QWidget* page, const QString& caption);
  QWidget* ActivePage() const;

 protected:
  void TabChanged(int index) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  void placePages();
  std::vector<QWidget*> pages_;
};

}  // namespace controls
