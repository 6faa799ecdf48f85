/*
 * Lays tabs out from first_ rightwards and stops at the first one that would cross the usable
 * width; painting, hit testing, item rectangles and scrolling all repeat that same walk and must
 * stay in step. UpdateLayout, run at the start of each paint, settles arrows_ and first_, on which
 * the other walks depend. WndProc feeds mouse input in: moves change hot_, clicks reach the owner,
 * select a tab or scroll by one. Arrow items have codes below -1, while -1 means nothing was hit.
 */
#include "controls/KaloTabSet.h"

#include <string>

#include "controls/PaintKit.h"
#include "platform/text/GbkQt.h"
#include "platform/windows/MouseState.h"

namespace controls {

namespace {
constexpr BYTE kSwissFamily = 0x20;

// The cast to short keeps the sign: a low word of 0xFFFF becomes -1, left of the control, and not
// 65535.
int XOf(LPARAM l) { return static_cast<short>(LOWORD(static_cast<std::uintptr_t>(l))); }
int YOf(LPARAM l) { return static_cast<short>(HIWORD(static_cast<std::uintptr_t>(l))); }
}  // namespace

namespace {
TabSetColours& tabColours() {
  static TabSetColours colours;
  return colours;
}
}  // namespace

TabSetColours TabSetColoursInUse() { return tabColours(); }
void SetTabSetColours(const TabSetColours& colours) { tabColours() = colours; }

TKaloTabSet::TKaloTabSet(QWidget* owner) : XPControl<QWidget>(owner) {}

int TKaloTabSet::TabWidth(const QString& caption) {
  // Bytes are counted, not characters: two Chinese characters are 4 GBK bytes, so 6 * 4 + 24 = 48
  // pixels.
  return 6 * static_cast<int>(platform::GbkFromQString(caption).size()) + 24;
}

void TKaloTabSet::SetTabIndex(int index) {
  // -1 is accepted and means no tab selected. OnChange runs before tabIndex_ moves, so TabIndex()
  // still gives the old tab inside the handler.
  if (index == tabIndex_ || index < -1 || index >= Tabs.size()) return;
  bool allow = true;
  Fire(OnChange, this, index, &allow);
  if (!allow) return;
  tabIndex_ = index;
  Repaint();
}

bool TKaloTabSet::GetItemRect(int index, RECT* rect) const {
  if (index < first_ || index >= Tabs.size()) return false;
  const int limit = usableWidth();
  int x = StartMargin;
  for (int i = first_; i < Tabs.size(); ++i) {
    const int right = x + TabWidth(Tabs[i]);
    // A tab that fits only in part counts as hidden. With 48-pixel tabs, no margin and arrows in a
    // width of 100, the limit is 72 and only one tab has a rectangle.
    if (right > limit) return false;
    if (i == index) {
      *rect = RECT{x, 0, right, height()};
      return true;
    }
    x = right;
  }
  return false;
}

int TKaloTabSet::ItemAtPosI(int x, int y, int* offset) const {
  if (x < StartMargin || y < 0 || y >= height()) return -1;
  const int limit = usableWidth();
  int left = StartMargin;
  for (int i = first_; i < Tabs.size(); ++i) {
    const int right = left + TabWidth(Tabs[i]);
    if (right > limit) break;
    if (right > x) {
      // Written only when a tab is hit. With 48-pixel tabs and no margin, x = 50 lies in the
      // second tab, whose right edge is 96, so the offset is 46.
      if (offset) *offset = right - x;
      return i;
    }
    left = right;
  }
  if (arrows_) {
    if (x >= width() - kArrowWidth) return kItemRightArrow;
    if (x >= width() - 2 * kArrowWidth) return kItemLeftArrow;
  }
  return -1;
}

void TKaloTabSet::UpdateLayout() {
  const int w = width();
  arrows_ = false;
  int x = StartMargin;
  // Whether arrows are needed is measured over all tabs and the full width, not from first_, so
  // scrolling cannot switch the arrows off. Three 48-pixel tabs in a width of 100 reach 144, so
  // the arrows appear.
  for (const QString& tab : Tabs) {
    x += TabWidth(tab);
    if (x > w) {
      arrows_ = true;
      break;
    }
  }
  if (!arrows_) {
    first_ = 0;
    return;
  }
  if (first_ <= 0) return;
  // The tab list may have shrunk since the last layout; first_ is brought back to the last tab
  // before it is used as an index.
  if (first_ >= Tabs.size()) first_ = static_cast<int>(Tabs.size()) - 1;
  const int limit = w - 2 * kArrowWidth;
  int sum = StartMargin;
  for (int i = first_; i < Tabs.size(); ++i) {
    sum += TabWidth(Tabs[i]);
    if (sum > limit) return;
  }
  // Everything from the first visible tab fits: earlier tabs come back.
  while (first_ > 0 && sum + TabWidth(Tabs[first_ - 1]) <= limit) {
    --first_;
    sum += TabWidth(Tabs[first_]);
  }
}

void TKaloTabSet::PaintControl(HDC dc) {
  // Tabs and StartMargin are public and can change without notice, so the layout is redone before
  // anything is drawn.
  UpdateLayout();
  const int w = width(), h = height();
  RECT client{0, 0, w, h};
  if (!OnDrawBackGround) {
    // The stock look: a plain face with the captions.
    {
      const QColor face = palette().color(QPalette::Button);
      Fill(dc, client,
           RGB(static_cast<BYTE>(face.red()), static_cast<BYTE>(face.green()), static_cast<BYTE>(face.blue())));
    }
  } else {
    Fire(OnDrawBackGround, this, dc, &client);
  }
  // Items are drawn only when the owner supplies both the background and the item handler.
  if (!OnDrawBackGround || !OnDrawItem) return;
  const std::string face = platform::GbkFromQString(QString::fromUtf8("宋体"));
  HFONT font = CreateFontA(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, kSwissFamily, face.c_str());
  HGDIOBJ old = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  const int limit = usableWidth();
  int x = StartMargin;
  for (int i = first_; i < Tabs.size(); ++i) {
    const int right = x + TabWidth(Tabs[i]);
    if (right > limit) break;
    RECT r{x, 0, right, h};
    Fire(OnDrawItem, this, dc, &r, Tabs[i], i == tabIndex_, i == hot_);
    x = right;
  }
  if (arrows_) {
    RECT left{w - 2 * kArrowWidth, 0, w - kArrowWidth, h};
    Fire(OnDrawItem, this, dc, &left, QStringLiteral("<"), false, hot_ == kItemLeftArrow);
    RECT right{w - kArrowWidth, 0, w, h};
    Fire(OnDrawItem, this, dc, &right, QStringLiteral(">"), false, hot_ == kItemRightArrow);
  }
  // The old font goes back first, because a font must not be deleted while it is selected into a
  // device context.
  SelectObject(dc, old);
  DeleteObject(font);
}

void TKaloTabSet::invalidateItem(int item) {
  if (Handle() == 0) return;
  RECT r{};
  if (item >= 0 && GetItemRect(item, &r)) {
    // One pixel more on the left repaints the last column of the neighbouring tab as well.
    r.left -= 1;
    InvalidateRect(Handle(), &r, FALSE);
  } else if (item == kItemLeftArrow && arrows_) {
    r = RECT{width() - 2 * kArrowWidth, 0, width() - kArrowWidth, height()};
    InvalidateRect(Handle(), &r, FALSE);
  } else if (item == kItemRightArrow && arrows_) {
    r = RECT{width() - kArrowWidth, 0, width(), height()};
    InvalidateRect(Handle(), &r, FALSE);
  }
}

void TKaloTabSet::mouseMoved(int x, int y) {
  if (!hover_ && Handle() != 0) {
    TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, Handle(), 0};
    // hover_ records success only, so a failed request is tried again on the next move.
    hover_ = TrackMouseEvent(&track) != 0;
  }
  const int item = ItemAtPosI(x, y, nullptr);
  if (item == hot_) return;
  invalidateItem(hot_);
  invalidateItem(item);
  // Must be set before UpdateWindow, which paints at once and reads hot_ to choose the highlighted
  // item.
  hot_ = item;
  if (Handle() != 0) UpdateWindow(Handle());
}

