/*
 * Loads a skin and runs the menu bar painted with it. LayoutItems turns the visible menu items
 * into rects_ and laidOut_, which run in step; painting, hit testing and presses use them and lay
 * out again once the menu no longer matches. WndProc feeds the paint and mouse handlers, which
 * share hotItem_, fitCount_ and dragStart_. A press on a title runs the item's Click first, then
 * builds its popup from the children, and hands the chosen id to ClickMenuItemById. Presses
 * elsewhere drag the window or become messages to the top-level window.
 */
#include "controls/EMenuBar.h"

#include <QMenu>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "controls/PaintKit.h"
#include "controls/XPColours.h"
#include "platform/profile/Profile.h"
#include "platform/text/GbkQt.h"
#include "platform/windows/MouseState.h"
#include "platform/windows/WinApi.h"

namespace controls {

namespace {

constexpr BYTE kSwissFamily = 0x20;
// Counted in GBK bytes. LayoutItems and paint must cut a title alike, or its rectangle would not
// match the text drawn in it.
constexpr int kMaxItemText = 255;
constexpr int kButtonRow = 16;  // caption buttons answer clicks above this row

// One tracker serves all bars. Being a local static, it is built at first use, so it can be set
// before any bar exists.
EMenuBar::PopupTracker& tracker() {
  static EMenuBar::PopupTracker instance;
  return instance;
}

// The halves are signed: while the bar has the capture, the pointer can be left of it or above it,
// and 0xFFFF must read as -1, not 65535.
int XOf(LPARAM l) { return static_cast<short>(LOWORD(static_cast<std::uintptr_t>(l))); }
int YOf(LPARAM l) { return static_cast<short>(HIWORD(static_cast<std::uintptr_t>(l))); }

// A colour of skin.ini: "r,g,b" or a plain number.
COLORREF ReadColour(const char* section, const char* key, COLORREF fallback, const std::string& file) {
  char text[64] = {};
  // With an empty default, a missing key and an empty value look the same, and both give the
  // fallback.
  GetPrivateProfileString(section, key, "", text, sizeof text, file.c_str());
  if (text[0] == '\0') return fallback;
  int r = 0, g = 0, b = 0;
  if (std::strchr(text, ',') != nullptr) {
    // All three numbers are needed: "10,20" gives the fallback, while "300,-5,10" is clamped to
    // 255, 0, 10.
    if (std::sscanf(text, "%d,%d,%d", &r, &g, &b) != 3) return fallback;
    return RGB(static_cast<BYTE>(std::clamp(r, 0, 255)), static_cast<BYTE>(std::clamp(g, 0, 255)),
               static_cast<BYTE>(std::clamp(b, 0, 255)));
  }
  // A COLORREF keeps red in its low byte, so the plain number 255 is pure red. Text without
  // leading digits reads as 0, black, not as the fallback.
  return static_cast<COLORREF>(std::strtoul(text, nullptr, 10)) & 0xFFFFFF;
}

std::string ReadText(const char* section, const char* key, const std::string& fallback, const std::string& file) {
  char text[64] = {};
  GetPrivateProfileString(section, key, fallback.c_str(), text, sizeof text, file.c_str());
  return text;
}

// The install's default look of a missing picture.
enum class Picture { kLeft, kRight, kMin, kMax, kRestore, kClose };

// The caller owns the bitmap. Strips are 26 rows high, buttons 16 by 14.
HBITMAP DefaultPicture(Picture kind) {
  const bool strip = kind == Picture::kLeft || kind == Picture::kRight;
  const int w = kind == Picture::kLeft ? 160 : kind == Picture::kRight ? 240 : 16;
  const int h = strip ? 26 : 14;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, w, h);
  HGDIOBJ old = SelectObject(dc, bitmap);
  if (strip) {
    // Light at the top, a little darker toward the bottom, a dark rule below.
    for (int y = 0; y < h; ++y) {
      // k grows from 0 to 29 at y = 24 (24 * 32 / 26), the last row above the rule. Red falls from
      // 236 to 207, blue at half the rate from 248 to 234.
      const int k = y * 32 / h;
      Line(dc, 0, y, w, y, RGB(static_cast<BYTE>(236 - k), static_cast<BYTE>(242 - k), static_cast<BYTE>(248 - k / 2)));
    }
    Line(dc, 0, h - 1, w, h - 1, RGB(13, 96, 136));
  } else {
    constexpr COLORREF kGlyph = RGB(13, 96, 136);
    Box(dc, 0, 0, w, h, RGB(159, 192, 208), RGB(236, 242, 248));
    switch (kind) {
      case Picture::kMin:
        Fill(dc, 4, 9, 12, 11, kGlyph);
        break;
      case Picture::kMax:
        Frame(dc, 4, 3, 12, 11, kGlyph);
        Line(dc, 4, 4, 12, 4, kGlyph);
        break;
      case Picture::kRestore:
        Frame(dc, 6, 3, 12, 8, kGlyph);
        Frame(dc, 4, 6, 10, 11, kGlyph);
        break;
      // Only kClose gets here, as the strips took the other branch: two diagonals of seven pixels,
      // from (4,3) to (10,9) and from (11,3) to (5,9).
      default:
        for (int i = 0; i < 7; ++i) {
          Pixel(dc, 4 + i, 3 + i, kGlyph);
          Pixel(dc, 11 - i, 3 + i, kGlyph);
        }
        break;
    }
  }
  // The bitmap must leave this DC before it is returned, because GDI lets a bitmap be selected
  // into one DC at a time.
  SelectObject(dc, old);
  DeleteDC(dc);
  return bitmap;
}

HBITMAP LoadPicture(const std::string& folder, const char* name, Picture kind) {
  HBITMAP bitmap = LoadBitmapFile((folder + "/" + name).c_str());
  return bitmap != nullptr ? bitmap : DefaultPicture(kind);
}

// The negative height asks for the character height without internal leading, so size 12 means
// 12-pixel characters. The caller deletes the font.
HFONT MakeFont(const std::string& face, int size, bool bold, bool italic) {
  return CreateFontA(-size, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, italic ? 1 : 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0,
                     kSwissFamily, face.c_str());
}

}  // namespace

