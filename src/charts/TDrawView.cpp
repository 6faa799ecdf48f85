/*
 * Runs the part that the chart views share: a side panel of owner-drawn boxes, a button strip, a
 * cross-hair and the data subscriptions behind them. The constructor builds the panel and binds
 * its boxes, but WM_SIZE layout and WM_PAINT rendering wait until Attach sets handlersSet_.
 * Afterwards WndProc sends size, paint and mouse messages to the layout, chart and cross-hair
 * methods, while the boxes pass their mouse messages to handlers bound in BindSidePanel. FormClose
 * gives up the drop target, agents, browse list and big-deal buffer, and the destructor runs it
 * again.
 */
#include "charts/TDrawView.h"

#include <algorithm>
#include <cstring>

#include "charts/ChartInstrument.h"
#include "charts/ChartViewHost.h"
#include "charts/SidePanelPart.h"
#include "controls/KaloTabSet.h"
#include "controls/OwnerDrawPanel.h"
#include "core/MemAlloc.h"
#include "market/CDataAgent.h"
#include "market/ProfileAccess.h"
#include "market/TDataIO.h"
#include "market/TMarketData.h"
#include "market/UtilSettings.h"
#include "pages/PageHost.h"
#include "pages/TMVCmdBox.h"
#include "pages/TMultiViewMain.h"
#include "platform/painting/Dc.h"
#include "platform/text/GbkCodec.h"
#include "platform/windows/MessageQueue.h"
#include "platform/windows/WinApi.h"
#include "platform/windows/WindowState.h"
#include "quotes/BlockSteps.h"
#include "quotes/QuoteViewHost.h"

namespace {

constexpr int kBoardHeight = 45;
constexpr int kPriceVolumeHeight = 40;
constexpr int kTabChooserHeight = 16;
constexpr std::size_t kBigDealBytes = 4096;
// The chart's own strip: the K-line view adds the period menu and an idle entry.
constexpr std::int32_t kKlineGlyphs[] = {kGlyphPeriod, kGlyphEmpty, kGlyphStepBack, kGlyphStepForward, kGlyphSidePanel};
constexpr std::int32_t kChartGlyphs[] = {kGlyphStepBack, kGlyphStepForward, kGlyphSidePanel};

// One confinement for all views, in screen coordinates; the rectangle counts only while the flag
// is set.
RECT g_cursorClip{};
bool g_cursorClipped = false;

// Keys count from 1, so key 14 reads colors[13].
COLORREF SchemeColour(int key) { return Settings().colors[key - 1]; }

void FillBox(HDC dc, const RECT& r, COLORREF c) {
  HBRUSH brush = CreateSolidBrush(c);
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}

int TextWidth(HFONT font, const char* utf8) { return font != nullptr ? TextSize(font, utf8).cx : 0; }

}  // namespace

bool PointInRectInclusive(int x, int y, int left, int top, int right, int bottom) {
  return left <= x && x <= right && top <= y && y <= bottom;
}

void ClipCursorToClient(HWND control, int left, int top, int right, int bottom) {
  POINT a{left, top}, b{right, bottom};
  ClientToScreen(control, &a);
  ClientToScreen(control, &b);
  g_cursorClip = RECT{a.x, a.y, b.x, b.y};
  g_cursorClipped = true;
}

// Without a confinement the caller's rectangle is left as it was; a null pointer just asks for the
// state.
bool CursorClip(RECT* screen) {
  if (g_cursorClipped && screen != nullptr) *screen = g_cursorClip;
  return g_cursorClipped;
}

void ClipCursorToClientRect(HWND control, const RECT* rect) {
  if (rect == nullptr) {
    g_cursorClipped = false;
    return;
  }
  ClipCursorToClient(control, rect->left, rect->top, rect->right, rect->bottom);
}

