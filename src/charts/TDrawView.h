// TDrawView: the base of the page's chart views (the intraday trend and tick
// view, the K-line view), never shown on its own. It owns what both share:
// the side panel Panel1 (quote board, deal list or broker queue, price-volume
// box and their tab chooser), the chart's own caption-button strip, the drop
// target through which an instrument dragged from a quote list is shown, the
// XOR cross-hair drawn over the rendered chart without rendering it again,
// printing, the context menu PopupMenu1 with its commands, the trade marks
// of its instrument, and the three data-agent subscriptions the side panel
// and the trend view share.
// The derived views paint their charts into the form's off-screen image and
// call the base's constructor, Attach, ApplyDisplaySettings, FormResize,
// FormClose and N5Click for the common part. Menu handlers and the trade
// marks are in DrawViewMenu.cpp; the steps both derived views take alike
// (a shown instrument taken, linked charts told, the side panel's agents
// renewed, the watch list, posted key presses) in DrawViewPlumbing.cpp.
// GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "market/MarketRecords.h"
#include "pages/PaneMessages.h"
#include "platform/menus/Menu.h"
#include "quotes/StockDrop.h"
#include "quotes/TChildView.h"
#include "trade/TradeLinkRecords.h"

namespace controls {
class TKaloTabSet;
class TOwnerDrawPanel;
}  // namespace controls
namespace charts {
class SidePanelPart;
struct BoardSource;
}  // namespace charts
class TDbfTable;

inline constexpr UINT UM_DEAL_GRID_SCROLL = 2127;

// Property bits the base reads.
inline constexpr std::uint32_t kPropertyNewestDealOnTop = 0x0001;
inline constexpr std::uint32_t kPropertyPanelLeft = 0x0004;

// The deal grid below the quote board: a header row over the day's deals (or
// the broker queue), painted by the view; rows scroll without scroll bars.
struct DealGridState {
  int rowCount = 0;
  int fixedRows = 0;
  int topRow = 0;  // first row below the fixed ones that is shown
  int row = 0;     // current row
  int rowHeight = 18;
  int colCount = 3;
  int colWidths[5] = {};
  bool rowSelect = true;
  int tag = 0;  // the selected row's place among the shown rows (paused browsing)
};

// One cell of the deal grid: GBK text, colour, alignment (0 centred, 1 left,
// 2 right) and whether it is written in the label font.
struct DealCellText {
  std::string text;
  COLORREF colour = 0;
  int mode = 2;
  bool labelFont = false;
};

// The chart's drop target: the shared instrument drop on the chart's window.
using CDrawViewDropTarget = StockDropTarget;

// The items of PopupMenu1 by command id.
enum DrawViewMenuId : UINT_PTR {
  kMenuBack = 1,
  kMenuRepfm,
  kMenuTickfm,
  kMenuMinfm,
  kMenuKeckfm,
  kMenuNewsfm,
  kMenuDetailfm,
  kMenuBarfm,
  kMenuN2,
  kMenuA2,
  kMenuN3,
  kMenuN7,
  kMenuN8,
  kMenuN9,
  kMenuN10,
  kMenuN5,
  kMenuDadantiqu,
  kMenuShowbroker,
  kMenuNSync,
  kMenuPrt,
  kMenuNProperty,
  kMenuAddBkFirst = 1000,  // + the block id
};

// One item of PopupMenu1 as the menu's preparation leaves it.
struct DrawViewMenuItem {
  UINT_PTR id = 0;      // 0: a separator or a submenu
  std::string caption;  // UTF-8
  bool visible = true;
  bool checked = false;
  bool enabled = true;
  int parent = -1;  // index of the submenu item it belongs to
};

// True when left <= x <= right and top <= y <= bottom.
bool PointInRectInclusive(int x, int y, int left, int top, int right, int bottom);
// Confines the mouse cursor to a rectangle of the control's client area; a
// null rectangle frees it. The platform cannot hold the pointer itself: the
// confinement is kept for the views that drag (CursorClip, in screen
// coordinates; false when free).
void ClipCursorToClient(HWND control, int left, int top, int right, int bottom);
void ClipCursorToClientRect(HWND control, const RECT* rect);
bool CursorClip(RECT* screen);
// Hides the tip of the side panel's broker names (one for all chart views).
void HideSidePanelTip();
// Forgets the broker list (tests: another file is read at the next showing).
void ReleaseBrokerList();

