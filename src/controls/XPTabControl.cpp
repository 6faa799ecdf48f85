/*
 * Draws a tab strip and its body by hand and controls which tab becomes current. PaintControl
 * gathers rectangles, captions and colours into a TabPaintInput, and PaintTabControl draws from
 * that alone. Presses and the Left and Right keys go through ChangeTo, which asks OnChanging; once
 * the current index changes, QTabBar's signal leads to TabChanged and OnChange. Painting, hit
 * testing and page placement all rely on the shifted rectangles of TabRect, so a change there
 * moves them together. The page control overrides TabChanged to swap pages before OnChange fires.
 */
#include "controls/XPTabControl.h"

#include <QResizeEvent>
#include <QWheelEvent>

#include "controls/PaintKit.h"
#include "controls/ParentColour.h"
#include "controls/XPColours.h"

namespace controls {

namespace {
constexpr COLORREF kBodyFrame = RGB(145, 155, 156);
constexpr COLORREF kOutline = RGB(145, 167, 180);
constexpr COLORREF kHotLine = RGB(230, 139, 44);
constexpr COLORREF kHotInner = RGB(255, 199, 60);
constexpr COLORREF kHotCorner = RGB(249, 185, 56);
constexpr COLORREF kPlainCorner = RGB(227, 233, 236);
constexpr COLORREF kWhite = RGB(255, 255, 255);

int XOf(LPARAM l) { return static_cast<short>(LOWORD(static_cast<std::uintptr_t>(l))); }
int YOf(LPARAM l) { return static_cast<short>(HIWORD(static_cast<std::uintptr_t>(l))); }

bool Inside(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

COLORREF ColourOf(const QColor& c) {
  return RGB(static_cast<BYTE>(c.red()), static_cast<BYTE>(c.green()), static_cast<BYTE>(c.blue()));
}

void Caption(HDC dc, const TabPaintInput& in, const QString& text, int x, int y, int right, int bottom) {
  RECT r{x, y, right, bottom};
  DrawControlText(dc, in.fontSource, text, &r, DT_SINGLELINE | DT_NOPREFIX | DT_LEFT | DT_TOP | DT_NOCLIP,
                  in.textColour);
}
}  // namespace

COLORREF PullToward(COLORREF c, COLORREF t, int num, int den) {
  // Measured from t on either side of it, so a ramp of fractions steps the
  // same way on dark parents as on light ones.
  auto channel = [&](int cc, int tc) {
    // Both branches scale a difference that is not negative, so the integer division rounds toward
    // t either way. With c = 236, t = 145 and 17/20 the channel is 145 + 17 * 91 / 20 = 145 + 77 =
    // 222.
    return static_cast<BYTE>(cc <= tc ? tc - num * (tc - cc) / den : tc + num * (cc - tc) / den);
  };
  return RGB(channel(RedOf(c), RedOf(t)), channel(GreenOf(c), GreenOf(t)), channel(BlueOf(c), BlueOf(t)));
}

void PaintTabControl(HDC dc, const TabPaintInput& in) {
  const int w = in.width, h = in.height;
  const COLORREF p = in.parent;
  if (in.tabs.empty()) {
    Fill(dc, 0, 0, w, h, p);
    return;
  }
  const int t0 = in.tabs[0].bottom;
  Fill(dc, 0, 0, w, t0, p);
  Frame(dc, 0, t0, w - 2, h - 2, kBodyFrame);
  // The shadow fades outward: on a parent channel of 236, the frame's 145 is followed by 205 on
  // the inner line and 222 on the outer.
  const COLORREF outer = PullToward(p, kBodyFrame, 17, 20);
  Line(dc, w - 1, t0, w - 1, h, outer);
  Line(dc, 0, h - 1, w, h - 1, outer);
  const COLORREF inner = PullToward(p, kBodyFrame, 2, 3);
  Line(dc, w - 2, t0, w - 2, h - 1, inner);
  Line(dc, 0, h - 2, w - 1, h - 2, inner);
  Fill(dc, 1, t0 + 1, w - 3, h - 3, kWhite);

  // Inactive tabs come first, because the active one is drawn larger than its rectangle and has to
  // cover its neighbours' edges.
  for (std::size_t i = 0; i < in.tabs.size(); ++i) {
    if (static_cast<int>(i) == in.active) continue;
    const int l = in.tabs[i].left, t = in.tabs[i].top, r = in.tabs[i].right, b = in.tabs[i].bottom;
    Fill(dc, l + 1, t + 2, r - 2, b, kWhite);
    COLORREF c1, c2, c3;
    if (!Inside(in.tabs[i], in.mouse)) {
      const POINT outline[4] = {{l, b - 1}, {l, t + 1}, {r - 2, t + 1}, {r - 2, b}};
      Polyline(dc, outline, 4, kOutline);
      // The cut corner steps from parent to outline: with a parent red of 236 the corner pixel is
      // 236, then c1 = 205, c2 = 175 and the outline itself 145. c3 fills the inside of the curve.
      c1 = PullToward(p, kOutline, 2, 3);
      c2 = PullToward(p, kOutline, 1, 3);
      c3 = kPlainCorner;
    } else {
      Line(dc, l, b - 1, l, t + 1, kOutline);
      Line(dc, l, t + 1, r - 2, t + 1, kHotLine);
      Line(dc, r - 2, t + 1, r - 2, b, kOutline);
      Line(dc, l + 2, t + 3, r - 3, t + 3, kHotInner);
      Line(dc, l + 3, t + 2, r - 4, t + 2, kHotInner);
      c1 = PullToward(p, kHotLine, 2, 3);
      c2 = PullToward(p, kHotLine, 1, 3);
      c3 = kHotCorner;
    }
    Pixel(dc, l, t + 1, p);
    Pixel(dc, r - 2, t + 1, p);
    for (const POINT q : {POINT{l + 1, t + 1}, POINT{l, t + 2}, POINT{r - 3, t + 1}, POINT{r - 2, t + 2}})
      Pixel(dc, q.x, q.y, c1);
    for (const POINT q : {POINT{l + 2, t + 1}, POINT{l + 1, t + 2}, POINT{l, t + 3}, POINT{r - 4, t + 1},
                          POINT{r - 3, t + 2}, POINT{r - 2, t + 3}})
      Pixel(dc, q.x, q.y, c2);
    for (const POINT q : {POINT{l + 2, t + 2}, POINT{l + 1, t + 3}, POINT{r - 4, t + 2}, POINT{r - 3, t + 3}})
      Pixel(dc, q.x, q.y, c3);
    Caption(dc, in, in.captions[i], l + 5, t + 4, r, b);
  }

  // A control with tabs but none active shows only the inactive ones.
  if (in.active < 0 || in.active >= static_cast<int>(in.tabs.size())) return;
  const RECT& a = in.tabs[static_cast<std::size_t>(in.active)];
  const int l = a.left - 2, t = a.top - 1, r = a.right, b = a.bottom;
  // Reaching one row below the tab's bottom covers the body's top frame line there, so the active
  // tab opens into the body.
  Fill(dc, l + 1, t + 3, r, b + 1, kWhite);
  Line(dc, l, b - 1, l, t + 2, kBodyFrame);
  Line(dc, r, t + 3, r, b, kBodyFrame);
  Line(dc, l + 2, t + 2, r - 1, t + 2, kHotInner);
  Line(dc, l + 3, t + 1, r - 2, t + 1, kHotInner);
  Line(dc, l + 3, t, r - 2, t, kHotLine);
  Pixel(dc, l, t, p);
  Pixel(dc, r, t, p);
  const COLORREF d1 = PullToward(p, kHotLine, 2, 3), d2 = PullToward(p, kHotLine, 1, 3);
  for (const POINT q : {POINT{l + 1, t}, POINT{l, t + 1}, POINT{r - 1, t}, POINT{r, t + 1}}) Pixel(dc, q.x, q.y, d1);
  for (const POINT q :
       {POINT{l + 2, t}, POINT{l + 1, t + 1}, POINT{l, t + 2}, POINT{r - 2, t}, POINT{r - 1, t + 1}, POINT{r, t + 2}})
    Pixel(dc, q.x, q.y, d2);
  for (const POINT q : {POINT{l + 2, t + 1}, POINT{l + 1, t + 2}, POINT{r - 2, t + 1}, POINT{r - 1, t + 2}})
    Pixel(dc, q.x, q.y, kHotCorner);
  Caption(dc, in, in.captions[static_cast<std::size_t>(in.active)], l + 5, t + 3, r, b);
}

TXPTabControl::TXPTabControl(QWidget* owner) : XPControl<QTabBar>(owner) {
  setUsesScrollButtons(false);
  setDrawBase(false);
  setExpanding(false);
  setElideMode(Qt::ElideNone);
  QPalette pal = palette();
  pal.setColor(QPalette::Base, Qt::white);  // the control's Color
  setPalette(pal);
  // The signal also reports selections made by code and the first tab added. TabChanged is
  // virtual, so the page control's override runs from here.
  connect(this, &QTabBar::currentChanged, this, [this](int index) { TabChanged(index); });
}

QSize TXPTabControl::tabSizeHint(int index) const {
  // Caption plus the margins the painter draws the caption in.
  const QFontMetrics metrics(font());
  return QSize(metrics.horizontalAdvance(tabText(index)) + 12, metrics.height() + 6);
}

// QRect's right() and bottom() name the last pixel inside, while RECT's edges are exclusive, hence
// the extra 1. A 40 x 19 tab at the origin becomes {2, 2, 42, 21}.
RECT TXPTabControl::TabRect(int index) const {
  const QRect r = tabRect(index);
  // Tabs stand two pixels in from the left and below the top, as the
  // active one rises over them.
  return RECT{r.left() + 2, r.top() + 2, r.right() + 1 + 2, r.bottom() + 1 + 2};
}

// An index out of range is simply refused, so the arrow keys may pass -1 or count() at the ends.
// OnChange has already run by the time this returns true, since setCurrentIndex emits its signal
// directly.
bool TXPTabControl::ChangeTo(int index) {
  if (index < 0 || index >= count() || index == currentIndex()) return false;
  bool allow = true;
  Fire(OnChanging, this, &allow);
  if (!allow) return false;
  setCurrentIndex(index);
  return true;
}

void TXPTabControl::wheelEvent(QWheelEvent* e) { e->ignore(); }

int TXPTabControl::hotTab(POINT mouse) const {
  for (int i = 0; i < count(); ++i)
    if (Inside(TabRect(i), mouse)) return i;
  return -1;
}

void TXPTabControl::TabChanged(int) {
  Fire(OnChange, this);
  Repaint();
}

void TXPTabControl::PaintControl(HDC dc) {
  TabPaintInput in;
  in.width = width();
  in.height = height();
  const QWidget* parent = parentWidget() ? parentWidget() : this;
  in.parent = ColourOf(parent->palette().color(parent->backgroundRole()));
  for (int i = 0; i < count(); ++i) {
    in.tabs.push_back(TabRect(i));
    in.captions.push_back(tabText(i));
  }
  in.active = currentIndex();
  // The hot tab is the one the last mouse move was over.
  if (hot_ >= 0 && hot_ < count()) {
    const RECT r = TabRect(hot_);
    // The painter finds the hot tab by hit testing, so it gets a point just inside that tab's left
    // edge. With no hot tab the default (-1, -1) stays.
    in.mouse = POINT{r.left, r.top + 2};
  }
  in.textColour = isEnabled() ? ColourOf(palette().color(QPalette::WindowText)) : kDisabledText;
  in.fontSource = this;
  PaintTabControl(dc, in);
}

LRESULT TXPTabControl::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_ERASEBKGND:
      return 1;
    case WM_MOUSEMOVE: {
      // The hot tab follows the mouse.
      const int hot = hotTab(POINT{XOf(lParam), YOf(lParam)});
      if (hot != hot_) {
        hot_ = hot;
        Repaint();
      }
      if (Handle() != 0) {
        // A leave request is used up once WM_MOUSELEAVE is delivered, so each move arms it again.
        TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, Handle(), 0};
        TrackMouseEvent(&track);
      }
      break;
    }
    case WM_MOUSELEAVE:
      if (hot_ != -1) {
        hot_ = -1;
        Repaint();
      }
      return 0;
    case WM_LBUTTONDOWN: {
      const int pressed = hotTab(POINT{XOf(lParam), YOf(lParam)});
      if (pressed < 0) break;
      // Stored one higher so that 0 means no press yet. It is set before ChangeTo, so an
      // OnChanging handler can already read TabClicking, and it keeps the pressed tab even when
      // the change is vetoed.
      clicking_ = pressed + 1;
      // The painted rectangles decide which tab a press selects.
      if (Handle() != 0) ::SetFocus(Handle());
      ChangeTo(pressed);
      return 0;
    }
    case WM_KEYDOWN:
      if (wParam == VK_LEFT || wParam == VK_RIGHT) {
        // The key ends here even at the first or last tab or after a veto, so the stock bar gets
        // no chance to move the selection unasked.
        ChangeTo(currentIndex() + (wParam == VK_LEFT ? -1 : 1));
        return 0;
      }
      break;
    default:
      break;
  }
  return Inherited(msg, wParam, lParam);
}

