/*
 * Arranges the menu bar, tool bar, status bar and page bar around the main window's page area, and
 * passes clicks on the tool and status bars to callbacks. No rectangle of a bar is stored: each is
 * worked out on request from the frame's size, the skin, the layout and the visibility flags, and
 * the page area is what remains. Methods that change this state call Relayout, which moves the
 * real widgets, and so does a resize of the frame. The two bar widgets read the shared state
 * straight from FrameChrome, so it must outlive them.
 */
#include "app/bars/FrameChrome.h"

#include "app/keys/HotKeyTable.h"
#include "app/pagebar/PageBar.h"
#include "market/UtilSettings.h"
#include "quotes/TChildView.h"

#include <QContextMenuEvent>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QWidget>
#include <algorithm>

#include "controls/KaloTabSet.h"
#include "controls/SkinMenuStyle.h"
#include "platform/files/FileApi.h"
#include "platform/windows/WinMessages.h"
#include "platform/windows/WindowRegistry.h"

namespace app {

namespace {

// Used when the skin folder has no readable lefttop.bmp to take the height from.
constexpr int kDefaultMenuBarHeight = 26;

// Follows the frame's size.
class ResizeWatch : public QObject {
 public:
  ResizeWatch(QWidget* frame, FrameChrome* chrome) : QObject(frame), chrome_(chrome) {
    frame->installEventFilter(this);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    // The event is only observed here and goes on to the frame as usual.
    if (event->type() == QEvent::Resize) chrome_->Relayout();
    return QObject::eventFilter(watched, event);
  }

 private:
  FrameChrome* chrome_;
};

}  // namespace

// The tip goes 21 below the cursor, or above it when it would cross the bottom edge. In a frame
// 400 by 300 with a tip 80 by 20, a cursor at (350, 290) gives y 311, which does not fit and
// becomes 259, and x is pulled back from 350 to 320. Neither coordinate drops below 0.
QPoint HintPosition(QPoint cursor, QSize tip, QSize frame) {
  int x = cursor.x(), y = cursor.y() + 21;
  if (y + tip.height() > frame.height()) y = std::max(0, y - tip.height() - 32);
  if (x + tip.width() > frame.width()) x = std::max(0, frame.width() - tip.width());
  return QPoint(x, y);
}

// The application's hint: at most 63 characters in the tooltip under the
// cursor (a bar's own coordinates), kept inside the frame. Key hints of the
// trade buttons start with '^' and are not shown; an empty hint hides it.
static void ShowFrameHint(QWidget* bar, QPoint at, const QString& text) {
  const QString hint = text.left(63);
  if (hint.isEmpty() || hint.startsWith(QLatin1Char('^'))) return QToolTip::hideText();
  QWidget* frame = bar->parentWidget();
  // The position is worked out in the frame's coordinates because the tip is kept inside the
  // frame, not inside the bar. Its size is an estimate: the text's width plus 8, and a height of
  // 20.
  const QPoint cursor = bar->mapTo(frame, at);
  const QSize tip(QFontMetrics(QToolTip::font()).horizontalAdvance(hint) + 8, 20);
  QToolTip::showText(frame->mapToGlobal(HintPosition(cursor, tip, frame->size())), hint, frame);
}

class ToolBarWidget : public QWidget {
 public:
  ToolBarWidget(QWidget* parent, FrameChrome* chrome) : QWidget(parent), chrome_(chrome) {
    setObjectName("ToolBar1");
    // Without tracking, moves would arrive only while a button is held, and the hot button would
    // not follow the cursor.
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);  // its picture covers it: the frame beneath is not repainted first
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QImage image(size(), QImage::Format_RGB32);
    PaintToolBar(image, chrome_->tools_, chrome_->skin_, chrome_->toolRects_);
    QPainter(this).drawImage(0, 0, image);
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    const int hot = ToolButtonAt(chrome_->toolRects_, e->position().toPoint());
    // Repaints and changes the hint only when the cursor reaches another button or leaves them; -1
    // stands for no button.
    if (hot != chrome_->tools_.hot) {
      chrome_->tools_.hot = hot;
      update();
      ShowHint(hot, e->position().toPoint());
    }
  }
  void leaveEvent(QEvent*) override {
    chrome_->tools_.hot = -1;
    QToolTip::hideText();
    update();
  }
  void mousePressEvent(QMouseEvent* e) override {
    if (e->button() != Qt::LeftButton) return;
    chrome_->tools_.pressed = ToolButtonAt(chrome_->toolRects_, e->position().toPoint());
    update();
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    // The pressed button is remembered and cleared before the callback runs, so the bar is already
    // back to its released state whatever the callback does.
    const int pressed = chrome_->tools_.pressed;
    chrome_->tools_.pressed = -1;
    update();
    // Counts as a click only if the release is over the button that was pressed; sliding off
    // before releasing cancels it. The second argument tells whether Shift was held.
    if (pressed >= 0 && pressed == ToolButtonAt(chrome_->toolRects_, e->position().toPoint()) && chrome_->onToolButton)
      chrome_->onToolButton(pressed, (e->modifiers() & Qt::ShiftModifier) != 0);
  }
  void contextMenuEvent(QContextMenuEvent* e) override {
    if (chrome_->onBarsContextMenu) chrome_->onBarsContextMenu(e->globalPos());
  }