std::string SkinFolder(const std::string& skinRoot, int layout, int skin) {
  return skinRoot + "/" + std::to_string(layout) + "/" + std::to_string(skin);
}

void ResolveSkinNumbers(const std::string& userIni, const std::string& installIni, const std::string& skinRoot,
                        int* layout, int* skin) {
  // The install's number, or 1 without one, becomes the default for the user's lookup: Layout=2 in
  // the install file holds until the user's file has a Layout of its own.
  const int defLayout = static_cast<int>(GetPrivateProfileInt("UI", "Layout", 1, installIni.c_str()));
  const int defSkin = static_cast<int>(GetPrivateProfileInt("UI", "Skin", 1, installIni.c_str()));
  *layout = static_cast<int>(GetPrivateProfileInt("UI", "Layout", defLayout, userIni.c_str()));
  *skin = static_cast<int>(GetPrivateProfileInt("UI", "Skin", defSkin, userIni.c_str()));
  // Opening skin.ini is the existence test. On failure both numbers go to 0 together, so a layout
  // is not paired with a skin from another source.
  std::FILE* probe = std::fopen((SkinFolder(skinRoot, *layout, *skin) + "/skin.ini").c_str(), "rb");
  if (probe == nullptr) {
    *layout = 0;
    *skin = 0;
  } else {
    std::fclose(probe);
  }
}

