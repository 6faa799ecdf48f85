// The fixed colours of the control set and the rim colours that buttons derive
// from their parent's button colour. Plain values, any thread.
#pragma once

#include "platform/windows/WinTypes.h"

namespace controls {

inline constexpr COLORREF kFrameColour = RGB(127, 157, 185);
inline constexpr COLORREF kGlyphColour = RGB(77, 97, 133);
inline constexpr COLORREF kFaceNormal = RGB(183, 207, 251);
inline constexpr COLORREF kFaceHot = RGB(221, 239, 253);
inline constexpr COLORREF kEdgeHot = RGB(152, 177, 228);
inline constexpr COLORREF kFacePressed = RGB(138, 165, 244);
inline constexpr COLORREF kEdgePressed = RGB(133, 146, 217);
inline constexpr COLORREF kDisabledText = RGB(161, 161, 146);
inline constexpr COLORREF kMarkBorder = RGB(28, 81, 128);
inline constexpr COLORREF kDisabledMark = RGB(202, 200, 187);
inline constexpr COLORREF kCheckMark = RGB(33, 161, 33);

inline constexpr BYTE RedOf(COLORREF c) { return static_cast<BYTE>(c & 0xFF); }
inline constexpr BYTE GreenOf(COLORREF c) { return static_cast<BYTE>((c >> 8) & 0xFF); }
inline constexpr BYTE BlueOf(COLORREF c) { return static_cast<BYTE>((c >> 16) & 0xFF); }

struct RimColours {
  COLORREF shadow;
  COLORREF highlight;
};

// The shadow and highlight of a button's outer rim, per channel from the
// parent's button colour; each channel is clamped instead of wrapping.
constexpr RimColours DeriveRimColours(COLORREF base) {
  const int r = RedOf(base), g = GreenOf(base), b = BlueOf(base);
  const COLORREF shadow = RGB(static_cast<BYTE>(r < 13 ? 0 : r - 12), static_cast<BYTE>(g < 15 ? 0 : g - 14),
                              static_cast<BYTE>(b < 16 ? 0 : b - 15));
  const COLORREF highlight = RGB(static_cast<BYTE>(r > 240 ? 254 : r + 14), static_cast<BYTE>(g > 238 ? 254 : g + 16),
                                 static_cast<BYTE>(b > 225 ? 254 : b + 29));
  return {shadow, highlight};
}

}  // namespace controls
