/*
 * Loads a skin folder into a plain FrameSkin value and computes the status bar's look from it.
 * LoadFrameSkin starts from the struct's defaults and overwrites them key by key, so an absent
 * setting costs nothing. BuildStatusBackground then takes the two end pictures and fills the gap
 * between them through BlendColour. The functions share no state, and each result depends only on
 * the arguments and the files read.
 */
#include "app/skin/FrameSkin.h"

#include <QPainter>
#include <algorithm>

#include "platform/files/FileApi.h"
#include "platform/profile/Profile.h"

namespace app {

namespace {

// The largest size a skin may give (pixels).
constexpr int kMaxSkinSize = 4096;

QImage LoadPicture(const std::string& folder, const char* name) {
  QImage image(QString::fromStdString(platform::ResolvePath(folder + "/" + name)));
  // A missing or unreadable picture comes back as a null image, which the drawing code tests for;
  // the others are brought to one 32-bit format.
  return image.isNull() ? QImage() : image.convertToFormat(QImage::Format_RGB32);
}

}  // namespace

FrameSkin LoadFrameSkin(const std::string& folder) {
  FrameSkin s;
  // The string must outlive both lambdas below, because they capture only the pointer into it.
  const std::string iniPath = folder + "/skin.ini";
  const char* ini = iniPath.c_str();
  auto colour = [ini](const char* key, COLORREF def) {
    return static_cast<COLORREF>(GetPrivateProfileInt("Color", key, static_cast<int>(def), ini));
  };
  // A size beyond any screen (or below zero) is unreadable and keeps its
  // default: the bars add and multiply these, which must never overflow.
  auto size = [ini](const char* key, int def) {
    // Read as signed so that a negative setting shows up as below zero. 4096 is accepted, while
    // 4097 falls back to the default.
    const int value = static_cast<int>(GetPrivateProfileInt("UI", key, def, ini));
    return value >= 0 && value <= kMaxSkinSize ? value : def;
  };
  // Each colour passes its own current value as the fallback, so a key that is absent changes
  // nothing.
  s.ctrlBorder = colour("CtrlBorder", s.ctrlBorder);
  s.hotBackground = colour("HotBackground", s.hotBackground);
  s.tabSet = colour("TabSet", s.tabSet);
  s.tabSetLight = colour("TabSetLight", s.tabSetLight);
  s.tabSetCaption = colour("TabSetCaption", s.tabSetCaption);
  s.tabSetCol = colour("TabSetCol", s.tabSetCol);
  s.tabSetHot = colour("TabSetHot", s.tabSetHot);
  s.tabSetHotLight = colour("TabSetHotLight", s.tabSetHotLight);
  s.tabSetHotCaption = colour("TabSetHotCaption", s.tabSetHotCaption);
  s.menuDark = colour("MenuDark", s.menuDark);
  s.menuLight = colour("MenuLight", s.menuLight);
  s.activeSubWndBorder = colour("ActiveSubWndBorder", s.activeSubWndBorder);
  s.subWndBorder = colour("SubWndBorder", s.subWndBorder);
  s.subWndBorderInner = colour("SubWndBorderInner", s.subWndBorderInner);
  s.toolBarTop = colour("ToolBarTop", s.toolBarTop);
  s.toolBarBottom = colour("ToolBarBottom", s.toolBarBottom);
  s.toolBarMask = colour("ToolBarMask", s.toolBarMask);
  s.pageBarTop = colour("PageBarTop", s.pageBarTop);
  s.pageBarBottom = colour("PageBarBottom", s.pageBarBottom);
  s.pageBarSelectedTop = colour("PageBarSelectedTop", s.pageBarSelectedTop);
  s.pageBarSelectedBottom = colour("PageBarSelectedBottom", s.pageBarSelectedBottom);
  s.pageBarNormalTop = colour("PageBarNormalTop", s.pageBarNormalTop);
  s.pageBarNormalBottom = colour("PageBarNormalBottom", s.pageBarNormalBottom);
  s.pageBarText = colour("PageBarText", s.pageBarText);
  s.pageBarHotText = colour("PageBarHotText", s.pageBarHotText);
  s.statusCol = colour("StatusCol", s.statusCol);
  s.statusText = colour("StatusText", s.statusText);
  s.statusTextRed = colour("StatusTextRed", s.statusTextRed);
  s.statusTextGreen = colour("StatusTextGreen", s.statusTextGreen);
  s.statusTextYellow = colour("StatusTextYellow", s.statusTextYellow);
  s.splitter = colour("Splitter", s.splitter);
  s.windowBorderOuter = colour("WindowBorderOuter", s.windowBorderOuter);
  s.windowBorderMiddle = colour("WindowBorderMiddle", s.windowBorderMiddle);
  s.windowBorderInner = colour("WindowBorderInner", s.windowBorderInner);
  // The fallbacks for the sizes are written out here and repeat the struct's initial values;
  // change both together.
  s.toolBarWidth = size("ToolBarWidth", 0);
  s.toolBarHeight = size("ToolBarHeight", 0);
  s.toolBarButtonWidth = size("ToolBarButtonWidth", 28);
  s.toolBarButtonHeight = size("ToolBarButtonHeight", 22);
  s.toolBarImageWidth = size("ToolBarImageWidth", 16);
  s.toolBarImageHeight = size("ToolBarImageHeight", 16);
  s.pageBarWidth = size("PageBarWidth", 0);
  s.pageBarHeight = size("PageBarHeight", 0);
  s.statusBarHeight = size("StatusBarHeight", 0);
  s.toolBar = LoadPicture(folder, "toolbar.bmp");
  s.leftBottom = LoadPicture(folder, "leftbottom.bmp");
  s.rightBottom = LoadPicture(folder, "rightbottom.bmp");
  return s;
}

QColor BlendColour(QColor a, QColor b, double t) {
  // t runs from 0 (a) to 1 (b). The cast truncates toward zero, so results lean toward a: halfway
  // from 100 to 201 gives 150, but from 201 to 100 gives 151.
  auto ch = [t](int x, int y) { return x - static_cast<int>((x - y) * t); };
  return QColor(ch(a.red(), b.red()), ch(a.green(), b.green()), ch(a.blue(), b.blue()));
}

QImage BuildStatusBackground(const QImage& left, const QImage& right, int width, int height, QColor fill) {
  if (width <= 0 || height <= 0) return QImage();
  QImage bar(width, height, QImage::Format_RGB32);
  bar.fill(fill);
  const int lw = left.isNull() ? 0 : left.width();
  const int rw = right.isNull() ? 0 : right.width();
  {
    // The painter has its own block so that it has finished with the image before the rows are
    // read and written directly.
    QPainter p(&bar);
    if (!left.isNull()) p.drawImage(0, 0, left);
    // Drawn second, so on a bar too narrow for both the right picture covers the left.
    if (!right.isNull()) p.drawImage(width - rw, 0, right);
  }
  // The blend needs both ends and at least one column between them; the
  // divisor is kept positive however narrow the bar is.
  const int from = lw, to = width - rw;  // columns [from, to)
  // These tests also keep the columns from - 1 and to, read below, inside the bar.
  if (left.isNull() || right.isNull() || from >= to || from <= 0 || to >= width) return bar;
  // For a bar of 100 with ends of 20 and 30, the gap is columns 20 to 69 and the span 49, so t is
  // exactly 0 at column 20 and 1 at column 69. A gap of one column uses a span of 1 and takes the
  // left colour.
  const int span = std::max(1, to - from - 1);
  const int rows = std::min(left.height(), height);
  for (int y = 0; y < rows; ++y) {
    const QColor a = QColor::fromRgb(bar.pixel(from - 1, y));
    // Read from the bar, not from the picture: where the right picture is shorter than the left,
    // this is the fill colour and the row blends toward it.
    const QColor b = QColor::fromRgb(bar.pixel(to, y));
    // Format_RGB32 stores one QRgb per pixel, which this cast relies on.
    auto* line = reinterpret_cast<QRgb*>(bar.scanLine(y));
    for (int x = from; x < to; ++x) line[x] = BlendColour(a, b, static_cast<double>(x - from) / span).rgb();
  }
  return bar;
}

int IndexStripWidth(int barWidth, int clockWidth, int indicatorWidth) {
  // A bar of 804 gives 686 whatever the other widths are; one of 800 with 70 and 50 taken off
  // gives 680.
  return barWidth > 803 ? 686 : barWidth - clockWidth - indicatorWidth;
}

}  // namespace app
