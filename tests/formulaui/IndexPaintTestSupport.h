// Shared set-up of the indicator painting tests: a colour scheme whose
// entries are all distinct, an off-screen picture with a DC over its bits,
// and indicators compiled from formula text and computed over given bars.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/EDibBitmap.h"
#include "formula/CalculateIndex.h"
#include "formula/FormulaCompiler.h"
#include "formula/VxIndex.h"
#include "formulaui/IndexPaintHost.h"
#include "formulaui/IndexPainter.h"
#include "formulaui/IndexPane.h"
#include "market/MarketRecords.h"
#include "platform/painting/Gdi.h"
#include "platform/qt/QtApplication.h"
#include "platform/text/GbkCodec.h"

namespace paint_test {

// Background, falling, rising and the other entries the painting uses.
inline constexpr COLORREF kBack = RGB(10, 10, 40);
inline constexpr COLORREF kFall = RGB(0, 200, 0);
inline constexpr COLORREF kRise = RGB(230, 0, 0);
inline constexpr COLORREF kHist = RGB(0, 0, 255);
inline constexpr COLORREF kGrid = RGB(60, 60, 60);
inline constexpr COLORREF kText = RGB(200, 200, 0);
inline constexpr COLORREF kStrong = RGB(120, 0, 120);
inline constexpr COLORREF kLast = RGB(0, 150, 150);
inline constexpr COLORREF kOrder = RGB(250, 120, 0);
inline constexpr COLORREF kPosition = RGB(90, 250, 90);

class TestHost : public IndexPaintHost {
 public:
  TestHost() {
    for (int i = 0; i < 64; ++i) colours[i] = RGB(static_cast<BYTE>(100 + i), 1, 2);
    colours[SchemeSlot(1)] = kBack;
    colours[SchemeSlot(2)] = kFall;
    colours[SchemeSlot(3)] = kRise;
    colours[SchemeSlot(5)] = kHist;
    colours[SchemeSlot(12)] = kGrid;
    colours[SchemeSlot(13)] = kText;
    colours[SchemeSlot(29)] = kStrong;
    colours[SchemeSlot(38)] = kLast;
    colours[SchemeSlot(44)] = kOrder;
    colours[SchemeSlot(45)] = kPosition;
    SetIndexPaintHost(this);
  }
  ~TestHost() override { SetIndexPaintHost(nullptr); }
  COLORREF SchemeColour(int slot) override { return slot >= 0 && slot < 64 ? colours[slot] : 0; }
  int KLineMode() override { return kLineMode; }
  int AntiAlias() override { return antiAlias; }

  COLORREF colours[64];
  int kLineMode = 0;
  int antiAlias = 0;
};

// An off-screen picture with a memory DC drawing into its bits.
class Canvas {
 public:
  Canvas(int w, int h, COLORREF fill = kBack, EDibBitmap::Layout layout = EDibBitmap::Layout::kBottomUp24)
      : dib(layout) {
    platform::EnsureQtApplication();
    dc_ = CreateCompatibleDC(nullptr);
    dib.SetSize(dc_, w, h);
    over_ = layout == EDibBitmap::Layout::kTopDown32 ? CreateBitmapOverTopDownBits(dib.GetBits(), w, h, dib.GetStride())
                                                     : CreateBitmapOverBits(dib.GetBits(), w, h, dib.GetStride());
    old_ = SelectObject(dc_, over_);
    Fill(fill);
  }
  ~Canvas() {
    SelectObject(dc_, old_);
    DeleteObject(over_);
    DeleteDC(dc_);
  }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  void Fill(COLORREF c) {
    for (int y = 0; y < dib.GetHeight(); ++y)
      for (int x = 0; x < dib.GetWidth(); ++x) Set(x, y, c);
  }
  void Set(int x, int y, COLORREF c) {
    BYTE* p = Pixel(x, y);
    p[0] = static_cast<BYTE>(c >> 16);
    p[1] = static_cast<BYTE>(c >> 8);
    p[2] = static_cast<BYTE>(c);
  }
  COLORREF At(int x, int y) const {
    if (x < 0 || y < 0 || x >= dib.GetWidth() || y >= dib.GetHeight()) return 0xFFFFFFFF;
    const BYTE* p = const_cast<Canvas*>(this)->Pixel(x, y);
    return RGB(p[2], p[1], p[0]);
  }
  // Pixels of a colour inside [left, right) x [top, bottom).
  int Count(COLORREF c, int left = 0, int top = 0, int right = 1 << 20, int bottom = 1 << 20) const {
    int n = 0;
    for (int y = std::max(top, 0); y < std::min(bottom, dib.GetHeight()); ++y)
      for (int x = std::max(left, 0); x < std::min(right, dib.GetWidth()); ++x) n += At(x, y) == c;
    return n;
  }
  // Rows (or columns) where a colour appears in a column (row).
  std::vector<int> RowsOf(COLORREF c, int x) const {
    std::vector<int> rows;
    for (int y = 0; y < dib.GetHeight(); ++y)
      if (At(x, y) == c) rows.push_back(y);
    return rows;
  }
  std::vector<int> ColumnsOf(COLORREF c, int y) const {
    std::vector<int> columns;
    for (int x = 0; x < dib.GetWidth(); ++x)
      if (At(x, y) == c) columns.push_back(x);
    return columns;
  }
  HDC dc() const { return dc_; }

