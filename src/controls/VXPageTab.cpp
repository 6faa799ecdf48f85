/*
 * Lays out, paints and scrolls a strip of titles between two scroll buttons, each one character
 * height wide. Measured text widths go into widths_, and from these and first_ the layout derives
 * rects_ and end_; painting and hit testing then read the range from first_ - 1 to end_. Changes
 * to the titles or the scroll position go through redo(), which lays out before it repaints.
 * Painting lays out once more, so a new size, font or slope is picked up there.
 */
#include "controls/VXPageTab.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "controls/PaintKit.h"
#include "controls/XPColours.h"
#include "platform/text/GbkQt.h"

namespace controls {

namespace {
// The cast through short keeps the sign: a captured mouse left of the strip sends 0xFFFF, which
// must read as -1 and not 65535.
int XOf(LPARAM l) { return static_cast<short>(LOWORD(static_cast<std::uintptr_t>(l))); }
int YOf(LPARAM l) { return static_cast<short>(HIWORD(static_cast<std::uintptr_t>(l))); }
constexpr COLORREF kDesktop = RGB(58, 110, 165);
// Without DT_NOPREFIX an ampersand in a title would turn into an underline.
constexpr UINT kTextFormat = DT_SINGLELINE | DT_NOPREFIX | DT_LEFT | DT_TOP;
}  // namespace

COLORREF AdjustColorPercent(COLORREF colour, int percent, bool lighter) {
  percent = std::clamp(percent, 0, 100);
  auto channel = [&](int c) {
    // Integer division drops the fraction: channel 192 at 50 percent becomes 192 + 31 = 223 when
    // lighter and 192 - 96 = 96 when darker.
    return static_cast<BYTE>(lighter ? c + percent * (255 - c) / 100 : c - c * percent / 100);
  };
  return RGB(channel(RedOf(colour)), channel(GreenOf(colour)), channel(BlueOf(colour)));
}

TVXPageTab::TVXPageTab(QWidget* owner) : XPControl<QWidget>(owner), color_(kDesktop) {
  font_ = QFont(QStringLiteral("Tahoma"));
  font_.setPixelSize(12);  // 9 points at 96 dots per inch
  font_.setBold(true);
  setFocusPolicy(Qt::StrongFocus);  // the arrow keys scroll the strip
  resize(188, 24);
}

// A QFont sized in points reports a pixel size of -1, so the size is converted at 96 dots per
// inch: 9 points give 12.
int TVXPageTab::CharHeight() const { return font_.pixelSize() > 0 ? font_.pixelSize() : font_.pointSize() * 96 / 72; }

void TVXPageTab::SetColor(COLORREF colour) {
  if (colour == color_) return;
  color_ = colour;
  Repaint();
}
// The character height is also the scroll buttons' width, so a new font moves every title; the
// next paint measures again.
void TVXPageTab::SetFont(const QFont* font) {
  if (font == nullptr) return;
  font_ = *font;
  Repaint();
}
void TVXPageTab::SetFontColor(COLORREF colour) {
  fontColor_ = colour;
  Repaint();
}
void TVXPageTab::SetActiveFontColor(COLORREF colour) {
  if (colour == activeFontColor_) return;
  activeFontColor_ = colour;
  Repaint();
}
void TVXPageTab::SetBorderColor(COLORREF colour) {
  if (colour == borderColor_) return;
  borderColor_ = colour;
  Repaint();
}
void TVXPageTab::SetArrowColor(COLORREF colour) {
  if (colour == arrowColor_) return;
  arrowColor_ = colour;
  Repaint();
}
void TVXPageTab::SetButtonColor(COLORREF colour) {
  if (colour == buttonColor_) return;
  buttonColor_ = colour;
  Repaint();
}
void TVXPageTab::SetActiveButtonColor(COLORREF colour) {
  if (colour == activeButtonColor_) return;
  activeButtonColor_ = colour;
  Repaint();
}
// The slope is part of each title's width (4 * slope + 8 on top of the text), so it changes the
// layout and not just the outline.
void TVXPageTab::SetSlope(int slope) {
  if (slope == slope_) return;
  slope_ = slope;
  Repaint();
}

void TVXPageTab::SetTitles(const QStringList* titles) {
  if (titles == nullptr) return;
  // Only as many titles as there are width and rectangle slots.
  titles_ = titles->mid(0, kMaxTitles);
  // The first title becomes active without OnTitleChange being fired.
  first_ = end_ = active_ = 0;
  redo();
}

void TVXPageTab::ClearTitle() {
  titles_.clear();
  first_ = end_ = active_ = 0;
  redo();
}

void TVXPageTab::AddTitle(const QString* text) {
  if (text == nullptr || titles_.size() >= kMaxTitles) return;
  titles_.append(*text);
  redo();
}

// An index that is out of range or already active changes nothing and fires nothing. Otherwise the
// strip scrolls only if the title is left of the range, beyond it or cut off.
void TVXPageTab::SetActiveTabItem(int index) {
  if (index == active_ || index < 0 || index >= titles_.size()) return;
  active_ = index;
  // The scroll tests below read widths_ and rects_, so these must match the current titles first.
  CalculateTitlesWidth();
  if (index < first_)
    first_ = index;
  else if (index >= end_ || !shownWhole(index))
    scrollIntoViewAsLast(index);
  // Fired before redo(): a handler sees the new active index and first title, but rectangles laid
  // out for the former scroll position.
  Fire(OnTitleChange, this, index);
  redo();
}

// Measures on a throwaway 1 x 1 picture, so it works outside a paint. The font must be built as in
// drawTitleText, or the widths would not fit the drawn text.
void TVXPageTab::CalculateTitlesWidth() {
  QImage probeImage(1, 1, QImage::Format_RGB32);
  platform::Dc probe(probeImage);
  HDC dc = &probe;
  // A negative height asks GDI for the character height rather than the cell height.
  HFONT font = CreateFontA(-CharHeight(), 0, 0, 0, font_.bold() ? FW_BOLD : FW_NORMAL, font_.italic(), 0, 0,
                           DEFAULT_CHARSET, 0, 0, 0, 0, platform::GbkFromQString(font_.family()).c_str());
  HGDIOBJ old = SelectObject(dc, font);
  for (int i = 0; i < titles_.size(); ++i) {
    const std::string gbk = platform::GbkFromQString(titles_[i]);
    SIZE size{0, 0};
    // The length counts GBK bytes, not characters: a Chinese character counts as two.
    GetTextExtentPoint32A(dc, gbk.data(), static_cast<int>(gbk.size()), &size);
    widths_[static_cast<std::size_t>(i)] = size.cx;
  }
  SelectObject(dc, old);
  DeleteObject(font);
  CalculateTabRects();
}

// Places titles left to right from first_. With f = 12, slope 4, a strip 188 wide and texts of 40,
// 60 and 40, the limit is 176 - 4 = 172: the titles span 16 to 80 and 80 to 164, and the third,
// which would end at 228, is cut to 164 to 172.
void TVXPageTab::CalculateTabRects() {
  const int f = CharHeight(), s = slope_, h = height(), rb = rightEdge();
  // Holds when everything fits; the loop lowers it at the first title that does not. Rectangles
  // from end_ on keep old values and must not be read.
  end_ = static_cast<int>(titles_.size());
  for (int i = std::max(0, first_ - 1); i < titles_.size(); ++i) {
    RECT& r = rects_[static_cast<std::size_t>(i)];
    // The title before the first visible one gets only a slot one slope wide, enough to click on.
    if (i == first_ - 1) {
      r = RECT{f, 0, f + s, h};
      continue;
    }
    const int left = i == first_ ? f + s : static_cast<int>(rects_[static_cast<std::size_t>(i - 1)].right);
    int right = left + widths_[static_cast<std::size_t>(i)] + 4 * s + 8;
    r = RECT{left, 0, right, h};
    if (right > rb - s) {
      r.right = rb - s;
      // The cut title still counts as visible, so it is painted and can be clicked.
      end_ = i + 1;
      break;
    }
  }
}

// Meaningful only for an index from first_ up to end_, whose rectangle is current.
bool TVXPageTab::shownWhole(int index) const {
  const RECT& r = rects_[static_cast<std::size_t>(index)];
  return r.right - r.left >= widths_[static_cast<std::size_t>(index)] + 4 * slope_ + 8;
}

// Picks first_ so that `index` ends up at the right edge, subtracting widths backwards until the
// next title would pass the left button. With the numbers of CalculateTabRects and index 2, x goes
// 168, 112, 36, -20, so title 0 drops out and first_ is 1.
void TVXPageTab::scrollIntoViewAsLast(int index) {
  const int f = CharHeight(), s = slope_;
  int x = rightEdge() - 2 * s;
  int j = index;
  for (; j >= 0; --j) {
    x -= widths_[static_cast<std::size_t>(j)] + 4 * s;
    if (x < f) break;
  }
  // j + 1 is the last title that still fitted. When not even `index` fits, the minimum keeps it as
  // the first title; when all fit, j is -1 and first_ is 0.
  first_ = std::min(j + 1, index);
}

void TVXPageTab::redo() {
  CalculateTitlesWidth();
  Repaint();
}

void TVXPageTab::PaintControl(HDC dc) {
  paintSpinButtons(dc);
  CalculateTitlesWidth();
  paintTitles(dc);
}

void TVXPageTab::paintSpinButtons(HDC dc) {
  const int f = CharHeight(), w = width(), h = height();
  Box(dc, 0, 0, f, h, borderColor_, buttonColor_);
  Box(dc, w - f, 0, w, h, borderColor_, buttonColor_);
  // A pressed arrow moves one pixel outward: with f = 12 the left one goes from 6 to 5.
  const int lx = f / 2 - (pressed_ == SpinButton::kLeft ? 1 : 0), cy = h / 2;
  const int rx = w - f / 2 + (pressed_ == SpinButton::kRight ? 1 : 0);
  const POINT left[3] = {{lx - 2, cy}, {lx + 2, cy - 4}, {lx + 2, cy + 4}};
  const POINT right[3] = {{rx + 2, cy}, {rx - 2, cy - 4}, {rx - 2, cy + 4}};
  HPEN pen = CreatePen(PS_SOLID, 1, arrowColor_);
  HBRUSH brush = CreateSolidBrush(arrowColor_);
  HGDIOBJ oldPen = SelectObject(dc, pen);
  HGDIOBJ oldBrush = SelectObject(dc, brush);
  Polygon(dc, left, 3);
  Polygon(dc, right, 3);
  // Pen and brush must leave the DC before they can be deleted.
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  DeleteObject(pen);
  DeleteObject(brush);
}

// The top is one slope wider than r at each side and the bottom one narrower: r from 16 to 80 with
// slope 4 gives 12 to 84 above and 20 to 76 below. Neighbours therefore overlap at the top, and
// the one drawn later wins.
void TVXPageTab::drawQuad(HDC dc, const RECT& r, COLORREF penColour, COLORREF brushColour) {
  const int s = slope_;
  const POINT quad[4] = {{r.left - s, 0}, {r.right + s, 0}, {r.right - s, r.bottom}, {r.left + s, r.bottom}};
  HPEN pen = CreatePen(PS_SOLID, 1, penColour);
  HBRUSH brush = CreateSolidBrush(brushColour);
  HGDIOBJ oldPen = SelectObject(dc, pen);
  HGDIOBJ oldBrush = SelectObject(dc, brush);
  Polygon(dc, quad, 4);
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  DeleteObject(pen);
  DeleteObject(brush);
}

void TVXPageTab::drawTitleText(HDC dc, int index, int x, COLORREF colour, bool centred) {
  const RECT& r = rects_[static_cast<std::size_t>(index)];
  HFONT font = CreateFontA(-CharHeight(), 0, 0, 0, font_.bold() ? FW_BOLD : FW_NORMAL, font_.italic(), 0, 0,
                           DEFAULT_CHARSET, 0, 0, 0, 0, platform::GbkFromQString(font_.family()).c_str());
  HGDIOBJ old = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, colour);
  const std::string gbk = platform::GbkFromQString(titles_[index]);
  // Clipped to the title's rectangle; a centred title wider than it shows its middle.
  RECT text{centred ? static_cast<int>(r.left) : std::max(x, static_cast<int>(r.left)), (height() - CharHeight()) / 2,
            r.right, r.bottom};
  const UINT format = centred ? (kTextFormat & ~DT_LEFT) | DT_CENTER : kTextFormat;
  // A title cut down to no width gets no text.
  if ((centred || x >= r.left) && text.right > text.left)
    DrawTextA(dc, gbk.data(), static_cast<int>(gbk.size()), &text, format);
  SelectObject(dc, old);
  DeleteObject(font);
}

