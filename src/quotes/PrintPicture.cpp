/*
 * Prints a window's picture on one page in pure black and white. PrintWindowPicture asks the user,
 * opens the job and gets size and rotation from PlacePrint. It then draws header and frame, has
 * PrintMap reduce the picture to ink and paper, scales the result and copies it with Blit.
 * Placement comes first because its rotate flag also chooses the paper colours and the shape of
 * the mapped picture.
 */
#include "quotes/PrintPicture.h"

#include <QDate>
#include <algorithm>
#include <cstdio>

#include "platform/painting/Gdi.h"
#include "platform/painting/GdiExtended.h"
#include "platform/printing/PrintJob.h"
#include "platform/shell/DialogHost.h"
#include "platform/text/GbkCodec.h"
#include "platform/windows/WinMessages.h"
#include "quotes/QuoteFields.h"

namespace {

// COLORREF keeps red in the low byte and QRgb in the third, so 0x0000FF becomes 0xFF0000. Alpha is
// cleared to compare equal with PrintMap's masked pixels.
QRgb AsRgb(COLORREF c) { return qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF) & 0xFFFFFF; }

// Copies a picture onto a DC through a 24-bit bitmap over its bits.
bool Blit(HDC target, int x, int y, const QImage& picture) {
  // Blue-green-red byte order with the bottom row first. The bitmap lies over this image's memory,
  // so the image must outlive it.
  QImage bgr = picture.convertToFormat(QImage::Format_BGR888).mirrored();
  HDC memory = CreateCompatibleDC(target);
  if (memory == nullptr) return false;
  HBITMAP bitmap = CreateBitmapOverBits(bgr.bits(), bgr.width(), bgr.height(), static_cast<int>(bgr.bytesPerLine()));
  bool ok = false;
  if (bitmap != nullptr) {
    HGDIOBJ old = SelectObject(memory, bitmap);
    ok = BitBlt(target, x, y, bgr.width(), bgr.height(), memory, 0, 0, SRCCOPY) != 0;
    // GDI can't delete a bitmap properly while it is selected into a DC, so the old one goes back
    // first.
    SelectObject(memory, old);
    DeleteObject(bitmap);
  }
  DeleteDC(memory);
  return ok;
}

}  // namespace

PrintPlacement PlacePrint(int pw, int ph, int width, int height) {
  PrintPlacement p;
  p.mx = pw / 20;
  p.my = ph / 20;
  const int aw = pw - 2 * p.mx, ah = ph - 2 * p.my;
  // An empty window keeps w and h at 0, which makes the caller skip the picture.
  if (width <= 0 || height <= 0) return p;
  // Turns only when one is wide and the other tall; a square on either side never turns. Page 2000
  // x 3000 leaves 1800 x 2700, so a window of 800 x 600 turns, scales by min(2700/800, 1800/600) =
  // 3 and gets w 1799, h 2399.
  p.rotate = aw != ah && width != height && (ah < aw) != (height < width);
  const auto W = static_cast<float>(width), H = static_cast<float>(height);
  if (!p.rotate) {
    const float s = std::min(static_cast<float>(aw) / W, static_cast<float>(ah) / H);
    p.w = static_cast<int>(W * s) - 1;
    p.h = static_cast<int>(H * s) - 1;
  } else {
    const float s = std::min(static_cast<float>(ah) / W, static_cast<float>(aw) / H);
    p.w = static_cast<int>(H * s) - 1;
    p.h = static_cast<int>(W * s) - 1;
  }
  return p;
}

std::vector<COLORREF> SchemePaperColours(bool rotate) {
  std::vector<COLORREF> paper{SchemeColor(17), SchemeColor(34), SchemeColor(63), SchemeColor(64)};
  if (rotate) paper.push_back(GetSysColor(COLOR_BTNFACE));
  return paper;
}

QImage PrintMap(const QImage& window, bool rotate, const std::vector<COLORREF>& paper) {
  const int W = window.width(), H = window.height();
  QImage out(rotate ? H : W, rotate ? W : H, QImage::Format_RGB32);
  std::vector<QRgb> white;
  for (COLORREF c : paper) white.push_back(AsRgb(c));
  for (int y = 0; y < H; ++y) {
    // Rows are read as 32-bit pixels, so the window picture must be in a 32-bit format.
    const auto* line = reinterpret_cast<const QRgb*>(window.constScanLine(y));
    for (int x = 0; x < W; ++x) {
      const QRgb p = line[x] & 0xFFFFFF;
      // Only an exact match is paper; a shade one step off prints black.
      const QRgb ink = std::find(white.begin(), white.end(), p) != white.end() ? 0xFFFFFFFF : 0xFF000000;
      if (rotate)
        out.setPixel(H - 1 - y, x, ink);
      else
        out.setPixel(x, y, ink);
    }
  }
  return out;
}

bool PrintWindowPicture(HWND owner, const QImage& window) {
  if (!platform::ConfirmPrint(owner)) return false;
  bool ok = false;
  {
    // The inner block ends the job's lifetime before the message box below opens.
    platform::PrintJob job;
    if (job.BeginDoc("quote list") && job.Canvas() != nullptr && !window.isNull()) {
      HDC canvas = job.Canvas();
      const PrintPlacement p = PlacePrint(job.PageWidth(), job.PageHeight(), window.width(), window.height());
      HFONT font =
          CreateFontA(48, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0x20, platform::GBK("宋体").c_str());
      HGDIOBJ old = SelectObject(canvas, font);
      char header[64];
      std::snprintf(header, sizeof header, "%d", QDate::currentDate().year());
      const std::string text = std::string(header) + platform::GBK("年 报价列表");
      // The 48-unit font starts 56 above the picture, leaving about 8 units between. The length is
      // in GBK bytes, as TextOutA expects.
      TextOutA(canvas, p.mx, p.my - 56, text.c_str(), static_cast<int>(text.size()));
      SelectObject(canvas, old);
      DeleteObject(font);
      HGDIOBJ brush = SelectObject(canvas, GetStockObject(NULL_BRUSH));
      // Rectangle leaves out its right and bottom edges, so with + 2 those lines fall on w + 1 and
      // h + 1, clear of the picture.
      Rectangle(canvas, p.mx - 1, p.my - 1, p.mx + p.w + 2, p.my + p.h + 2);
      SelectObject(canvas, brush);
      if (p.w > 0 && p.h > 0) {
        const QImage bw = PrintMap(window, p.rotate, SchemePaperColours(p.rotate));
        // Fast scaling picks existing pixels; smooth scaling would blend black and white into
        // greys.
        ok = Blit(canvas, p.mx, p.my, bw.scaled(p.w, p.h, Qt::IgnoreAspectRatio, Qt::FastTransformation));
      }
      // EndDoc stands first so that it runs even when the copy failed.
      ok = job.EndDoc() && ok;
    }
  }
  if (!ok) ::MessageBox(owner, "资源不足，无法打印。  ", "提示", MB_ICONERROR | MB_TOPMOST);
  return ok;
}