 private:
  void ShowHint(int button, QPoint at) {
    if (button < 0) return QToolTip::hideText();
    ShowFrameHint(this, at, QString::fromStdString(ToolButtonHint(button)));
  }
  FrameChrome* chrome_;
};

class StatusBarWidget : public QWidget {
 public:
  StatusBarWidget(QWidget* parent, FrameChrome* chrome) : QWidget(parent), chrome_(chrome) {
    setObjectName("StatusBar");
    setAttribute(Qt::WA_OpaquePaintEvent);  // its panels tile it: the frame beneath is not repainted first
    setMouseTracking(true);                  // the connection panel's hint
  }
  // Kept between paints, so panels outside the repainted region hold their last picture while one
  // panel is redrawn.
  QImage image;

 protected:
  void paintEvent(QPaintEvent* e) override {
    // A panel's repaint (the ticker every 30 ms, an index's area of the
    // strip) paints and copies that panel or area only.
    chrome_->statusPainter_.Paint(image, width(), height(), State(), e->region());
    QPainter painter(this);
    for (const QRect& r : e->region()) painter.drawImage(r.topLeft(), image, r);
  }
  void mousePressEvent(QMouseEvent* e) override {
    // A left click taken by the page name goes no further; other presses get the default handling.
    if (e->button() == Qt::LeftButton && PageNameMenu(e->position().toPoint())) return;
    QWidget::mousePressEvent(e);
  }
  // Over the connection panel its hint shows what the light means.
  void mouseMoveEvent(QMouseEvent* e) override {
    const QPoint at = e->position().toPoint();
    const bool over = Panels().indicator.contains(at);
    if (over) ShowFrameHint(this, at, QString::fromStdString(State().indicatorHint));
    // Hides the tip only when the cursor has just left the connection panel, not on each move over
    // the rest of the bar.
    if (!over && overIndicator_) QToolTip::hideText();
    overIndicator_ = over;
  }
  void leaveEvent(QEvent*) override {
    if (overIndicator_) QToolTip::hideText();
    overIndicator_ = false;
  }
  void mouseDoubleClickEvent(QMouseEvent* e) override {
    const StatusPanels p = Panels();
    const QPoint at = e->position().toPoint();
    if (!chrome_->onStatusDoubleClick) return;
    // The callback gets 2 for the index strip or 1 for the ticker, with x counted from that
    // panel's left edge. A double click at 130 on a strip that starts at 100 reports 30.
    if (p.strip.contains(at)) chrome_->onStatusDoubleClick(2, at.x() - p.strip.left());
    if (p.ticker.contains(at)) chrome_->onStatusDoubleClick(1, at.x() - p.ticker.left());
  }
  void contextMenuEvent(QContextMenuEvent* e) override {
    if (PageNameMenu(e->pos())) return;
    if (chrome_->onBarsContextMenu) chrome_->onBarsContextMenu(e->globalPos());
  }

 public:
  // Asked afresh on each use, so the bar keeps no copy of the state that could go stale. With no
  // callback set, a default state stands in.
  StatusBarState State() const { return chrome_->statusState ? chrome_->statusState() : StatusBarState{}; }
  // The layout depends on whether the page name is shown, so painting and hit tests both go
  // through here to agree on where the panels are.
  StatusPanels Panels() const { return LayOutStatusPanels(width(), height(), State().pageNameShown); }
  // A click or a context-menu request on the page name opens the page pop-up.
  bool PageNameMenu(QPoint at) {
    const QRect r = Panels().pageName;
    // False tells the caller that the event was not used, so it can go on to its own handling.
    if (!r.contains(at) || !chrome_->onPageNameMenu) return false;
    chrome_->onPageNameMenu(mapToGlobal(PageNameMenuPoint(r)));
    return true;
  }

 private:
  FrameChrome* chrome_;
  bool overIndicator_ = false;
};

FrameChrome::FrameChrome(QWidget* frame, HWND frameHandle) : frame_(frame), frameHandle_(frameHandle) {
  hints_.Relabel(HotKeys());
  toolBar_ = new ToolBarWidget(frame, this);
  statusBar_ = new StatusBarWidget(frame, this);
  statusPainter_.SetSkin(&skin_);
  toolBar_->show();
  statusBar_->show();
  // Created last, because a resize leads to Relayout, which uses both bars without checking them.
  resizeWatch_ = new ResizeWatch(frame, this);
}