void TVXPageTab::paintTitles(HDC dc) {
  const int f = CharHeight(), s = slope_, h = height();
  // Clears what the previous scroll position left between the buttons.
  Fill(dc, f, 0, rightEdge(), h, color_);
  for (int i = std::max(0, first_ - 1); i < end_; ++i) {
    // Left for last, so that its slanted sides lie over both neighbours.
    if (i == active_) continue;
    if (i == first_ - 1) {
      // With no slope the wedge has no width.
      if (s == 0) continue;
      const POINT wedge[3] = {{f, 0}, {f + 2 * s, 0}, {f, h}};
      HPEN pen = CreatePen(PS_SOLID, 1, borderColor_);
      HBRUSH brush = CreateSolidBrush(buttonColor_);
      HGDIOBJ oldPen = SelectObject(dc, pen);
      HGDIOBJ oldBrush = SelectObject(dc, brush);
      Polygon(dc, wedge, 3);
      SelectObject(dc, oldPen);
      SelectObject(dc, oldBrush);
      DeleteObject(pen);
      DeleteObject(brush);
      continue;
    }
    const RECT& r = rects_[static_cast<std::size_t>(i)];
    drawQuad(dc, r, borderColor_, buttonColor_);
    // Centres the text in an uncut title: the width is text + 4 * s + 8, so 2 * s + 4 remain on
    // each side.
    drawTitleText(dc, i, r.left + 2 * s + 4, fontColor_);
  }
  if (active_ >= first_ - 1 && active_ < end_) paintActiveTitle(dc);
}

