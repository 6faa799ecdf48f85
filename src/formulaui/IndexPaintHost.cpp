/*
 * Answers the painting code with the installed host, or with a shared default one while none is
 * set; passing null to SetIndexPaintHost brings the default back.
 */
#include "formulaui/IndexPaintHost.h"

#include <cstring>

#include "formula/MarketLookup.h"
#include "platform/text/GbkCodec.h"

namespace {
IndexPaintHost* installed = nullptr;
}  // namespace

COLORREF IndexPaintHost::SchemeColour(int slot) {
  MarketLookup* lookup = GetMarketLookup();
  return lookup && slot >= 0 && slot < kSchemeColourSlots ? lookup->SchemeColour(slot) : 0;
}

LOGFONTA IndexPaintHost::SchemeFont(int) {
  LOGFONTA font{};
  font.lfHeight = -12;
  font.lfWeight = FW_NORMAL;
  font.lfCharSet = DEFAULT_CHARSET;
  const std::string face = platform::GBK("宋体");
  // Copies at most 31 bytes; `font{}` zeroed the last one, so the name stays terminated.
  std::strncpy(font.lfFaceName, face.c_str(), sizeof font.lfFaceName - 1);
  return font;
}

IndexPaintHost& GetIndexPaintHost() {
  static IndexPaintHost fallback;
  return installed ? *installed : fallback;
}

void SetIndexPaintHost(IndexPaintHost* host) { installed = host; }