TDrawView::TDrawView(const ViewBuildArgs& a) : TChildView(a.page, a.request, a.data, a.history, a.node) {
  setObjectName("DrawView");
  if (a.request == nullptr) InitViewAttributes(VIEW_TREND, &m_Attr, a.page->Host()->Resolver());
  ReadSettings();
  BigDealIndex = static_cast<std::uint32_t*>(MemAlloc(kBigDealBytes));
  // Counted in entries, not bytes: 4096 bytes hold 1024. It is 0 when the allocation failed, so it
  // never exceeds the buffer.
  BigDealCapacity = BigDealIndex != nullptr ? kBigDealBytes / sizeof(std::uint32_t) : 0;

  // The side panel and its children.
  panel1_ = std::make_unique<controls::TOwnerDrawPanel>(this);
  panel1_->setObjectName("Panel1");
  panel1_->OnLButtonDown = [this](QObject*, int, int) { Activate(); };
  msgPage_ = std::make_unique<charts::SidePanelPart>(panel1_.get());
  msgPage_->setObjectName("MsgPage");
  msgPage_->setGeometry(0, 0, panelWidth_, kBoardHeight);
  priceVolume_ = std::make_unique<charts::SidePanelPart>(panel1_.get());
  priceVolume_->setObjectName("PriceVolume");
  priceVolume_->hide();
  stringGrid1_ = std::make_unique<charts::SidePanelPart>(panel1_.get());
  stringGrid1_->setObjectName("StringGrid1");
  tabChooser_ = std::make_unique<controls::TKaloTabSet>(panel1_.get());
  tabChooser_->setObjectName("TabChooser");
  tabChooser_->OnDrawBackGround = [](QObject*, HDC dc, RECT* r) {
    FillBox(dc, *r, SchemeColour(1));
    HPEN pen = CreatePen(PS_SOLID, 1, SchemeColour(14));
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, r->left, r->top, nullptr);
    LineTo(dc, r->right, r->top);
    SelectObject(dc, old);
    DeleteObject(pen);
  };
  // Tabs hang below the boxes: the selected one gets a right and a bottom edge and lies open at
  // the top, the others only a short divider.
  tabChooser_->OnDrawItem = [](QObject*, HDC dc, RECT* r, const QString& caption, bool selected, bool hot) {
    HPEN pen = CreatePen(PS_SOLID, 1, SchemeColour(14));
    HGDIOBJ old = SelectObject(dc, pen);
    if (selected) {
      MoveToEx(dc, r->right - 1, r->top, nullptr);
      LineTo(dc, r->right - 1, r->bottom - 1);
      LineTo(dc, r->left, r->bottom - 1);
    } else {
      MoveToEx(dc, r->right - 1, r->top + 2, nullptr);
      LineTo(dc, r->right - 1, r->bottom - 2);
    }
    SelectObject(dc, old);
    DeleteObject(pen);
    // Paints over the background's top line in the background colour, so the selected tab seems
    // joined to the box above.
    if (selected) {
      HPEN open = CreatePen(PS_SOLID, 1, SchemeColour(1));
      old = SelectObject(dc, open);
      MoveToEx(dc, r->left, r->top, nullptr);
      LineTo(dc, r->right - 1, r->top);
      SelectObject(dc, old);
      DeleteObject(open);
    }
    RECT text = *r;
    text.top += selected || hot ? 2 : 3;
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, SchemeColour(30));
    const std::string gbk = platform::GBK(caption.left(31).toStdString());
    DrawTextA(dc, gbk.c_str(), static_cast<int>(gbk.size()), &text,
              DT_CENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
  };
  tabChooser_->OnLButtonDown = [this](QObject*, int index, int) {
    Activate();
    if (index >= 0 && index != tabChooser_->TabIndex()) tabChooser_->SetTabIndex(index);
    return true;
  };
  tabChooser_->OnChange = [this](QObject*, int index, bool*) { TabChooserChange(index); };

  // infoChecked_ holds what the user asked for; the panel itself may still be hidden later when
  // the view is too narrow.
  infoChecked_ = m_pData->sidePanel != 0;
  panel1_->setVisible(infoChecked_);
  ChartDrawn = 0;
  RECT client{};
  GetClientRect(Handle(), &client);
  CrossHairRect = client;
  // The browse list is the view's own share of the request's list.
  browse_ = a.handOver;
  BrowseStepped = 0;
  m_HandOver = browse_;
  m_Attr.Property = m_pData->Property;
  FetchPositionsAndOrders();
  tabChooser_->Tabs << QString::fromUtf8("笔");
  if (m_Attr.kind == VIEW_TREND) tabChooser_->Tabs << QString::fromUtf8("价");
  tabChooser_->SetTabIndex(0);
  if (!m_Attr.instrument.IsNone()) LoadDetailItems(m_Attr.instrument.market, DetailItems);
  BindSidePanel();
  BuildMenu();
  // Qualified because a derived override cannot be reached while the base is being built.
  TDrawView::ApplyDisplaySettings();
}

