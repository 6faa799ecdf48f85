// Block transfers between device contexts and the gradient fill. Rectangles
// are clipped to both bitmaps; pixels outside either are left alone.
#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/painting/Dc.h"
#include "platform/painting/Gdi.h"
#include "platform/painting/GdiExtended.h"
#include "platform/painting/Monochrome.h"

using platform::Dc;
using platform::PixelSurface;

namespace {

// A null handle fails before its surface is asked for, so callers can pass their handles straight
// in.
bool Drawable(HDC dc) { return dc && dc->surface().valid(); }

// Does the ternary operation read the source? (Its table differs when S flips.)
bool UsesSource(DWORD rop) { return (((rop >> 2) ^ rop) & 0x00330000) != 0; }
// The operation's truth table is the byte at bits 16 to 23, and flipping the pattern swaps its two
// halves. PATCOPY (0xF0) has unequal halves and so reads the pattern; SRCCOPY (0xCC) has equal
// ones and does not.
bool UsesPattern(DWORD rop) { return (((rop >> 4) ^ rop) & 0x000F0000) != 0; }

// One unstretched transfer: a single size serves both sides. After Clip the size can be zero or
// negative, which means nothing is left to draw.
struct Span {
  int dstX, dstY, srcX, srcY, width, height;
};

// Shrinks the transfer so the destination lies inside its surface's drawable
// part (its clip) and the source inside its surface.
Span Clip(Span s, const PixelSurface& dst, const PixelSurface* src) {
  const QRect bounds = dst.bounds();
  auto cut = [&](int& d, int& sPos, int& extent, int dstLow, int dstHigh, int srcLimit) {
    // The larger of the two overhangs is cut from both sides at once, which keeps source and
    // destination pixels paired. With d = -5, sPos = 0, extent = 20 and dstLow = 0, lead is 5,
    // leaving d = 0, sPos = 5, extent = 15.
    const int lead = std::max({0, dstLow - d, src ? -sPos : 0});
    d += lead;
    sPos += lead;
    extent -= lead;
    extent = std::min(extent, dstHigh - d);
    if (src) extent = std::min(extent, srcLimit - sPos);
  };
  cut(s.dstX, s.srcX, s.width, bounds.left(), bounds.left() + bounds.width(), src ? src->width() : 0);
  cut(s.dstY, s.srcY, s.height, bounds.top(), bounds.top() + bounds.height(), src ? src->height() : 0);
  return s;
}

// The source pixels, copied first so a transfer within one bitmap reads
// what was there before it started.
std::vector<COLORREF> ReadBlock(const PixelSurface& src, const Span& s) {
  // Needs a positive width and height, since a negative one would turn into a huge size here;
  // BitBlt returns early on an empty span.
  std::vector<COLORREF> block(static_cast<size_t>(s.width) * s.height);
  for (int y = 0; y < s.height; ++y) {
    for (int x = 0; x < s.width; ++x) block[static_cast<size_t>(y) * s.width + x] = src.get(s.srcX + x, s.srcY + y);
  }
  return block;
}

// Compares the address of the first pixel rather than the DCs, so two DCs drawing into the same
// pixels count as one bitmap.
bool SameMemory(const PixelSurface& a, const PixelSurface& b) { return a.at(0, 0) == b.at(0, 0); }

// Plain copies between bitmaps of one pixel size go row by row.
void CopyRows(const PixelSurface& dst, const PixelSurface& src, const Span& s) {
  // One pixel size is used for both sides, and memcpy must not see overlapping rows, so BitBlt
  // comes here only when the sizes match and the memory differs.
  const size_t bytes = static_cast<size_t>(s.width) * dst.bytesPerPixel();
  for (int y = 0; y < s.height; ++y) std::memcpy(dst.at(s.dstX, s.dstY + y), src.at(s.srcX, s.srcY + y), bytes);
}

// A plain copy within one bitmap (a scroll): rows in the order that reads
// each before it is overwritten, each moved whole.
void MoveRows(const PixelSurface& surface, const Span& s) {
  const size_t bytes = static_cast<size_t>(s.width) * surface.bytesPerPixel();
  // Moving three rows from 0 to 1 copies row 2 to 3, then 1 to 2, then 0 to 1; going top-down
  // would repeat row 0. When source and destination rows coincide, memmove copes with the sideways
  // overlap.
  const bool down = s.dstY > s.srcY;
  for (int i = 0; i < s.height; ++i) {
    const int y = down ? s.height - 1 - i : i;
    std::memmove(surface.at(s.dstX, s.dstY + y), surface.at(s.srcX, s.srcY + y), bytes);
  }
}

// Copies between bitmaps of different pixel sizes (a 24-bit canvas to a
// window's 32-bit image), row by row without a temporary block.
void CopyPixels(const PixelSurface& dst, const PixelSurface& src, const Span& s) {
  const int dstStep = dst.bytesPerPixel(), srcStep = src.bytesPerPixel();
  for (int y = 0; y < s.height; ++y) {
    std::uint8_t* d = dst.at(s.dstX, s.dstY + y);
    const std::uint8_t* p = src.at(s.srcX, s.srcY + y);
    for (int x = 0; x < s.width; ++x, d += dstStep, p += srcStep) {
      d[0] = p[0];
      d[1] = p[1];
      d[2] = p[2];
      // A 24-bit source has no fourth byte to give, so the destination's is set to opaque instead
      // of keeping its old value.
      if (dstStep == 4) d[3] = 0xFF;
    }
  }
}

// Weighted mean of each channel, where 127 rounds to nearest: s = 200, d = 100, alpha = 128 gives
// 38427 / 255 = 150. Alpha 255 returns the source channels exactly, alpha 0 the destination's.
COLORREF Blend(COLORREF src, COLORREF dst, unsigned alpha) {
  COLORREF out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const unsigned s = (src >> shift) & 0xFF, d = (dst >> shift) & 0xFF;
    out |= ((s * alpha + d * (255 - alpha) + 127) / 255) << shift;
  }
  return out;
}