FrameChrome::~FrameChrome() {
  // The watcher goes first so that no resize can reach Relayout while the bars are being taken
  // down. The menu bar goes before the skin it was given is freed.
  delete resizeWatch_;
  menuBar_.reset();
  controls::FreeMenuBarSkin(menuSkin_);
  delete toolBar_;
  delete statusBar_;
}

void FrameChrome::LayoutBars(int layout) {
  // Layout 0 puts the tool bar upright at the left edge; any other value counts as 1, a bar across
  // the top under the menu.
  tools_.layout = layout == 0 ? 0 : 1;
  Relayout();
}

void FrameChrome::LoadSkin(const std::string& folder) {
  skin_ = LoadFrameSkin(folder);
  // Every pop-up of the program takes the menu colours of the skin in use.
  controls::SetSkinMenuColours(controls::SkinMenuColours{skin_.menuDark, skin_.menuLight});
  controls::SetTabSetColours(controls::TabSetColours{skin_.tabSet, skin_.tabSetLight, skin_.tabSetCaption,
                                                     skin_.tabSetCol, skin_.tabSetHot, skin_.tabSetHotLight,
                                                     skin_.tabSetHotCaption});
  controls::FreeMenuBarSkin(menuSkin_);
  menuSkin_ = controls::LoadMenuBarSkin(folder);
  // The menu bar was given the old skin, which has just been freed, so it must get the new one
  // here.
  if (menuBar_) menuBar_->SetSkin(menuSkin_);
  const QImage leftTop(QString::fromStdString(platform::ResolvePath(folder + "/lefttop.bmp")));
  menuHeight_ = leftTop.isNull() ? kDefaultMenuBarHeight : leftTop.height();
  statusPainter_.SetSkin(&skin_);
  // A skin that states no status bar height leaves the current one in force.
  if (skin_.statusBarHeight > 0) statusHeight_ = skin_.statusBarHeight;
  Relayout();
  toolBar_->update();
  statusBar_->update();
}

void FrameChrome::SetMenu(controls::TMenuItem* root, const char* caption) {
  menuBar_ = std::make_unique<controls::EMenuBar>(root);
  menuBar_->SetSkin(menuSkin_);
  // Replaced only after the old menu bar is gone, so that bar never outlives the frame object it
  // was given.
  windowFrame_ = std::make_unique<controls::QtMainWindowFrame>(frame_);
  menuBar_->SetFrame(windowFrame_.get());
  if (caption != nullptr) menuBar_->SetCaption(caption);
  // The width is kept at 1 or more, as the frame may not have a size yet.
  menuBar_->Create(0, WS_CHILD | WS_VISIBLE, 0, 0, std::max(1, frame_->width()), MenuBarHeight(), frameHandle_);
  RelayoutMenu();
}

void FrameChrome::RelayoutMenu() {
  if (!menuBar_) return;
  menuBar_->LayoutItems();
  menuBar_->Resize(frame_->width(), MenuBarHeight());
  menuBar_->Refresh();
}

int FrameChrome::MenuBarHeight() const { return menuHeight_; }

void FrameChrome::ShowChartTools(bool on, int which) {
  // Only 0 (the line tool) and 2 (the chart tools) have an effect. Both are part of the state from
  // which LayOutToolButtons computes the button rectangles, so a new layout is needed and not just
  // a repaint.
  if (which == 0) tools_.lineTool = on;
  if (which == 2) tools_.chartTools = on;
  if (which != 0 && which != 2) return;
  Relayout();
  toolBar_->update();
}

void FrameChrome::PressViewTool(int button) {
  if (tools_.viewDown == button) return;
  tools_.viewDown = button;
  if (toolBar_ != nullptr) toolBar_->update();
}

void FrameChrome::SetToolBarVisible(bool on) {
  toolBarOn_ = on;
  Relayout();
}

void FrameChrome::SetStatusBarVisible(bool on) {
  statusBarOn_ = on;
  Relayout();
}

// A null rectangle means the bar is hidden, and Relayout and BesideBars test for that. An upright
// bar stops above the status bar: in a frame 600 high with a menu of 26 and a status bar of 20, it
// starts at 26 and is 554 high.
QRect FrameChrome::ToolBarRect() const {
  if (!toolBarOn_) return QRect();
  const int top = MenuBarHeight();
  const int thick = ToolBarThickness(tools_.layout, skin_);
  const int bottom = StatusBarRect().isNull() ? frame_->height() : StatusBarRect().top();
  if (tools_.layout == 0) return QRect(0, top, thick, std::max(0, bottom - top));
  return QRect(0, top, frame_->width(), thick);
}

QRect FrameChrome::StatusBarRect() const {
  if (!statusBarOn_) return QRect();
  return QRect(0, frame_->height() - statusHeight_, frame_->width(), statusHeight_);
}