// FormClose may already have run on WM_CLOSE; by then the agent slots are -1 and the drop target
// is null, so those steps are skipped.
TDrawView::~TDrawView() {
  // A view deleted without its close still gives up what it holds.
  FormClose();
  BuyVolumeByPrice.clear();
  SellVolumeByPrice.clear();
  VolumeByPrice.clear();
}

void TDrawView::ReadSettings() {
  const std::string ui = UserFile("defui.ini");
  // A stored BigVol counts only while BVEnabled is non-zero: with BVEnabled 0 and BigVol 500 the
  // threshold is 0.
  BigOrderThreshold = mkt::ProfileInt(ui, "UI", "BVEnabled", 0) != 0 ? mkt::ProfileInt(ui, "UI", "BigVol", 0) : 0;
  VolLimit = mkt::ProfileInt(ui, "PVStatistic", "VolLimit", 0);
  TimeLimit = mkt::ProfileInt(ui, "PVStatistic", "TimeLimit", 0);
  TimeParam1 = mkt::ProfileInt(ui, "PVStatistic", "TimeParam1", 0);
  TimeParam2 = mkt::ProfileInt(ui, "PVStatistic", "TimeParam2", 0);
}

int TDrawView::HandleCommand(int code, STKPTR instrument, int arg1, std::intptr_t arg2) {
  TChildView::HandleCommand(code, instrument, arg1, arg2);
  // The market number is checked against MarketCount before MarketRecord is indexed with it. The
  // broker queue is asked for only when the command concerns the instrument on show and its market
  // is Hong Kong.
  if (code == 0 && instrument.market == m_Attr.instrument.market && instrument.index == m_Attr.instrument.index &&
      instrument.market < TDataIO::MarketCount() && TDataIO::MarketRecord(instrument.market).type == kMarketHongKong)
    ChartHost().RequestBrokerQueue(instrument);
  return 1;
}

// May run more than once: the drop target and the strip are made only when absent, while colours
// and layout are refreshed each time.
void TDrawView::Attach() {
  if (dropTarget_ == nullptr) {
    dropTarget_ = std::make_unique<CDrawViewDropTarget>(Handle());
    // A failed registration drops the object, so FormClose has nothing to revoke and a later
    // Attach tries again.
    if (!RegisterDragDrop(Handle(), dropTarget_.get())) dropTarget_.reset();
  }
  if (chartCmdBox_ == nullptr) {
    if (m_Attr.kind == VIEW_KLINE) {
      chartCmdBox_ = std::make_unique<TMVCmdBox>(this, kKlineGlyphs, static_cast<int>(std::size(kKlineGlyphs)));
    } else {
      chartCmdBox_ = std::make_unique<TMVCmdBox>(this, kChartGlyphs, static_cast<int>(std::size(kChartGlyphs)));
    }
  }
  chartCmdBox_->UpdateColors();
  PlaceCmdBox();
  chartCmdBox_->Refresh();
  handlersSet_ = true;
  FormResize();
  stringGrid1_->update();
}

