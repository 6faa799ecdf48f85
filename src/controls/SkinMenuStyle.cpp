/*
 * Draws popup menus in two skin colours by overriding a few points of the application's style and
 * leaving the rest to the base style. One colour pair is shared by the whole program and read at
 * each paint, so a new pair shows when a menu is next painted. Loading colours from a skin only
 * returns them; they take effect once they are set. The metrics, the painted frame and the margin
 * given to each menu in polish all rest on the same two constants and must change together.
 */
#include "controls/SkinMenuStyle.h"

#include <QApplication>
#include <QEvent>
#include <QLinearGradient>
#include <QMenu>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>
#include <cstdio>
#include <cstring>
#include <string>

#include "controls/XPColours.h"
#include "platform/profile/Profile.h"

namespace controls {

namespace {

// A local static is built on first use, so the defaults are there however early a caller asks.
SkinMenuColours& coloursInUse() {
  static SkinMenuColours colours;
  return colours;
}

QColor QtColour(COLORREF c) { return QColor(RedOf(c), GreenOf(c), BlueOf(c)); }

// Two notations are read: "13,96,136" as red, green and blue, and a single decimal number as a
// COLORREF with red in the low byte, so "255" is pure red. A missing key, or a comma list without
// three numbers, gives the fallback.
COLORREF ReadTriple(const char* key, COLORREF fallback, const std::string& file) {
  char text[64] = {};
  GetPrivateProfileString("Color", key, "", text, sizeof text, file.c_str());
  int r = 0, g = 0, b = 0;
  if (text[0] == '\0') return fallback;
  if (std::strchr(text, ',') != nullptr)
    return std::sscanf(text, "%d,%d,%d", &r, &g, &b) == 3
               ? RGB(static_cast<BYTE>(r & 0xFF), static_cast<BYTE>(g & 0xFF), static_cast<BYTE>(b & 0xFF))
               : fallback;
  return static_cast<COLORREF>(std::strtoul(text, nullptr, 10)) & 0xFFFFFF;
}

}  // namespace

SkinMenuColours SkinMenuColoursInUse() { return coloursInUse(); }
void SetSkinMenuColours(SkinMenuColours colours) { coloursInUse() = colours; }

SkinMenuColours LoadSkinMenuColours(const std::string& folder) {
  const std::string ini = folder + "/skin.ini";
  SkinMenuColours colours;
  colours.dark = ReadTriple("MenuDark", colours.dark, ini);
  colours.light = ReadTriple("MenuLight", colours.light, ini);
  return colours;
}

// The white goes down first because it covers the whole area; the border and strip are painted
// over it. For a height of 100 the strip covers rows 3 to 96 and columns 3 to 7.
void PaintSkinMenuFrame(QPainter& painter, int width, int height, SkinMenuColours colours) {
  const QColor dark = QtColour(colours.dark);
  painter.fillRect(0, 0, width, height, Qt::white);
  painter.fillRect(0, 0, width, 1, dark);
  painter.fillRect(0, height - 1, width, 1, dark);
  painter.fillRect(0, 0, 1, height, dark);
  painter.fillRect(width - 1, 0, 1, height, dark);
  const int f = SkinMenuStyle::kFrame;
  const QRect strip(f, f, SkinMenuStyle::kStrip, height - 2 * f);
  // A menu of height 6 or less has no room between the frames for a strip.
  if (strip.height() <= 0) return;
  if (colours.dark == colours.light) {
    painter.fillRect(strip, dark);
    return;
  }
  // QRect::bottom() is the last row inside, so the gradient ends one below it: 3 to 97 for a
  // height of 100.
  QLinearGradient gradient(0, strip.top(), 0, strip.bottom() + 1);
  gradient.setColorAt(0, dark);
  gradient.setColorAt(1, QtColour(colours.light));
  painter.fillRect(strip, gradient);
}

SkinMenuStyle::SkinMenuStyle(QStyle* base) : QProxyStyle(base) {}

int SkinMenuStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const {
  switch (metric) {
    case PM_MenuPanelWidth:
      return kFrame;
    // The space left of the items comes from the contents margin set in polish, so the style adds
    // no margin of its own.
    case PM_MenuHMargin:
    case PM_MenuVMargin:
      return 0;
    default:
      return QProxyStyle::pixelMetric(metric, option, widget);
  }
}

void SkinMenuStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                  const QWidget* widget) const {
  if (element == PE_PanelMenu || element == PE_FrameMenu) {
    // A panel is always drawn here; a frame only for a QMenu, since other widgets may ask for a
    // menu frame and should keep the base look.
    if (qobject_cast<const QMenu*>(widget) != nullptr || element == PE_PanelMenu) {
      painter->save();
      // The painting routine works from (0, 0), so the origin moves to the panel's corner and is
      // restored after.
      painter->translate(option->rect.topLeft());
      PaintSkinMenuFrame(*painter, option->rect.width(), option->rect.height(), coloursInUse());
      painter->restore();
      return;
    }
  }
  QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void SkinMenuStyle::polish(QWidget* widget) {
  QProxyStyle::polish(widget);
  if (auto* menu = qobject_cast<QMenu*>(widget)) {
    // The items start right of the strip.
    menu->setContentsMargins(kStrip, 0, 0, 0);
    menu->installEventFilter(this);
  }
}

// Undoes polish before the base style lets go, so a menu that changes style keeps neither the
// filter nor the margin.
void SkinMenuStyle::unpolish(QWidget* widget) {
  if (auto* menu = qobject_cast<QMenu*>(widget)) {
    menu->removeEventFilter(this);
    menu->setContentsMargins(0, 0, 0, 0);
  }
  QProxyStyle::unpolish(widget);
}

bool SkinMenuStyle::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Show) {
    auto* menu = qobject_cast<QMenu*>(watched);
    // Only a menu whose parent widget is a visible menu counts as a submenu; menus opened from a
    // bar or a window stay where they are.
    auto* parent = menu != nullptr ? qobject_cast<QMenu*>(menu->parentWidget()) : nullptr;
    if (parent != nullptr && parent->isVisible()) {
      // A submenu to the right of its parent starts at the parent's inner
      // right edge; one opened to the left keeps its place.
      const QRect outer = parent->geometry();
      // A parent at x = 100 and 150 wide has right() = 249, so the submenu goes to 247, over the
      // parent's three-pixel frame.
      if (menu->x() > outer.left()) menu->move(outer.right() + 1 - kFrame, menu->y());
    }
  }
  return QProxyStyle::eventFilter(watched, event);
}

void InstallSkinMenuStyle() {
  QStyle* current = QApplication::style();
  // setStyle deletes the application's previous style, so the base is a fresh instance of the same
  // name and not the current object. The proxy owns the base, and the application owns the proxy.
  QStyle* base = QStyleFactory::create(current != nullptr ? current->name() : QStringLiteral("Fusion"));
  QApplication::setStyle(new SkinMenuStyle(base));
}

}  // namespace controls
