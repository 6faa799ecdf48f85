// Solid copy pens on 32-bit pixels are stored word by word along the walk,
// and PolyPolyline writes its vertical bars by tiles. Both must give the
// pixels of the general walk: the same lines drawn with R2_MASKPEN on white
// (pen AND white = pen) go pixel by pixel with a clip test each, and a
// bottom-up 32-bit bitmap walks its rows the other way.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "GdiCanvas.h"
#include "platform/painting/Gdi.h"
#include "platform/painting/GdiExtended.h"

namespace {

constexpr int kW = 100, kH = 90;
constexpr COLORREF kInk = RGB(0x5A, 0xC3, 0x11);

// A 32-bit bitmap whose rows are bottom-up in memory, white.
class BottomUp32 {
 public:
  BottomUp32() {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = kW;
    info.bmiHeader.biHeight = kH;  // positive: bottom-up
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    dc_ = CreateCompatibleDC(nullptr);
    bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    old_ = SelectObject(dc_, bitmap_);
    HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    const RECT all{0, 0, kW, kH};
    FillRect(dc_, &all, white);
    DeleteObject(white);
  }
  ~BottomUp32() {
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  HDC dc() const { return dc_; }
  std::vector<COLORREF> Pixels() const {
    std::vector<COLORREF> all;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) all.push_back(GetPixel(dc_, x, y));
    return all;
  }