void TDrawView::ApplyDisplaySettings() {
  TChildView::ApplyDisplaySettings();
  const ViewFontSet& fonts = ViewFonts();
  const int d = TextWidth(fonts.panel3, "0");
  const int c = TextWidth(fonts.panel2, "芝");
  // Built from the widths of a digit (d) and a Chinese character (c): with d = 6 and c = 12 it is
  // 36 + 36 + 60 + 24 + 30 + 2 = 188.
  panelWidth_ = std::max(5 * d, 3 * c) + std::max(6 * d, 2 * c) + 2 * std::max(5 * d, 2 * c) + 2 * c + 5 * d + 2;
  // When no font could be measured both widths are 0 and the sum is 2, so the default width is
  // used.
  if (panelWidth_ <= 2) panelWidth_ = 162;
  const COLORREF back = SchemeColour(1);
  panel1_->SetColor(back);
  msgPage_->SetColor(back);
  priceVolume_->SetColor(back);
  stringGrid1_->SetColor(back);
  LayOutPanel();
  FillDealGrid(true);
  PaintQuoteBoard();
  priceVolume_->update();
  tabChooser_->update();
  if (chartCmdBox_ != nullptr) {
    chartCmdBox_->UpdateColors();
    chartCmdBox_->Refresh();
  }
  if (m_pCmdBox != nullptr) {
    m_pCmdBox->UpdateColors();
    m_pCmdBox->Refresh();
  }
}

void TDrawView::ApplyHotkeyCaptions() {
  struct Caption {
    UINT_PTR id;
    const char* format;  // the caption before the key's text
    const char* command;
  };
  static const Caption kCaptions[] = {
      {kMenuTickfm, "闪电图        ", "闪电图"},   {kMenuKeckfm, "K线图         ", "图形切换"},
      {kMenuNewsfm, "新闻资讯      ", "新闻资讯"}, {kMenuDetailfm, "成交报表      ", "成交明细"},
      {kMenuBarfm, "价量分布      ", "价量分布"},  {kMenuN5, "信息窗口      ", "信息窗口"},
  };
  // Each caption is rebuilt from its fixed text, so calling again after a key change does not pile
  // up key names.
  for (const Caption& c : kCaptions) {
    const std::string key = platform::GbkToUtf8(QuoteHost().HotkeyCaption(platform::GBK(c.command)));
    if (DrawViewMenuItem* item = MenuItem(c.id)) item->caption = std::string(c.format) + key;
  }
  // The submenu item of the user blocks has no command id: it is found by place.
  const std::string addKey = platform::GbkToUtf8(QuoteHost().HotkeyCaption(platform::GBK("加入自选")));
  for (DrawViewMenuItem& item : menu_)
    if (item.id == 0 && item.caption.rfind("加入自选", 0) == 0) item.caption = "加入自选      " + addKey;
  const std::string alarmKey = platform::GbkToUtf8(QuoteHost().HotkeyCaption(platform::GBK("预警设置")));
  if (DrawViewMenuItem* item = MenuItem(kMenuA2))
    item->caption = alarmKey.empty() ? "加入预警(&A)" : "加入预警      " + alarmKey;
  TChildView::ApplyHotkeyCaptions();
}

// Tests the panel's own hidden flag, so the answer does not turn false merely because the whole
// view is off screen.
bool TDrawView::PanelShown() const { return !panel1_->isHidden(); }

int TDrawView::PanelWidth() const { return panelWidth_; }

