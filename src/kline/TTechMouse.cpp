// The K-line view's mouse: the active pane, the time-axis pan, the split
// drag, indicator selection, the range drag (zoom or interval statistics),
// the double click, and drawing, moving and deleting drawn objects with the
// drawn-object menu. Transient pieces (split line, rubber band, objects being
// placed or moved) are drawn in XOR on the window and erased the same way.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "core/PackedTime.h"
#include "formulaui/IndexPane.h"
#include "info/InfoMine.h"
#include "kline/LineRecords.h"
#include "kline/TTechForm.h"
#include "market/TDataIO.h"
#include "market/TMarketData.h"
#include "market/UtilSettings.h"
#include "platform/menus/Menu.h"
#include "platform/painting/Gdi.h"
#include "platform/shell/DialogHost.h"
#include "platform/text/GbkCodec.h"
#include "platform/windows/WinApi.h"
#include "platform/windows/WindowState.h"

namespace {

// Commands of the range menu and the drawn-object menu.
constexpr UINT kRangeZoom = 1;
constexpr UINT kRangeStatistics = 2;
// These numbers overlap those of the range menu, which does no harm because each menu returns its
// choice to its own caller. Zero stays free for a dismissed menu.
constexpr UINT kDeleteLine = 1;
constexpr UINT kDeleteAllLines = 2;
constexpr UINT kLineProperties = 3;
constexpr int kSplitLimit = 32;  // a split line keeps this far from the panes' outer edges

// Pixels from one bar to the next. The value may have a fraction, so callers round down or
// truncate after dividing.
double ZoomPitch(int zoom) { return kZoomBarWidth[zoom] + kZoomBarGap[zoom]; }

// The right and bottom edges are excluded, so adjoining panes do not both claim the row they
// share.
bool Inside(const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

// The window's DC for XOR pieces drawn straight onto the window.
class WindowDc {
 public:
  // The device context lives as long as the object and is released by the destructor; copying is
  // disabled because a copy would release it twice. It can be null, which the drawing routines
  // test.
  explicit WindowDc(HWND w) : window_(w), dc_(GetDC(w)) {}
  ~WindowDc() {
    if (dc_ != nullptr) ReleaseDC(window_, dc_);
  }
  WindowDc(const WindowDc&) = delete;
  WindowDc& operator=(const WindowDc&) = delete;
  HDC get() const { return dc_; }

 private:
  HWND window_;
  HDC dc_;
};

bool IsRegressionKind(int kind) { return kind == kLineRegressionZone || kind == kLineRegressionChannel; }

// Anchors that may lie outside the plot when a new object starts.
bool StartsOutsidePlot(int kind) {
  return kind == kLineExtended || kind == kLineSegment || kind == kLineParallel || kind == kLineGannFan ||
         kind == kLineSpeedResistance;
}

// Kinds the view moves by a full refresh rather than XOR.
bool RefreshedWhileMoved(int kind) {
  // The second test relies on the kinds from kLineText to kLineArrowUpLeft being consecutive.
  // MoveActiveLine uses the same range.
  return kind == kLineGolden || kind == kLinePercent || kind == kLineFibonacciCycle || kind == kLineComplexPercent ||
         (kind >= kLineText && kind <= kLineArrowUpLeft);
}

void ShowInfo(HWND owner, const char* text) {
  MessageBox(owner, text, "提示", MB_OK | MB_ICONINFORMATION | MB_TOPMOST);
}

}  // namespace

// ---------------------------------------------------------------- geometry

int ZoomLevelForRange(int plotWidth, double span) {
  // Pixels available per bar: 800 pixels for 100 bars give 8, and the scan from the top returns
  // the highest level whose pitch is at most 8. An empty span, or one too long for every level,
  // ends at level 0.
  const double wanted = span > 0 ? plotWidth / span : 0;
  for (int z = kZoomLevels - 1; z >= 0; --z)
    if (ZoomPitch(z) <= wanted) return z;
  return 0;
}

int TTechForm::LeftMargin() const {
  const std::uint32_t p = m_Attr.Property;
  // The plot starts at the chart's left edge when the value axis is hidden or stands on the right.
  // BarAt and OnTimeAxis share this, so they agree on where the slots begin.
  return (p & kPropertyNoValueAxis) || (p & kPropertyAxisRight) ? 0 : model_->AxisWidth;
}

// Drawn objects may use the pane up to its title line, so the top is taken from the pane and the
// other three sides from the plot.
RECT TTechForm::LinePlot(int pane) const {
  const RECT plot = PlotRect(pane);
  return RECT{plot.left, model_->PaneRects[pane].top + kPaneTitleHeight, plot.right, plot.bottom};
}

int TTechForm::PaneAt(int x, int y) const {
  for (int i = 0; i < model_->PaneCount; ++i)
    if (Inside(model_->PaneRects[i], x, y)) return i;
  return -1;
}

// Turns a pixel column into a slot of the time axis. With first slot 200, pitch 8 and offset 20,
// floor(2.5) gives slot 202. Columns left of the plot give the first visible slot; the right side
// is not limited, so callers must compare with Axis.Count().
int TTechForm::BarAt(int x) const {
  const KLineModel& m = *model_;
  const int first = static_cast<int>(m.FirstVisibleBar());
  const int offset = x - m.ChartRect.left - LeftMargin();
  if (offset < 0) return first;
  return first + static_cast<int>(std::floor(offset / ZoomPitch(m.ZoomLevel)));
}

bool TTechForm::OnTimeAxis(int x, int y) const {
  const RECT& c = model_->ChartRect;
  const int axis = (m_Attr.Property & kPropertyNoValueAxis) ? 0 : model_->AxisWidth;
  // A right-hand axis shortens the strip here, a left-hand one through LeftMargin, so the corner
  // under the value axis does not start a pan.
  const int right = c.right - ((m_Attr.Property & kPropertyAxisRight) ? axis : 0);
  return y >= c.bottom - kTimeAxisHeight && y < c.bottom && x >= c.left + LeftMargin() && x < right;
}

// Returns the index of the pane below the border, or 0 for none; 0 is free because no border lies
// above the main pane. For a border at row 300 the rows 299 to 301 count: the last row of the
// upper pane and the first two of the lower one.
int TTechForm::SplitAt(int pane, int x, int y) const {
  if (pane < 0) return 0;
  const RECT plot = PlotRect(pane);
  if (x < plot.left || x >= plot.right) return 0;
  const RECT& r = model_->PaneRects[pane];
  if (pane > 0 && y < r.top + 2) return pane;
  if (pane + 1 < model_->PaneCount && y >= r.bottom - 1) return pane + 1;
  return 0;
}

// Hands the object the present scroll, zoom, price range and plot of its pane. Its pixel positions
// depend on these, so this has to run before a layout, a clamp or a draw after the view changed.
void TTechForm::CopyLineGeometry(TLine& line) {
  KLineModel& m = *model_;
  // An object whose pane number lies outside the present panes is drawn with the nearest one's
  // geometry, which keeps the PaneRanges lookups in bounds.
  const int pane = std::clamp(line.context.pane, 0, m.PaneCount - 1);
  const STKNAME* name = m.Instrument;
  CopyChartGeometry(line.context, pane, m.Stock(), m.Axis.Data(), static_cast<int>(m.Axis.Count()), m.Bars,
                    static_cast<int>(m.BarCount), static_cast<int>(m.FirstVisibleBar()),
                    static_cast<int>(m.VisibleBarCount()), LinePlot(pane), PaneRanges[pane][0], PaneRanges[pane][1],
                    kZoomBarWidth[m.ZoomLevel], kZoomBarGap[m.ZoomLevel],
                    name && name->priceDivisor ? name->priceDivisor : 1, name ? name->decimals : 2);
}

// ---------------------------------------------------------------- objects and the file

LineChart TTechForm::LineChartKey() const {
  // The identity under which objects are filed: market folder, code, period and the names of the
  // panes now shown. The pane part follows PaneCount, so when this is called relative to a pane
  // change matters.
  const KLineModel& m = *model_;
  LineChart chart;
  if (m.Instrument != nullptr) {
    chart.code = std::string(CodeOf(*m.Instrument));
    if (TMarketData* market = TDataIO::Market(m.Stock().market)) {
      const MKINFO& info = market->Info();
      // The folder array may be filled to its end without a terminator, so the length is bounded
      // by its size.
      chart.market.assign(info.folder, strnlen(info.folder, sizeof info.folder));
    }
  }
  chart.period = static_cast<std::int32_t>(m.View().period);
  for (int i = 0; i < m.PaneCount; ++i)
    chart.paneNames.emplace_back(m.PaneNames[i], strnlen(m.PaneNames[i], sizeof m.PaneNames[i]));
  return chart;
}

void TTechForm::ReloadLines() {
  mouse_.hotLine = 0;
  if (mouse_.linesUnsaved) {
    // A failed save left objects only here: they go to the file before the list changes.
    LineChart owner = LineChartKey();
    // The model already shows the new chart while the list still belongs to the previous one, so
    // market, code and period come from linesOwner_, recorded when the list was loaded.
    owner.market = linesOwner_.market;
    owner.code = linesOwner_.code;
    owner.period = linesOwner_.period;
    const bool sameChart = owner.market == LineChartKey().market && owner.code == LineChartKey().code &&
                           owner.period == LineChartKey().period;
    // If the chart is the same, its objects are still the current ones. One more save is tried,
    // and if that fails the list is kept rather than replaced by the older file.
    if (sameChart && !SaveLines()) {
      // The list stays as the trader left it; the reference lines still load.
      if (model_->Instrument != nullptr) LoadRefLines();
      return;
    }
    if (!sameChart) {
      // For another chart the objects move to the waiting list together with their owner, so a
      // later save can still file them correctly. The flag then stays set while entries wait.
      unsavedLines_.push_back(UnsavedLines{owner, std::move(lines_)});
      mouse_.linesUnsaved = !SaveUnsavedLines();
    }
  }
  lines_.clear();
  mouse_.lineIndex = 0;
  if (model_->Instrument == nullptr) return;
  LoadRefLines();
  LoadFiledLines();
}

std::vector<LKEEPER> TTechForm::FiledRecords() const {
  // Objects that failed saves hold back are newer than the file: they are
  // read as the save that takes them will write them.
  std::vector<LKEEPER> records = ReadFiledRecords(LineFilePath());
  // Entries are applied in the order they were set aside, so for the same chart a later one
  // replaces an earlier one.
  for (const UnsavedLines& u : unsavedLines_) ReplaceChartRecords(&records, u.chart, u.lines);
  return records;
}

void TTechForm::LoadFiledLines() {
  lines_ = LinesOfRecords(FiledRecords(), LineChartKey());
  // Remembers whose objects the list holds; ReloadLines needs it after the model has moved on to
  // another instrument or period.
  linesOwner_ = LineChartKey();
  mouse_.hotLine = 0;
  mouse_.lineIndex = static_cast<int>(lines_.size());
}

// Adds the filed objects of panes fromPane up to, but not including, toPane. The pane count must
// already be the new one, because LineChartKey supplies the names the records are matched against.
void TTechForm::AddFiledLines(int fromPane, int toPane) {
  if (model_->Instrument == nullptr) return;
  const LineChart chart = LineChartKey();
  std::vector<LKEEPER> records = FiledRecords();
  // Drops the records of other charts and of panes already in the list; without this, objects on
  // the old panes would appear twice.
  std::erase_if(records, [&](const LKEEPER& r) {
    const int pane = chart.PaneOf(r);
    return !chart.Owns(r) || pane < fromPane || pane >= toPane;
  });
  for (auto& line : LinesOfRecords(records, chart)) {
    // The list's limit holds here too; records beyond it are not added to the list.
    if (static_cast<int>(lines_.size()) >= kMaxLines) break;
    lines_.push_back(std::move(line));
  }
  mouse_.hotLine = 0;
  mouse_.lineIndex = static_cast<int>(lines_.size());
}

bool TTechForm::SaveUnsavedLines() {
  // The predicate does the saving: entries that reach the file are removed and the others wait for
  // the next call. The result is true when nothing waits, which includes a list that was empty
  // from the start.
  std::erase_if(unsavedLines_, [](const UnsavedLines& u) { return SaveDrawnLines(LineFilePath(), u.chart, u.lines); });
  return unsavedLines_.empty();
}

bool TTechForm::SaveLines() {
  // Without an instrument there is no chart to file under. The call fails without a message and
  // leaves the unsaved flag as it was.
  if (model_->Instrument == nullptr) return false;
  // Older objects first: the list's own records then replace theirs where both show a pane.
  const bool older = SaveUnsavedLines();
  // The save stands left of &&, so it runs even when an older entry failed. The result is true
  // only if both succeeded.
  const bool saved = SaveDrawnLines(LineFilePath(), LineChartKey(), lines_) && older;
  // Told once per run of failures, not on every drag that saves again.
  if (!saved && !mouse_.linesUnsaved)
    MessageBox(Handle(), "写文件失败，画线无法保存。  ", "错误", MB_ICONWARNING | MB_TOPMOST);
  // Set after the message test above, which compares against the previous result. ReloadLines
  // reads the flag before it replaces the list.
  mouse_.linesUnsaved = !saved;
  return saved;
}

// Takes a pane's objects off the list while keeping them on file. The save therefore comes before
// the removal, the reverse of N7Click, which removes first so that the records go as well.
bool TTechForm::SetAsidePaneLines(int pane) {
  const bool saved = SaveLines();
  if (!saved) {
    // The pane's objects leave the list unsaved: they wait, with the pane's
    // indicator as it is now, for a save that takes them.
    UnsavedLines kept{LineChartKey(), {}};
    // The whole list is copied, not only this pane's objects, and filed under the key taken before
    // the pane changes.
    for (const auto& line : lines_) kept.lines.push_back(std::make_unique<TLine>(*line));
    unsavedLines_.push_back(std::move(kept));
  }
  const auto gone = std::remove_if(lines_.begin(), lines_.end(),
                                   [pane](const std::unique_ptr<TLine>& l) { return l->context.pane == pane; });
  // The objects leave the list whether or not the save succeeded; the return value tells the
  // caller which it was.
  lines_.erase(gone, lines_.end());
  mouse_.lineIndex = static_cast<int>(lines_.size());
  mouse_.hotLine = 0;
  return saved;
}

// The value-axis strip beside a pane, which marks the active one. SelectAndMark tests presses
// against the same rectangle. With the axis hidden it is empty, which the callers' tests exclude.
RECT TTechForm::ActiveFrame(int pane) const {
  const RECT& r = model_->PaneRects[pane];
  const std::uint32_t p = m_Attr.Property;
  const int axis = model_->AxisWidth;
  if (p & kPropertyNoValueAxis) return RECT{};
  if (p & kPropertyAxisRight) return RECT{r.right - axis + 1, r.top + 1, r.right - 1, r.bottom};
  return RECT{r.left, r.top + 1, r.left + axis, r.bottom};
}

void TTechForm::PaintInteractive(HDC dc) {
  const int active = model_->ActivePane;
  // The main pane gets no frame; a frame appears only for an active sub-pane that still exists.
  if (active > 0 && active < model_->PaneCount) {
    const RECT frame = ActiveFrame(active);
    if (frame.right > frame.left) {
      HBRUSH brush = CreateSolidBrush(Settings().colors[14]);
      FrameRect(dc, &frame, brush);
      DeleteObject(brush);
    }
  }
  DrawLines(dc);
}

bool TTechForm::DeleteGrabbedLine() {
  // hotLine is 0 for no object, 1 for one being placed and 2 for one that was grabbed. The index
  // test is needed because an idle index equals the list's size.
  if (mouse_.hotLine != 2 || mouse_.lineIndex >= static_cast<int>(lines_.size())) return false;
  DeleteLine(mouse_.lineIndex);
  SaveLines();
  RenderAndRefresh();
  SetCursorIndex(0);
  return true;
}

void TTechForm::DrawLines(HDC dc) {
  for (auto& line : lines_) {
    if (!line) continue;
    // Done on each paint, so objects follow scrolling, zooming and new price ranges.
    CopyLineGeometry(*line);
    // State 1 is a finished object, whose pixels are worked out anew from its anchors. An object
    // being placed or moved is drawn as its pixels stand, since a new layout would undo the
    // movement.
    if (line->state == 1) {
      line->LayoutAndDraw(dc, line->highlighted != 0);
    } else {
      line->Draw(dc, false);
    }
  }
}

// Changes the list alone and leaves no object active; saving and rendering are left to the
// callers. An index out of range is ignored.
void TTechForm::DeleteLine(int index) {
  if (index < 0 || index >= static_cast<int>(lines_.size())) return;
  lines_.erase(lines_.begin() + index);
  mouse_.lineIndex = static_cast<int>(lines_.size());
  mouse_.hotLine = 0;
}

void TTechForm::SetDrawTool(int kind) {
  mouse_.drawTool = kind;
  SetCursorIndex(kind == -1 ? 0 : 1);
}

// Clears the tool and then tells the palette through the hook, if one is set, so its button can
// follow.
void TTechForm::ReleaseDrawTool() {
  mouse_.drawTool = -1;
  if (drawHooks_.toolReleased) drawHooks_.toolReleased();
}

void TTechForm::SetCursorIndex(int index) {
  // Mouse moves come here constantly, so an unchanged index returns before the window is touched.
  if (mouse_.cursorIndex == index) return;
  mouse_.cursorIndex = index;
  // The order is the code used by the callers: 0 arrow, 1 cross, 2 move, 3 closed hand, 4 split, 5
  // forbidden, 6 pointing hand, 7 horizontal, 8 blank.
  static const Qt::CursorShape shapes[9] = {Qt::ArrowCursor,        Qt::CrossCursor,   Qt::SizeAllCursor,
                                            Qt::ClosedHandCursor,   Qt::SplitVCursor,  Qt::ForbiddenCursor,
                                            Qt::PointingHandCursor, Qt::SizeHorCursor, Qt::BlankCursor};
  setCursor(shapes[std::clamp(index, 0, 8)]);
}

// ---------------------------------------------------------------- mouse down

void TTechForm::FormMouseDown(int button, int x, int y) {
  if (!attached_) return;
  KLineModel& m = *model_;
  Activate();
  FollowSnapSetting();
  const RECT& link = overlayLinkRect_;  // inclusive bounds
  // The width test keeps an empty link rectangle from matching. The link is tried first, so it
  // wins over objects and indicators beneath it.
  if (button == 1 && link.right > link.left && x >= link.left && x <= link.right && y >= link.top && y <= link.bottom) {
    QuickOverlayMenu();
    return;
  }
  if (button != 1) return;
  if (m.Axis.Count() > 0 && OnTimeAxis(x, y)) {
    mouse_.dragging = true;
    mouse_.panAnchor = POINT{x, y};
    return;
  }
  const int pane = PaneAt(x, y);
  if (pane < 0) return;
  // Borders are tried before objects, so a press on a split starts a split drag even where a drawn
  // object crosses it.
  if (const int split = SplitAt(pane, x, y)) {
    BeginSplitDrag(split, x, y);
    return;
  }
  int kind = mouse_.drawTool;
  // These tools place nothing, so the press counts as one without a tool. drawTool itself keeps
  // its value, and PressOnLines still looks there for the delete tool.
  if (kind == kLineDeleteTool || kind == kLineDeleteAllTool || kind == kLineCalendarTool) kind = -1;
  mouse_.newLineKind = kind;
  if (kind == -1 && !lines_.empty() && PressOnLines(x, y)) return;
  // With the list full, a press with a drawing tool falls back to selecting and marking.
  if (kind == -1 || static_cast<int>(lines_.size()) >= kMaxLines) {
    SelectAndMark(pane, x, y);
    return;
  }
  PlaceLine(pane, kind, x, y);
}

bool TTechForm::PressOnLines(int x, int y) {
  WindowDc dc(Handle());
  // The first press looks for an object to grab and a later press, with hotLine at 2, lets go of
  // it. An object that is still being placed is not handled here.
  if (mouse_.hotLine == 0) {
    for (int i = 0; i < static_cast<int>(lines_.size()); ++i) {
      TLine& line = *lines_[i];
      // The part hit is -1 for a miss, the body, or an anchor's index. The first hit in list order
      // wins, also where objects overlap.
      const int part = line.HitTest(x, y);
      if (part == -1) continue;
      mouse_.lineIndex = i;
      if (mouse_.drawTool == kLineDeleteTool) {
        DeleteLine(i);
        SaveLines();
        ReleaseDrawTool();
        RenderAndRefresh();
        SetCursorIndex(0);
        return true;
      }
      // The cross-hair is switched off before the object is grabbed, so the two do not follow the
      // mouse together.
      if (mouse_.crossHair) ToggleCursorMode(false);
      SetCursorIndex(part == kLineBody ? 3 : 6);
      line.currentPart = part;
      line.OnMouseDown(x, y, dc.get());
      mouse_.hotLine = 2;
      update();
      return true;
    }
    return false;
  }
  if (mouse_.hotLine == 2 && mouse_.lineIndex < static_cast<int>(lines_.size())) {
    TLine& line = *lines_[mouse_.lineIndex];
    line.OnMouseDown(x, y, dc.get());
    // Back in state 1 the object has been put down, so its new position is filed and the list has
    // no active object again.
    if (line.state == 1) {
      SaveLines();
      mouse_.lineIndex = static_cast<int>(lines_.size());
      mouse_.hotLine = 0;
    }
    SetCursorIndex(2);
    RenderAndRefresh();
    return true;
  }
  return false;
}

void TTechForm::PlaceLine(int pane, int kind, int x, int y) {
  KLineModel& m = *model_;
  if (IsRegressionKind(kind)) {
    if (pane != 0) {
      ShowInfo(Handle(), "线性回归带和回归通道只能在主图上绘制。  ");
      return;
    }
    const CVxIndex* main = m.PaneIndex[0].get();
    const bool barChart = main && (SameIndicatorName(main->name, "K") || SameIndicatorName(main->name, "BAR") ||
                                   SameIndicatorName(main->name, "TWR"));
    // Regression objects are refused over overlays and on a main pane that does not show K, BAR or
    // TWR.
    if (m.Overlays || !barChart) {
      ShowInfo(Handle(), "线性回归带和回归通道只能在非商品叠加状态下的 K 线、BAR 线和宝塔线上绘制。  ");
      return;
    }
  }
  // An index at the list's end starts a new object; otherwise this press adds to the one begun
  // earlier. With three objects and index 3, the new one becomes entry 3 and the index then points
  // to it.
  const bool fresh = mouse_.lineIndex >= static_cast<int>(lines_.size());
  if (fresh) {
    std::unique_ptr<TLine> line = CreateLineByType(kind);
    if (!line) return;
    line->context.pane = pane;
    lines_.push_back(std::move(line));
    mouse_.lineIndex = static_cast<int>(lines_.size()) - 1;
  }
  TLine& line = *lines_[mouse_.lineIndex];
  if (fresh) line.context.pane = pane;
  CopyLineGeometry(line);
  POINT at{x, y};
  // A true result means the point is outside the plot, which most kinds refuse. A fresh object is
  // then taken off the list again, while one already begun simply waits for another press.
  if (line.ClampToPlot(at, false) && !StartsOutsidePlot(kind)) {
    if (fresh) DeleteLine(mouse_.lineIndex);
    return;
  }
  WindowDc dc(Handle());
  // When the object refuses the point, it is dropped and the tool is given back, so the next press
  // selects again.
  if (!line.OnMouseDown(x, y, dc.get())) {
    DeleteLine(mouse_.lineIndex);
    SetCursorIndex(0);
    ReleaseDrawTool();
    setFocus();
    return;
  }
  mouse_.hotLine = 1;
  // State 1 means the last point is set: the object is filed, and the tool is released after this
  // one object. Otherwise hotLine stays 1, and mouse moves go to MoveActiveLine until the next
  // press.
  if (line.state == 1) {
    ReleaseDrawTool();
    SetCursorIndex(0);
    SaveLines();
    mouse_.lineIndex = static_cast<int>(lines_.size());
    mouse_.hotLine = 0;
    RenderAndRefresh();
  } else {
    SetCursorIndex(1);
    update();
  }
}

void TTechForm::BeginSplitDrag(int split, int x, int y) {
  KLineModel& m = *model_;
  if (mouse_.crossHair) ToggleCursorMode(false);
  // The line may come no closer than 32 px to the outer edges of the two panes.
  const int above = split - 1;
  mouse_.splitTop = m.PaneRects[above].top + kSplitLimit;
  // The maximum keeps the limits in order, as std::clamp requires, when the two panes are too low.
  // Panes from 100 to 150 give 132 and 118, so both limits become 132 and the line cannot move.
  mouse_.splitBottom = std::max(mouse_.splitTop, static_cast<int>(m.PaneRects[split].bottom) - kSplitLimit);
  // The border's index doubles as the flag for a running drag, which works because a border is
  // never 0.
  mouse_.dragKind = split;
  mouse_.crossPoint = POINT{x, std::clamp(y, mouse_.splitTop, mouse_.splitBottom)};
  DrawSplitLine();
}

void TTechForm::DrawSplitLine() {
  WindowDc dc(Handle());
  if (dc.get() == nullptr) return;
  const RECT& c = model_->ChartRect;
  // XOR with this pen turns a pixel of colour 0 into exactly colour 15, and a second pass at the
  // same row restores it. Callers must therefore draw once more before they change crossPoint.y.
  HPEN pen = CreatePen(PS_SOLID, 1, Settings().colors[15] ^ Settings().colors[0]);
  HGDIOBJ old = SelectObject(dc.get(), pen);
  const int rop = SetROP2(dc.get(), R2_XORPEN);
  MoveToEx(dc.get(), c.left, mouse_.crossPoint.y, nullptr);
  LineTo(dc.get(), c.right, mouse_.crossPoint.y);
  SetROP2(dc.get(), rop);
  // The old pen goes back before the deletion, since GDI does not delete a pen that is still
  // selected.
  SelectObject(dc.get(), old);
  DeleteObject(pen);
  update();
}

void TTechForm::DrawMarkRect() {
  // A rectangle without width or height draws nothing and leaves rangeMarked alone, so the flag
  // tells whether there is something to erase.
  if (mouse_.rangeFrom.x == mouse_.rangeTo.x || mouse_.rangeFrom.y == mouse_.rangeTo.y) return;
  WindowDc dc(Handle());
  if (dc.get() == nullptr) return;
  // White in XOR inverts the colours below, and drawing the same corners again brings them back.
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
  HGDIOBJ old = SelectObject(dc.get(), pen);
  const int rop = SetROP2(dc.get(), R2_XORPEN);
  const POINT a = mouse_.rangeFrom, b = mouse_.rangeTo;
  const POINT corners[5] = {{a.x, a.y}, {b.x, a.y}, {b.x, b.y}, {a.x, b.y}, {a.x, a.y}};
  Polyline(dc.get(), corners, 5);
  SetROP2(dc.get(), rop);
  SelectObject(dc.get(), old);
  DeleteObject(pen);
  mouse_.rangeMarked = true;
  update();
}

void TTechForm::SelectAndMark(int pane, int x, int y) {
  KLineModel& m = *model_;
  // Only sub-panes become active by a press; one on the main pane leaves the active pane as it is.
  if (pane > 0 && pane != m.ActivePane) {
    m.ActivePane = pane;
    RenderAndRefresh();  // the frame moves to the new active pane
    // A press that activates a pane on its value axis does nothing more.
    const RECT frame = ActiveFrame(pane);
    if (x >= frame.left && x < frame.right && y >= frame.top && y < frame.bottom) return;
  }
  bool wasSelected = false;
  // Clears a chain and notes whether something was selected, so the render at the end also happens
  // when the press only removed a selection.
  auto clear = [&](CVxIndex* chain) {
    for (CVxIndex* ind = chain; ind != nullptr; ind = ind->next.get()) {
      wasSelected |= ind->selected != 0;
      ind->selected = 0;
    }
  };
  for (int i = 0; i < m.PaneCount; ++i) clear(m.PaneIndex[i].get());
  for (COverlappedStock* node = m.Overlays.get(); node != nullptr; node = node->Next.get()) clear(node->Index.get());
  const RECT plot = PlotRect(pane);
  if (x < plot.left || x >= plot.right) {
    if (wasSelected) RenderAndRefresh();
    return;
  }
  bool selected = false;
  if (y < m.PaneRects[pane].top + kPaneTitleHeight) {
    // A press on a title label selects that label's indicator.
    auto holds = [&](const std::int32_t r[4]) { return r[2] > r[0] && x >= r[0] && x < r[2] && y >= r[1] && y < r[3]; };
    // In arbitrage mode the title belongs to the overlay entry, but the selection is stored on the
    // main indicator, where DeleteSelectedIndicator looks for it.
    if (pane == 0 && m.ShowsArbitrage()) {
      if (m.PaneIndex[0] && holds(m.Overlays->TitleRect)) {
        m.PaneIndex[0]->selected = 1;
        selected = true;
      }
    } else if (pane == 0 && m.Overlays) {
      for (COverlappedStock* node = m.Overlays.get(); node != nullptr && !selected; node = node->Next.get())
        if (node->Index && holds(node->TitleRect)) {
          node->Index->selected = 1;
          selected = true;
        }
    }
    if (!selected) {
      for (CVxIndex* ind = m.PaneIndex[pane].get(); ind != nullptr && !selected; ind = ind->next.get()) {
        if (holds(ind->legendRect)) {
          ind->selected = 1;
          selected = true;
        }
        if (pane == 0 && m.Overlays) break;
      }
    }
  }
  // Below the title the curves themselves are tested, against the window and the range they were
  // drawn with. The first hit in the chain wins.
  if (y >= m.PaneRects[pane].top + kPaneTitleHeight && m.Axis.Count() > 0) {
    const PaneWindow window = ShownWindow();
    for (CVxIndex* ind = m.PaneIndex[pane].get(); ind != nullptr && !selected; ind = ind->next.get()) {
      if (HitTestIndex(ind, POINT{x, y}, plot, window, kZoomBarWidth[m.ZoomLevel], kZoomBarGap[m.ZoomLevel],
                       PaneRanges[pane][0], PaneRanges[pane][1], false)) {
        ind->selected = 1;
        selected = true;
      }
      if (pane == 0 && m.Overlays) break;  // over overlays only the main indicator
    }
    // A range drag starts even when an indicator was hit: a press without movement selects, and
    // one with movement marks an interval.
    mouse_.rangeMarking = true;
    mouse_.rangeMarked = false;
    mouse_.rangeFrom = mouse_.rangeTo = POINT{x, y};
    mouse_.rangeClip = LinePlot(pane);
  }
  // A press that changes no selection does not render, which leaves the picture as it is for the
  // rubber band.
  if (selected || wasSelected) RenderAndRefresh();
}

// ---------------------------------------------------------------- mouse move

// The palette's 自动吸附: anchors snap to bar prices unless the shown
// palette has it unchecked.
void TTechForm::FollowSnapSetting() {
  // Without a palette host the last snap setting remains in force.
  if (const LineToolHost* host = CurrentLineToolHost()) SetLineSnap(host->SnapToBars());
}

// A drag in progress takes the move first, in the order split, pan, range and object. If there is
// none, the cursor and the highlighted object are updated.
void TTechForm::FormMouseMove(int x, int y, bool fromMouse) {
  if (!attached_) return;
  if (mouse_.hotLine != 0) FollowSnapSetting();
  KLineModel& m = *model_;
  mouse_.lastMouse = POINT{x, y};
  if (mouse_.dragKind != 0) {
    // The old line is erased before its row changes and then drawn at the new one; the other order
    // would leave the old line on the window.
    DrawSplitLine();
    mouse_.crossPoint.y = std::clamp(y, mouse_.splitTop, mouse_.splitBottom);
    DrawSplitLine();
    return;
  }
  if (mouse_.dragging) {
    PanBy(x);
    return;
  }
  if (mouse_.rangeMarking) {
    if (mouse_.rangeMarked) DrawMarkRect();
    const RECT& clip = mouse_.rangeClip;
    mouse_.rangeTo = POINT{std::clamp(x, static_cast<int>(clip.left), static_cast<int>(clip.right) - 1),
                           std::clamp(y, static_cast<int>(clip.top), static_cast<int>(clip.bottom) - 1)};
    // The flag is cleared before the new rectangle is drawn. If the mouse is back on the starting
    // row or column, nothing is drawn, and a flag still set would make the next move draw a stray
    // rectangle.
    mouse_.rangeMarked = false;
    DrawMarkRect();
    return;
  }
  if (mouse_.hotLine != 0 && mouse_.lineIndex < static_cast<int>(lines_.size())) {
    MoveActiveLine(x, y);
    return;
  }
  if (fromMouse && mouse_.cursorIndex != 8) SetCursorIndex(0);
  int mode = fromMouse ? 0 : mouse_.cursorIndex;
  const int pane = PaneAt(x, y);
  // The tests follow the order of FormMouseDown, time axis before split, so the cursor shows what
  // a press would do.
  if (m.Axis.Count() > 0 && OnTimeAxis(x, y)) {
    mode = 7;
  } else if (SplitAt(pane, x, y) != 0) {
    mode = 4;
  } else if (mouse_.drawTool != -1 && mouse_.drawTool != kLineDeleteTool) {
    mode = 1;
  } else {
    bool refresh = false, found = false;
    // The loop goes on after the first hit so that highlights on the remaining objects are
    // removed.
    for (auto& line : lines_) {
      const int part = found ? -1 : line->HitTest(x, y);
      if (part == -1) {
        refresh |= line->highlighted != 0;
        line->highlighted = 0;
        continue;
      }
      found = true;
      refresh |= line->highlighted == 0;
      line->highlighted = 1;
      mode = mouse_.drawTool == kLineDeleteTool ? 5 : part == kLineBody ? 2 : 6;
    }
    // Only a change of highlight renders; otherwise each mouse move over an object would redraw
    // the chart.
    if (refresh) RenderAndRefresh();
  }
  SetCursorIndex(mode);
  if (mouse_.crossHair && m.Axis.Count() > 0) {
    const int bar = BarAt(x);
    // -1 stands for no bar, used when the mouse is right of the newest slot.
    m.CursorBar = bar < static_cast<int>(m.Axis.Count()) ? bar : -1;
  }
}

void TTechForm::MoveActiveLine(int x, int y) {
  TLine& line = *lines_[mouse_.lineIndex];
  // Keep the object inside its plot: a whole object by its extreme anchors.
  RECT clip = line.context.plot;
  // For a body drag or a one-anchor kind the box around all anchors is needed, because limiting
  // the pointer alone would let the far end leave the plot.
  if (line.currentPart == kLineBody || line.IsOneAnchorKind()) {
    int minX = line.anchors[0].x, maxX = minX, minY = line.anchors[0].y, maxY = minY;
    for (int i = 1; i < line.anchorCount; ++i) {
      minX = std::min(minX, line.anchors[i].x);
      maxX = std::max(maxX, line.anchors[i].x);
      minY = std::min(minY, line.anchors[i].y);
      maxY = std::max(maxY, line.anchors[i].y);
    }
    if (line.state == 2 && line.dragMode == 2) {
      const POINT g = line.reference;
      // The limits shrink by the distance from the grabbed point to the outer anchors. With
      // anchors at 100 and 180 grabbed at 120 in a plot from 50 to 400, the pointer may go from 70
      // to 339, which puts the far anchor at 399.
      clip.left += g.x - minX;
      clip.right -= maxX - g.x;
      clip.top += g.y - minY;
      clip.bottom -= maxY - g.y;
    }
  }
  // The inner maximum keeps the limits in order when the object is wider than the plot; the
  // pointer is then held at the left limit.
  x = std::clamp(x, static_cast<int>(clip.left),
                 std::max(static_cast<int>(clip.left), static_cast<int>(clip.right) - 1));
  y = std::clamp(y, static_cast<int>(clip.top),
                 std::max(static_cast<int>(clip.top), static_cast<int>(clip.bottom) - 1));
  WindowDc dc(Handle());
  // These kinds change more of the picture than XOR handles, so the object's pixels are moved and
  // the chart is rendered. Text and arrow kinds move as a whole, whichever part was grabbed.
  if (line.state == 2 && RefreshedWhileMoved(line.kind)) {
    if (line.dragMode == 2 || (line.kind >= kLineText && line.kind <= kLineArrowUpLeft)) {
      line.MoveBy(x, y);
    } else {
      // A part number beyond the anchors falls back to the first anchor, which keeps the array
      // access in range.
      LinePoint& p = line.anchors[line.currentPart < line.anchorCount ? line.currentPart : 0];
      p.x = x;
      p.y = y;
      line.Layout(false);
    }
    // The moved object is drawn from its pixels: no re-mapping while it moves.
    RenderAndRefresh();
    return;
  }
  line.OnMouseMove(x, y, dc.get());
  update();
}

// Scrolls by whole bars. ScrollStart -1 means the view follows the newest bar; another value is
// the first visible slot.
void TTechForm::PanBy(int x) {
  KLineModel& m = *model_;
  const int count = static_cast<int>(m.Axis.Count());
  if (count == 0) return;
  const double pitch = ZoomPitch(m.ZoomLevel);
  const int d = x - mouse_.panAnchor.x;
  // Shorter movements do nothing and leave the anchor alone, so they add up until a full bar is
  // reached.
  if (std::abs(d) < pitch) return;
  const int k = static_cast<int>(d / pitch);
  // The first visible slot when the newest bar is in view: the point where following ends and
  // begins again.
  const int newest = static_cast<int>(::FirstVisibleBar(m.PlotWidth(), m.ZoomLevel, m.Axis.Count(), -1));
  bool moved = false;
  if (m.ScrollStart == -1) {
    if (k > 0 && newest != 0) {
      // The first step to the right leaves the following state and fixes the start at the present
      // slot; later steps subtract the bars moved.
      m.ScrollStart = newest;
      // With fewer older slots than the drag asks for, more history is requested. The indicators
      // must be computed again for the longer series.
      if (newest <= k) {
        m.LoadBars(false, false, kHistoryMore);
        m.RecomputeIndicators(nullptr, false);
      }
      if (m.ScrollStart >= static_cast<int>(m.Axis.Count())) m.ScrollStart = -1;
      moved = true;
    }
  } else if (k > 0) {
    if (m.ScrollStart != 0) {
      // Stops at the oldest slot loaded.
      m.ScrollStart = std::max(0, m.ScrollStart - k);
      moved = true;
    }
  } else {
    // k is not positive here, so subtracting moves forward. With newest at 500, a start of 498 and
    // k at -3 give 501, which is past it, and the view follows the newest bar again.
    m.ScrollStart -= k;
    if (m.ScrollStart >= newest) m.ScrollStart = -1;
    moved = true;
  }
  // The anchor moves by whole bars only, and the rest counts for the next move: at pitch 8, a drag
  // of 21 gives k 2 and advance 16, leaving 5. A pitch below one pixel can give advance 0, and the
  // anchor then jumps to the mouse.
  const int advance = static_cast<int>(k * pitch);
  mouse_.panAnchor.x = advance != 0 ? mouse_.panAnchor.x + advance : x;
  if (moved) RenderAndRefresh();
}

// ---------------------------------------------------------------- mouse up

void TTechForm::FormMouseUp(int button, int x, int y) {
  (void)button;
  if (!attached_) return;
  KLineModel& m = *model_;
  if (mouse_.dragKind != 0) {
    // Erases the XOR line before crossPoint is reset.
    DrawSplitLine();
    const int split = mouse_.dragKind;
    const int row = mouse_.crossPoint.y;
    // The two panes share the border row, so both edges must take the same value. The ratios are
    // then derived from the rectangles, which keeps the new split through later layouts.
    m.PaneRects[split - 1].bottom = row;
    m.PaneRects[split].top = row;
    m.UpdatePaneRatios();
    mouse_.dragKind = 0;
    mouse_.crossPoint = POINT{-1, -1};
    RenderAndRefresh();
    return;
  }
  if (mouse_.dragging) {
    mouse_.dragging = false;
    mouse_.panAnchor = POINT{-1, -1};
    RenderAndRefresh();
    return;
  }
  if (!mouse_.rangeMarking) return;
  mouse_.rangeMarking = false;
  const double pitch = ZoomPitch(m.ZoomLevel);
  // The width in bars is measured at the release point itself, which may lie outside the clipped
  // rectangle.
  const double span = std::abs(mouse_.rangeFrom.x - x) / pitch;
  // Zoom is preset because the menu appears only for a marked range of more than four bars. A
  // shorter drag reaches the second branch below, which just erases the rectangle.
  UINT command = kRangeZoom;
  if (mouse_.rangeMarked && span > 4) {
    HMENU menu = CreatePopupMenu();
    AppendMenuA(menu, MF_STRING, kRangeZoom, platform::GBK("区间放大 (&Z)").c_str());
    if (!m.Overlays) AppendMenuA(menu, MF_STRING, kRangeStatistics, platform::GBK("区间统计 (&S)").c_str());
    POINT at = mouse_.rangeTo;
    ClientToScreen(Handle(), &at);
    command = static_cast<UINT>(TrackPopupMenu(menu, TPM_RETURNCMD, at.x, at.y, 0, Handle(), nullptr));
    DestroyMenu(menu);
  }
  if (command == kRangeZoom && span > 4) {
    ZoomToRange(std::min<int>(mouse_.rangeFrom.x, x), span);
  } else if (command == kRangeZoom) {
    if (mouse_.rangeMarked) DrawMarkRect();
  } else if (command == kRangeStatistics && drawHooks_.rangeStatistics) {
    const int last = static_cast<int>(m.Axis.Count()) - 1;
    // The ends are ordered first, so a drag to the left works too, and then limited to the newest
    // slot, as BarAt does not limit the right side.
    const int a = std::min(BarAt(std::min<int>(mouse_.rangeFrom.x, x)), last);
    const int b = std::min(BarAt(std::max<int>(mouse_.rangeFrom.x, x)), last);
    if (a >= 0 && b >= 0) drawHooks_.rangeStatistics(m.Axis.Data()[a], m.Axis.Data()[b]);
    RenderAndRefresh();
  } else {
    // A dismissed menu returns 0 and lands here; the render removes the rectangle.
    RenderAndRefresh();
  }
  mouse_.rangeMarked = false;
}

void TTechForm::ZoomToRange(int leftX, double span) {
  KLineModel& m = *model_;
  // Must be read before the zoom changes, since BarAt converts pixels with the present zoom level
  // and start.
  const int left = BarAt(leftX);
  m.SetZoomLevel(ZoomLevelForRange(m.PlotWidth(), span));
  const int newest = static_cast<int>(::FirstVisibleBar(m.PlotWidth(), m.ZoomLevel, m.Axis.Count(), -1));
  // A range that begins at or after the newest start position gives -1, so the view goes on
  // following new bars.
  m.ScrollStart = left < newest ? left : -1;
  RenderAndRefresh();
}

// ---------------------------------------------------------------- double click and cursor mode

void TTechForm::OnDoubleClick(WPARAM /*keys*/, POINT p) {
  KLineModel& m = *model_;
  if (!attached_ || m.Axis.Count() == 0) return;
  const RECT& main = m.PaneRects[0];
  // Outside the main pane's rows the double click maximises a sub-pane or undoes that; inside, it
  // opens an information item or toggles the cross-hair.
  if (p.y < main.top || p.y >= main.bottom) {
    if (!mouse_.subPaneMaximized) {
      int pane = -1;
      for (int i = 1; i < m.PaneCount; ++i)
        if (p.y >= m.PaneRects[i].top && p.y < m.PaneRects[i].bottom) pane = i;
      // The ratios are saved first, as the next double click restores them. With 0.6 for the main
      // pane and 0.2 for each of two sub-panes, the clicked one gets 0.4 and the other 0.
      std::copy(m.PaneRatios, m.PaneRatios + kMaxPanes, m.SavedPaneRatios);
      for (int i = 1; i < m.PaneCount; ++i) m.PaneRatios[i] = 0;
      if (pane > 0) m.PaneRatios[pane] = 1 - m.PaneRatios[0];
      mouse_.subPaneMaximized = true;
    } else {
      std::copy(m.SavedPaneRatios, m.SavedPaneRatios + kMaxPanes, m.PaneRatios);
      mouse_.subPaneMaximized = false;
    }
    m.LayoutPanes();
    RenderAndRefresh();
    return;
  }
  // On the information-mine strip under the main title: the item near the bar
  // opens in the information-mine window.
  const int bar = BarAt(p.x);
  std::uint32_t from = 0, to = 0;
  if (bar >= 0 && bar < static_cast<int>(m.Axis.Count()) && InInfoMineStrip(p.y) && MarkRangeAt(bar, &from, &to)) {
    const int k = FindInfoMineRecord(infoMine_, PackedToYmd(from), PackedToYmd(to));
    // If no record matches the marked bar's dates, the double click falls through and toggles the
    // cross-hair.
    if (k >= 0) {
      info::ShowInfoMine(window(), 2, infoMine_[k].entry, m_Attr.instrument);
      return;
    }
  }
  ToggleCursorMode(!mouse_.crossHair);
}

void TTechForm::ToggleCursorMode(bool on) {
  KLineModel& m = *model_;
  // The state is held twice, here and in CrossHairEnabled, so changes must go through this method
  // to keep the two equal.
  mouse_.crossHair = on;
  CrossHairEnabled = on ? 1 : 0;
  if (!on) {
    HideCrossHair();
    m.CursorBar = -1;
    return;
  }
  // The cross-hair starts at the last known mouse position, so it has a place before the next move
  // arrives.
  const int bar = BarAt(mouse_.lastMouse.x);
  m.CursorBar = bar < static_cast<int>(m.Axis.Count()) ? bar : -1;
  mouse_.crossPoint = mouse_.lastMouse;
}

// ---------------------------------------------------------------- the drawn-object menu

void TTechForm::FormContextPopup(int x, int y) {
  for (int i = 0; i < static_cast<int>(lines_.size()); ++i) {
    if (lines_[i]->HitTest(x, y) == -1) continue;
    // The handlers below find their object through menuTag and check it against the list again.
    mouse_.menuTag = i;
    HMENU menu = CreatePopupMenu();
    AppendMenuA(menu, MF_STRING, kDeleteLine, platform::GBK("删除画线(&E)").c_str());
    AppendMenuA(menu, MF_STRING, kDeleteAllLines, platform::GBK("全部删除(&A)").c_str());
    AppendMenuA(menu, MF_STRING, kLineProperties, platform::GBK("画线属性(&P)").c_str());
    POINT at{x, y};
    ClientToScreen(Handle(), &at);
    const auto command = static_cast<UINT>(TrackPopupMenu(menu, TPM_RETURNCMD, at.x, at.y, 0, Handle(), nullptr));
    DestroyMenu(menu);
    // A dismissed menu returns 0, which matches none of the three commands.
    if (command == kDeleteLine) DelLineClick();
    if (command == kDeleteAllLines) A1Click();
    if (command == kLineProperties) N35Click();
    return;
  }
  POINT at{x, y};
  // PopupMenuAt expects screen coordinates, whereas the hit test above works with client ones.
  ClientToScreen(Handle(), &at);
  PopupMenuAt(at.x, at.y);
}

void TTechForm::DelLineClick() {
  if (mouse_.menuTag < 0 || mouse_.menuTag >= static_cast<int>(lines_.size())) return;
  DeleteLine(mouse_.menuTag);
  SaveLines();
  RenderAndRefresh();
  SetCursorIndex(0);
}

// Clears the chart without asking; A1Click puts the question first. It also works on a view that
// is not attached, which then only skips the render.
void TTechForm::DeleteAllLines() {
  lines_.clear();
  mouse_.lineIndex = 0;
  mouse_.hotLine = 0;
  SaveLines();
  if (attached_) RenderAndRefresh();
  SetCursorIndex(0);
}

void TTechForm::SetTimeProjection(bool on) {
  // Stored even when the view is not attached, so the next render uses it.
  timeProjection_ = on;
  if (attached_) RenderAndRefresh();
}

void TTechForm::A1Click() {
  if (MessageBox(Handle(), "删除该品种当前周期上的所有自画线吗？  ", "确认", MB_YESNO | MB_ICONQUESTION | MB_TOPMOST) !=
      IDYES)
    return;
  lines_.clear();
  mouse_.lineIndex = 0;
  mouse_.hotLine = 0;
  SaveLines();
  RenderAndRefresh();
  SetCursorIndex(0);
}

void TTechForm::N35Click() {
  KLineModel& m = *model_;
  if (mouse_.menuTag < 0 || mouse_.menuTag >= static_cast<int>(lines_.size()) || m.Axis.Count() == 0) return;
  if (!drawHooks_.editProperties) return;
  TLine& line = *lines_[mouse_.menuTag];
  // The dialog edits a copy, so a refusal leaves the object as it was.
  DrawnLineValues props;
  props.colour = line.colour;
  props.anchorCount = line.anchorCount;
  for (int i = 0; i < line.anchorCount; ++i) {
    props.time[i] = line.anchors[i].time;
    props.price[i] = line.anchors[i].price;
  }
  if (!drawHooks_.editProperties(props)) return;
  line.colour = props.colour;
  const std::uint32_t* times = m.Axis.Data();
  const std::uint32_t count = m.Axis.Count();
  for (int i = 0; i < line.anchorCount; ++i) {
    std::uint32_t t = props.time[i];
    // Day-based bars are compared by date alone, so a time of day in the edited value is masked
    // off before the search.
    if (m.IsDayPeriod()) t &= kPackedDateMask;
    // The first bar at or after the edited time, the last bar when none is.
    const std::uint32_t slot = std::min(LowerBoundTime(times, count, t), count - 1);
    // The anchor takes the time of an existing slot, not the one entered: a time between two bars
    // becomes the later bar's.
    line.anchors[i].time = times[slot];
    line.anchors[i].price = props.price[i];
    // Time and price are the lasting values. The pixels are worked out from them again here, with
    // fresh geometry, so the object is consistent before the save and the render.
    CopyLineGeometry(line);
    LineToScreen(line.anchors[i], line.context);
  }
  SaveLines();
  RenderAndRefresh();
  SetCursorIndex(0);
}