TXPPageControl::TXPPageControl(QWidget* owner) : TXPTabControl(owner) {}

void TXPPageControl::AddPage(QWidget* page, const QString& caption) {
  page->setParent(this);
  // The page must be listed before addTab: the first tab becomes current at once, and TabChanged
  // then looks for its page. Later tabs leave the selection alone, so the placePages below sizes
  // and hides their pages. Page i belongs to tab i.
  pages_.push_back(page);
  addTab(caption);
  placePages();
}

QWidget* TXPPageControl::ActivePage() const {
  const int index = currentIndex();
  return index >= 0 && index < static_cast<int>(pages_.size()) ? pages_[static_cast<std::size_t>(index)] : nullptr;
}

void TXPPageControl::TabChanged(int index) {
  placePages();
  TXPTabControl::TabChanged(index);
}

void TXPPageControl::resizeEvent(QResizeEvent* e) {
  // The stock bar handles the new size first, because placePages reads the first tab's rectangle.
  TXPTabControl::resizeEvent(e);
  placePages();
}

void TXPPageControl::placePages() {
  const int top = count() > 0 ? static_cast<int>(TabRect(0).bottom) + 1 : 1;
  for (std::size_t i = 0; i < pages_.size(); ++i) {
    // Keeps the page inside the frame and shadow. At 200 x 100 with the tabs ending at 21, top is
    // 22 and the page is 195 x 74, covering columns 2 to 196 and rows 22 to 95.
    pages_[i]->setGeometry(2, top, std::max(0, width() - 5), std::max(0, height() - top - 4));
    pages_[i]->setVisible(static_cast<int>(i) == currentIndex());
  }
}

}  // namespace controls