MenuBarSkin LoadMenuBarSkin(const std::string& folder) {
  MenuBarSkin skin;
  skin.leftTop = LoadPicture(folder, "lefttop.bmp", Picture::kLeft);
  skin.rightTop = LoadPicture(folder, "righttop.bmp", Picture::kRight);
  skin.minNormal = LoadPicture(folder, "minnormal.bmp", Picture::kMin);
  skin.maxNormal = LoadPicture(folder, "maxnormal.bmp", Picture::kMax);
  skin.restoreNormal = LoadPicture(folder, "restorenormal.bmp", Picture::kRestore);
  skin.closeNormal = LoadPicture(folder, "closenormal.bmp", Picture::kClose);
  const std::string ini = folder + "/skin.ini";
  skin.menuText = ReadColour("Color", "MenuText", RGB(0, 0, 0), ini);
  skin.highLightText = ReadColour("Color", "HighLightText", RGB(0, 0, 0), ini);
  skin.hotBackground = ReadColour("Color", "HotBackground", RGB(215, 253, 198), ini);
  skin.ctrlBorder = ReadColour("Color", "CtrlBorder", RGB(0, 0, 0), ini);
  skin.captionText = ReadColour("Color", "CaptionText", RGB(255, 0, 0), ini);
  // The literals are UTF-8 and are converted first, since face names are kept as the GBK bytes
  // that CreateFontA is given.
  skin.fontName = ReadText("Font", "Name", platform::GbkFromQString(QString::fromUtf8("宋体")), ini);
  skin.fontSize = static_cast<int>(GetPrivateProfileInt("Font", "Size", 12, ini.c_str()));
  skin.captionFontName = ReadText("CaptionFont", "Name", platform::GbkFromQString(QString::fromUtf8("隶书")), ini);
  skin.captionFontSize = static_cast<int>(GetPrivateProfileInt("CaptionFont", "Size", 14, ini.c_str()));
  skin.captionFontStyle = static_cast<int>(GetPrivateProfileInt("CaptionFont", "Style", 0, ini.c_str()));
  skin.menuBarMargin = static_cast<int>(GetPrivateProfileInt("UI", "MenuBarMargin", 0, ini.c_str()));
  return skin;
}

// Clearing the handles makes a second call harmless. SetSkin copies handles, not pictures, so a
// bar still using this skin needs another one before it paints again.
void FreeMenuBarSkin(MenuBarSkin& skin) {
  for (HBITMAP* b :
       {&skin.leftTop, &skin.rightTop, &skin.minNormal, &skin.maxNormal, &skin.restoreNormal, &skin.closeNormal}) {
    if (*b != nullptr) DeleteObject(*b);
    *b = nullptr;
  }
}

bool QtMainWindowFrame::IsMaximized() const { return window_->isMaximized(); }

// The native window handle is null until Qt has created the window; the false result then makes
// the bar move the window itself.
bool QtMainWindowFrame::StartSystemMove() {
  QWindow* handle = window_->window()->windowHandle();
  return handle != nullptr && handle->startSystemMove();
}

void QtMainWindowFrame::MoveBy(int dx, int dy) { window_->move(window_->pos() + QPoint(dx, dy)); }

// An empty function brings back the built-in popup.exec path in lButtonDown.
void EMenuBar::SetPopupTracker(PopupTracker t) { tracker() = std::move(t); }

// The item tree is not owned and is read at each layout and paint, so it must outlive the bar's
// use; null gives a bar without titles. The reserve is no limit on the number of titles.
EMenuBar::EMenuBar(TMenuItem* ownerMenu) : menu_(ownerMenu) { rects_.reserve(32); }

// This body runs before the members are destroyed, so the bitmap goes while cacheBits_, the pixels
// under it, still exists. The skin's pictures stay with their owner.
EMenuBar::~EMenuBar() {
  if (cache_ != nullptr) DeleteObject(cache_);
}

void EMenuBar::SetSkin(const MenuBarSkin& skin) {
  skin_ = skin;
  // Zero matches no size that MakeBackground draws, so the picture is drawn anew while the
  // allocated pixels are kept.
  cacheWidth_ = cacheHeight_ = 0;  // re-made at the next paint
  LayoutItems();                   // the skin's margin and font place the titles
}

// Null clears the caption, and longer text is cut to 63 bytes plus the terminator. It may be set
// before the window is created; the first paint then shows it.
void EMenuBar::SetCaption(const char* text) {
  if (text == nullptr) text = "";
  const std::size_t n = std::min<std::size_t>(std::strlen(text), sizeof m_szCaption - 1);
  std::memcpy(m_szCaption, text, n);
  m_szCaption[n] = '\0';
  if (m_hWnd != 0) RedrawNow();
}

// Gives 0 while the bar has no window or no parent, so callers test the result before sending to
// it.
HWND EMenuBar::mainWindow() const {
  // The top-level window the bar sits in, on a panel of it or on it directly.
  HWND window = m_hWnd != 0 ? GetParent(m_hWnd) : 0;
  while (window != 0 && GetParent(window) != 0) window = GetParent(window);
  return window;
}

