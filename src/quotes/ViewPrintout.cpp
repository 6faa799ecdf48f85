/*
 * Turns a widget's picture into a framed black and white page and sends it to the printer.
 * PrintViewWindow leads: after the dialog it grabs the picture, LayOutPrintout fits it to the
 * page, BlackAndWhite reduces and, if needed, turns it, and CopyToDc puts the scaled result on the
 * printer's canvas. The layout's size is already that of the turned picture, so its turned flag
 * must be passed on to BlackAndWhite. A failure is only noted while the job runs; the user is told
 * in one box at the end.
 */
#include "quotes/ViewPrintout.h"

#include <QDate>
#include <QWidget>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <exception>

#include "platform/painting/GdiExtended.h"
#include "platform/printing/PrintJob.h"
#include "platform/shell/DialogHost.h"
#include "platform/text/GbkCodec.h"
#include "platform/windows/WinMessages.h"

namespace {

COLORREF PixelColour(QRgb p) { return RGB(qRed(p), qGreen(p), qBlue(p)); }

// Colours must match exactly: a shade one step away from a paper colour prints as ink.
bool IsPaper(COLORREF c, const PrintoutStyle& style) {
  if (c == CLR_INVALID) return true;
  if (style.buttonFaceIsPaper && c == GetSysColor(COLOR_BTNFACE)) return true;
  return std::find(style.paper.begin(), style.paper.end(), c) != style.paper.end();
}

// Draws an image on a DC through a bitmap over its bits (24-bit, bottom-up).
bool CopyToDc(HDC target, int x, int y, const QImage& image) {
  const int w = image.width(), h = image.height();
  if (w < 1 || h < 1) return false;
  // Bitmap rows are padded to a multiple of 4 bytes: 5 pixels take 15 bytes and a stride of 16.
  const int stride = (w * 3 + 3) & ~3;
  std::vector<std::uint8_t> bits(static_cast<std::size_t>(stride) * h);
  for (int row = 0; row < h; ++row) {
    // Reading the line as QRgb needs a 32-bit image, which BlackAndWhite provides.
    const QRgb* src = reinterpret_cast<const QRgb*>(image.constScanLine(row));
    // The top image row goes last in the buffer: with h = 10, row 0 lands in buffer row 9. The
    // bytes of a pixel follow in the order blue, green, red.
    std::uint8_t* dst = bits.data() + static_cast<std::size_t>(h - 1 - row) * stride;
    for (int col = 0; col < w; ++col) {
      dst[col * 3] = static_cast<std::uint8_t>(qBlue(src[col]));
      dst[col * 3 + 1] = static_cast<std::uint8_t>(qGreen(src[col]));
      dst[col * 3 + 2] = static_cast<std::uint8_t>(qRed(src[col]));
    }
  }
  HDC memory = CreateCompatibleDC(target);
  HBITMAP bitmap = CreateBitmapOverBits(bits.data(), w, h, stride);
  // Either handle can fail on its own, so each is released only if it was made.
  if (memory == nullptr || bitmap == nullptr) {
    if (bitmap != nullptr) DeleteObject(bitmap);
    if (memory != nullptr) DeleteDC(memory);
    return false;
  }
  HGDIOBJ old = SelectObject(memory, bitmap);
  const BOOL copied = BitBlt(target, x, y, w, h, memory, 0, 0, SRCCOPY);
  // The old bitmap goes back first, because a bitmap should not be deleted while selected into a
  // DC. The bits vector must outlive the bitmap made over it.
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  return copied != FALSE;
}

}  // namespace

// A 2000 x 3000 page has margins 100 and 150 and leaves 1800 x 2700. A 1200 x 800 window lies the
// other way, so it is turned: the scale is min(2700/1200, 1800/800) = 2.25, the width 800 * 2.25 -
// 1 = 1799 and the height 2699.
PrintoutLayout LayOutPrintout(int pageWidth, int pageHeight, int w, int h) {
  PrintoutLayout l;
  l.marginX = pageWidth / 20;
  l.marginY = pageHeight / 20;
  const int pw = pageWidth - 2 * l.marginX, ph = pageHeight - 2 * l.marginY;
  // An empty window leaves width and height at 0, and PrintViewWindow then reports a failure.
  if (w < 1 || h < 1) return l;
  // A square window or print area is never turned.
  l.turned = pw != ph && w != h && (pw > ph) != (w > h);
  if (!l.turned) {
    const float s =
        std::min(static_cast<float>(pw) / static_cast<float>(w), static_cast<float>(ph) / static_cast<float>(h));
    l.width = static_cast<int>(static_cast<float>(w) * s) - 1;
    l.height = static_cast<int>(static_cast<float>(h) * s) - 1;
  } else {
    const float s =
        std::min(static_cast<float>(ph) / static_cast<float>(w), static_cast<float>(pw) / static_cast<float>(h));
    l.width = static_cast<int>(static_cast<float>(h) * s) - 1;
    l.height = static_cast<int>(static_cast<float>(w) * s) - 1;
  }
  return l;
}