class TDrawView : public TChildView {
 public:
  explicit TDrawView(const ViewBuildArgs& args);
  ~TDrawView() override;

  // ---- the view interface
  int HandleCommand(int code, STKPTR instrument, int arg1, std::intptr_t arg2) override;
  using TChildView::HandleCommand;
  void Print() override;
  void Attach() override;
  void ApplyDisplaySettings() override;
  void ApplyHotkeyCaptions() override;
  // The trading side's marks changed: the chart fetches them again (drawn at its next render).
  void Call(ViewCall call, std::int64_t arg) override;
  void AddToBlock(int blockId) override { AddStockToBlock(blockId); }
  InstrumentList HandOver() const override { return browse_; }
  // The side panel's 信息窗口 state goes with the pane.
  void CollectLiveState(MVCDATA_12* data) override { data->sidePanel = infoChecked_ ? 1 : 0; }
  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  // ---- what the chart views add
  virtual void PopupMenuAt(int x, int y);
  // The context menu at a point of one of the view's controls.
  void PopupMenuAtControlPoint(HWND control, int x, int y);
  virtual void RebuildData() {}
  virtual void DrawCrossHair(int code, int x, int y, bool keepOld);
  virtual void LayoutChanged() {}
  virtual void RefreshData() {}
  // Renders the chart into the form's image (WM_PAINT, once attached); the
  // base only clears it to the page background.
  virtual void PaintChart();

  // ---- handlers the derived views call or bind
  // The side panel's show/hide rule, its layout and the strip's place.
  virtual void FormResize();
  void FormMouseMove(int x, int y);
  void FormPaint() { HideCrossHair(); }
  void FormClose();
  void N5Click();
  void HideCrossHair();
  void TabChooserChange(int tab);
  void ScrollDealGrid();
  // ---- context menu (DrawViewMenu.cpp)
  virtual void PopupMenu1Popup();
  virtual void RunMenuCommand(UINT_PTR id);
  // The items as a popup menu; `extra` (when set) may append to each menu
  // after its own items (the parent's index, -1 the top level).
  HMENU BuildPopupMenu(const std::function<void(HMENU, int)>& extra) const;
  void BackClick();
  void N2Click();
  void A2Click();
  void dadantiquClick();
  void NSyncClick();
  void AddStockToBlock(int blockId);
  void FetchPositionsAndOrders();
  // The quote board's cell under the mouse to the order panel.
  void PickBoardPrice();
  // ---- quote board (SidePanelBoard.cpp)
  void PaintQuoteBoard();
  void FormatQuoteItem(std::string* text, int* slot, int code) const;
  charts::BoardSource Board() const;
  void MsgPageMouseMove(int x, int y);
  void MsgPageMouseDown(bool right, int x, int y);
  void MsgPageDblClick();
  void LoadProductSettings();
  // ---- deal list and broker queue (SidePanelDeals.cpp)
  void FillDealGrid(bool force);
  void ScrollDealGridToLatest();
  void StepDealGridRow(int key);
  // The side panel shows and its deal list is held for browsing (a double
  // click on it): Up and Down step the list's rows, not the chart.
  bool DealListBrowsed() const { return DealGridPaused != 0 && PanelShown(); }
  void Panel1Resize();
  void StringGrid1SelectCell(int row);
  void StringGrid1TopLeftChanged();
  void StringGrid1DblClick();
  void StringGrid1MouseDown(bool right, int x, int y);
  void StringGrid1MouseMove(int x, int y);
  void showbrokerClick();
  void BrokerNameOfQueueEntry(int column, int row, char* text, int size) const;
  DealCellText DealCell(int column, int row) const;
  // Scrolls the grid so that row `top` is the first shown (clamped).
  void SetDealGridTopRow(int top);
  int DealGridVisibleRows() const;
  // The deals the grid lists (the tick agent's, else the newest 50), their
  // count, and the deal before the first of them (null when none).
  const STKTICK* DealSource(int* count, const STKTICK** before) const;
  // ---- price-volume box (PriceVolumeBox.cpp)
  void PriceVolumePaint();
  void PriceVolumeMouseDown(int x, int y);
  void PriceVolumeMouseMove(int x, int y);
  void RebuildPriceVolumeMaps();
  void PaintPriceVolumeCursor(HDC dc);
  void PaintDealNatureStats(HDC dc, int* y);
  void PaintSideAverages(HDC dc, int y);
  void SetPriceVolumePaneRatio(double ratio);
  // Steps through the browse list (PageUp -1, PageDown +1), cyclically;
  // false for an empty list or none.
  bool StepBrowseList(int step, STKPTR* next);
  // The instrument PageUp (-1) or PageDown (+1) goes to: the browse list's
  // neighbour, else the view's block's, else the market's; none when the
  // market is empty.
  STKPTR SteppedInstrument(int step);

