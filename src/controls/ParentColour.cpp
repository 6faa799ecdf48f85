#include "controls/ParentColour.h"

#include <QApplication>
#include <QFontInfo>
#include <QGroupBox>
#include <QImage>
#include <QWidget>
#include <string>

#include "controls/PaintKit.h"
#include "platform/text/GbkQt.h"
#include "platform/windows/WinApi.h"

namespace controls {
namespace {

// A GDI font matching the widget's Qt font (pixel height, weight, face).
HFONT FontOf(const QWidget* control) {
  const QFont f = control ? control->font() : QApplication::font();
  const int pixels = f.pixelSize() > 0 ? f.pixelSize() : QFontInfo(f).pixelSize();
  const std::string face = platform::GbkFromQString(f.family());
  return CreateFontA(-pixels, 0, 0, 0, f.bold() ? FW_BOLD : FW_NORMAL, f.italic(), f.underline(), f.strikeOut(),
                     DEFAULT_CHARSET, 0, 0, 0, 0, face.c_str());
}

// The nearest ancestor that paints its own background: a parent that leaves
// its background unpainted shows the one behind it, whatever its palette says.
// A group box counts: the style paints its panel, which may differ from the
// form's colour.
const QWidget* PaintedAncestor(const QWidget* control) {
  for (const QWidget* w = control->parentWidget(); w != nullptr; w = w->parentWidget()) {
    if (w->autoFillBackground() || w->isWindow() || qobject_cast<const QGroupBox*>(w) != nullptr) return w;
  }
  return control;
}

// What the ancestor paints under the control's centre, without its children.
QColor PaintedColourBehind(const QWidget* owner, const QWidget* control) {
  if (qobject_cast<const QGroupBox*>(owner) == nullptr) return owner->palette().color(owner->backgroundRole());
  // Rendering the box may paint its children again, which ask again: the
  // inner asks take the palette.
  static bool rendering = false;
  if (rendering) return owner->palette().color(owner->backgroundRole());
  struct Guard {
    Guard() { rendering = true; }
    ~Guard() { rendering = false; }
  } guard;
  const QPoint centre = control->mapTo(owner, control->rect().center());
  QImage pixel(1, 1, QImage::Format_RGB32);
  pixel.fill(owner->palette().color(owner->backgroundRole()));
  const_cast<QWidget*>(owner)->render(&pixel, QPoint(), QRegion(centre.x(), centre.y(), 1, 1),
                                      QWidget::DrawWindowBackground);
  return pixel.pixelColor(0, 0);
}

}  // namespace

COLORREF FillWithParentBrush(HDC dc, HWND self, const QWidget* control, int w, int h) {
  const HWND parent = self != 0 ? GetParent(self) : 0;
  const LRESULT answer =
      parent != 0 ? SendMessage(parent, WM_CTLCOLORBTN, reinterpret_cast<WPARAM>(dc), static_cast<LPARAM>(self)) : 0;
  const RECT all{0, 0, w, h};
  if (answer != 0) {
    FillRect(dc, &all, reinterpret_cast<HBRUSH>(answer));
  } else {
    const QColor c = PaintedColourBehind(PaintedAncestor(control), control);
    Fill(dc, all, RGB(static_cast<BYTE>(c.red()), static_cast<BYTE>(c.green()), static_cast<BYTE>(c.blue())));
  }
  return GetPixel(dc, 0, 0);
}

int DrawControlText(HDC dc, const QWidget* control, const QString& text, RECT* rect, UINT format, COLORREF colour) {
  HFONT font = FontOf(control);
  HGDIOBJ old = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, colour);
  const std::string gbk = platform::GbkFromQString(text);
  const int result = DrawTextA(dc, gbk.data(), static_cast<int>(gbk.size()), rect, format);
  SelectObject(dc, old);
  DeleteObject(font);
  return result;
}

SIZE MeasureControlText(HDC dc, const QWidget* control, const QString& text) {
  HFONT font = FontOf(control);
  HGDIOBJ old = SelectObject(dc, font);
  const std::string gbk = platform::GbkFromQString(text);
  SIZE size{0, 0};
  GetTextExtentPoint32A(dc, gbk.data(), static_cast<int>(gbk.size()), &size);
  SelectObject(dc, old);
  DeleteObject(font);
  return size;
}

}  // namespace controls
