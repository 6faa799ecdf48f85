// Creating, selecting and freeing GDI objects and DCs, and the DC's modes.
#include <array>
#include <cstring>
#include <utility>

#include "platform/painting/Dc.h"
#include "platform/painting/Gdi.h"
#include "platform/painting/GdiExtended.h"
#include "platform/painting/GdiObject.h"
#include "platform/painting/PictureFile.h"
#include "platform/qt/QtApplication.h"

using platform::Dc;
using platform::GdiObject;

namespace {

// Makes a new object for a stock index, or null for an index without a case. GetStockObject keeps
// the result.
std::unique_ptr<GdiObject> MakeStock(int which) {
  LOGFONTA font{};
  switch (which) {
    case WHITE_BRUSH:
      return GdiObject::Brush(RGB(255, 255, 255), false);
    case LTGRAY_BRUSH:
      return GdiObject::Brush(RGB(192, 192, 192), false);
    case GRAY_BRUSH:
      return GdiObject::Brush(RGB(128, 128, 128), false);
    case DKGRAY_BRUSH:
      return GdiObject::Brush(RGB(64, 64, 64), false);
    case BLACK_BRUSH:
      return GdiObject::Brush(RGB(0, 0, 0), false);
    case NULL_BRUSH:
      return GdiObject::Brush(0, true);
    case WHITE_PEN:
      return GdiObject::Pen(PS_SOLID, 1, RGB(255, 255, 255));
    case BLACK_PEN:
      return GdiObject::Pen(PS_SOLID, 1, RGB(0, 0, 0));
    case NULL_PEN:
      return GdiObject::Pen(PS_NULL, 1, 0);
    case SYSTEM_FONT:
      // In GDI a positive height means the whole cell and a negative one the character height
      // without internal leading, so 16 here and -11 below measure different things.
      font.lfHeight = 16;
      font.lfWeight = FW_BOLD;
      std::strcpy(font.lfFaceName, "System");
      return GdiObject::Font(font);
    case DEFAULT_GUI_FONT:
      font.lfHeight = -11;
      font.lfWeight = FW_NORMAL;
      std::strcpy(font.lfFaceName, "MS Shell Dlg");
      return GdiObject::Font(font);
    default:
      return nullptr;
  }
}

bool Alive(HDC dc) { return dc != nullptr; }

// Far beyond any skin or icon picture; a bigger file is not a picture we draw.
constexpr std::int64_t kMaxBitmapFileBytes = 64 << 20;

}  // namespace

// Objects are made on first request and owned by the static array, so callers get a borrowed
// pointer, the same one each time.
HGDIOBJ GetStockObject(int which) {
  static std::array<std::unique_ptr<GdiObject>, DEFAULT_GUI_FONT + 1> stock;
  if (which < 0 || which > DEFAULT_GUI_FONT) return nullptr;
  if (!stock[which]) {
    stock[which] = MakeStock(which);
    // The mark makes DeleteObject refuse the object, which would otherwise leave a dangling
    // pointer in the array.
    if (stock[which]) stock[which]->markStock();
  }
  return stock[which].get();
}

// The reference DC is ignored. The caller owns the result and ends it with DeleteDC.
HDC CreateCompatibleDC(HDC) { return new Dc(); }

BOOL DeleteDC(HDC dc) {
  if (!Alive(dc)) return FALSE;
  delete dc;
  return TRUE;
}

HPEN CreatePen(int style, int width, COLORREF colour) {
  // Styles 0 to 6 pass, so PS_NULL gives a hollow pen, while PS_ALTERNATE (8) is refused.
  if (style < PS_SOLID || style > PS_INSIDEFRAME) return nullptr;
  // Ownership goes to the caller, who gives it back through DeleteObject.
  return GdiObject::Pen(style, width, colour).release();
}

HBRUSH CreateSolidBrush(COLORREF colour) { return GdiObject::Brush(colour, false).release(); }

HFONT CreateFontIndirectA(const LOGFONTA* description) {
  if (!description) return nullptr;
  return GdiObject::Font(*description).release();
}

HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                  DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                  DWORD pitchAndFamily, const char* faceName) {
  LOGFONTA d{};
  d.lfHeight = height;
  d.lfWidth = width;
  d.lfEscapement = escapement;
  d.lfOrientation = orientation;
  d.lfWeight = weight;
  d.lfItalic = static_cast<BYTE>(italic);
  d.lfUnderline = static_cast<BYTE>(underline);
  d.lfStrikeOut = static_cast<BYTE>(strikeOut);
  d.lfCharSet = static_cast<BYTE>(charSet);
  d.lfOutPrecision = static_cast<BYTE>(outPrecision);
  d.lfClipPrecision = static_cast<BYTE>(clipPrecision);
  d.lfQuality = static_cast<BYTE>(quality);
  d.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
  // Copies at most one byte less than the array holds; as d starts zeroed, a name that is too long
  // is cut but still terminated.
  if (faceName) std::strncpy(d.lfFaceName, faceName, sizeof d.lfFaceName - 1);
  return CreateFontIndirectA(&d);
}

HBITMAP CreateCompatibleBitmap(HDC, int width, int height) {
  if (width < 1 || height < 1) return nullptr;
  return GdiObject::Bitmap(width, height).release();
}

