#pragma once
// The page and its views as the commands and the key filter see them: the
// page operations (active view, find, show in linked views, switch), the
// calls on one view and the chart and list operations, each answered by the
// view's own class through the view interface (TMultiViewChild). A ViewId is
// the pane's view object; an id the page does not hold (a pane closed since)
// answers as no view. The trading panel and the dialogs of later parts stay
// the idle stand-ins until their parts replace them. GUI thread only.

#include <functional>
#include <vector>

#include "app/FrameCommandTarget.h"

class TMultiViewChild;

namespace app {

class FramePages;

class PageCommandTarget : public IdleCommandTarget {
 public:
  // `pages` gives the frame's page container (null before it exists).
  explicit PageCommandTarget(std::function<FramePages*()> pages) : pages_(std::move(pages)) {}

  HWND PageWindow() const override;
  void ApplyViewHotkeyCaptions() override;

  ViewId ActiveView() const override;
  std::vector<ViewId> PageViews() const override;
  ViewId MaximisedView() const override;
  void InitViewAttributes(VIEW_ATTR_13* attr, int kind) override;
  ViewId FindView(int kind, bool any) const override;
  int ShowInLinkedViews(const ViewRequest& request, bool maximise) override;
  ViewId SwitchPaneView(const ViewRequest& request) override;

  int Kind(ViewId view) const override;
  HWND Window(ViewId view) const override;
  STKPTR Instrument(ViewId view) const override;
  std::uint32_t Board(ViewId view) const override;
  void ViewCommand(ViewId view, int code, const STKPTR& instrument, std::uint32_t arg,
                   const ViewRequest* request) override;
  void Activate(ViewId view) override;
  void RunViewHandler(ViewId view, ViewHandler handler) override;
  bool NewestHistory(ViewId view, int kind, VIEW_ATTR_13* out) const override;
  void ClearNewestHistoryFlags(ViewId view, int kind) override;
  HWND CaptionStrip(ViewId view) const override;
  void AddToBlock(ViewId view, int blockId) override;

  bool InTickMode(ViewId trend) const override;
  int Period(ViewId kline) const override;
  void SetPeriod(ViewId kline, int period) override;
  void ShowSubPage(ViewId chart, int code) override;
  int SubPage(ViewId chart) const override;
  bool SideDealListExpanded(ViewId chart) const override;
  ExRights Adjustment(ViewId kline) const override;
  void SetAdjustment(ViewId kline, ExRights adjustment) override;
  InstrumentList OwnList(ViewId chartOrF10) const override;

  std::vector<STKPTR> Rows(ViewId list) const override;
  int CurrentGridRow(ViewId list) const override;
  std::vector<std::uint16_t> Tabs(ViewId list) const override;
  void SetTabs(ViewId list, const std::vector<std::uint16_t>& tabs) override;
  void SetCurrentBoard(ViewId list, int board) override;
  void ShowBlockTab(ViewId list, int board) override;
  std::uint32_t ListFlags(ViewId list) const override;
  HWND Grid(ViewId list) const override;
  void SetWheelScrolling(ViewId list) override;
  bool RankingSelection(ViewId ranking, STKPTR* out) const override;

 private:
  // The view an id names when the page holds it, else null.
  TMultiViewChild* View(ViewId id) const;

  std::function<FramePages*()> pages_;
};

}  // namespace app