// The source channel is scaled by the constant alone because its own alpha is already multiplied
// in. With s = 64, srcAlpha = 128, d = 100 and constant = 128, a is 64 and the result is 32 + 75 =
// 107.
COLORREF BlendPremultiplied(COLORREF src, unsigned srcAlpha, COLORREF dst, unsigned constant) {
  const unsigned a = (srcAlpha * constant + 127) / 255;
  COLORREF out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const unsigned s = (src >> shift) & 0xFF, d = (dst >> shift) & 0xFF;
    const unsigned v = (s * constant + 127) / 255 + (d * (255 - a) + 127) / 255;
    // A source channel larger than its alpha can push the sum past 255; without the cap it would
    // spill into the next channel.
    out |= std::min(v, 255u) << shift;
  }
  return out;
}

// The stretched transfers refuse a source rectangle that is empty or sticks out, where BitBlt
// would trim it. This is what keeps their sampled coordinates inside the source.
bool SourceRectInside(const PixelSurface& src, int x, int y, int w, int h) {
  return x >= 0 && y >= 0 && w > 0 && h > 0 && x + w <= src.width() && y + h <= src.height();
}

// Runs `put(dstX, dstY, sourceColour)` for every destination pixel of a
// stretched transfer, sampling the source by nearest pixel.
template <typename Put>
void ForEachStretched(const PixelSurface& dst, const PixelSurface& src, int x, int y, int w, int h, int sx, int sy,
                      int sw, int sh, Put put) {
  for (int j = 0; j < h; ++j) {
    // Testing the leftmost drawable column lets a row above or below the drawable part be skipped
    // with one test.
    if (!dst.contains(dst.bounds().left(), y + j)) continue;
    // Since j < h, the result stays below sy + sh. Two source rows stretched to four are read as
    // 0, 0, 1, 1; four shrunk to two as 0, 2. The product is taken in 64 bits so large sizes do
    // not overflow.
    const int srcY = sy + static_cast<int>(static_cast<long long>(j) * sh / h);
    for (int i = 0; i < w; ++i) {
      if (!dst.contains(x + i, y + j)) continue;
      const int srcX = sx + static_cast<int>(static_cast<long long>(i) * sw / w);
      put(x + i, y + j, src.get(srcX, srcY));
    }
  }
}

// Vertex channels are 16 bits wide and the high byte is the colour: 0xFF00 becomes 255.
COLORREF VertexColour(const TRIVERTEX& v) { return RGB(v.Red >> 8, v.Green >> 8, v.Blue >> 8); }