// A null picture measures 0, which lets the position sums work without a special case.
int EMenuBar::widthOf(HBITMAP bitmap) const {
  SIZE s{0, 0};
  if (bitmap != nullptr) GetBitmapSize(bitmap, &s);
  return s.cx;
}

int EMenuBar::heightOf(HBITMAP bitmap) const {
  SIZE s{0, 0};
  if (bitmap != nullptr) GetBitmapSize(bitmap, &s);
  return s.cy;
}

// The index counts visible items only, the same numbering as rects_: with A, a hidden B and C,
// index 1 is C. Past the end the result is null.
TMenuItem* EMenuBar::visibleItem(int index) const {
  if (menu_ == nullptr) return nullptr;
  for (int i = 0; i < menu_->Count(); ++i) {
    if (!menu_->Item(i)->Visible) continue;
    if (index-- == 0) return menu_->Item(i);
  }
  return nullptr;
}

// Stored item pointers are compared but not followed. Font and margin are not compared, which is
// why SetSkin lays out by itself.
bool EMenuBar::layoutCurrent() const {
  std::size_t n = 0;
  for (int i = 0; menu_ != nullptr && i < menu_->Count(); ++i) {
    const TMenuItem* item = menu_->Item(i);
    if (!item->Visible) continue;
    if (n >= laidOut_.size() || laidOut_[n].item != item || laidOut_[n].caption != item->Caption) return false;
    ++n;
  }
  // Catches items gone from the end: two laid out and one still visible leaves n at 1.
  return n == laidOut_.size();
}

void EMenuBar::layOutIfChanged() {
  if (!layoutCurrent()) LayoutItems();
}

// Rectangles run left to right, so the first one to reach the right picture ends the count. With
// width 800 and a 240-pixel picture the limit is 560: a right edge of 559 fits, 560 does not.
// Later titles are neither drawn nor clickable.
void EMenuBar::countFitting() {
  const int limit = m_nWidth - widthOf(skin_.rightTop);
  fitCount_ = 0;
  for (const RECT& r : rects_) {
    if (r.right >= limit) break;
    ++fitCount_;
  }
}

void EMenuBar::LayoutItems() {
  // The old index may mean another title after this, so callers must look up the hot item again.
  hotItem_ = -1;
  rects_.clear();
  laidOut_.clear();
  if (menu_ == nullptr) {
    fitCount_ = 0;
    return;
  }
  int x = skin_.menuBarMargin;
  // A memory DC is enough for measuring, so titles can be laid out before the window exists.
  HDC dc = CreateCompatibleDC(nullptr);
  HFONT font = MakeFont(skin_.fontName, skin_.fontSize, false, false);
  HGDIOBJ old = SelectObject(dc, font);
  for (int i = 0; i < menu_->Count(); ++i) {
    const TMenuItem* item = menu_->Item(i);
    if (!item->Visible) continue;
    const std::string text = platform::GbkFromQString(item->Caption).substr(0, kMaxItemText);
    RECT calc{0, 0, 0, 0};
    DrawTextA(dc, text.data(), static_cast<int>(text.size()), &calc, DT_CALCRECT | DT_SINGLELINE);
    // The 24 pixels are the padding, 12 on each side of the centred text. With margin 0, texts 40
    // and 30 wide take 0 to 64 and 64 to 118.
    const int right = x + (calc.right - calc.left) + 24;
    rects_.push_back(RECT{x, 2, right, m_nHeight - 2});
    laidOut_.push_back(LaidOut{item, item->Caption});
    x = right;
  }
  SelectObject(dc, old);
  DeleteObject(font);
  DeleteDC(dc);
  countFitting();
  // When paint is what caused this layout, the ValidateRect after it in WndProc clears the
  // request, so no second paint follows.
  if (m_hWnd != 0) InvalidateRect(m_hWnd, nullptr, FALSE);
}

// Title widths do not depend on the bar's size, so only the vertical edges and the fitting count
// change. The background follows at the next paint.
void EMenuBar::Resize(int width, int height) {
  m_nWidth = width;
  m_nHeight = height;
  for (RECT& r : rects_) {
    r.top = 2;
    r.bottom = height - 2;
  }
  countFitting();
}