void TKaloTabSet::mouseLeft() {
  hover_ = false;
  if (hot_ == -1) return;
  hot_ = -1;
  Repaint();
}

void TKaloTabSet::scrollBy(int item) {
  if (item == kItemLeftArrow) {
    if (first_ > 0) {
      --first_;
      Repaint();
    }
  } else if (item == kItemRightArrow) {
    // Scroll only while some tab lies beyond the last one that fits.
    const int limit = usableWidth();
    int x = StartMargin;
    int i = first_;
    for (; i < Tabs.size(); ++i) {
      x += TabWidth(Tabs[i]);
      if (x > limit) break;
    }
    // UpdateLayout cannot undo this step: the tabs from the old first_ did not fit together, so it
    // will not bring that tab back.
    if (i < Tabs.size()) {
      ++first_;
      Repaint();
    }
  }
}

void TKaloTabSet::lButtonDown(int x, int y) {
  int offset = 0;
  const int item = ItemAtPosI(x, y, &offset);
  if (item >= 0)
    Fire(OnLButtonDown, this, item, offset);
  else
    scrollBy(item);
}

LRESULT TKaloTabSet::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_ERASEBKGND:
      return 1;
    case WM_MOUSEMOVE:
      mouseMoved(XOf(lParam), YOf(lParam));
      break;
    case WM_MOUSELEAVE:
      mouseLeft();
      return 0;
    case WM_LBUTTONDOWN:
      // With a handler assigned, a click selects nothing by itself; the owner has to call
      // SetTabIndex.
      if (OnLButtonDown) {
        lButtonDown(XOf(lParam), YOf(lParam));
        return 0;
      }
      // The stock tab set selects the tab under a click.
      {
        const int item = ItemAtPosI(XOf(lParam), YOf(lParam), nullptr);
        if (item >= 0)
          SetTabIndex(item);
        else
          scrollBy(item);
      }
      break;
    case WM_LBUTTONDBLCLK: {
      const int item = ItemAtPosI(XOf(lParam), YOf(lParam), nullptr);
      // The second of two quick clicks arrives as a double click, so arrows scroll on it too;
      // otherwise fast clicking would lose every other step.
      if (item < -1) scrollBy(item);
      break;
    }
    default:
      break;
  }
  return Inherited(msg, wParam, lParam);
}

}  // namespace controls