HBITMAP CreateBitmapOverBits(void* bits, int width, int height, int stride) {
  // Pixels take three bytes here, so a width of 10 needs a stride of at least 30; row padding may
  // make it larger.
  if (!bits || width < 1 || height < 1 || stride < width * 3) return nullptr;
  platform::PixelSurface surface(static_cast<std::uint8_t*>(bits), width, height, stride, 3, true);
  return GdiObject::BitmapOver(surface).release();
}

HBITMAP CreateBitmapOverTopDownBits(void* bits, int width, int height, int stride) {
  // Four-byte pixels are accessed as whole 32-bit words, so each row must start on a multiple of
  // four from the first: for a width of 10, a stride of 40 passes and 42 does not.
  if (!bits || width < 1 || height < 1 || stride < width * 4 || stride % 4 != 0) return nullptr;
  platform::PixelSurface surface(static_cast<std::uint8_t*>(bits), width, height, stride, 4, false);
  return GdiObject::BitmapOver(surface).release();
}

// Gives a bitmap that shares the top-left pixels of a non-memory DC: drawing on one shows in the
// other, and the bitmap must not be used after those pixels are gone.
HBITMAP CreateBitmapOverDcPixels(HDC dc, int width, int height) {
  if (!Alive(dc) || dc->isMemoryDc()) return nullptr;
  const platform::PixelSurface whole = dc->unclippedSurface();
  // The DC must cover the whole requested size, or the bitmap's rows would run past its pixels.
  if (!whole.paintsInPlace() || whole.width() < width || whole.height() < height) return nullptr;
  // Keeps the DC's own stride, because rows stay a full DC row apart however narrow the bitmap is.
  // Sizes below 1 are refused by the called function.
  return CreateBitmapOverTopDownBits(whole.bits(), width, height, whole.stride());
}

HBITMAP LoadBitmapFile(const char* path) {
  const QByteArray bytes = platform::ReadPictureFile(path, kMaxBitmapFileBytes);
  if (bytes.isEmpty()) return nullptr;
  platform::EnsureQtApplication();
  // Naming the format makes Qt use its BMP reader; BitmapOf then converts other depths to 32 bits.
  QImage image = QImage::fromData(bytes, "BMP");
  if (image.isNull()) return nullptr;
  return GdiObject::BitmapOf(std::move(image)).release();
}

BOOL GetBitmapSize(HBITMAP bitmap, SIZE* size) {
  if (!bitmap || !size || bitmap->kind() != GdiObject::Kind::kBitmap) return FALSE;
  // Read from the surface, not the image, because a bitmap over borrowed memory has an empty
  // image.
  size->cx = bitmap->surface().width();
  size->cy = bitmap->surface().height();
  return TRUE;
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
  if (!Alive(dc) || !object) return nullptr;
  // Regions go to the clip instead of a selection slot. Success returns the region passed in, not
  // the previous one, so the result cannot be used to restore an earlier clip.
  if (object->kind() == GdiObject::Kind::kRegion) return SelectClipRgn(dc, object) != 0 ? object : nullptr;
  return dc->select(object);
}

BOOL DeleteObject(HGDIOBJ object) {
  // Stock objects belong to GetStockObject's array, and a selected object is still in use by a DC.
  // On FALSE the object stays alive, so select another one into the DC first and then delete.
  if (!object || object->stock() || object->selections() > 0) return FALSE;
  delete object;
  return TRUE;
}

COLORREF SetTextColor(HDC dc, COLORREF colour) {
  if (!Alive(dc)) return CLR_INVALID;
  // Returns the old colour so that callers can put it back later. With the top byte masked off, a
  // colour stored here can never equal CLR_INVALID.
  return std::exchange(dc->textColour, colour & 0x00FFFFFF);
}
COLORREF GetTextColor(HDC dc) { return Alive(dc) ? dc->textColour : CLR_INVALID; }
COLORREF SetBkColor(HDC dc, COLORREF colour) {
  if (!Alive(dc)) return CLR_INVALID;
  return std::exchange(dc->bkColour, colour & 0x00FFFFFF);
}
COLORREF GetBkColor(HDC dc) { return Alive(dc) ? dc->bkColour : CLR_INVALID; }
int SetBkMode(HDC dc, int mode) {
  // Zero can signal failure because TRANSPARENT is 1 and OPAQUE is 2; a refused mode leaves the DC
  // unchanged.
  if (!Alive(dc) || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
  return std::exchange(dc->bkMode, mode);
}
int GetBkMode(HDC dc) { return Alive(dc) ? dc->bkMode : 0; }
int SetROP2(HDC dc, int rop) {
  // Valid operations run from 1 to 16, which leaves 0 free to mean failure.
  if (!Alive(dc) || rop < R2_BLACK || rop > R2_WHITE) return 0;
  return std::exchange(dc->rop2, rop);
}
int GetROP2(HDC dc) { return Alive(dc) ? dc->rop2 : 0; }
UINT SetTextAlign(HDC dc, UINT align) {
  // Zero is a valid alignment (left and top), so failure is reported as all ones instead.
  if (!Alive(dc)) return 0xFFFFFFFF;
  return std::exchange(dc->textAlign, align);
}
UINT GetTextAlign(HDC dc) { return Alive(dc) ? dc->textAlign : 0xFFFFFFFF; }
