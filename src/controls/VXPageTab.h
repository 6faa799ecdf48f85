// TVXPageTab: a one-row strip of slanted title tabs with a scroll button at
// each end (the news view's search and branch strips). Inactive titles are
// trapezoids in the button colour, the active one is drawn over them in the
// active colours; the title just before the first visible one shows as a thin
// wedge at the left edge. Titles that do not fit are reached with the scroll
// buttons or the left and right arrow keys. GUI thread only.
#pragma once

#include <QFont>
#include <QStringList>
#include <QWidget>
#include <array>
#include <functional>

#include "controls/XPControl.h"

namespace controls {

using TTitleChangeEvent = std::function<void(TObject* sender, int index)>;

class TVXPageTab : public XPControl<QWidget> {
 public:
  // Titles beyond this count are not kept: the per-title widths and
  // rectangles have room for this many.
  static constexpr int kMaxTitles = 128;
  enum class SpinButton { kNone, kLeft, kRight };

  explicit TVXPageTab(QWidget* owner = nullptr);

  COLORREF Color() const { return color_; }
  void SetColor(COLORREF colour);
  const QFont& Font() const { return font_; }
  void SetFont(const QFont* font);
  void SetFontColor(COLORREF colour);
  COLORREF FontColor() const { return fontColor_; }
  COLORREF ActiveFontColor() const { return activeFontColor_; }
  void SetActiveFontColor(COLORREF colour);
  COLORREF BorderColor() const { return borderColor_; }
  void SetBorderColor(COLORREF colour);
  COLORREF ArrowColor() const { return arrowColor_; }
  void SetArrowColor(COLORREF colour);
  COLORREF ButtonColor() const { return buttonColor_; }
  void SetButtonColor(COLORREF colour);
  COLORREF ActiveButtonColor() const { return activeButtonColor_; }
  void SetActiveButtonColor(COLORREF colour);
  int Slope() const { return slope_; }
  void SetSlope(int slope);

  const QStringList& Titles() const { return titles_; }
  // Replaces the titles (only the first kMaxTitles are kept); ignored when null.
  void SetTitles(const QStringList* titles);
  void ClearTitle();
  // Ignored when the text is null or the strip is full.
  void AddTitle(const QString* text);
  void SetActiveTabItem(int index);

  TTitleChangeEvent OnTitleChange;
  // The owner's context menu for the strip: shown on a right click (at the
  // client point), and its shortcuts tried on a key pressed with Ctrl while
  // the strip has the focus (true when the key was one of them).
  std::function<void(TObject* sender, int x, int y)> OnPopupMenu;
  std::function<bool(TObject* sender, WPARAM key)> OnShortCut;

  int FirstVisible() const { return first_; }
  int VisibleEnd() const { return end_; }
  int ActiveIndex() const { return active_; }
  SpinButton PressedButton() const { return pressed_; }
  RECT TitleRect(int index) const { return rects_[static_cast<std::size_t>(index)]; }
  int TitleWidth(int index) const { return widths_[static_cast<std::size_t>(index)]; }
  // The font's character height in pixels (the scroll buttons' width).
  int CharHeight() const;

  // Re-measures the titles and lays out the visible range.
  void CalculateTitlesWidth();
  void CalculateTabRects();

  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

 protected:
  bool SelfPainted() const override { return true; }
  void PaintControl(HDC dc) override;

 private:
  int rightEdge() const { return width() - CharHeight(); }
  void scrollIntoViewAsLast(int index);
  void redo();
  void paintSpinButtons(HDC dc);
  void paintTitles(HDC dc);
  void paintActiveTitle(HDC dc);
  void drawQuad(HDC dc, const RECT& r, COLORREF pen, COLORREF brush);
  void drawTitleText(HDC dc, int index, int x, COLORREF colour, bool centred = false);
  bool shownWhole(int index) const;
  void mouseDown(int x, int y);
  void keyDown(WPARAM key);

  COLORREF color_;
  QFont font_;
  COLORREF fontColor_ = RGB(255, 255, 255);
  COLORREF activeFontColor_ = RGB(0, 0, 255);
  COLORREF borderColor_ = RGB(128, 128, 128);
  COLORREF arrowColor_ = RGB(0, 0, 0);
  COLORREF buttonColor_ = RGB(192, 192, 192);
  COLORREF activeButtonColor_ = RGB(0, 0, 0);
  int slope_ = 4;
  QStringList titles_;
  std::array<int, kMaxTitles> widths_{};
  std::array<RECT, kMaxTitles> rects_{};
  int first_ = 0;
  int end_ = 0;
  int active_ = 0;
  SpinButton pressed_ = SpinButton::kNone;
};

// A colour moved toward white (lighter) or black by a percentage (clamped
// to 0..100), channel by channel in integers.
COLORREF AdjustColorPercent(COLORREF colour, int percent, bool lighter);

}  // namespace controls
