#pragma once
// The dressing of the main window: the skinned menu bar on top, the tool bar
// (a column at the left in layout 0, a row under the menu bar in layout 1),
// the status bar at the bottom, and the area left for the page. The bars are
// child widgets of the frame that follow its size; what they show comes from
// the frame through the state callbacks, what the user does goes back through
// the action callbacks. GUI thread only.

#include <QImage>
#include <QRect>
#include <functional>
#include <memory>
#include <string>

#include "app/FrameNeighbours.h"
#include "app/bars/StatusBar.h"
#include "app/bars/ToolBar.h"
#include "app/skin/FrameSkin.h"
#include "controls/EMenuBar.h"

class QWidget;

namespace app {

class ToolBarWidget;
class PageBar;
class StatusBarWidget;

class FrameChrome {
 public:
  FrameChrome(QWidget* frame, HWND frameHandle);
  ~FrameChrome();
  FrameChrome(const FrameChrome&) = delete;
  FrameChrome& operator=(const FrameChrome&) = delete;

  // Lays the bars out for the layout number and loads the skin of the folder.
  void LayoutBars(int layout);
  void LoadSkin(const std::string& folder);
  const FrameSkin& Skin() const { return skin_; }
  int Layout() const { return tools_.layout; }

  // The menu bar over the tree (kept by the caller).
  void SetMenu(controls::TMenuItem* root, const char* caption);
  controls::EMenuBar* MenuBar() { return menuBar_.get(); }
  void RelayoutMenu();

  // The view-dependent tools (which 0 line tool and 分析, 2 the cycle
  // buttons, 3 板块): the menus shown are the caller's; this sets the buttons.
  void ShowChartTools(bool on, int which);
  ToolBarState& ToolState() { return tools_; }
  // Keeps the active view's button down (-1 releases it) and repaints.
  void PressViewTool(int button);

  void SetToolBarVisible(bool on);
  void SetStatusBarVisible(bool on);

  // Where the page goes.
  // The page bar sits between the tool bar and the page: along the top of
  // the page (layout 0) or down its left side (layout 1).
  void SetPageBar(PageBar* bar);
  QRect PageBarRect() const;
  QRect PageArea() const;
  QRect ToolBarRect() const;
  QRect StatusBarRect() const;
  int MenuBarHeight() const;
  // Places every bar for the frame's size.
  void Relayout();

  // Status bar content and repaints (2 index strip, 3 page name,
  // 5 indicator, 6 clock, 7 ticker).
  std::function<StatusBarState()> statusState;
  void RepaintPanel(int panel);
  // The index strip's area of index 0, 1 or 2 alone.
  void RepaintIndexCell(int index);
  int TickerWidth() const;
  // Tool button pressed (index in ToolButtons(), Shift held), status panel
  // double-clicked (2 strip, 1 ticker; x in the panel), the context menu of
  // both bars at a screen point.
  std::function<void(int button, bool shift)> onToolButton;
  std::function<void(int panel, int x)> onStatusDoubleClick;
  std::function<void(QPoint screen)> onBarsContextMenu;
  // The page-name panel asks for the page pop-up at a screen point.
  std::function<void(QPoint screen)> onPageNameMenu;

 private:
  QRect BesideBars() const;
  friend class ToolBarWidget;
  friend class StatusBarWidget;

  QWidget* frame_;
  HWND frameHandle_;
  FrameSkin skin_;
  controls::MenuBarSkin menuSkin_;
  std::unique_ptr<controls::EMenuBar> menuBar_;
  std::unique_ptr<controls::QtMainWindowFrame> windowFrame_;
  ToolBarState tools_;
  ToolButtonHints hints_;
  std::vector<QRect> toolRects_;
  StatusBarPainter statusPainter_;
  ToolBarWidget* toolBar_ = nullptr;
  StatusBarWidget* statusBar_ = nullptr;
  PageBar* pageBar_ = nullptr;
  QObject* resizeWatch_ = nullptr;
  bool toolBarOn_ = true, statusBarOn_ = true;
  int statusHeight_ = 30;
  int menuHeight_ = 26;
};

// The frame's dialogs side with the status bar's repaints and ticker width
// going to the chrome (null chrome: nothing).
class ChromeDialogs : public FrameDialogs {
 public:
  void SetChrome(FrameChrome* chrome) { chrome_ = chrome; }
  // The window the message dialogs belong to (null: none are shown).
  void SetOwner(QWidget* owner) { owner_ = owner; }
  void RepaintPanel(int panel) override {
    if (chrome_ != nullptr) chrome_->RepaintPanel(panel);
  }
  void RepaintIndexCell(int index) override {
    if (chrome_ != nullptr) chrome_->RepaintIndexCell(index);
  }
  int NewsPanelWidth() override { return chrome_ != nullptr ? chrome_->TickerWidth() : 200; }
  // The information-mine window and the server message windows (FrameInfoDialogs.cpp).
  bool InfoMineVisible() override;
  bool InfoMineShows(const STKPTR& instrument, int itemKind) override;
  void InfoMineFillList() override;
  void InfoMineRefreshOpenItem(const STKPTR& instrument, int itemKind) override;
  void InfoMineApplyDisplaySettings() override;
  void ShowSystemMessages() override;
  void ShowDisclaimer() override;
  void ShowUpdateNotice(const char* caption) override;
  void ShowInstantMessage(std::uint32_t kind) override;
  // An open instrument chooser refills its market tree (code tables rebuilt).
  void RefillChooser() override;
  // The current scheme's colours and fonts again, and the views' fonts made
  // from them (the scheme was changed by the configuration tool).
  void ReloadSchemes() override;
  // What clears the frame's index figures for a new trading day; the strip
  // then repaints.
  void SetIndexStripReset(std::function<void()> reset) { resetIndexStrip_ = std::move(reset); }
  void ResetIndexStrip() override;

 private:
  FrameChrome* chrome_ = nullptr;
  QWidget* owner_ = nullptr;
  std::function<void()> resetIndexStrip_;
};

// Where a hint tooltip of the size goes for the cursor (frame client
// coordinates) in a frame of the size: 21 px under the cursor, above it when
// it would pass the bottom, pulled left at the right edge.
QPoint HintPosition(QPoint cursor, QSize tip, QSize frame);

}  // namespace app