 private:
  HDC dc_;
  HBITMAP bitmap_;
  HGDIOBJ old_;
};

// A fixed pseudo-random walk: most points inside, some far outside.
std::vector<POINT> Walk(int n, std::uint32_t seed) {
  std::vector<POINT> out;
  std::uint32_t x = seed;
  auto next = [&](int range) {
    x = x * 1103515245u + 12345u;
    return static_cast<int>((x >> 16) % static_cast<std::uint32_t>(range));
  };
  for (int i = 0; i < n; ++i) {
    const bool far = next(10) == 0;
    out.push_back(far ? POINT{next(kW + 60) - 30, next(kH + 60) - 30} : POINT{next(kW), next(kH)});
  }
  return out;
}

struct Drawing {
  std::vector<POINT> points;
  std::vector<DWORD> counts;
};

// Bars (two-point vertical polylines, up and down, unsorted, overlapping,
// some clipped, one empty) mixed with a few bent polylines.
Drawing BarsAndBends() {
  Drawing d;
  std::uint32_t x = 99;
  auto next = [&](int range) {
    x = x * 1103515245u + 12345u;
    return static_cast<int>((x >> 16) % static_cast<std::uint32_t>(range));
  };
  for (int i = 0; i < 160; ++i) {
    const int column = next(kW + 10) - 5, a = next(kH + 20) - 10, b = next(kH + 20) - 10;
    d.points.push_back(POINT{column, a});
    d.points.push_back(POINT{column, i % 40 == 0 ? a : b});
    d.counts.push_back(2);
    if (i % 50 == 7) {
      for (const POINT& p : Walk(5, static_cast<std::uint32_t>(i))) d.points.push_back(p);
      d.counts.push_back(5);
    }
  }
  return d;
}

void WithPen(HDC dc, int style, int rop, const RECT* clip, const std::function<void(HDC)>& draw) {
  HPEN pen = CreatePen(style, 1, kInk);
  HGDIOBJ old = SelectObject(dc, pen);
  SetROP2(dc, rop);
  if (clip != nullptr) IntersectClipRect(dc, clip->left, clip->top, clip->right, clip->bottom);
  draw(dc);
  SelectClipRgn(dc, nullptr);
  SetROP2(dc, R2_COPYPEN);
  SelectObject(dc, old);
  DeleteObject(pen);
}

void Separately(HDC dc, const Drawing& d) {
  const POINT* p = d.points.data();
  for (DWORD n : d.counts) {
    Polyline(dc, p, static_cast<int>(n));
    p += n;
  }
}

void AtOnce(HDC dc, const Drawing& d) {
  PolyPolyline(dc, d.points.data(), d.counts.data(), static_cast<DWORD>(d.counts.size()));
}

TEST(GdiStroke, SolidCopyLinesMatchThePixelByPixelWalk) {
  const RECT clip{10, 7, 83, 71};
  const std::vector<POINT> walk = Walk(400, 7);
  const Drawing bars = BarsAndBends();
  struct Case {
    std::string name;
    const RECT* clip;
    std::function<void(HDC)> draw;
  };
  const std::vector<Case> cases = {
      {"polyline", nullptr, [&](HDC dc) { Polyline(dc, walk.data(), static_cast<int>(walk.size())); }},
      {"clipped polyline", &clip, [&](HDC dc) { Polyline(dc, walk.data(), static_cast<int>(walk.size())); }},
      {"bars", nullptr, [&](HDC dc) { AtOnce(dc, bars); }},
      {"clipped bars", &clip, [&](HDC dc) { AtOnce(dc, bars); }},
  };
  for (const Case& c : cases) {
    Canvas words(kW, kH), reference(kW, kH);
    BottomUp32 flipped;
    WithPen(words.dc(), PS_SOLID, R2_COPYPEN, c.clip, c.draw);
    WithPen(flipped.dc(), PS_SOLID, R2_COPYPEN, c.clip, c.draw);
    WithPen(reference.dc(), PS_SOLID, R2_MASKPEN, c.clip, c.draw);
    EXPECT_GT(words.Count(kInk), kW) << c.name << ": drew too little";
    EXPECT_EQ(words.Pixels(), reference.Pixels()) << c.name;
    EXPECT_EQ(flipped.Pixels(), reference.Pixels()) << c.name << " (bottom-up rows)";
    if (c.clip != nullptr) {
      const RECT ink = words.Ink(RGB(255, 255, 255));
      EXPECT_TRUE(ink.left >= clip.left && ink.top >= clip.top && ink.right <= clip.right && ink.bottom <= clip.bottom)
          << c.name << ": ink outside the clip";
    }
  }
}

TEST(GdiStroke, PolyPolylineDrawsAsItsPolylinesOneAfterAnother) {
  const Drawing bars = BarsAndBends();
  // The XOR pen meets pixels twice (overlapping bars vanish); a dotted pen
  // starts its pattern afresh with each polyline.
  for (const auto& [style, rop] : {std::pair{PS_SOLID, R2_COPYPEN}, std::pair{PS_SOLID, R2_XORPEN},
                                   std::pair{PS_DOT, R2_COPYPEN}, std::pair{PS_DASH, R2_XORPEN}}) {
    Canvas atOnce(kW, kH), separately(kW, kH);
    atOnce.FillPattern();
    separately.FillPattern();
    const std::vector<COLORREF> before = atOnce.Pixels();
    WithPen(atOnce.dc(), style, rop, nullptr, [&](HDC dc) { AtOnce(dc, bars); });
    WithPen(separately.dc(), style, rop, nullptr, [&](HDC dc) { Separately(dc, bars); });
    EXPECT_NE(atOnce.Pixels(), before) << style << "/" << rop;
    EXPECT_EQ(atOnce.Pixels(), separately.Pixels()) << style << "/" << rop;
  }
}

TEST(GdiStroke, PolyPolylineRefusesAPolylineOfFewerThanTwoPoints) {
  Canvas canvas(kW, kH);
  const std::vector<COLORREF> before = canvas.Pixels();
  const POINT points[] = {{1, 1}, {1, 50}, {5, 5}};
  const DWORD counts[] = {2, 1};
  WithPen(canvas.dc(), PS_SOLID, R2_COPYPEN, nullptr,
          [&](HDC dc) { EXPECT_FALSE(PolyPolyline(dc, points, counts, 2)); });
  EXPECT_EQ(canvas.Pixels(), before);
}

}  // namespace