// What the menu, tool and status bars leave of the window.
QRect FrameChrome::BesideBars() const {
  const QRect tools = ToolBarRect();
  const QRect status = StatusBarRect();
  int left = 0, top = MenuBarHeight();
  if (!tools.isNull()) {
    if (tools_.layout == 0) {
      // QRect::right() is the last column inside the rectangle, hence the 1: a bar 40 wide at x 0
      // has right() 39, and the free area starts at 40. bottom() works the same way below.
      left = tools.right() + 1;
    } else {
      top = tools.bottom() + 1;
    }
  }
  const int bottom = status.isNull() ? frame_->height() : status.top();
  return QRect(left, top, std::max(0, frame_->width() - left), std::max(0, bottom - top));
}

// The page bar is taken from the left or the top of the free area, according to its own direction.
QRect FrameChrome::PageArea() const {
  QRect area = BesideBars();
  const QRect bar = PageBarRect();
  if (!bar.isNull()) {
    if (pageBar_->Vertical()) {
      area.setLeft(bar.right() + 1);
    } else {
      area.setTop(bar.bottom() + 1);
    }
  }
  return area;
}

void FrameChrome::SetPageBar(PageBar* bar) {
  // The bar is not owned, and the destructor leaves it alone. Passing null takes it out of the
  // layout and gives its space back to the pages.
  pageBar_ = bar;
  if (pageBar_ != nullptr) pageBar_->SetLayout(tools_.layout, skin_);
  Relayout();
}

QRect FrameChrome::PageBarRect() const {
  if (pageBar_ == nullptr) return {};
  // Starts from BesideBars and not from PageArea, because PageArea calls this method and the two
  // would call each other without end.
  const QRect area = BesideBars();
  if (pageBar_->Vertical()) return QRect(area.left(), area.top(), pageBar_->Thickness(), area.height());
  return QRect(area.left(), area.top(), area.width(), pageBar_->Thickness());
}

void FrameChrome::Relayout() {
  // Button rectangles are renewed first, since painting and hit tests in the tool bar read them
  // from toolRects_.
  toolRects_ = LayOutToolButtons(tools_, skin_);
  const QRect tools = ToolBarRect();
  toolBar_->setVisible(!tools.isNull());
  if (!tools.isNull()) toolBar_->setGeometry(tools);
  const QRect status = StatusBarRect();
  statusBar_->setVisible(!status.isNull());
  if (!status.isNull()) statusBar_->setGeometry(status);
  if (pageBar_ != nullptr) {
    // The layout is set before the geometry, because PageBarRect asks the bar for its direction
    // and thickness.
    pageBar_->SetLayout(tools_.layout, skin_);
    pageBar_->setGeometry(PageBarRect());
    pageBar_->show();
    pageBar_->raise();
  }
  // Raised after the page bar, so the tool and status bars lie on top where they meet it.
  toolBar_->raise();
  statusBar_->raise();
  if (menuBar_) {
    menuBar_->Resize(frame_->width(), MenuBarHeight());
    ::MoveWindow(menuBar_->m_hWnd, 0, 0, frame_->width(), MenuBarHeight(), TRUE);
  }
  toolBar_->update();
  statusBar_->update();
}

void FrameChrome::RepaintPanel(int panel) {
  if (!statusBarOn_) return;
  const StatusPanels p = statusBar_->Panels();
  // Panel 7 is the ticker, 5 the connection indicator, 6 the clock and 3 the page name; any other
  // number, such as the 2 from ResetIndexStrip, means the index strip. Only that rectangle is
  // marked for repainting, which keeps the fast ticker cheap.
  const QRect r = panel == 7   ? p.ticker
                  : panel == 5 ? p.indicator
                  : panel == 6 ? p.clock
                  : panel == 3 ? p.pageName
                               : p.strip;
  statusBar_->update(r);
}

void FrameChrome::RepaintIndexCell(int index) {
  if (!statusBarOn_) return;
  statusBar_->update(IndexCellRect(statusBar_->Panels().strip, index));
}

// Taken from the widget's size and not from its visibility, so a hidden status bar still gives the
// width of its last geometry.
int FrameChrome::TickerWidth() const { return statusBar_->Panels().ticker.width(); }

void ChromeDialogs::ReloadSchemes() {
  LoadColorScheme(Settings().scheme);
  LoadFontScheme(Settings().scheme);
  // Comes after both schemes are loaded, so the views build their fonts from the new settings.
  RebuildViewFonts();
}

void ChromeDialogs::ResetIndexStrip() {
  // The callback is optional. The strip is repainted either way, after the reset, so that it shows
  // the new state.
  if (resetIndexStrip_) resetIndexStrip_();
  RepaintPanel(2);
}

}  // namespace app
