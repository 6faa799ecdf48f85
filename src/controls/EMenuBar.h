// EMenuBar: the main window's self-drawn menu bar. It shows the top-level
// items of the main menu as flat text buttons on the skin's background (the
// left picture, the right picture with the caption buttons, and a blend
// between them, kept in a cached bitmap), opens each item's children as a Qt
// popup menu, draws the minimise, maximise/restore and close buttons and the
// caption, lets the user drag the main window by the bar, and offers two hot
// areas in the right picture that post UM_START_SUPPORT to the main window.
// The bar is a child of the main window's menu-bar panel; the main window is
// that panel's parent. GUI thread only.
#pragma once

#include <QPoint>
#include <QString>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "controls/MenuItem.h"
#include "platform/painting/Gdi.h"
#include "platform/windows/EWnd.h"

class QMenu;
class QWidget;

namespace controls {

inline constexpr UINT UM_START_SUPPORT = 2531;

// The skin the bar is drawn with; the main window's skin loader fills it.
struct MenuBarSkin {
  HBITMAP leftTop = nullptr;
  HBITMAP rightTop = nullptr;
  HBITMAP minNormal = nullptr;
  HBITMAP maxNormal = nullptr;
  HBITMAP restoreNormal = nullptr;
  HBITMAP closeNormal = nullptr;
  COLORREF menuText = RGB(0, 0, 0);
  COLORREF highLightText = RGB(0, 0, 0);
  COLORREF hotBackground = RGB(215, 253, 198);
  COLORREF ctrlBorder = RGB(0, 0, 0);
  COLORREF captionText = RGB(255, 0, 0);
  std::string fontName;  // GBK
  int fontSize = 12;
  std::string captionFontName;  // GBK
  int captionFontSize = 14;
  int captionFontStyle = 0;  // bit 0 bold, bit 1 italic
  int menuBarMargin = 0;
};

// Reads a skin folder (its skin.ini and the six pictures). Pictures that are
// missing are drawn in the install's default look, so a bare install shows a
// usable bar. The caller owns the bitmaps (FreeMenuBarSkin).
MenuBarSkin LoadMenuBarSkin(const std::string& folder);
void FreeMenuBarSkin(MenuBarSkin& skin);
// The skin folder of a layout and skin number under the skin root.
std::string SkinFolder(const std::string& skinRoot, int layout, int skin);
// Layout and skin numbers from the user's defui.ini (defaults from the
// install's), both 0 when that skin's skin.ini does not exist.
void ResolveSkinNumbers(const std::string& userIni, const std::string& installIni, const std::string& skinRoot,
                        int* layout, int* skin);

// What the bar needs of the main window's frame beyond messages.
class MainWindowFrame {
 public:
  virtual ~MainWindowFrame() = default;
  virtual bool IsMaximized() const = 0;
  // Hands the drag to the window system; false when it cannot take it.
  virtual bool StartSystemMove() = 0;
  virtual void MoveBy(int dx, int dy) = 0;
};

// The frame of a Qt top-level widget.
class QtMainWindowFrame : public MainWindowFrame {
 public:
  explicit QtMainWindowFrame(QWidget* window) : window_(window) {}
  bool IsMaximized() const override;
  bool StartSystemMove() override;
  void MoveBy(int dx, int dy) override;

 private:
  QWidget* window_;
};

class EMenuBar : public EWnd {
 public:
  // Shows a popup at a screen point with the bar as owner and returns the
  // chosen id (0 for none). Replaceable so that scripted runs can choose.
  using PopupTracker = std::function<int(QMenu& popup, QPoint screen)>;
  static void SetPopupTracker(PopupTracker tracker);

  explicit EMenuBar(TMenuItem* ownerMenu);
  ~EMenuBar() override;

  void SetSkin(const MenuBarSkin& skin);  // drops the cached background, lays the titles out
  void SetFrame(MainWindowFrame* frame) { frame_ = frame; }
  void SetCaption(const char* text);
  const char* Caption() const { return m_szCaption; }

  // Lays the titles out for the menu's visible items as they are now and asks
  // for a new picture. The bar also does it by itself when it finds them
  // changed (shown, hidden, renamed or made anew) at a paint, a move or a press.
  void LayoutItems();
  void Resize(int width, int height);
  // Re-makes the cached background for a size (painting does it on demand).
  void MakeBackground(int width, int height);

  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

  const std::vector<RECT>& ItemRects() const { return rects_; }
  int FitCount() const { return fitCount_; }
  int HotItem() const { return hotItem_; }
  POINT DragStart() const { return dragStart_; }
  HBITMAP Background() const { return cache_; }
  int BackgroundCapacity() const { return allocWidth_; }

 private:
  HWND mainWindow() const;
  bool mainMaximized() const { return frame_ != nullptr && frame_->IsMaximized(); }
  int widthOf(HBITMAP bitmap) const;
  int heightOf(HBITMAP bitmap) const;
  int itemAt(int x, int y) const;
  TMenuItem* visibleItem(int index) const;
  bool layoutCurrent() const;
  void layOutIfChanged();
  void countFitting();
  void paint();
  void drawBitmap(HDC dc, HBITMAP bitmap, int x, int y);
  void invalidateItem(int index);
  void mouseMove(int x, int y, WPARAM keys);
  void mouseLeave();
  void lButtonDown(int x, int y);
  void lButtonDblClk(int x, int y);

  MenuBarSkin skin_;
  TMenuItem* menu_;
  MainWindowFrame* frame_ = nullptr;
  char m_szCaption[64] = {};
  bool tracking_ = false;
  POINT dragStart_{-1, -1};
  int hotItem_ = -1;
  int fitCount_ = 0;
  // Cached background: the size it was drawn for and the size its pixels hold.
  int cacheWidth_ = 0, cacheHeight_ = 0;
  int allocWidth_ = 0, allocHeight_ = 0;
  std::vector<std::uint8_t> cacheBits_;
  HBITMAP cache_ = nullptr;
  std::vector<RECT> rects_;
  // The item of each rectangle when laid out (compared only, it may be gone)
  // and the caption drawn for it.
  struct LaidOut {
    const TMenuItem* item;
    QString caption;
  };
  std::vector<LaidOut> laidOut_;
};

}  // namespace controls
