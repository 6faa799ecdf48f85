// The parent's button brush as buttons, check boxes and radio buttons use it:
// the parent window is asked with WM_CTLCOLORBTN; a parent that answers no
// brush gives the colour painted behind the control (that of the nearest
// ancestor that fills its background). GUI thread only.
#pragma once

#include "platform/painting/Gdi.h"

class QWidget;
class QString;

namespace controls {

// Fills (0, 0, w, h) with the parent's button brush and returns the colour
// read back at (0, 0).
COLORREF FillWithParentBrush(HDC dc, HWND self, const QWidget* control, int w, int h);

// Draws a caption in GBK through the DC with the control's font.
int DrawControlText(HDC dc, const QWidget* control, const QString& text, RECT* rect, UINT format, COLORREF colour);
SIZE MeasureControlText(HDC dc, const QWidget* control, const QString& text);

}  // namespace controls
