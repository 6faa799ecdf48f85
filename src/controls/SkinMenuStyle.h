// The skinned look of every popup menu of the program, as a style over the
// application's own: a flat 1-pixel border in the skin's dark menu colour, a
// white frame, a 5-pixel strip on the left shaded from the dark colour at the
// top to the light one at the bottom, the items moved right of the strip, and
// submenus that open flush against their parent's inner right edge (one that
// opens to the left keeps the position it was given). Items are drawn by the
// base style. GUI thread only.
#pragma once

#include <QProxyStyle>
#include <string>

#include "platform/windows/WinTypes.h"

class QMenu;

namespace controls {

struct SkinMenuColours {
  COLORREF dark = RGB(13, 96, 136);
  COLORREF light = RGB(159, 192, 208);
};

// The colours every skinned menu uses; the skin loader sets them.
SkinMenuColours SkinMenuColoursInUse();
void SetSkinMenuColours(SkinMenuColours colours);
// MenuDark and MenuLight of a skin folder's skin.ini, with their defaults.
SkinMenuColours LoadSkinMenuColours(const std::string& folder);

class SkinMenuStyle : public QProxyStyle {
 public:
  static constexpr int kFrame = 3;  // border plus white frame around the items
  static constexpr int kStrip = 5;

  explicit SkinMenuStyle(QStyle* base = nullptr);

  int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override;
  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;
  void polish(QWidget* widget) override;
  void unpolish(QWidget* widget) override;
  using QProxyStyle::polish;
  using QProxyStyle::unpolish;

  bool eventFilter(QObject* watched, QEvent* event) override;
};

// Paints the frame and strip of a menu of the given size.
void PaintSkinMenuFrame(QPainter& painter, int width, int height, SkinMenuColours colours);

// Makes the skinned look the look of every popup menu of the program: the
// application style becomes a SkinMenuStyle over the style in use. Once, at
// start, before the main window exists.
void InstallSkinMenuStyle();

}  // namespace controls
