/*
 * Defines the tool bar's fixed button table and works out which buttons show, where they lie,
 * which one is under the mouse and how they are painted. The index into that table ties everything
 * together: visibility, rectangles, hints, pressed states and glyph positions all use it. Layout
 * gives a rectangle for each button, empty for hidden ones, and both hit testing and painting take
 * that same list. Hints are kept apart in a changeable copy, so a new hotkey can alter them while
 * the table stays as it is.
 */
#include "app/bars/ToolBar.h"

#include <QPainter>
#include <QPainterPath>
#include <cstring>

namespace app {

namespace {

// Positions in the ToolButtons() table, counted from 0. Moving, adding or removing a row there
// means changing these too, or visibility and pressed states land on the wrong button.
enum : int {
  kBtnTrend = 1,
  kBtnKLine = 2,
  kBtnNextPage = 10,
  kBtnLine = 11,
  kBtnSupport = 13,
  kBtnTrade = 14,
  kBtnSeparator = 15,
  kFirstCycle = 16,
};

}  // namespace

const std::vector<ToolButtonDef>& ToolButtons() {
  static const std::vector<ToolButtonDef> kButtons = {
      {"ToolButton1", "后退 ESC", ToolAction::kBack, 0},
      {"ToolButton2", "走势图", ToolAction::kTrend, 0},
      {"ToolButton3", "K线图", ToolAction::kKLine, 0},
      {"ToolButton4", "起始页", ToolAction::kStartPage, 0},
      {"ToolButton5", "新闻 F9", ToolAction::kNews, 0},
      {"ToolButton14", "背景资料 F10", ToolAction::kBackground, 0},
      {"ToolButton9", "数据刷新", ToolAction::kRefresh, 0},
      {"ToolButton6", "放大", ToolAction::kZoomIn, 0},
      {"ToolButton7", "缩小", ToolAction::kZoomOut, 0},
      {"ToolButton15", "显示风格", ToolAction::kNextScheme, 0},
      {"ToolButton23", "页面循环 Ctrl+S", ToolAction::kNextPage, 0},
      {"LineBtn", "画线工具 Alt+F12", ToolAction::kLineTool, 0},
      {"ToolButton19", "预警设置", ToolAction::kAlarmList, 0},
      {"ToolButton18", "随行服务", ToolAction::kSupport, 0},
      {"ToolButton17", "交易 F12", ToolAction::kTrade, 0},
      {"ToolButton16", "", ToolAction::kSeparator, 0},
      {"CycleReport", "报价", ToolAction::kReport, 0},
      {"CycleTrend", "走势图", ToolAction::kTrend, 0},
      {"CycleTick", "闪电图", ToolAction::kCycle, 0},
      {"Cycle1", "日线", ToolAction::kCycle, 8},
      {"Cycle2", "周线", ToolAction::kCycle, 9},
      {"Cycle3", "月线", ToolAction::kCycle, 10},
      {"Cycle4", "季线", ToolAction::kCycle, 11},
      {"Cycle5", "任意天", ToolAction::kCycle, 12},
      {"Cycle6", "1分钟", ToolAction::kCycle, 1},
      {"Cycle7", "3分钟", ToolAction::kCycle, 2},
      {"Cycle8", "5分钟", ToolAction::kCycle, 4},
      {"Cycle9", "15分钟", ToolAction::kCycle, 5},
      {"Cycle10", "30分钟", ToolAction::kCycle, 6},
      {"Cycle11", "60分钟", ToolAction::kCycle, 7},
      {"Cycle12", "120分钟", ToolAction::kCycle, 13},
      {"Cycle13", "240分钟", ToolAction::kCycle, 14},
      {"Cycle14", "任意分钟", ToolAction::kCycle, 3},
  };
  return kButtons;
}

// Layout 1 is the horizontal bar: it drops the trend and K-line buttons and shows the line tool
// and separator. The period buttons after the separator need both that layout and chartTools.
bool ToolButtonVisible(int i, const ToolBarState& s) {
  const bool top = s.layout == 1;
  if (i == kBtnTrend || i == kBtnKLine) return !top;
  if (i == kBtnNextPage || i == kBtnSupport || i == kBtnTrade) return false;  // hidden on the form
  if (i == kBtnLine) return s.lineTool || top;
  if (i == kBtnSeparator) return top;
  if (i > kBtnSeparator) return s.chartTools && top;
  return i >= 0 && i < static_cast<int>(ToolButtons().size());
}

// A bar size missing from the skin is the button size plus 4, which matches the 2-pixel start of
// the layout on both sides: 22 gives 26.
int ToolBarThickness(int layout, const FrameSkin& skin) {
  if (layout == 0) return skin.toolBarWidth > 0 ? skin.toolBarWidth : skin.toolBarButtonWidth + 4;
  return skin.toolBarHeight > 0 ? skin.toolBarHeight : skin.toolBarButtonHeight + 4;
}

std::vector<QRect> LayOutToolButtons(const ToolBarState& s, const FrameSkin& skin) {
  const auto& defs = ToolButtons();
  // One rectangle per table row, so indices stay equal to the table's. Hidden buttons keep an
  // empty one and take no space.
  std::vector<QRect> rects(defs.size());
  const int w = skin.toolBarButtonWidth, h = skin.toolBarButtonHeight;
  int x = 2, y = 2;
  for (int i = 0; i < static_cast<int>(defs.size()); ++i) {
    if (!ToolButtonVisible(i, s)) continue;
    const bool separator = defs[i].action == ToolAction::kSeparator;
    if (s.layout == 0) {
      rects[i] = QRect(2, y, w, separator ? 8 : h);
      y += rects[i].height();
    } else {
      // Cycle buttons carry their caption, so they are as wide as it needs.
      const int bw = separator ? 8
                               : (defs[i].action == ToolAction::kCycle || defs[i].action == ToolAction::kReport ||
                                          (defs[i].action == ToolAction::kTrend && i > kBtnSeparator)
                                      ? 12 * 3 + 6
                                      : w);
      rects[i] = QRect(x, 2, bw, h);
      x += bw;
    }
  }
  return rects;
}

// Gives the table index under the point, or -1 for a gap, a hidden button or the separator.
int ToolButtonAt(const std::vector<QRect>& rects, QPoint p) {
  for (std::size_t i = 0; i < rects.size(); ++i) {
    if (!rects[i].isEmpty() && rects[i].contains(p) && ToolButtons()[i].action != ToolAction::kSeparator)
      return static_cast<int>(i);
  }
  return -1;
}

void PaintVerticalBlend(QImage& out, const QRect& r, QColor top, QColor bottom) {
  if (r.height() <= 0 || r.width() <= 0) return;
  // A one-row bar is all top colour: the step divides by h - 1.
  const int span = std::max(1, r.height() - 1);
  QPainter p(&out);
  for (int y = 0; y < r.height(); ++y) {
    // The share runs from 0 on the first row to 1 on the last: with 5 rows the span is 4 and row 2
    // gets 0.5.
    p.setPen(BlendColour(top, bottom, static_cast<double>(y) / span));
    p.drawLine(r.left(), r.top() + y, r.right(), r.top() + y);
  }
}

int ToolButtonNamed(const char* name) {
  const auto& defs = ToolButtons();
  for (int i = 0; i < static_cast<int>(defs.size()); ++i)
    if (std::strcmp(defs[i].name, name) == 0) return i;
  return -1;
}

namespace {

// Copied from the table on first use and shared by all callers from then on, so a changed hint
// stays changed.
std::vector<std::string>& Hints() {
  static std::vector<std::string> hints = [] {
    std::vector<std::string> h;
    for (const ToolButtonDef& d : ToolButtons()) h.emplace_back(d.hint);
    return h;
  }();
  return hints;
}

}  // namespace

std::string ToolButtonHint(int button) {
  if (button < 0 || button >= static_cast<int>(Hints().size())) return {};
  return Hints()[button];
}

// Replaces every hint that matches the format with the new caption. Captions painted on the bar
// come from the table and do not change.
void ToolButtonHints::SetHotkeyCaption(const char* format, const std::string& caption) {
  const HotkeyFormatParts parts = SplitHotkeyFormat(format);
  if (parts.blanks != 1) return;  // a menu caption
  for (std::string& hint : Hints())
    if (CaptionShowsFormat(hint, parts)) hint = caption;
}

// Period 4 gives index 26, the row named Cycle8. Zero, negative or unknown periods give -1.
int PeriodToolButton(int period) {
  const auto& defs = ToolButtons();
  // CycleTick shares the cycle action with tag 0; periods start at 1.
  for (int i = 0; i < static_cast<int>(defs.size()) && period > 0; ++i)
    if (defs[i].action == ToolAction::kCycle && defs[i].tag == period) return i;
  return -1;
}

void PaintToolBar(QImage& out, const ToolBarState& s, const FrameSkin& skin, const std::vector<QRect>& rects) {
  if (out.isNull()) return;
  PaintVerticalBlend(out, out.rect(), ToQColor(skin.toolBarTop), ToQColor(skin.toolBarBottom));
  QPainter p(&out);
  p.setRenderHint(QPainter::Antialiasing, false);
  // The alpha byte is dropped here and in the comparison below, so pixels match the mask by colour
  // alone.
  const QRgb mask = ToQColor(skin.toolBarMask).rgb() & 0xFFFFFF;
  const auto& defs = ToolButtons();
  for (int i = 0; i < static_cast<int>(rects.size()); ++i) {
    const QRect& b = rects[i];
    // A button that would reach past the right edge is left out whole, not cut.
    if (b.isEmpty() || b.right() >= out.width() || defs[i].action == ToolAction::kSeparator) continue;
    const bool down =
        i == s.pressed || i == s.viewDown || (i == kBtnLine && s.lineToolDown) || (i == kBtnTrade && s.tradeDown);
    if (down || i == s.hot) {
      QPainterPath path;
      path.addRoundedRect(QRectF(b).adjusted(0, 0, -1, -1), 2.5, 2.5);
      p.fillPath(path, ToQColor(skin.hotBackground));
      p.setPen(ToQColor(skin.ctrlBorder));
      p.drawPath(path);
    }
    const int gw = skin.toolBarImageWidth, gh = skin.toolBarImageHeight;
    // The sheet holds one glyph per table index, hidden buttons included. With a width of 16,
    // index 3 starts at 48 and needs a sheet at least 64 wide.
    const bool hasGlyph = !skin.toolBar.isNull() && gw > 0 && gh > 0 && gw * (i + 1) <= skin.toolBar.width();
    if (defs[i].action == ToolAction::kCycle || defs[i].action == ToolAction::kReport ||
        (i > kBtnSeparator && defs[i].action == ToolAction::kTrend) || !hasGlyph) {
      // Without a glyph, buttons before the separator show no caption either, only the highlight
      // if they have one.
      if (!hasGlyph && i < kBtnSeparator) continue;
      QFont f(QStringLiteral("WenQuanYi Micro Hei"));
      f.setPixelSize(12);
      p.setFont(f);
      p.setPen(ToQColor(skin.pageBarText));
      p.drawText(b.translated(down ? 1 : 0, down ? 1 : 0), Qt::AlignCenter, QString::fromUtf8(defs[i].hint));
      continue;
    }
    const int gx = (b.left() + b.right() + 1 - gw) / 2 + (down ? 1 : 0);
    // The extra 1 rounds up: when the free height is odd, the spare pixel goes above the glyph. A
    // pressed button's glyph moves by one pixel right and down.
    const int gy = (b.top() + b.bottom() + 1 - gh + 1) / 2 + (down ? 1 : 0);
    // The copy leaves the skin's sheet untouched, and the 32-bit format lets each pixel be read as
    // a QRgb. Setting a masked pixel to 0 makes it fully transparent.
    QImage glyph = skin.toolBar.copy(gw * i, 0, gw, gh).convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < glyph.height(); ++y) {
      auto* line = reinterpret_cast<QRgb*>(glyph.scanLine(y));
      for (int x = 0; x < glyph.width(); ++x)
        if ((line[x] & 0xFFFFFF) == mask) line[x] = 0;
    }
    p.drawImage(gx, gy, glyph);
  }
}

}  // namespace app
