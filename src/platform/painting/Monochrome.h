// Internal to the painting room: how colours cross between monochrome and
// colour bitmaps in a transfer. From a monochrome source, black becomes the
// destination's text colour and white its background colour; into a
// monochrome destination, the source's background colour becomes white and
// every other colour black.
#pragma once

#include "platform/painting/Dc.h"

namespace platform {

bool IsMonochrome(const Dc& dc);
COLORREF ConvertForBlit(const Dc& dst, const Dc& src, COLORREF colour);

}  // namespace platform