  // ---- state (the derived views, the side panel and tests)
  const std::vector<DrawViewMenuItem>& MenuItems() const { return menu_; }
  DrawViewMenuItem* MenuItem(UINT_PTR id);
  DrawViewMenuItem* MenuItemAt(int index);
  // Adds an item (a derived view's own) at index `at` (clamped) under
  // `parent` (-1: the top level, else the submenu item's index); its index.
  int InsertMenuItem(int at, UINT_PTR id, const char* caption, int parent = -1);
  bool PanelShown() const;
  int PanelWidth() const;
  RECT PanelRect() const;
  controls::TOwnerDrawPanel* Panel1() const { return panel1_.get(); }
  controls::TKaloTabSet* TabChooser() const { return tabChooser_.get(); }
  controls::TOwnerDrawPanel* MsgPage() const;
  controls::TOwnerDrawPanel* StringGrid1() const;
  controls::TOwnerDrawPanel* PriceVolume() const;
  int TickAgent() const { return tickAgent_; }
  int TickDetailAgent() const { return tickDetailAgent_; }
  int TrendAgent() const { return trendAgent_; }
  // Subscribes the agent of this kind (1 ticks, 2 trade detail, 3 trend) for
  // the own instrument, once; its index.
  int SubscribeAgent(int kind);
  // Gives up the agent of this kind, if any.
  void UnsubscribeAgent(int kind);
  const TMVCmdBox* ChartCmdBox() const { return chartCmdBox_.get(); }

  RECT CrossHairRect{};
  std::uint32_t* BigDealIndex = nullptr;
  std::uint32_t BigDealCapacity = 0;
  std::uint8_t BrokerQueueShown = 0;
  double PriceMultiplier = 1.0;
  std::int32_t ConvertedDecimals = 0;
  PositionMark PositionMarks[4]{};
  OrderMark OrderMarks[4]{};
  std::map<std::int32_t, std::int32_t> BuyVolumeByPrice, SellVolumeByPrice, VolumeByPrice;
  std::int32_t VolLimit = 0, TimeLimit = 0, TimeParam1 = 0, TimeParam2 = 0;
  std::uint32_t PrintState = 0;  // bit 0 print style, bit 1 render again after printing
  RECT BoardHitRects[18]{};
  std::uint8_t BrowseStepped = 0;
  std::uint8_t DealGridPaused = 0;
  std::int32_t BigOrderThreshold = 0;
  std::uint8_t CurrencyConversion = 0;
  std::int32_t CrossHairX = 0, CrossHairY = 0;
  std::int32_t MouseX = 5, MouseY = 5;
  std::int32_t BoardHeight = 0;
  std::uint8_t DetailItems[32] = {};
  char NativeUnitText[32] = {};
  char ConvertedUnitText[32] = {};  // GBK
  DealGridState DealGrid;
  // Price-volume box.
  std::int32_t MaxSideVolume = 0, MaxTotalVolume = 0;
  float NaturePercents[12] = {};
  double BuyAveragePrice = 0, SellAveragePrice = 0, BuyVolume = 0, SellVolume = 0;
  std::uint8_t CompareMode = 1;
  float HoverRatio = -1;
  std::int32_t HoverPrice = -1;
  float PricePaneRatio = 1.0f;
  std::uint32_t PriceAxisHigh = 0, PriceAxisLow = 0;
  std::uint8_t CrossHairEnabled = 0;
  std::uint8_t CrossHairShown = 0;
  std::uint8_t ChartDrawn = 0;
  std::uint8_t KeepCrossHairRect = 0;
  const RECT* CrossHairRectSource = nullptr;

 protected:
  void PlaceCmdBox();
  void LayOutPanel();
  void ReleaseBrowseList();
  // The view takes the list a request carries (its own share).
  void TakeBrowseList(const ViewRequest& request);
  // The dropped instrument n is shown.
  void StockDropped(std::uint32_t n);