// Signed arithmetic is needed because cb - ca may be negative: from 200 to 100 at pos 1 of 3 gives
// 200 - 33 = 167. The span must not be zero.
COLORREF Mix(COLORREF a, COLORREF b, long long pos, long long span) {
  COLORREF out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const long long ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
    out |= static_cast<COLORREF>(ca + (cb - ca) * pos / span) << shift;
  }
  return out;
}

void GradientRect(const PixelSurface& surface, const TRIVERTEX& first, const TRIVERTEX& second, bool vertical) {
  // Orders the pair along the gradient's axis, so a rectangle whose corners are given in reverse
  // still runs from the left or top vertex's colour.
  const TRIVERTEX& a = (vertical ? first.y <= second.y : first.x <= second.x) ? first : second;
  const TRIVERTEX& b = &a == &first ? second : first;
  const int left = std::min(first.x, second.x), right = std::max(first.x, second.x);
  const int top = std::min(first.y, second.y), bottom = std::max(first.y, second.y);
  // Right and bottom are excluded, so the far colour is approached but not reached: 0 to 100 over
  // four columns gives 0, 25, 50, 75.
  const long long steps = std::max(1, vertical ? bottom - top : right - left);
  const QRect area = surface.bounds();
  for (int y = std::max(top, area.top()); y < std::min(bottom, area.top() + area.height()); ++y) {
    for (int x = std::max(left, area.left()); x < std::min(right, area.left() + area.width()); ++x) {
      // The position counts from the rectangle's own edge, not the clipped one, so clipping hides
      // part of the ramp without shifting it.
      surface.set(x, y, Mix(VertexColour(a), VertexColour(b), vertical ? y - top : x - left, steps));
    }
  }
}

}  // namespace

BOOL BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY, DWORD rop) {
  if (!Drawable(dst)) return FALSE;
  // Operations that ignore the source, such as PATCOPY, may be called with a null source DC.
  const bool needsSource = UsesSource(rop);
  if (needsSource && !Drawable(src)) return FALSE;
  // Colours change between monochrome and colour bitmaps: the stretched path knows how.
  if (needsSource && (platform::IsMonochrome(*dst) != platform::IsMonochrome(*src)) && width > 0 && height > 0)
    return StretchBlt(dst, x, y, width, height, src, srcX, srcY, width, height, rop);
  const PixelSurface target = dst->surface();
  const PixelSurface source = needsSource ? src->surface() : PixelSurface();
  const Span s = Clip({x, y, srcX, srcY, width, height}, target, needsSource ? &source : nullptr);
  // A transfer clipped away entirely, or given a size of zero or less, counts as success.
  if (s.width <= 0 || s.height <= 0) return TRUE;
  // The operation is compared first: SRCCOPY reads the source, so SameMemory is not asked about
  // the empty surface that stands in when no source is needed.
  if (rop == SRCCOPY && SameMemory(source, target) && source.bytesPerPixel() == target.bytesPerPixel()) {
    MoveRows(target, s);
    return TRUE;
  }
  if (rop == SRCCOPY && !SameMemory(source, target)) {
    if (source.bytesPerPixel() == target.bytesPerPixel()) {
      CopyRows(target, source, s);
    } else {
      CopyPixels(target, source, s);
    }
    return TRUE;
  }
  // What reaches this point is every other operation, plus a SRCCOPY within the same memory seen
  // at two pixel sizes.
  const std::vector<COLORREF> block = needsSource ? ReadBlock(source, s) : std::vector<COLORREF>();
  // A hollow brush has no colour to offer, so the pattern enters the operation as 0.
  const COLORREF pattern = UsesPattern(rop) && !dst->brush()->hollow() ? dst->brush()->colour() : 0;
  for (int j = 0; j < s.height; ++j) {
    for (int i = 0; i < s.width; ++i) {
      const COLORREF sc = needsSource ? block[static_cast<size_t>(j) * s.width + i] : 0;
      const int dx = s.dstX + i, dy = s.dstY + j;
      target.set(dx, dy, rop == SRCCOPY ? sc : platform::ApplyRop3(rop, pattern, sc, target.get(dx, dy)));
    }
  }
  return TRUE;
}