void TVXPageTab::paintActiveTitle(HDC dc) {
  const int a = active_;
  // Also covers an empty strip, where active_ and end_ are both 0 and there is no title to read.
  if (a < first_ - 1 || a >= end_ || a < 0) return;
  const int f = CharHeight(), s = slope_, h = height();
  if (a == first_ - 1) {
    const POINT wedge[3] = {{f, 0}, {f + 2 * s, 0}, {f, h}};
    HPEN pen = CreatePen(PS_SOLID, 1, activeButtonColor_);
    HBRUSH brush = CreateSolidBrush(activeButtonColor_);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    Polygon(dc, wedge, 3);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(pen);
    DeleteObject(brush);
    return;
  }
  const RECT& r = rects_[static_cast<std::size_t>(a)];
  drawQuad(dc, r, activeButtonColor_, activeButtonColor_);
  if (s == 0) {
    // A flat title gets a vertical gradient: the base colour in the middle,
    // lighter toward the top and bottom.
    const int mid = h / 2;
    // The percentage grows with the distance from the middle: h = 24 gives 0 at row 12 and 80 * 11
    // / 24 = 36 at rows 1 and 23. The rows cover the quad's fill, so a flat active title shows the
    // button colour.
    for (int y = mid; y >= 1; --y)
      Line(dc, r.left, y, r.right, y, AdjustColorPercent(buttonColor_, 80 * std::abs(y - mid) / h, true));
    for (int y = mid; y <= h - 1; ++y)
      Line(dc, r.left, y, r.right, y, AdjustColorPercent(buttonColor_, 80 * std::abs(y - mid) / h, true));
  }
  drawTitleText(dc, a, static_cast<int>(r.left), activeFontColor_, true);
}