void EMenuBar::MakeBackground(int width, int height) {
  if (width == cacheWidth_ && height == cacheHeight_ && cache_ != nullptr) return;
  // An empty bar keeps the earlier bitmap and its recorded size.
  if (width < 1 || height < 1) return;
  if (width > allocWidth_ || height > allocHeight_ || cache_ == nullptr) {
    // Only ever grows: a narrower bar reuses the larger pixels.
    if (cache_ != nullptr) DeleteObject(cache_);
    // Each side grows on its own: 800 by 26 followed by 600 by 40 allocates 800 by 40.
    allocWidth_ = std::max(width, allocWidth_);
    allocHeight_ = std::max(height, allocHeight_);
    // Rows are padded to a multiple of four bytes: a width of 5 needs 15 bytes and takes 16.
    const int stride = (allocWidth_ * 3 + 3) & ~3;
    // The bitmap over these bytes was deleted above, because assign may move them.
    cacheBits_.assign(static_cast<std::size_t>(stride) * static_cast<std::size_t>(allocHeight_), 0);
    cache_ = CreateBitmapOverBits(cacheBits_.data(), allocWidth_, allocHeight_, stride);
  }
  cacheWidth_ = width;
  cacheHeight_ = height;
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, cache_);
  const int leftW = widthOf(skin_.leftTop), leftH = heightOf(skin_.leftTop);
  const int rightW = widthOf(skin_.rightTop);
  const int rightX = width - rightW;
  drawBitmap(dc, skin_.leftTop, 0, 0);
  drawBitmap(dc, skin_.rightTop, rightX, 0);
  SelectObject(dc, old);
  DeleteDC(dc);
  // The blend between the pictures, straight in the pixels (rows bottom-up,
  // blue, green, red).
  const int stride = (allocWidth_ * 3 + 3) & ~3;
  const int gap = rightX - leftW;
  // Without a gap there is nothing to blend, and without a left picture there is no colour to
  // start from.
  if (gap <= 0 || leftW <= 0) return;
  for (int y = 0; y < std::min(leftH, allocHeight_); ++y) {
    // Rows are counted from the allocated height, not the drawn one: with 40 rows allocated, y = 0
    // is stored row 39.
    std::uint8_t* row =
        cacheBits_.data() + static_cast<std::size_t>(allocHeight_ - 1 - y) * static_cast<std::size_t>(stride);
    const std::uint8_t* c0 = row + (leftW - 1) * 3;
    const std::uint8_t* c1 = row + rightX * 3;
    const int b0 = c0[0], g0 = c0[1], r0 = c0[2];
    // Without a right picture the end colour equals the start colour, so the left picture's last
    // column is simply carried on.
    const int b1 = rightX < allocWidth_ && rightW > 0 ? c1[0] : b0;
    const int g1 = rightX < allocWidth_ && rightW > 0 ? c1[1] : g0;
    const int r1 = rightX < allocWidth_ && rightW > 0 ? c1[2] : r0;
    // Dividing by gap - 1 lets the last column reach the right colour exactly: from 160 to 560 the
    // span is 399, so t is 0 at x = 160 and 1 at x = 559. A one-pixel gap uses 1 to avoid dividing
    // by zero.
    const double span = gap > 1 ? gap - 1 : 1;
    for (int x = leftW; x < rightX; ++x) {
      const double t = (x - leftW) / span;
      std::uint8_t* p = row + x * 3;
      p[0] = static_cast<std::uint8_t>(b0 - static_cast<int>((b0 - b1) * t));
      p[1] = static_cast<std::uint8_t>(g0 - static_cast<int>((g0 - g1) * t));
      p[2] = static_cast<std::uint8_t>(r0 - static_cast<int>((r0 - r1) * t));
    }
  }
}

void EMenuBar::drawBitmap(HDC dc, HBITMAP bitmap, int x, int y) {
  if (bitmap == nullptr) return;
  HDC source = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(source, bitmap);
  BitBlt(dc, x, y, widthOf(bitmap), heightOf(bitmap), source, 0, 0, SRCCOPY);
  SelectObject(source, old);
  DeleteDC(source);
}