RECT TDrawView::PanelRect() const {
  const QRect g = panel1_->geometry();
  // Uses left + width because QRect::right() is one less than the exclusive right edge a RECT
  // wants.
  return RECT{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
}

void TDrawView::LayOutPanel() {
  RECT client{};
  GetClientRect(Handle(), &client);
  const int h = client.bottom - client.top;
  const bool left = (m_Attr.Property & kPropertyPanelLeft) != 0;
  panel1_->setGeometry(left ? 0 : client.right - panelWidth_, 0, panelWidth_, h);
  const int below = std::max(0, h - kTabChooserHeight);
  msgPage_->setGeometry(0, 0, panelWidth_, msgPage_->height());
  if (tabChooser_->TabIndex() == 1) {
    priceVolume_->setGeometry(0, 0, panelWidth_, below);
  } else {
    priceVolume_->setGeometry(0, msgPage_->height(), panelWidth_, kPriceVolumeHeight);
  }
  tabChooser_->setGeometry(0, below, panelWidth_, kTabChooserHeight);
  Panel1Resize();
}

void TDrawView::PlaceCmdBox() {
  if (chartCmdBox_ == nullptr) return;
  RECT client{};
  GetClientRect(Handle(), &client);
  int x = 0;
  // With the panel on the right the strip ends one pixel before it; otherwise it stands left of
  // the view's own strip: a client 800 wide with an own strip of 40 and a chart strip of 60 gives
  // x = 697.
  if (PanelShown() && (m_Attr.Property & kPropertyPanelLeft) == 0) {
    x = PanelRect().left - chartCmdBox_->m_nStripWidth - 1;
  } else {
    const int own = m_pCmdBox != nullptr ? m_pCmdBox->m_nStripWidth : 0;
    x = client.right - own - chartCmdBox_->m_nStripWidth - 3;
  }
  chartCmdBox_->MoveTo(x, client.top + 1);
}

void TDrawView::FormResize() {
  RECT client{};
  GetClientRect(Handle(), &client);
  if (!KeepCrossHairRect) CrossHairRect = client;
  const int width = client.right - client.left;
  // The panel needs more than 100 pixels beside it: at a panel width of 162 it shows from 263 and
  // hides at 262.
  if (infoChecked_ && !PanelShown() && width > panelWidth_ + 100) {
    panel1_->show();
  } else if (width <= panelWidth_ + 100 && PanelShown()) {
    // The menu keeps its check: the panel returns when the view grows again.
    panel1_->hide();
  }
  LayOutPanel();
  PlaceCmdBox();
  if (panel1_->height() < BoardHeight) PaintQuoteBoard();
}

void TDrawView::N5Click() {
  infoChecked_ = !infoChecked_;
  panel1_->setVisible(infoChecked_);
  if (DrawViewMenuItem* item = MenuItem(kMenuN5)) item->checked = infoChecked_;
  LayOutPanel();
  PlaceCmdBox();
  // Called once the panel and strip stand in place, so that an override sees the new layout before
  // the repaint.
  LayoutChanged();
  InvalidateRect(Handle(), nullptr, TRUE);
}

// Under R2_XORPEN a second call with the same point and rectangle removes the lines; where they
// cross, the pixel is inverted twice and keeps its colour.
void TDrawView::XorLines(HDC dc, int x, int y) {
  const RECT& r = CrossHairRect;
  MoveToEx(dc, r.left, y, nullptr);
  LineTo(dc, r.right, y);
  MoveToEx(dc, x, r.top, nullptr);
  LineTo(dc, x, r.bottom);
}

// With keepOld false the lines at CrossHairX, CrossHairY are first drawn again, which removes
// them. With true only the lines at x, y are drawn, which HideCrossHair uses to take away the pair
// on screen.
void TDrawView::DrawCrossHair(int /*code*/, int x, int y, bool keepOld) {
  HDC dc = GetDC(Handle());
  if (dc == nullptr) return;
  HPEN pen = CreatePen(PS_SOLID, 1, SchemeColour(16));
  HGDIOBJ oldPen = SelectObject(dc, pen);
  const int oldRop = SetROP2(dc, R2_XORPEN);
  const RECT& r = CrossHairRect;
  if (!keepOld && PointInRectInclusive(CrossHairX, CrossHairY, r.left, r.top, r.right, r.bottom))
    XorLines(dc, CrossHairX, CrossHairY);
  // The rectangle may change only after the old lines are gone, since they can be removed only at
  // the length they were drawn.
  if (KeepCrossHairRect && CrossHairRectSource != nullptr) CrossHairRect = *CrossHairRectSource;
  if (PointInRectInclusive(x, y, CrossHairRect.left, CrossHairRect.top, CrossHairRect.right, CrossHairRect.bottom))
    XorLines(dc, x, y);
  CrossHairX = x;
  CrossHairY = y;
  SetROP2(dc, oldRop);
  SelectObject(dc, oldPen);
  DeleteObject(pen);
  ReleaseDC(Handle(), dc);
  update();
}

void TDrawView::HideCrossHair() {
  if (!CrossHairShown) return;
  // Drawing once more at the mouse position cancels the lines there, since FormMouseMove drew them
  // at that point.
  DrawCrossHair(0, MouseX, MouseY, true);
  CrossHairShown = 0;
}

void TDrawView::FormMouseMove(int x, int y) {
  // Stored before the early return, so the position is current even while no cross-hair is drawn.
  MouseX = x;
  MouseY = y;
  if (!CrossHairEnabled || !ChartDrawn || (x == CrossHairX && y == CrossHairY)) return;
  if (CrossHairShown) {
    DrawCrossHair(0, x, y, false);
  } else {
    DrawCrossHair(0, x, y, true);
    CrossHairShown = 1;
  }
}

void TDrawView::TabChooserChange(int tab) {
  if (tab == 0) {
    msgPage_->show();
    stringGrid1_->show();
    priceVolume_->hide();
    FillDealGrid(true);
  } else {
    msgPage_->hide();
    stringGrid1_->hide();
    priceVolume_->setGeometry(0, 0, panelWidth_, std::max(0, panel1_->height() - kTabChooserHeight));
    priceVolume_->show();
    if (tickAgent_ == -1) SubscribeAgent(kAgentTicks);
    HoverPrice = -1;
    priceVolume_->update();
  }
}

controls::TOwnerDrawPanel* TDrawView::MsgPage() const { return msgPage_.get(); }
controls::TOwnerDrawPanel* TDrawView::StringGrid1() const { return stringGrid1_.get(); }
controls::TOwnerDrawPanel* TDrawView::PriceVolume() const { return priceVolume_.get(); }

void TDrawView::BindSidePanel() {
  // Coordinates go through short to keep their sign: a word of 0xFFFF is -1, not 65535.
  const auto point = [](LPARAM l, int* x, int* y) {
    *x = static_cast<short>(LOWORD(l));
    *y = static_cast<short>(HIWORD(l));
  };
  msgPage_->OnDraw = [this](QObject*, HDC dc, RECT* r) {
    // The board is drawn whole off-screen and copied in one transfer.
    // The panel's canvas is itself off-screen: the board reaches the screen in one transfer.
    if (PanelShown()) DrawQuoteBoard(dc, r->right - r->left);
  };
  // Returning true makes the box answer 0 and skip its own handling; false lets the panel class
  // have the message.
  msgPage_->OnMessage = [this, point](UINT msg, WPARAM, LPARAM l) {
    int x = 0, y = 0;
    point(l, &x, &y);
    switch (msg) {
      case WM_MOUSEMOVE:
        MsgPageMouseMove(x, y);
        return true;
      case WM_LBUTTONDOWN:
        MsgPageMouseDown(false, x, y);
        return true;
      case WM_RBUTTONDOWN:
        MsgPageMouseDown(true, x, y);
        return true;
      case WM_LBUTTONDBLCLK:
        MsgPageDblClick();
        return true;
      default:
        return false;
    }
  };
  stringGrid1_->OnDraw = [this](QObject*, HDC dc, RECT* r) { PaintDealGrid(dc, *r); };
  stringGrid1_->OnMessage = [this, point](UINT msg, WPARAM w, LPARAM l) {
    int x = 0, y = 0;
    point(l, &x, &y);
    switch (msg) {
      case WM_MOUSEMOVE:
        StringGrid1MouseMove(x, y);
        return true;
      case WM_LBUTTONDOWN:
        StringGrid1MouseDown(false, x, y);
        return true;
      case WM_RBUTTONDOWN:
        StringGrid1MouseDown(true, x, y);
        return true;
      case WM_LBUTTONDBLCLK:
        StringGrid1DblClick();
        return true;
      case WM_MOUSEWHEEL: {
        const int delta = static_cast<short>(HIWORD(w));
        // Only the wheel's direction counts, not its size: a delta of 120 at top row 10 asks for
        // row 7, -120 for row 13.
        SetDealGridTopRow(DealGrid.topRow + (delta > 0 ? -3 : 3));
        StringGrid1TopLeftChanged();
        stringGrid1_->Repaint();
        return true;
      }
      default:
        return false;
    }
  };
  priceVolume_->OnDraw = [this](QObject*, HDC dc, RECT* r) { PaintPriceVolumeBox(dc, r->right - r->left); };
  priceVolume_->OnMessage = [this, point](UINT msg, WPARAM, LPARAM l) {
    int x = 0, y = 0;
    point(l, &x, &y);
    if (msg == WM_MOUSEMOVE) PriceVolumeMouseMove(x, y);
    if (msg == WM_LBUTTONDOWN) PriceVolumeMouseDown(x, y);
    return msg == WM_MOUSEMOVE || msg == WM_LBUTTONDOWN;
  };
}

int TDrawView::SubscribeAgent(int kind) {
  int* slot = kind == kAgentTicks ? &tickAgent_ : kind == kAgentRecentTicks ? &tickDetailAgent_ : &trendAgent_;
  // A held subscription is returned as it is, even if m_Attr.instrument has changed since;
  // UnsubscribeAgent must come first to follow a new instrument.
  if (*slot >= 0) return *slot;
  *slot = CDataAgent::Subscribe(m_Attr.instrument.Value(), kind, 0, static_cast<std::intptr_t>(Handle()),
                                kSubscriberWindow);
  return *slot;
}

void TDrawView::UnsubscribeAgent(int kind) {
  int* slot = kind == kAgentTicks ? &tickAgent_ : kind == kAgentRecentTicks ? &tickDetailAgent_ : &trendAgent_;
  if (*slot >= 0) CDataAgent::Unsubscribe(*slot, static_cast<std::intptr_t>(Handle()), kSubscriberWindow);
  *slot = -1;
}

// m_HandOver is kept equal to browse_, here as in ReleaseBrowseList and StepBrowseList.
void TDrawView::TakeBrowseList(const ViewRequest& request) {
  browse_ = request.list;
  m_HandOver = browse_;
}

void TDrawView::ReleaseBrowseList() {
  // The share goes with the pointer: a list another view still holds stays.
  browse_ = InstrumentList{};
  m_HandOver = InstrumentList{};
}

bool TDrawView::StepBrowseList(int step, STKPTR* next) {
  const std::vector<STKPTR>* items = browse_.items.get();
  if (items == nullptr || items->empty()) return false;
  const int n = static_cast<int>(items->size());
  // With no position yet, +1 starts at the first entry and -1 at the last, since 0 - 1 wraps.
  const int from = browse_.position < 0 ? (step > 0 ? -1 : 0) : browse_.position;
  // Adding n before the second % lifts a negative remainder: with 5 entries, from 0 by -1 gives
  // (-1 + 5) % 5 = 4.
  browse_.position = ((from + step) % n + n) % n;
  m_HandOver.position = browse_.position;
  BrowseStepped = 1;
  *next = (*items)[static_cast<std::size_t>(browse_.position)];
  return true;
}

STKPTR TDrawView::SteppedInstrument(int step) {
  STKPTR next = m_Attr.instrument;
  if (StepBrowseList(step, &next)) return next;
  const STKPTR shown = m_Attr.instrument;
  TBlockGroup* blocks = QuoteHost().Blocks();
  const int block = static_cast<int>(m_Attr.currentBlock);
  next = step < 0 ? PrevStockInBlock(blocks, block, shown) : NextStockInBlock(blocks, block, shown);
  if (!charts::SameInstrument(next, shown)) return next;
  // Not in the view's block (or none): the market's neighbour, wrapping.
  TMarketData* market = charts::MarketOf(shown);
  const int n = market != nullptr ? market->Count() : 0;
  if (n <= 0) return STKPTR();
  // The index wraps as in StepBrowseList: in a market of 3000, index 2999 by +1 goes to 0.
  return STKPTR(shown.market, 0, static_cast<std::uint16_t>(((shown.index + step) % n + n) % n));
}

void TDrawView::FormClose() {
  if (dropTarget_ != nullptr) {
    // Revoked before the target object is destroyed, because the registration was made with a
    // pointer to it.
    RevokeDragDrop(Handle());
    dropTarget_.reset();
  }
  TMultiViewChild::FormClose();
  ReleaseBrowseList();
  for (int* agent : {&trendAgent_, &tickDetailAgent_, &tickAgent_}) {
    if (*agent >= 0) CDataAgent::Unsubscribe(*agent, static_cast<std::intptr_t>(Handle()), kSubscriberWindow);
    *agent = -1;
  }
  BigDealCapacity = 0;
  MemFree(BigDealIndex);
  BigDealIndex = nullptr;
  dealRows_.valid = false;
  chartCmdBox_.reset();
  CurrencyConversion = 0;
}

void TDrawView::StockDropped(std::uint32_t n) {
  Activate();
  STKPTR dropped;
  // Goes through the virtual HandleCommand, so a derived view's override handles the drop as
  // command 1; a transfer that cannot be read only activates the view.
  if (ReadDropTransfer(n, &dropped)) HandleCommand(1, dropped, dropped.market, 0);
}

LRESULT TDrawView::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_SIZE: {
      // Stops the cross-hair until the next render, as FormMouseMove tests ChartDrawn.
      ChartDrawn = 0;
      const LRESULT r = TChildView::WndProc(msg, wParam, lParam);
      if (handlersSet_) FormResize();
      return r;
    }
    case WM_PAINT:
      // The render covers the old lines: nothing of them is left to remove.
      CrossHairShown = 0;
      if (handlersSet_) {
        // Rendered ahead of the base's own WM_PAINT handling; ChartDrawn is set only afterwards,
        // so no lines go on an unrendered chart.
        PaintChart();
        ChartDrawn = 1;
      }
      break;
    // WM_NCMOUSEMOVE means the pointer has left the client area for the frame, so the lines would
    // otherwise stay behind.
    case WM_NCPAINT:
    case WM_NCMOUSEMOVE:
      HideCrossHair();
      break;
    case WM_MOUSEMOVE:
      FormMouseMove(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
      break;
    case WM_RBUTTONUP: {
      POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
      ClientToScreen(Handle(), &at);
      PopupMenuAt(at.x, at.y);
      return 0;
    }
    case UM_TOGGLE_INFO_PANEL:
      N5Click();
      return 0;
    case UM_DEAL_GRID_SCROLL:
      ScrollDealGrid();
      return 0;
    case UM_STOCK_DROPPED:
      StockDropped(static_cast<std::uint32_t>(wParam));
      return 0;
    // Releases what the view holds without passing the message on; the object itself is not
    // deleted here.
    case WM_CLOSE:
      FormClose();
      return 0;
    default:
      break;
  }
  return TChildView::WndProc(msg, wParam, lParam);
}

void TDrawView::PaintChart() {
  // GetDC, unlike BeginPaint, leaves the update region as it is for the base's WM_PAINT handling.
  HDC dc = GetDC(Handle());
  if (dc == nullptr) return;
  RECT client{};
  GetClientRect(Handle(), &client);
  FillBox(dc, client, SchemeColour(1));
  ReleaseDC(Handle(), dc);
}
