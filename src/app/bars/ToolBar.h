#pragma once
// The main window's tool bar: its buttons in order, which of them show for
// the bar's layout and the active view, where they stand, and the owner
// drawing (a vertical blend, hot frames and the skin's glyph strip).

#include <QImage>
#include <QRect>
#include <string>
#include <vector>

#include "app/keys/HotkeyCaptions.h"

#include "app/skin/FrameSkin.h"

namespace app {

enum class ToolAction {
  kBack,
  kTrend,
  kKLine,
  kStartPage,
  kNews,        // command 44
  kBackground,  // command 46
  kRefresh,
  kZoomIn,
  kZoomOut,
  kNextScheme,
  kNextPage,
  kLineTool,
  kAlarmList,
  kSupport,
  kTrade,
  kSeparator,
  kReport,
  kCycle,  // period code in the button's tag
};

struct ToolButtonDef {
  const char* name;
  const char* hint;  // UTF-8
  ToolAction action;
  int tag;
};

// The buttons in bar order; the glyph of a button is its index here.
const std::vector<ToolButtonDef>& ToolButtons();

// The bar's layout number and the view-dependent switches.
struct ToolBarState {
  int layout = 1;           // 0 at the left (one column), 1 on top (one row)
  bool lineTool = false;    // K-line view active
  bool chartTools = false;  // trend, K-line or quote list active
  bool lineToolDown = false;
  bool tradeDown = false;
  int hot = -1;       // button under the mouse
  int pressed = -1;   // button held down
  int viewDown = -1;  // the active view's 报价 or period button, kept down
};

// The button of a name ("CycleReport"), and that of a chart period (1-14);
// -1 none.
int ToolButtonNamed(const char* name);

// The hint a button shows now: its own, with the key the hot keys last gave
// it for the buttons that carry one ("新闻 F9").
std::string ToolButtonHint(int button);
// Keeps the buttons' key hints with the hot keys while it lives.
class ToolButtonHints : public HotkeyCaptionHolder {
 public:
  void SetHotkeyCaption(const char* format, const std::string& caption) override;
};
int PeriodToolButton(int period);

// Whether button i shows in the state.
bool ToolButtonVisible(int i, const ToolBarState& s);
// The button rectangles (empty for hidden buttons) in a bar of the width
// and height.
std::vector<QRect> LayOutToolButtons(const ToolBarState& s, const FrameSkin& skin);
// The bar's size for the layout: the width of the left column or the
// height of the top row.
int ToolBarThickness(int layout, const FrameSkin& skin);
// The button at a point, or -1.
int ToolButtonAt(const std::vector<QRect>& rects, QPoint p);

// Paints the bar: the blend from ToolBarTop to ToolBarBottom, then every
// visible button that fits in the bar's width.
void PaintToolBar(QImage& out, const ToolBarState& s, const FrameSkin& skin, const std::vector<QRect>& rects);
// The blend alone (one row of one colour per y).
void PaintVerticalBlend(QImage& out, const QRect& r, QColor top, QColor bottom);

}  // namespace app
