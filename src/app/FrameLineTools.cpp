/*
 * Ties the main window to the K-line drawing tools: it registers as their host, builds the palette
 * on the first button click, and turns later clicks into palette, tool button and chart state. A
 * chart is reached from the page container's view, through its PaneAdapter, to the pane behind it.
 * The palette stays null until LineBtnClick has run, so the other methods test for it first.
 */
#include "app/FrameLineTools.h"

#include <QEvent>

#include "app/PaneAdapter.h"
#include "app/TMFrame.h"
#include "app/menus/FrameMenus.h"
#include "kline/DrawLine.h"
#include "kline/LineDialogs.h"
#include "kline/TLineToolBox.h"
#include "pages/TMultiViewChild.h"
#include "pages/ViewHistory.h"

namespace app {

namespace {

constexpr int kPaletteRightGap = 204;  // from the main window's right edge
constexpr int kPaletteTop = 52;

// Null for a view of another kind, for one that is not a PaneAdapter, and for a pane that takes no
// drawing tools.
DrawToolTarget* ChartOf(PageView* view) {
  if (view == nullptr || view->Kind() != VIEW_KLINE) return nullptr;
  auto* pane = dynamic_cast<PaneAdapter*>(view);
  return pane != nullptr ? dynamic_cast<DrawToolTarget*>(&pane->Pane()) : nullptr;
}

}  // namespace

FrameLineTools::FrameLineTools(TMFrame& frame) : frame_(frame) {
  frame_.installEventFilter(this);
  SetLineToolHost(this);
  // A new text object asks for its text in the text dialog.
  SetLineTextPrompt([this](TLine& line) { return RunTextLineDialog(frame_.Handle(), line); });
}

FrameLineTools::~FrameLineTools() {
  frame_.removeEventFilter(this);
  // A host registered after this one keeps its place. The text prompt captures this object, so it
  // must not outlive it.
  if (CurrentLineToolHost() == this) SetLineToolHost(nullptr);
  SetLineTextPrompt(nullptr);
}

int FrameLineTools::ChosenTool() const { return frame_.Menus() != nullptr ? frame_.Menus()->LineTool() : chosenTool_; }

// Writes both copies, so that ChosenTool still gives the last tool when the frame has no menus.
void FrameLineTools::SetChosenTool(int tool) {
  if (frame_.Menus() != nullptr) frame_.Menus()->SetLineTool(tool);
  chosenTool_ = tool;
}

DrawToolTarget* FrameLineTools::ActiveChart() {
  return frame_.Pages() != nullptr ? ChartOf(frame_.Pages()->ActiveView()) : nullptr;
}

void FrameLineTools::ForEachChart(const std::function<void(DrawToolTarget&)>& visit) {
  PageWindow* page = frame_.Pages();
  if (page == nullptr) return;
  for (int i = page->ViewCount() - 1; i >= 0; --i)
    if (DrawToolTarget* chart = ChartOf(page->ViewAt(i))) visit(*chart);
}

bool FrameLineTools::PaletteShown() const { return palette_ != nullptr && palette_->isVisible(); }

// The palette's snap setting counts only while the palette is visible; otherwise snapping is on.
bool FrameLineTools::SnapToBars() const { return !PaletteShown() || palette_->Snap(); }

void FrameLineTools::SetLineButton(bool down) {
  if (frame_.Chrome() == nullptr) return;
  frame_.Chrome()->ToolState().lineToolDown = down;
  frame_.Chrome()->Relayout();
}

void FrameLineTools::PaletteClosed() { SetLineButton(false); }

void FrameLineTools::Place() {
  // In a frame 1280 wide the palette's left edge lands at 1280 - 204 = 1076.
  if (palette_) palette_->move(frame_.width() - kPaletteRightGap, kPaletteTop);
}

void FrameLineTools::LineBtnClick() {
  const bool wasShown = PaletteShown();
  if (!palette_) {
    palette_ = std::make_unique<TLineToolBox>(&frame_, *this);
    palette_->hide();
    Place();
  }
  const bool down = !wasShown;
  SetLineButton(down);
  DrawToolTarget* chart = ActiveChart();
  // Tested apart from chart: a K-line view whose pane is no DrawToolTarget still opens the
  // palette, with no chart to tell.
  const bool kline = frame_.Pages() != nullptr && frame_.Pages()->ActiveView() != nullptr &&
                     frame_.Pages()->ActiveView()->Kind() == VIEW_KLINE;
  if (kline && down) {
    Place();
    palette_->show();
    palette_->raise();
    if (chart != nullptr) chart->SetLineToolsChecked(true);
    return;
  }
  palette_->hide();
  palette_->ReleaseToolButton();
  if (chart != nullptr) chart->SetLineToolsChecked(false);
}

void FrameLineTools::ChartOperation(DrawToolTarget& chart, int tool) {
  if (tool == kDeleteAllLinesTool)
    chart.DeleteAllLines();
  else
    chart.SetDrawTool(tool);
}

bool FrameLineTools::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &frame_ && event->type() == QEvent::Resize) Place();
  return QObject::eventFilter(watched, event);
}

// The first call also installs the resize filter and registers the host.
FrameLineTools& TMFrame::LineTools() {
  if (!lineTools_) lineTools_ = std::make_shared<FrameLineTools>(*this);
  return *lineTools_;
}

void TMFrame::LineBtnClick() { LineTools().LineBtnClick(); }

}  // namespace app