// Tries the scroll buttons first, then the titles by rectangle, not by slanted outline. A click on
// the active title does nothing.
void TVXPageTab::mouseDown(int x, int y) {
  const int f = CharHeight(), s = slope_, w = width(), rb = rightEdge();
  auto inside = [&](const RECT& r) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; };
  if (inside(RECT{0, 0, f, height()})) {
    pressed_ = SpinButton::kLeft;
    if (first_ > 0) --first_;
    redo();
    return;
  }
  if (inside(RECT{w - f, 0, w, height()})) {
    pressed_ = SpinButton::kRight;
    if (end_ > 0) {
      const std::size_t last = static_cast<std::size_t>(end_ - 1);
      // Scrolls on only while the last visible title lacks room: left 164 and width 40 with slope
      // 4 need 240, more than an rb of 176.
      if (rb < rects_[last].left + widths_[last] + 9 * s) ++first_;
    }
    redo();
    return;
  }
  for (int i = std::max(0, first_ - 1); i < end_; ++i) {
    if (!inside(rects_[static_cast<std::size_t>(i)]) || i == active_) continue;
    active_ = i;
    if (i == first_ - 1) {
      first_ = i;
    } else if (i == end_ - 1 &&
               rb < rects_[static_cast<std::size_t>(i)].left + widths_[static_cast<std::size_t>(i)] + 5 * s) {
      scrollIntoViewAsLast(i);
    }
    redo();
    // Fired after the layout is done and followed by a return, so the handler may change the
    // titles without upsetting the loop.
    Fire(OnTitleChange, this, i);
    return;
  }
}

