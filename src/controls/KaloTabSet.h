// TKaloTabSet: a one-row tab set (the quote list's block tabs, the chart side
// panel's chooser) whose layout, hit testing, hot tracking and scrolling it
// does itself while the owner draws the background and every item. Each tab
// is 6 pixels per GBK byte of its caption plus 24 wide; when the tabs do not
// all fit, two 14-pixel arrows "<" and ">" take the right end. GUI thread only.
#pragma once

#include <QStringList>
#include <QWidget>
#include <functional>

#include "controls/XPControl.h"

namespace controls {

// The skin's tab set colours (skin.ini [Color] TabSet...), process-wide; the
// skin loader sets them.
struct TabSetColours {
  COLORREF back = 0;              // TabSet: bottom of the background
  COLORREF light = 0xFFFFFF;      // TabSetLight: top of the background
  COLORREF caption = 0xFFFFFF;    // TabSetCaption
  COLORREF separator = 0xFFFFFF;  // TabSetCol
  COLORREF hot = 0xFFFFFF;        // TabSetHot: bottom of a selected or hot tab
  COLORREF hotLight = 0;          // TabSetHotLight: its top
  COLORREF hotCaption = 0;        // TabSetHotCaption
};
TabSetColours TabSetColoursInUse();
void SetTabSetColours(const TabSetColours& colours);

using TTabBackgroundEvent = std::function<void(TObject* sender, HDC dc, RECT* rect)>;
using TTabDrawItemEvent =
    std::function<void(TObject* sender, HDC dc, RECT* rect, const QString& caption, bool selected, bool hot)>;
// Sender, tab index, distance from the click to the tab's right edge.
using TTabLButtonDownEvent = std::function<bool(TObject* sender, int index, int offset)>;
// Sender, new index, may-change flag (clear it to keep the current tab).
using TTabChangeEvent = std::function<void(TObject* sender, int newIndex, bool* allowChange)>;

class TKaloTabSet : public XPControl<QWidget> {
 public:
  static constexpr int kArrowWidth = 14;
  static constexpr int kItemLeftArrow = -2;
  static constexpr int kItemRightArrow = -3;

  explicit TKaloTabSet(QWidget* owner = nullptr);

  QStringList Tabs;
  int StartMargin = 0;
  int TabIndex() const { return tabIndex_; }
  // A different index asks OnChange first; a veto keeps the current tab.
  void SetTabIndex(int index);

  TTabBackgroundEvent OnDrawBackGround;
  TTabDrawItemEvent OnDrawItem;
  TTabLButtonDownEvent OnLButtonDown;
  TTabChangeEvent OnChange;

  // Width of a tab with this caption.
  static int TabWidth(const QString& caption);
  bool GetItemRect(int index, RECT* rect) const;
  // The tab under (x, y) and the distance to its right edge; -1 for none,
  // kItemLeftArrow / kItemRightArrow for the arrows.
  int ItemAtPosI(int x, int y, int* offset) const;

  int FirstVisible() const { return first_; }
  bool ArrowsShown() const { return arrows_; }
  int HotItem() const { return hot_; }
  // Redoes the arrows flag and the first visible tab as a paint does.
  void UpdateLayout();

  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

 protected:
  bool SelfPainted() const override { return true; }
  void PaintControl(HDC dc) override;

 private:
  int usableWidth() const { return arrows_ ? width() - 2 * kArrowWidth : width(); }
  void mouseMoved(int x, int y);
  void mouseLeft();
  void lButtonDown(int x, int y);
  void scrollBy(int item);
  void invalidateItem(int item);

  int tabIndex_ = -1;
  bool hover_ = false;
  int hot_ = -1;
  bool arrows_ = false;
  int first_ = 0;
};

}  // namespace controls