  EDibBitmap dib;

 private:
  BYTE* Pixel(int x, int y) { return dib.PixelAt(x, y); }
  HDC dc_;
  HBITMAP over_;
  HGDIOBJ old_;
};

// Prices are given in units and stored times 100 (divisor 100).
inline KLineBar Bar(std::uint32_t time, double open, double high, double low, double close, float volume = 100) {
  KLineBar b{};
  b.time = time;
  b.open = static_cast<std::uint32_t>(open * 100 + 0.5);
  b.high = static_cast<std::uint32_t>(high * 100 + 0.5);
  b.low = static_cast<std::uint32_t>(low * 100 + 0.5);
  b.close = static_cast<std::uint32_t>(close * 100 + 0.5);
  b.volume = volume;
  return b;
}

// One indicator over its bars, with the chart's time list (one slot per bar
// unless times are given).
struct Chart {
  std::vector<KLineBar> bars;
  std::vector<std::uint32_t> times;
  STKNAME name{};
  std::unique_ptr<CVxIndex> ind = std::make_unique<CVxIndex>();

  Chart(const std::string& formula, std::vector<KLineBar> b, std::uint32_t flags = 0) : bars(std::move(b)) {
    name.market = 3;
    std::memcpy(name.code, "CU1009", 6);
    name.priceDivisor = 100;
    name.decimals = 2;
    EXPECT_TRUE(CompileFormula(ind.get(), formula.c_str(), true)) << formula << ": " << ind->errorText;
    ind->flags = (ind->flags & ~kIndexPaneMask) | flags;
    CalculateIndex(ind.get(), 0, "CU1009", 7, 1, &name, bars.data(), static_cast<std::uint32_t>(bars.size()), true,
                   false);
    for (const KLineBar& k : bars) times.push_back(k.time);
  }
  PaneWindow Window(std::int32_t first = 0, std::int32_t visible = -1) const {
    PaneWindow w;
    w.firstIndex = first;
    w.visibleCount = visible < 0 ? static_cast<std::int32_t>(times.size()) - first : visible;
    w.times = times.data();
    w.timesCount = static_cast<std::uint32_t>(times.size());
    w.bars = bars.data();
    w.barCount = static_cast<std::uint32_t>(bars.size());
    return w;
  }
};

// Bars with the given closes (open = close, high/low one above and below).
inline std::vector<KLineBar> Closes(const std::vector<double>& closes) {
  std::vector<KLineBar> bars;
  std::uint32_t t = 1000;
  for (double c : closes) bars.push_back(Bar(t++, c, c + 1, c - 1, c));
  return bars;
}

}  // namespace paint_test
