// Painting costs the views pay on every repaint: one text cell of a quote
// list, the copy of a chart's 24-bit canvas to its window's image, and the
// XOR cross-hair drawn across a chart.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "platform/painting/Gdi.h"
#include "platform/painting/GdiExtended.h"
#include "platform/qt/QtApplication.h"

namespace {

struct Surface {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap;
  HGDIOBJ old;
  Surface(int w, int h) : bitmap(CreateCompatibleBitmap(dc, w, h)), old(SelectObject(dc, bitmap)) {}
  ~Surface() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
};

void SetUpQt() {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 0);
  platform::EnsureQtApplication();
}

void BM_TextOutCell(benchmark::State& state) {
  SetUpQt();
  Surface s(800, 600);
  LOGFONTA d{};
  d.lfHeight = -12;
  d.lfWeight = FW_NORMAL;
  d.lfFaceName[0] = 'A';  // "Arial"
  d.lfFaceName[1] = 'r';
  d.lfFaceName[2] = 'i';
  d.lfFaceName[3] = 'a';
  d.lfFaceName[4] = 'l';
  HFONT font = CreateFontIndirectA(&d);
  HGDIOBJ oldFont = SelectObject(s.dc, font);
  SetBkMode(s.dc, TRANSPARENT);
  int row = 0;
  for (auto _ : state) {
    TextOutA(s.dc, 100, (row++ % 40) * 15, "3456.78", 7);
  }
  SelectObject(s.dc, oldFont);
  DeleteObject(font);
}
BENCHMARK(BM_TextOutCell);

void BM_BlitDibToWindow1000x600(benchmark::State& state) {
  const int w = 1000, h = 600, stride = (w * 24 + 31) / 32 * 4;
  std::vector<unsigned char> bits(static_cast<size_t>(stride) * h, 0x55);
  HDC dibDc = CreateCompatibleDC(nullptr);
  HBITMAP dib = CreateBitmapOverBits(bits.data(), w, h, stride);
  HGDIOBJ old = SelectObject(dibDc, dib);
  Surface window(w, h);
  for (auto _ : state) BitBlt(window.dc, 0, 0, w, h, dibDc, 0, 0, SRCCOPY);
  state.SetItemsProcessed(state.iterations() * w * h);
  SelectObject(dibDc, old);
  DeleteObject(dib);
  DeleteDC(dibDc);
}
BENCHMARK(BM_BlitDibToWindow1000x600)->Unit(benchmark::kMicrosecond);

void BM_XorCrossHair1000x600(benchmark::State& state) {
  Surface s(1000, 600);
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
  HGDIOBJ oldPen = SelectObject(s.dc, pen);
  SetROP2(s.dc, R2_XORPEN);
  for (auto _ : state) {
    MoveToEx(s.dc, 0, 300, nullptr);
    LineTo(s.dc, 1000, 300);
    MoveToEx(s.dc, 500, 0, nullptr);
    LineTo(s.dc, 500, 600);
  }
  SelectObject(s.dc, oldPen);
  DeleteObject(pen);
}
BENCHMARK(BM_XorCrossHair1000x600)->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {
void BM_TextExtentCell(benchmark::State& state) {
  SetUpQt();
  Surface s(10, 10);
  HFONT font = CreateFontA(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
  HGDIOBJ oldFont = SelectObject(s.dc, font);
  SIZE size;
  for (auto _ : state) GetTextExtentPoint32A(s.dc, "3456.78", 7, &size);
  SelectObject(s.dc, oldFont);
  DeleteObject(font);
}
BENCHMARK(BM_TextExtentCell);
}  // namespace

// Full-screen costs of the further painting services: a chart picture
// stretched onto a 1920x1080 window, against a plain copy of the same size
// (the anchor); and a line of text clipped to one cell of a 1920x1080 quote
// list, against the same text unclipped.
namespace {

void BM_BitBlt1920x1080(benchmark::State& state) {
  Surface src(1920, 1080), dst(1920, 1080);
  for (auto _ : state) BitBlt(dst.dc, 0, 0, 1920, 1080, src.dc, 0, 0, SRCCOPY);
  state.SetItemsProcessed(state.iterations() * 1920 * 1080);
}
BENCHMARK(BM_BitBlt1920x1080)->Unit(benchmark::kMillisecond);

void BM_StretchBlt960x540To1920x1080(benchmark::State& state) {
  Surface src(960, 540), dst(1920, 1080);
  for (auto _ : state) StretchBlt(dst.dc, 0, 0, 1920, 1080, src.dc, 0, 0, 960, 540, SRCCOPY);
  state.SetItemsProcessed(state.iterations() * 1920 * 1080);
}
BENCHMARK(BM_StretchBlt960x540To1920x1080)->Unit(benchmark::kMillisecond);

void TextRun(benchmark::State& state, bool clipped) {
  SetUpQt();
  Surface s(1920, 1080);
  HFONT font = CreateFontA(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
  HGDIOBJ oldFont = SelectObject(s.dc, font);
  SetBkMode(s.dc, TRANSPARENT);
  if (clipped) IntersectClipRect(s.dc, 800, 500, 880, 516);  // one 80x16 cell
  for (auto _ : state) TextOutA(s.dc, 780, 501, "cu2501 3456.78 +12.50 1234567", 29);
  SelectClipRgn(s.dc, nullptr);
  SelectObject(s.dc, oldFont);
  DeleteObject(font);
}

void BM_TextRun1920x1080(benchmark::State& state) { TextRun(state, false); }
BENCHMARK(BM_TextRun1920x1080)->Unit(benchmark::kMicrosecond);
void BM_ClippedTextRun1920x1080(benchmark::State& state) { TextRun(state, true); }
BENCHMARK(BM_ClippedTextRun1920x1080)->Unit(benchmark::kMicrosecond);

}  // namespace