// The arrow keys move the visible range, not the active title; other keys are dropped without a
// repaint.
void TVXPageTab::keyDown(WPARAM key) {
  const int s = slope_, rb = rightEdge();
  if (key == VK_LEFT) {
    if (first_ >= 1) --first_;
  } else if (key == VK_RIGHT) {
    if (end_ > 0) {
      const std::size_t last = static_cast<std::size_t>(end_ - 1);
      // Asks for less room than the scroll button, 5 slopes against 9, so the button can go a step
      // further than the key.
      if (rb < rects_[last].left + widths_[last] + 5 * s) ++first_;
    }
  } else {
    return;
  }
  redo();
}

LRESULT TVXPageTab::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_GETDLGCODE:
      Inherited(msg, wParam, lParam);
      // 1 is DLGC_WANTARROWS: without it a dialog would use the arrow keys to move the focus.
      return 1;
    case WM_LBUTTONDOWN:
      mouseDown(XOf(lParam), YOf(lParam));
      break;
    case WM_LBUTTONUP:
      pressed_ = SpinButton::kNone;
      Repaint();
      break;
    case WM_RBUTTONDOWN:
      if (OnPopupMenu) {
        Fire(OnPopupMenu, this, XOf(lParam), YOf(lParam));
        return 0;
      }
      break;
    case WM_KEYDOWN:
      // GetKeyState sets the high bit for a key that is down, which makes the result negative.
      if (GetKeyState(VK_CONTROL) < 0 && OnShortCut) {
        const auto shortcut = OnShortCut;  // the menu's item may replace the handler
        if (shortcut(this, wParam)) return 0;
      }
      keyDown(wParam);
      return 0;
    default:
      break;
  }
  return Inherited(msg, wParam, lParam);
}

}  // namespace controls