BOOL TransparentBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY, int srcWidth,
                    int srcHeight, UINT transparent) {
  if (!Drawable(dst) || !Drawable(src) || width <= 0 || height <= 0) return FALSE;
  const PixelSurface source = src->surface();
  if (!SourceRectInside(source, srcX, srcY, srcWidth, srcHeight)) return FALSE;
  const PixelSurface target = dst->surface();
  // Only the three colour bytes form the key. Nearest-pixel sampling does not mix colours, so an
  // exact comparison still works when the picture is stretched.
  const COLORREF key = transparent & 0x00FFFFFF;
  ForEachStretched(target, source, x, y, width, height, srcX, srcY, srcWidth, srcHeight,
                   [&](int dx, int dy, COLORREF c) {
                     if (c != key) target.set(dx, dy, c);
                   });
  return TRUE;
}

BOOL AlphaBlend(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY, int srcWidth, int srcHeight,
                BLENDFUNCTION blend) {
  if (!Drawable(dst) || !Drawable(src) || width <= 0 || height <= 0 || blend.BlendOp != AC_SRC_OVER) return FALSE;
  const PixelSurface source = src->surface();
  if (!SourceRectInside(source, srcX, srcY, srcWidth, srcHeight)) return FALSE;
  const PixelSurface target = dst->surface();
  const unsigned alpha = blend.SourceConstantAlpha;
  // The flag alone is not enough: a source without a bitmap, or whose bitmap has no alpha, is
  // blended by the constant alone.
  const bool ownAlpha = (blend.AlphaFormat & AC_SRC_ALPHA) != 0 && src->bitmap() && src->bitmap()->hasAlpha();
  if (!ownAlpha) {
    ForEachStretched(target, source, x, y, width, height, srcX, srcY, srcWidth, srcHeight,
                     [&](int dx, int dy, COLORREF c) { target.set(dx, dy, Blend(c, target.get(dx, dy), alpha)); });
    return TRUE;
  }
  // Premultiplied source with its own alpha: dst = src * k + dst * (1 - a * k), k = constant / 255.
  for (int j = 0; j < height; ++j) {
    // Samples as ForEachStretched does, but written out because the source's alpha is needed at
    // the same coordinates and that helper passes on just the colour.
    const int sy = srcY + static_cast<int>(static_cast<long long>(j) * srcHeight / height);
    for (int i = 0; i < width; ++i) {
      if (!target.contains(x + i, y + j)) continue;
      const int sx = srcX + static_cast<int>(static_cast<long long>(i) * srcWidth / width);
      target.set(x + i, y + j,
                 BlendPremultiplied(source.get(sx, sy), source.alpha(sx, sy), target.get(x + i, y + j), alpha));
    }
  }
  return TRUE;
}

BOOL GradientFill(HDC dc, const TRIVERTEX* vertices, DWORD vertexCount, const void* mesh, DWORD meshCount, DWORD mode) {
  if (!Drawable(dc) || !vertices || !mesh) return FALSE;
  if (mode != GRADIENT_FILL_RECT_H && mode != GRADIENT_FILL_RECT_V) return FALSE;
  const auto* rects = static_cast<const GRADIENT_RECT*>(mesh);
  for (DWORD i = 0; i < meshCount; ++i) {
    // All indices are checked before the first rectangle is drawn, so a bad mesh leaves the
    // surface untouched.
    if (rects[i].UpperLeft >= vertexCount || rects[i].LowerRight >= vertexCount) return FALSE;
  }
  const PixelSurface surface = dc->surface();
  for (DWORD i = 0; i < meshCount; ++i) {
    // Rectangles are drawn in mesh order, so where they overlap the later one wins.
    GradientRect(surface, vertices[rects[i].UpperLeft], vertices[rects[i].LowerRight], mode == GRADIENT_FILL_RECT_V);
  }
  return TRUE;
}

// Names match exactly, case included, and others give null. The caller must cast the pointer back
// to the function's own signature before calling it.
void* platform::BuiltInImagingProc(const char* name) {
  if (!name) return nullptr;
  const std::string_view n(name);
  if (n == "TransparentBlt") return reinterpret_cast<void*>(&TransparentBlt);
  if (n == "AlphaBlend") return reinterpret_cast<void*>(&AlphaBlend);
  if (n == "GradientFill") return reinterpret_cast<void*>(&GradientFill);
  return nullptr;
}