void EMenuBar::paint() {
  layOutIfChanged();  // the picture always shows the titles as they are
  HDC dc = GetDC();
  if (dc == nullptr) return;
  const int w = m_nWidth, h = m_nHeight;
  MakeBackground(w, h);
  if (cache_ != nullptr) {
    HDC memory = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(memory, cache_);
    BitBlt(dc, 0, 0, w, h, memory, 0, 0, SRCCOPY);
    SelectObject(memory, old);
    DeleteDC(memory);
  }
  // Caption buttons, right-aligned with a 2-pixel margin.
  const int closeW = widthOf(skin_.closeNormal), maxW = widthOf(skin_.maxNormal);
  // With 16-pixel buttons and width 800, close starts at 782, maximise at 766 and minimise at 750.
  // lButtonDown repeats this sum, so both must change together.
  const int closeX = w - closeW - 2, maxX = closeX - maxW, minX = maxX - widthOf(skin_.minNormal);
  drawBitmap(dc, skin_.closeNormal, closeX, (h - heightOf(skin_.closeNormal)) / 2);
  HBITMAP middle = mainMaximized() ? skin_.restoreNormal : skin_.maxNormal;
  drawBitmap(dc, middle, maxX, (h - heightOf(middle)) / 2);
  drawBitmap(dc, skin_.minNormal, minX, (h - heightOf(skin_.minNormal)) / 2);

  HFONT font = MakeFont(skin_.fontName, skin_.fontSize, false, false);
  HGDIOBJ oldFont = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  const QString special = QString::fromUtf8("特色功能");
  // Stays 0 when no title is drawn; the caption is then centred over everything left of the right
  // picture.
  int lastRight = 0;
  for (int i = 0; i < fitCount_; ++i) {
    const RECT& r = rects_[static_cast<std::size_t>(i)];
    const TMenuItem* item = visibleItem(i);
    if (item == nullptr) break;
    if (i == hotItem_) {
      HPEN pen = CreatePen(PS_SOLID, 1, skin_.ctrlBorder);
      HBRUSH brush = CreateSolidBrush(skin_.hotBackground);
      HGDIOBJ oldPen = SelectObject(dc, pen);
      HGDIOBJ oldBrush = SelectObject(dc, brush);
      RoundRect(dc, r.left, r.top, r.right, r.bottom, 5, 5);
      SelectObject(dc, oldPen);
      SelectObject(dc, oldBrush);
      DeleteObject(pen);
      DeleteObject(brush);
    }
    // The special title keeps its own colour even while hot.
    const COLORREF colour = item->Caption == special ? skin_.highLightText
                            : i == hotItem_          ? skin_.ctrlBorder
                                                     : skin_.menuText;
    SetTextColor(dc, colour);
    RECT text = r;
    text.top += 1;
    // In tall bars the text is centred in the upper 7/9 of its cell. At bar height 40 the text
    // starts at 3 with 35 rows, cut to 27, so it ends at 30.
    if (text.bottom - text.top >= 32) text.bottom = text.top + (text.bottom - text.top) * 7 / 9;
    const std::string gbk = platform::GbkFromQString(item->Caption).substr(0, kMaxItemText);
    DrawTextA(dc, gbk.data(), static_cast<int>(gbk.size()), &text, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
    lastRight = r.right;
  }
  SelectObject(dc, oldFont);
  DeleteObject(font);

  if (m_szCaption[0] != '\0') {
    HFONT captionFont = MakeFont(skin_.captionFontName, skin_.captionFontSize, (skin_.captionFontStyle & 1) != 0,
                                 (skin_.captionFontStyle & 2) != 0);
    HGDIOBJ old = SelectObject(dc, captionFont);
    const int length = static_cast<int>(std::strlen(m_szCaption));
    SIZE size{0, 0};
    GetTextExtentPoint32A(dc, m_szCaption, length, &size);
    // The caption is centred between the last title and the right picture, or left out when too
    // wide. With width 800, a 240-pixel picture and titles ending at 300, the space is 260, and a
    // caption 100 wide starts at 380.
    const int space = w - widthOf(skin_.rightTop) - lastRight;
    if (size.cx <= space) {
      SetTextColor(dc, skin_.captionText);
      TextOutA(dc, lastRight + (space - size.cx) / 2, (h - size.cy) / 2, m_szCaption, length);
    }
    SelectObject(dc, old);
    DeleteObject(captionFont);
  }
  ReleaseDC(dc);
}

// Right and bottom edges are excluded, so adjoining titles do not share a column. Gives -1 when no
// shown title is hit.
int EMenuBar::itemAt(int x, int y) const {
  for (int i = 0; i < fitCount_; ++i) {
    const RECT& r = rects_[static_cast<std::size_t>(i)];
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return i;
  }
  return -1;
}

// Accepts -1, so callers can pass "no hot item" without a test.
void EMenuBar::invalidateItem(int index) {
  if (index < 0 || index >= static_cast<int>(rects_.size())) return;
  InvalidateRect(m_hWnd, &rects_[static_cast<std::size_t>(index)], FALSE);
}

void EMenuBar::mouseMove(int x, int y, WPARAM keys) {
  // A leave request is used up by one WM_MOUSELEAVE; mouseLeave clears the flag so that the next
  // move asks again.
  if (!tracking_) {
    TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, m_hWnd, 0};
    tracking_ = TrackMouseEvent(&track) != 0;
  }
  // Must come before the comparison, since a new layout resets hotItem_ and renumbers the titles.
  layOutIfChanged();
  const int hot = itemAt(x, y);
  if (hot != hotItem_) {
    invalidateItem(hotItem_);
    invalidateItem(hot);
    hotItem_ = hot;
    // Paints both titles at once, so hotItem_ has to hold its new value by now.
    UpdateWindow(m_hWnd);
  }
  // A start of -1 means no drag. The bar travels with the window, so the pointer returns to the
  // start point in bar coordinates after each step, and the start stays fixed: pressed at x = 100
  // and now at 105, the window moves by 5.
  if ((keys & MK_LBUTTON) != 0 && GetCapture() == m_hWnd && dragStart_.x >= 0 && !mainMaximized() &&
      frame_ != nullptr) {
    frame_->MoveBy(x - dragStart_.x, y - dragStart_.y);
  }
}