  // ---- what both chart views do alike (DrawViewPlumbing.cpp)
  // Command 1 takes its instrument: the browse list (kept while the view
  // steps through it itself, else the request's), the record's instrument and
  // block, and the order panel's contract when the view is the active one.
  void TakeShownInstrument(const STKPTR& instrument, int block, std::intptr_t request);
  // Tells the main window the view shows another instrument, so that linked
  // charts follow (sent: the main window reads the view at once).
  void NotifyLinkedCharts();
  // The side panel's agents read their data again.
  void ReloadSideAgents();
  // The side panel's agents subscribed anew for the view's instrument: trend
  // and recent deals always, all the day's deals when big orders are marked
  // or `allDeals` asks for them.
  void ResubscribeSideAgents(bool allDeals);
  // The agent whose data the deal list shows: the day's deals, else the
  // recent ones.
  bool IsDealListAgent(int agent) const {
    return agent == TickAgent() || (TickAgent() == -1 && agent == TickDetailAgent());
  }
  // Adds the instrument (of class `cls`) to the watch list unless the list
  // is full, the market right is missing or it is listed already.
  static void AddWatchedInstrument(EArray<STKMS>* list, const STKPTR& instrument, int cls);
  // A data agent's notice (wParam of UM_AGENT_DATA): 0 (new data) and 100
  // (loaded) carry data, anything else is the loading progress in percent.
  static bool IsLoadProgress(int notice) { return notice != 0 && notice != 100; }
  // Shift and Ctrl as held now, as the view's own bits.
  static int HeldModifiers(int shiftBit, int ctrlBit);
  // A key press (down and up) posted to the view's own window.
  void PostKeyPress(WPARAM key);

 private:
  void BuildMenu();
  void XorLines(HDC dc, int x, int y);
  void ReadSettings();
  void BindSidePanel();
  int DrawQuoteBoard(HDC dc, int width);
  void PaintPriceVolumeBox(HDC dc, int width);
  void PaintDealGrid(HDC dc, const RECT& area);
  void DrawDealCell(HDC dc, int column, int row, const RECT& cell, const DealCellText& text);
  // The deal grid's picture as last painted: what every row's pixels depend on
  // besides its cells (the canvas, sizes, fonts, background), and each painted
  // row's cells, top to bottom. A repaint moves the rows still shown and draws
  // only the others.
  struct DealGridPicture {
    std::string look;
    std::vector<std::string> rows;
  };
  std::string DealGridLook(HDC dc, const RECT& area) const;
  DealGridPicture dealPicture_;
  void ShowNewestDeal();
  // What the deal grid's rows were last counted from. A notice of new deals
  // adds rows for those alone while the source only grew since and nothing the
  // layout depends on changed; anything else counts all rows again.
  struct DealRowsSource {
    bool valid = false;
    int agent = -1;
    const void* records = nullptr;  // the agent's buffer
    int held = 0;                   // deals the agent held
    std::uint32_t appended = 0;     // of them appended live since its last load
    int listed = 0;                 // deals the grid listed (a detail agent's newest)
    STKTICK newest{};               // the newest held then, still there unchanged
    std::uint32_t instrument = 0;
    int threshold = 0;
    int panelWidth = 0;
    HFONT labelFont = nullptr, valueFont = nullptr;
  };
  DealRowsSource CurrentDealRowsSource() const;
  bool AddNewDealRows();
  // Adds the listed deals from..n-1 of the big-order size to the big-deal
  // index after its first `used` entries; the new number of entries.
  int IndexBigDeals(const STKTICK* deals, int from, int n, int used);
  // Rows counted: the fixed row, the shown and current rows, the repaint.
  void SettleDealRows(int rows, bool force);
  int NearestPrice(std::int32_t target) const;
  int PriceY(std::uint32_t price, int bottom) const;

  std::unique_ptr<controls::TOwnerDrawPanel> panel1_;
  std::unique_ptr<charts::SidePanelPart> msgPage_;
  std::unique_ptr<charts::SidePanelPart> priceVolume_;
  std::unique_ptr<charts::SidePanelPart> stringGrid1_;
  std::unique_ptr<controls::TKaloTabSet> tabChooser_;
  std::unique_ptr<TMVCmdBox> chartCmdBox_;
  std::unique_ptr<CDrawViewDropTarget> dropTarget_;
  std::vector<DrawViewMenuItem> menu_;
  InstrumentList browse_;
  int tickAgent_ = -1, tickDetailAgent_ = -1, trendAgent_ = -1;
  int bigDealCount_ = 0;
  DealRowsSource dealRows_;
  bool infoChecked_ = false;
  bool handlersSet_ = false;  // Attach ran: layout and painting are on
  int panelWidth_ = 162;
};