QImage BlackAndWhite(const QImage& source, const PrintoutStyle& style, bool turned) {
  const QImage picture = source.convertToFormat(QImage::Format_RGB32);
  const int w = picture.width(), h = picture.height();
  QImage out(turned ? h : w, turned ? w : h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y) {
    const QRgb* row = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
    for (int x = 0; x < w; ++x) {
      const QRgb ink = IsPaper(PixelColour(row[x]), style) ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
      // Turned: a quarter turn clockwise.
      if (turned) {
        // With h = 3 the top left pixel (0, 0) goes to (2, 0), the top right corner.
        out.setPixel(h - 1 - y, x, ink);
      } else {
        out.setPixel(x, y, ink);
      }
    }
  }
  return out;
}

// The text is UTF-8; PrintViewWindow converts it to GBK for TextOutA.
std::string PrintoutHeader() {
  const QDate today = QDate::currentDate();
  return "卡洛星盘    " + std::to_string(today.year()) + "年" + std::to_string(today.month()) + "月" +
         std::to_string(today.day()) + "日";
}

bool PrintViewWindow(QWidget* view, HWND owner, const PrintoutStyle& style, const std::function<void()>& prepare) {
  if (view == nullptr || !platform::ConfirmPrint(owner)) return false;
  const char* failure = nullptr;
  try {
    // Must run before the grab, so that the picture shows what it prepared.
    if (prepare) prepare();
    const QImage picture = view->grab().toImage();
    const int w = picture.width(), h = picture.height();
    platform::PrintJob job;
    if (!job.BeginDoc("Kalo")) {
      failure = "resources";
    } else {
      HDC canvas = job.Canvas();
      const PrintoutLayout l = LayOutPrintout(job.PageWidth(), job.PageHeight(), w, h);
      HGDIOBJ oldPen = SelectObject(canvas, GetStockObject(BLACK_PEN));
      HFONT font = CreateFontA(48, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0x20 /* swiss family */,
                               platform::GBK("宋体").c_str());
      HGDIOBJ oldFont = SelectObject(canvas, font);
      SetBkMode(canvas, TRANSPARENT);
      SetTextColor(canvas, RGB(0, 0, 0));
      const std::string header = platform::GBK(PrintoutHeader());
      // The 48-unit line starts 56 above the picture, which leaves 8 units between text and
      // picture.
      TextOutA(canvas, l.marginX, l.marginY - 56, header.c_str(), static_cast<int>(header.size()));
      SelectObject(canvas, oldFont);
      DeleteObject(font);
      // Drawn before the picture because Rectangle also fills its inside. Its right and bottom
      // edges are exclusive, hence + 2 there against - 1 on the other sides.
      Rectangle(canvas, l.marginX - 1, l.marginY - 1, l.marginX + l.width + 2, l.marginY + l.height + 2);
      SelectObject(canvas, oldPen);
      bool drawn = false;
      if (w > 0 && h > 0 && l.width > 0 && l.height > 0) {
        const QImage bw = BlackAndWhite(picture, style, l.turned);
        drawn = CopyToDc(canvas, l.marginX, l.marginY, bw.scaled(l.width, l.height));
      }
      // The document is ended even when the picture could not be drawn; the failure is reported
      // afterwards.
      job.EndDoc();
      if (!drawn) failure = "resources";
    }
  } catch (const std::exception&) {
    failure = "error";
  }
  if (failure == nullptr) return true;
  const std::string& text = std::strcmp(failure, "error") == 0 ? style.errorTextUtf8 : style.failureTextUtf8;
  MessageBox(owner, text, style.captionUtf8, MB_OK | MB_ICONERROR | MB_TOPMOST);
  return false;
}