void EMenuBar::mouseLeave() {
  tracking_ = false;
  if (hotItem_ < 0) return;
  invalidateItem(hotItem_);
  hotItem_ = -1;
  UpdateWindow(m_hWnd);
}

void EMenuBar::lButtonDown(int x, int y) {
  const int w = m_nWidth;
  const int r = widthOf(skin_.rightTop), m = widthOf(skin_.minNormal), mx = widthOf(skin_.maxNormal),
            c = widthOf(skin_.closeNormal);
  if (x < w - r + 6) {
    // The user aimed at the picture: when the titles changed since it was
    // laid out, the press counts only if the title drawn under the pointer
    // is still the one there.
    const int seen = itemAt(x, y);
    const QString seenCaption = seen >= 0 ? laidOut_[static_cast<std::size_t>(seen)].caption : QString();
    layOutIfChanged();
    if (seen < 0) {
      // Dragging the window by the bar: the window system's own move when
      // it takes it, otherwise the bar moves the window itself.
      if (!mainMaximized() && frame_ != nullptr && frame_->StartSystemMove()) return;
      // The capture keeps moves coming when the pointer leaves the bar; WM_LBUTTONUP releases it
      // and clears the start point.
      SetCapture(m_hWnd);
      dragStart_ = POINT{x, y};
      return;
    }
    const int item = itemAt(x, y);
    TMenuItem* menuItem = item >= 0 ? visibleItem(item) : nullptr;
    if (menuItem == nullptr || menuItem->Caption != seenCaption) {
      UpdateWindow(m_hWnd);  // another title is there now: show it, open nothing
      return;
    }
    hotItem_ = item;
    RedrawNow();
    // Under the title; taken before its handler, which may change the titles.
    RECT bar{};
    GetWindowRect(m_hWnd, &bar);
    const RECT& at = rects_[static_cast<std::size_t>(item)];
    const QPoint screen(bar.left + at.left, bar.top + at.bottom);
    // The item is used again below, so its handler may rename or hide items but must leave this
    // one alive.
    menuItem->Click();  // the program may prepare the submenu here
    QMenu popup;
    // The 1 here and in ClickMenuItemById is the first id; both must agree for an id to lead back
    // to its item. 0 stays free for "nothing chosen".
    BuildPopupMenu(&popup, menuItem, 1);
    int chosen = 0;
    if (tracker()) {
      chosen = tracker()(popup, screen);
    } else {
      QAction* action = popup.exec(screen);
      chosen = action != nullptr ? action->data().toInt() : 0;
    }
    // The highlight is removed before the chosen command runs, so the title does not stay lit
    // during a long one.
    hotItem_ = -1;
    RedrawNow();
    if (chosen > 0) ClickMenuItemById(menuItem, chosen, 1);
    return;
  }
  const HWND main = mainWindow();
  // Tested from right to left with the positions used in paint. Presses in this strip at row 16 or
  // lower are swallowed.
  if (x >= w - 2 - m - mx - c) {
    if (y >= kButtonRow || main == 0) return;
    if (x >= w - 2 - c)
      SendMessage(main, WM_SYSCOMMAND, SC_CLOSE, 0);
    else if (x >= w - 2 - mx - c)
      SendMessage(main, WM_SYSCOMMAND, mainMaximized() ? SC_RESTORE : SC_MAXIMIZE, 0);
    else
      SendMessage(main, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    return;
  }
  // With width 800 and a 240-pixel right picture, e is 560: x from 566 to 638 posts 1 and from 643
  // to 715 posts 0, while the pixels between and after them do nothing.
  const int e = w - r;
  if (main == 0) return;
  if (x >= e + 83 && x < e + 156)
    PostMessage(main, UM_START_SUPPORT, 0, 0);  // the support-service client
  else if (x < e + 79)
    PostMessage(main, UM_START_SUPPORT, 1, 0);  // the trading panel
}

void EMenuBar::lButtonDblClk(int x, int y) {
  const HWND main = mainWindow();
  // This corner is tested first, so it closes the window even where a title lies over it.
  if (x >= 1 && x < 20 && y >= 1 && y < m_nHeight) {
    if (main != 0) SendMessage(main, WM_SYSCOMMAND, SC_CLOSE, 0);
    return;
  }
  // A quick second click on a title (its menu closed again in between) is
  // still a click on the title: it opens the menu.
  if (x < m_nWidth - widthOf(skin_.rightTop) + 6 && itemAt(x, y) >= 0) {
    lButtonDown(x, y);
    return;
  }
  if (main == 0) return;
  if (x < m_nWidth - widthOf(skin_.rightTop) + 7 && itemAt(x, y) < 0)
    SendMessage(main, WM_SYSCOMMAND, mainMaximized() ? SC_RESTORE : SC_MAXIMIZE, 0);
}

LRESULT EMenuBar::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_SIZE:
      Resize(LOWORD(static_cast<std::uintptr_t>(lParam)), HIWORD(static_cast<std::uintptr_t>(lParam)));
      break;
    case WM_PAINT:
      paint();
      // paint draws through GetDC, which leaves the update region as it was; without this call
      // WM_PAINT would keep coming.
      ValidateRect(m_hWnd, nullptr);
      return 0;
    case WM_ERASEBKGND:
      // Reports the background as erased; paint covers it from the cache, which avoids a flash in
      // between.
      return 1;
    case WM_MOUSEMOVE:
      mouseMove(XOf(lParam), YOf(lParam), wParam);
      return 0;
    case WM_MOUSELEAVE:
      mouseLeave();
      return 0;
    case WM_LBUTTONDOWN:
      lButtonDown(XOf(lParam), YOf(lParam));
      return 0;
    case WM_LBUTTONUP:
      if (GetCapture() == m_hWnd) ReleaseCapture();
      dragStart_ = POINT{-1, -1};
      return 0;
    case WM_LBUTTONDBLCLK:
      lButtonDblClk(XOf(lParam), YOf(lParam));
      return 0;
    // Right clicks end here and do not reach the base class.
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
      return 0;
    default:
      break;
  }
  return EWnd::WndProc(msg, wParam, lParam);
}

}  // namespace controls
