// TMultiViewChild: the pane base every view of a page derives from, and the
// view interface the page, the main window and the engines call on any view.
// A pane of kind 0 is a blank pane: a hint and the pane menu. The pane's
// history and pane data belong to the pane position: the page hands them
// from view to view and frees them when the pane closes. GUI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/EArray.h"
#include "market/STKPTR.h"
#include "pages/LinkedViews.h"
#include "pages/PageFile.h"
#include "pages/PageRecords.h"
#include "pages/PaneTree.h"
#include "pages/ViewHistory.h"
#include "pages/ViewRequest.h"
#include "platform/windows/TForm.h"

class TMultiViewMain;
class TMVCmdBox;

class TMultiViewChild : public platform::TForm, public PaneView, public PageViewRef {
 public:
  // Null data or history: defaults are made and owned by the pane position.
  TMultiViewChild(TMultiViewMain* page, MVCDATA_12* data, ViewHistory* history, PaneNode* node);
  ~TMultiViewChild() override;

  // ---- The view interface ----
  virtual int HandleCommand(int code, STKPTR instrument, int arg1, std::intptr_t arg2);
  virtual void Print() {}
  virtual void Attach() {}
  virtual void ApplyDisplaySettings();
  virtual void AddWatchedStocks(EArray<STKMS>* /*list*/) {}
  virtual void Activated() {}
  virtual void Deactivated() {}
  virtual void ApplyHotkeyCaptions() {}
  virtual void SyncTradeContract();
  virtual void UpdateFrameTools();

  // ---- What the page asks of particular kinds ----
  // State only the view holds (reference lines, parameters, overlays, pane
  // heights, side panel, current row), written into the pane data.
  virtual void CollectLiveState(MVCDATA_12* /*data*/) {}
  virtual bool TickMode() const { return (m_Attr.flags & kTrendTickFlag) != 0; }
  virtual void ToggleTrendMode() {}  // trend views: tick <-> minute
  virtual void ShowHistoryDate(uint32_t /*day*/) {}
  virtual void StepKey(int /*vk*/) {}  // a key with Shift through the view's key handler

  // ---- What the main window, its hub and its commands ask of particular
  // kinds. A kind answers those it knows; the base answers as a view that
  // has none of them ("no such view"). See src/pages/README.md.
  virtual void Call(ViewCall /*call*/, std::int64_t /*arg*/) {}
  virtual void RunHandler(ViewHandler /*handler*/) {}
  // News views: the type filter (0 all), the article file shown ("" none)
  // and a line put at the top of the headline list.
  virtual uint32_t NewsFilter() const { return 0; }
  virtual std::string ArticleFile() const { return {}; }
  virtual void InsertHeadline(const std::string& /*line*/, uint32_t /*id*/) {}
  // Notice views: the exchange shown.
  virtual uint32_t ExchangeNumber() const { return 0; }
  // Charts: the K-line period, the sub-page shown (0 none, 28 trade detail,
  // 30 price-volume), the side deal list, the ex-rights adjustment.
  virtual int Period() const { return 0; }
  virtual void SetPeriod(int /*period*/) {}
  virtual void ShowSubPage(int /*code*/) {}
  virtual int SubPage() const { return 0; }
  virtual bool SideDealListExpanded() const { return false; }
  virtual ExRights Adjustment() const { return ExRights::kNone; }
  virtual void SetAdjustment(ExRights /*adjustment*/) {}
  // The instruments the view hands to the next one: charts and F10 views
  // their own list, a quote list one built from its rows.
  virtual InstrumentList HandOver() const { return m_HandOver; }
  // Quote lists and rankings.
  virtual std::vector<STKPTR> Rows() const { return {}; }
  virtual int CurrentGridRow() const { return 0; }  // 1 is the first row under the header
  virtual void SetCurrentBoard(int /*board*/) {}
  virtual void ShowBlockTab(int /*board*/) {}
  virtual uint32_t ListFlags() const { return 0; }
  virtual HWND Grid() const { return 0; }
  virtual void SetWheelScrolling() {}
  virtual bool RankingSelection(STKPTR* /*out*/) const { return false; }
  // Quote lists and charts: the chosen user block takes the view's instrument.
  virtual void AddToBlock(int /*blockId*/) {}

  // Activation as seen from outside: by a click, the caption strip or the page.
  void Activate();
  // The main window's tools follow the newly active view (any way it became active).
  void FollowActivation();
  // The view's live state into its pane data, before a save or a switch.
  void CollectPaneData();
  void SetCmdBox(std::unique_ptr<TMVCmdBox> box);
  HWND PageHandle() const;

  // PageViewRef
  int16_t Kind() const override { return m_Attr.kind; }
  bool Linked() const override { return m_bLinked != 0; }
  void HandleCommand(int code, const STKPTR& instrument, uint32_t block, const ViewRequest* request) override;

  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void FormPaint();
  void FormClose();
  // The pane menu MVCPM1.
  void ShowPaneMenu(int x, int y);
  void NMVCReportClick();
  void NMVCTickClick();
  void NMVCMinClick();
  void NMVCDayClick();
  void NMVCBGClick();
  void NMVCNEWSClick();
  void NMVCWebClick();
  void NMVCZoomClick();
  void NHMVCSplitClick();
  void NVMVCSplitClick();
  void NMVCCloseClick();

  // The next request tag of the process: 1, 17, 33, ...
  static uint32_t TakeRequestTag();

  uint8_t m_bMouseTracked = 0;
  uint32_t m_nRequestTag = 0;
  uint8_t m_bActive = 0;
  uint8_t m_bMaximized = 0;
  TMultiViewMain* m_pPage;
  TMVCmdBox* m_pCmdBox = nullptr;
  VIEW_ATTR_13 m_Attr;
  uint8_t m_bLinked = 0;
  ViewHistory* m_pHistory;
  MVCDATA_12* m_pData;
  uint8_t m_bAttached = 0;
  // The instruments this view pages through (charts and F10 views); a
  // view built from a request takes the request's share.
  InstrumentList m_HandOver;

 private:
  void PostToPage(UINT msg);
  std::unique_ptr<TMVCmdBox> cmdBox_;
};

// The defaults of a view kind into a record (the web address is kept for
// news and notice views). 1 for a known kind, 0 otherwise.
int InitViewAttributes(int16_t kind, VIEW_ATTR_13* record, PageResolver& resolver);
// A pane data block as the pane constructor makes it.
void InitDefaultPaneData(MVCDATA_12* data, PageResolver& resolver);
// The user's settings the panes start from.
uint32_t UserProperty();
std::string DefaultWebUrl();
