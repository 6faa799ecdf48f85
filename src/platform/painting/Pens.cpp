/*
 * Builds extended pens from solid brushes only, refusing custom dash arrays and unsupported style
 * and width combinations with nullptr.
 */
#include "platform/painting/GdiExtended.h"
#include "platform/painting/GdiObject.h"

using platform::GdiObject;

HPEN ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH* brush, DWORD styleCount, const DWORD* styles) {
  if (!brush || brush->lbStyle != BS_SOLID || styleCount != 0 || styles) return nullptr;
  const int kind = static_cast<int>(style & PS_STYLE_MASK);
  const bool geometric = (style & PS_GEOMETRIC) != 0;
  // PS_ALTERNATE is numbered above PS_NULL, so it needs its own exception; the styles between them
  // are refused.
  if (kind > PS_NULL && kind != static_cast<int>(PS_ALTERNATE)) return nullptr;
  if (kind == static_cast<int>(PS_ALTERNATE) && geometric) return nullptr;  // alternate pens are cosmetic
  if (!geometric && width != 1) return nullptr;                             // cosmetic pens are one pixel
  auto pen = GdiObject::Pen(kind, static_cast<int>(width), brush->lbColor);
  pen->setGeometric(geometric);
  return pen.release();
}
