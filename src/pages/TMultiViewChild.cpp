/*
 * Implements the common part of a pane: its default settings, its window messages, and the menu
 * and hint of a pane whose kind is still 0. Settings are read into a view record by
 * InitViewAttributes, InitDefaultPaneData builds the pane's lasting data from two such records,
 * and CollectPaneData later copies the live state back into that data. The pane does not split,
 * close or change itself; it posts a message with its own pointer to the page. Activation also
 * runs through the page, which calls back into FollowActivation.
 */
#include "pages/TMultiViewChild.h"

#include <algorithm>
#include <cstring>
#include <sstream>

#include "market/ProfileAccess.h"
#include "market/UtilSettings.h"
#include "pages/PageHost.h"
#include "pages/PaneMessages.h"
#include "pages/TMVCmdBox.h"
#include "pages/TMultiViewMain.h"
#include "platform/menus/Menu.h"
#include "platform/painting/Gdi.h"
#include "platform/text/GbkCodec.h"
#include "platform/windows/KeyboardState.h"
#include "platform/windows/MessageQueue.h"
#include "platform/windows/MouseState.h"
#include "platform/windows/WinMessages.h"
#include "platform/windows/WindowRegistry.h"
#include "platform/windows/WindowState.h"

namespace {

constexpr const char* kInstallSettings = "..\\CFG\\SETTING.INI";
constexpr const char* kInstallUi = "..\\CFG\\defui.ini";
constexpr const char* kDefaultSysBlocks = "上海期货 大连商品 郑州商品 美汇 上海黄金 LME";
// Column codes in display order. Their number must agree with the columnCount of 16 set for a
// report.
constexpr uint8_t kReportColumns[16] = {0, 1, 6, 24, 25, 26, 28, 29, 7, 10, 8, 30, 3, 4, 5, 11};

std::string UserUi() { return UserFile("defui.ini"); }

// Strips spaces and tabs at both ends; text made of nothing else comes back empty.
std::string Trim(std::string s) {
  const auto not_space = [](unsigned char c) { return c != ' ' && c != '\t'; };
  s.erase(s.begin(), std::find_if(s.begin(), s.end(), not_space));
  s.erase(std::find_if(s.rbegin(), s.rend(), not_space).base(), s.end());
  return s;
}

// Empty text gives no parts. An empty part in the middle is kept but one at the end is not: "a,,b"
// gives three parts, "a," gives one.
std::vector<std::string> Split(const std::string& text, char sep) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, sep)) parts.push_back(part);
  return parts;
}

// An indicator name as the settings give it: cut to 15 bytes, then trimmed.
std::string IndicatorName(const std::string& raw) { return Trim(raw.substr(0, 15)); }

// Zeroes all 16 bytes and copies at most 15, so the field ends in a zero and holds no remains of a
// longer name.
void CopyName(char* field, const std::string& name) {
  std::memset(field, 0, 16);
  std::memcpy(field, name.data(), std::min<size_t>(name.size(), 15));
}

// The SysBlocks names that are blocks, in order.
std::vector<uint16_t> SysBlockIds(PageResolver& resolver) {
  const std::string names =
      mkt::ProfileString(kInstallSettings, "PARAMETER", "SysBlocks", platform::GBK(kDefaultSysBlocks), 512);
  std::vector<uint16_t> ids;
  for (const std::string& name : Split(names, ' ')) {
    // Lengths are in bytes, and a Chinese character takes two in GBK: "美汇" counts 4 and "LME" 3,
    // so both pass. The empty parts left by double spaces are dropped here too.
    if (name.size() < 3 || name.size() > 15) continue;
    uint16_t id = 0;
    // Names the resolver does not know are skipped, so the result can be shorter than the list, or
    // empty.
    if (resolver.FindBlock(name, &id)) ids.push_back(id);
  }
  return ids;
}

// Client coordinates can be negative; the signed cast turns 0xFFF6 into -10.
int XOf(LPARAM l) { return static_cast<int16_t>(LOWORD(static_cast<std::uintptr_t>(l))); }
int YOf(LPARAM l) { return static_cast<int16_t>(HIWORD(static_cast<std::uintptr_t>(l))); }

// Numbering starts at 1 because TrackPopupMenu returns 0 when nothing was chosen.
enum MenuId : UINT_PTR {
  kMenuReport = 1,
  kMenuTick,
  kMenuMin,
  kMenuDay,
  kMenuBG,
  kMenuNews,
  kMenuWeb,
  kMenuZoom,
  kMenuSplitH,
  kMenuSplitV,
  kMenuClose
};

uint32_t g_nextRequestTag = 1;

}  // namespace

// Reads the user's own settings file, while DefaultWebUrl below reads the installed one.
uint32_t UserProperty() { return static_cast<uint32_t>(mkt::ProfileInt(UserUi(), "UI", "Property", 0)); }

std::string DefaultWebUrl() { return mkt::ProfileString(kInstallUi, "News", "WebURL1", "", 127); }

// Resets a record to the defaults of one kind. An unknown kind returns 0, but by then the record
// has already been cleared and given its kind, instrument and Property.
int InitViewAttributes(int16_t kind, VIEW_ATTR_13* record, PageResolver& resolver) {
  char web[sizeof(record->webAddress)];
  // The web address is saved before the record is wiped; the news and notice kinds put it back,
  // the others leave it cleared. The caller must therefore pass a record whose webAddress is
  // initialised.
  std::memcpy(web, record->webAddress, sizeof(web));
  std::memset(static_cast<void*>(record), 0, sizeof(*record));
  record->kind = kind;
  const std::vector<uint16_t> blocks = SysBlockIds(resolver);
  for (uint16_t id : blocks) {
    STKPTR first;
    // The first block that has a member supplies both the instrument and the current block. If
    // none has one, both stay zero.
    if (!resolver.BlockFirstMember(id, &first)) continue;
    CopyStk(&record->instrument, first);
    record->currentBlock = id;
    break;
  }
  record->Property = UserProperty();
  switch (kind) {
    case VIEW_KLINE: {
      const std::string ui = UserUi();
      // An empty setting splits into no names at all: the main chart is then "K".
      const std::vector<std::string> names = Split(mkt::ProfileString(ui, "UI", "MainGraph", "K"), ',');
      std::string main = names.empty() ? std::string() : IndicatorName(names.front());
      // The pane type decides where an indicator may go: 2 is accepted as the main chart, 0 as a
      // pane below it, and 1 as an overlay in InitDefaultPaneData. Anything else in first place
      // falls back to "K".
      if (main.empty() || resolver.IndicatorPaneType(main) != 2) main = "K";
      CopyName(record->paneIndicators[0], main);
      // Pane 0 is the main chart, so counting starts at 1 and at most five others fit. "VOL,MACD"
      // gives three panes when both names have type 0.
      int panes = 1;
      for (const std::string& raw : Split(mkt::ProfileString(ui, "UI", "SubGraph", "VOL,MACD"), ',')) {
        if (panes >= 6) break;
        const std::string name = IndicatorName(raw);
        if (name.empty() || resolver.IndicatorPaneType(name) != 0) continue;
        CopyName(record->paneIndicators[panes++], name);
      }
      record->chartPanes = static_cast<uint32_t>(panes);
      record->period = static_cast<uint8_t>(mkt::ProfileInt(ui, "UI", "DefCycle", 8));
      record->currentRow = 1;
      return 1;
    }
    case VIEW_TREND:
    case VIEW_F10:
      return 1;
    case VIEW_RANKING:
      record->blockCount = 1;
      record->blocks[0] = 11;
      return 1;
    case VIEW_REPORT: {
      record->zoom = 1;
      record->currentRow = -1;
      const int n = std::min<int>(static_cast<int>(blocks.size()), kViewBlockSlots);
      for (int i = 0; i < n; ++i) record->blocks[i] = blocks[static_cast<size_t>(i)];
      // The count is at least 1 even when no block was found; blocks[0] is then the zero left by
      // the wipe.
      record->blockCount = n > 0 ? n : 1;
      record->columnCount = 16;
      std::memcpy(record->columns, kReportColumns, sizeof(kReportColumns));
      return 1;
    }
    case VIEW_NEWS:
    case VIEW_NOTICE:
      std::memcpy(record->webAddress, web, sizeof(web));
      return 1;
    default:
      return 0;
  }
}

void InitDefaultPaneData(MVCDATA_12* data, PageResolver& resolver) {
  // Must come first, as the assignments below replace parts of what it sets.
  InitPaneData(data, UserProperty());
  // The local records are zeroed because InitViewAttributes reads webAddress before clearing them.
  VIEW_ATTR_13 report{};
  InitViewAttributes(VIEW_REPORT, &report, resolver);
  data->blockCount = static_cast<uint32_t>(report.blockCount);
  for (int i = 0; i < kViewBlockSlots; ++i) data->blocks[i] = report.blocks[i];
  // The block chosen for the report record is deliberately not taken over; the pane data starts
  // with 0.
  data->currentBlock = 0;
  data->columnCount = report.columnCount;
  std::memcpy(data->columns, report.columns, sizeof(data->columns));
  data->sortDirection = report.sortDirection;
  data->sortColumn = report.sortColumn;
  data->trendPanes = 2;
  VIEW_ATTR_13 kline{};
  InitViewAttributes(VIEW_KLINE, &kline, resolver);
  data->klinePanes = kline.chartPanes;
  std::memcpy(data->paneIndicators, kline.paneIndicators, sizeof(data->paneIndicators));
  data->linked = 0;
  data->sidePanel = mkt::ProfileInt(UserUi(), "UI", "InfoVisible", 1) != 0 ? 1 : 0;
  const std::vector<std::string> main = Split(mkt::ProfileString(UserUi(), "UI", "MainGraph", "K,MA"), ',');
  int overlays = 0;
  // The first name is the main chart, handled above, so overlays start at index 1. With "K,MA", MA
  // becomes overlay 0 if its type is 1. At most eight are kept.
  for (size_t i = 1; i < main.size() && overlays < 8; ++i) {
    const std::string name = IndicatorName(main[i]);
    if (!name.empty() && resolver.IndicatorPaneType(name) == 1) CopyName(data->overlayIndicators[overlays++], name);
  }
}

// Each view gets a range of 16 tags: the first takes 1, the next 17, then 33. There is no lock, so
// calls must stay on one thread.
uint32_t TMultiViewChild::TakeRequestTag() {
  const uint32_t tag = g_nextRequestTag;
  g_nextRequestTag += 16;
  return tag;
}

// A null data or history pointer makes the pane create its own, and new data is filled with the
// defaults from the settings.
TMultiViewChild::TMultiViewChild(TMultiViewMain* page, MVCDATA_12* data, ViewHistory* history, PaneNode* node)
    : platform::TForm(page, page->Handle()), m_pPage(page), m_pHistory(history), m_pData(data) {
  setObjectName("MultiViewChild");
  setWindowFlags(Qt::Widget);  // a borderless child of the page window
  std::memset(static_cast<void*>(&m_Attr), 0, 340);
  std::memset(reinterpret_cast<char*>(&m_Attr) + 340, 0, sizeof(m_Attr) - 340);
  m_Attr.Property = UserProperty();
  const std::string web = DefaultWebUrl();
  // One byte less than the field is copied at most, so the zero from the clearing above ends the
  // text.
  std::memcpy(m_Attr.webAddress, web.data(), std::min(web.size(), sizeof(m_Attr.webAddress) - 1));
  // The parameter hides the member of the same name, so this-> is needed.
  this->node = node;
  if (m_pHistory == nullptr) m_pHistory = new ViewHistory;
  if (m_pData == nullptr) {
    m_pData = new MVCDATA_12;
    InitDefaultPaneData(m_pData, page->Host()->Resolver());
  }
  m_nRequestTag = TakeRequestTag();
  // Must follow the creation of m_pData, which may have been null on entry.
  m_bLinked = m_pData->linked;
  m_Attr.kind = 0;
  SetWindowPos(Handle(), 0, 0, 0, 0, 0, SWP_NOZORDER | SWP_NOACTIVATE);
  ShowWindow(Handle(), SW_SHOWNA);
  const int32_t glyph = kGlyphMaximise;
  // Comes last because the strip creates itself as a child of this window and reads its client
  // size.
  SetCmdBox(std::make_unique<TMVCmdBox>(this, &glyph, 1));
}

TMultiViewChild::~TMultiViewChild() {
  // The page drops its references to this view first, before any part of it is torn down.
  m_pPage->ForgetView(this);
  cmdBox_.reset();
}

// The old strip is destroyed by the assignment, so the raw pointer, which the message handlers
// test, has to be set again right after.
void TMultiViewChild::SetCmdBox(std::unique_ptr<TMVCmdBox> box) {
  cmdBox_ = std::move(box);
  m_pCmdBox = cmdBox_.get();
}

HWND TMultiViewChild::PageHandle() const { return m_pPage->Handle(); }

// Posted, not sent: the calling menu or mouse handler returns before the page acts, and what the
// page does may replace or close this pane.
void TMultiViewChild::PostToPage(UINT msg) { PostMessage(PageHandle(), msg, 0, reinterpret_cast<LPARAM>(this)); }

int TMultiViewChild::HandleCommand(int, STKPTR, int, std::intptr_t) { return 0; }

void TMultiViewChild::HandleCommand(int code, const STKPTR& instrument, uint32_t block, const ViewRequest* request) {
  // The request pointer travels as an integer to the overload above; an implementation has to cast
  // it back and accept zero for no request.
  HandleCommand(code, instrument, static_cast<int>(block), reinterpret_cast<std::intptr_t>(request));
}

void TMultiViewChild::ApplyDisplaySettings() {
  if (m_pCmdBox != nullptr) {
    // Colours first: Refresh renders the strip with whatever colours are stored.
    m_pCmdBox->UpdateColors();
    m_pCmdBox->Refresh();
  }
  InvalidateRect(Handle(), nullptr, TRUE);
}

void TMultiViewChild::SyncTradeContract() { m_pPage->Host()->SelectTradeContract(m_Attr.instrument); }

void TMultiViewChild::UpdateFrameTools() { m_pPage->Host()->ReleaseViewTools(); }

// An inactive pane goes through the page, and its trade contract follows in FollowActivation. A
// pane that is already active skips the page, so a chart syncs its contract here and takes the
// focus. The modal flag is cleared in both cases.
void TMultiViewChild::Activate() {
  const int16_t kind = m_Attr.kind;
  const bool chart = kind == VIEW_TREND || kind == VIEW_KLINE;
  if (m_bActive) {
    if (chart) SyncTradeContract();
    if (chart || kind == VIEW_RANKING) SetFocus(Handle());
  } else {
    m_pPage->SetActiveView(this);  // the page then calls FollowActivation
  }
  m_pPage->Host()->SetModalFlag(false);
}

void TMultiViewChild::FollowActivation() {
  m_pPage->Host()->ViewActivated(this);
  UpdateFrameTools();
  const int16_t kind = m_Attr.kind;
  // Report panes count here but not in Activate: pressing an already active report does not select
  // its contract again.
  if (kind == VIEW_TREND || kind == VIEW_KLINE || kind == VIEW_REPORT) SyncTradeContract();
}

// Copies the live attributes into the pane's data. Kinds without a case still get the live state
// and the link below.
void TMultiViewChild::CollectPaneData() {
  MVCDATA_12* d = m_pData;
  switch (m_Attr.kind) {
    case VIEW_TREND:
      d->trendPanes = m_Attr.chartPanes;
      d->Property = m_Attr.Property;
      break;
    case VIEW_KLINE: {
      d->currentBlock = m_Attr.currentBlock;
      d->klinePanes = m_Attr.chartPanes;
      // The copy stops at six names, the number InitViewAttributes can fill, even if chartPanes
      // says more.
      const uint32_t panes = std::min<uint32_t>(m_Attr.chartPanes, 6);
      for (uint32_t i = 0; i < panes; ++i) std::memcpy(d->paneIndicators[i], m_Attr.paneIndicators[i], 16);
      d->Property = m_Attr.Property;
      break;
    }
    case VIEW_REPORT: {
      // The signed count is clamped before the cast; -1 would otherwise turn into a huge unsigned
      // number.
      d->blockCount = static_cast<uint32_t>(std::clamp(m_Attr.blockCount, 0, kViewBlockSlots));
      std::memset(d->blocks, 0, sizeof(d->blocks));
      for (int i = 0; i < kViewBlockSlots; ++i) d->blocks[i] = m_Attr.blocks[i];
      d->currentBlock = m_Attr.currentBlock;
      d->columnCount = std::min<uint32_t>(m_Attr.columnCount, 64);
      // Copies just the columns in use; bytes past columnCount keep their earlier values.
      std::memcpy(d->columns, m_Attr.columns, d->columnCount);
      d->sortColumn = m_Attr.sortColumn;
      d->sortDirection = m_Attr.sortDirection;
      break;
    }
    default:
      break;
  }
  CollectLiveState(d);
  // Set after CollectLiveState, so m_bLinked decides the stored value.
  d->linked = m_bLinked;
}

LRESULT TMultiViewChild::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_MOUSEMOVE:
      // One leave request per visit of the mouse; WM_MOUSELEAVE clears the flag and the next move
      // asks again.
      if (!m_bMouseTracked) {
        m_bMouseTracked = 1;
        TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, Handle(), 0};
        TrackMouseEvent(&track);
      }
      break;
    case WM_LBUTTONDOWN:
      Activate();
      break;
    case WM_MOUSELEAVE:
      m_bMouseTracked = 0;
      break;
    case WM_MOVE:
    case WM_SIZE:
      // There is no strip after FormClose, and size messages can still arrive then.
      if (m_pCmdBox != nullptr) {
        RECT client{};
        GetClientRect(Handle(), &client);
        // The strip's window is one pixel narrower than m_nStripWidth, so this leaves a free
        // column at the right and a free row at the top.
        m_pCmdBox->MoveTo(client.right - m_pCmdBox->m_nStripWidth, client.top + 1);
      }
      if (msg == WM_SIZE) InvalidateRect(Handle(), nullptr, TRUE);  // FormResize
      break;
    case UM_PANE_FIRST_SHOW:
      if (m_bAttached) return 0;
      // Set before the work starts, so a second first-show message, even one arriving during
      // Attach, returns at once.
      m_bAttached = 1;
      m_pPage->RedrawFramesNow();
      m_pPage->UpdateOtherPanes(this);
      Attach();
      // Posted after Attach, so the main window handles it once this pane has finished attaching.
      PostMessage(m_pPage->Host()->MainWindow(), UM_RESUBSCRIBE, 0, 0);
      return 0;
    case WM_RBUTTONUP:
      // Just a pane of kind 0 opens this menu; for other kinds the message goes on to the form.
      if (m_Attr.kind == 0) {
        POINT at{XOf(lParam), YOf(lParam)};
        ClientToScreen(Handle(), &at);
        ShowPaneMenu(at.x, at.y);
        return 0;
      }
      break;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      if (m_Attr.kind == 0) FormPaint();
      // FormPaint draws through GetDC, which does not validate the window, so it is done here to
      // stop WM_PAINT from repeating.
      ValidateRect(Handle(), nullptr);
      // The page's painting covers the strip's part of the image: it paints again after.
      if (m_pCmdBox != nullptr) InvalidateRect(m_pCmdBox->m_hWnd, nullptr, FALSE);
      return 0;
    case WM_CLOSE:
      // Returning 0 keeps the form's own WM_CLOSE handling from running; here the close just
      // removes the strip.
      FormClose();
      return 0;
    default:
      break;
  }
  return platform::TForm::WndProc(msg, wParam, lParam);
}

void TMultiViewChild::FormPaint() {
  HDC dc = GetDC(Handle());
  if (dc == nullptr) return;
  RECT client{};
  GetClientRect(Handle(), &client);
  const COLORREF back = Settings().colors[0];
  // Flips all three colour bytes: a black ground, 0, gives white text and frame, 0xFFFFFF.
  const COLORREF inverse = back ^ 0x00FFFFFF;
  HBRUSH brush = CreateSolidBrush(back);
  FillRect(dc, &client, brush);
  DeleteObject(brush);
  const std::string hint = platform::GBK("点击鼠标右键，在弹出的菜单中指定窗口内容。");
  // The text's right edge is 150, or 30 less than the client width in a narrow pane: a width of
  // 100 gives 70. The two rules meet at 180.
  RECT box{15, 15, client.right < 181 ? client.right - 30 : 150, 40};
  HFONT font = CreateFontA(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Tahoma");
  HGDIOBJ oldFont = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, inverse);
  RECT bounds = box;
  // DT_CALCRECT draws nothing; it fits bounds to the wrapped text, and the frame is then drawn 5
  // pixels outside it.
  DrawTextA(dc, hint.c_str(), static_cast<int>(hint.size()), &bounds, DT_WORDBREAK | DT_CALCRECT);
  DrawTextA(dc, hint.c_str(), static_cast<int>(hint.size()), &box, DT_WORDBREAK);
  HPEN pen = CreatePen(PS_SOLID, 1, inverse);
  HGDIOBJ oldPen = SelectObject(dc, pen);
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  Rectangle(dc, bounds.left - 5, bounds.top - 5, bounds.right + 5, bounds.bottom + 5);
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  SelectObject(dc, oldFont);
  DeleteObject(pen);
  DeleteObject(font);
  ReleaseDC(Handle(), dc);
}

void TMultiViewChild::FormClose() {
  cmdBox_.reset();
  // Cleared together with the strip, since the paint, size and settings code checks this pointer
  // before using it.
  m_pCmdBox = nullptr;
}

// Takes screen coordinates. The chosen id comes back as the return value, and 0 for a dismissed
// menu ends in the default case.
void TMultiViewChild::ShowPaneMenu(int x, int y) {
  const bool web = mkt::ProfileInt("..\\cfg\\Setting.ini", "Option", "EnableCreateWebPage", 0) == 1;
  HMENU shift = CreatePopupMenu();
  AppendMenuA(shift, MF_STRING, kMenuReport, platform::GBK("报价画面(&P)").c_str());
  AppendMenuA(shift, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(shift, MF_STRING, kMenuTick, platform::GBK("闪电图(&T)").c_str());
  AppendMenuA(shift, MF_STRING, kMenuMin, platform::GBK("分时图(&M)").c_str());
  AppendMenuA(shift, MF_STRING, kMenuDay, platform::GBK("K线图(&K)").c_str());
  AppendMenuA(shift, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(shift, MF_STRING, kMenuBG, platform::GBK("背景资料(&B)").c_str());
  AppendMenuA(shift, MF_STRING, kMenuNews, platform::GBK("新闻画面(&N)").c_str());
  if (web) AppendMenuA(shift, MF_STRING, kMenuWeb, platform::GBK("Web页面(&W)").c_str());
  HMENU split = CreatePopupMenu();
  AppendMenuA(split, MF_STRING, kMenuSplitH, platform::GBK("横切(&H)").c_str());
  AppendMenuA(split, MF_STRING, kMenuSplitV, platform::GBK("竖切(&V)").c_str());
  HMENU menu = CreatePopupMenu();
  AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(shift), platform::GBK("变换画面(&P)").c_str());
  // The zoom item stays hidden; F7 reaches it through the hot keys.
  AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(split), platform::GBK("切分窗口(&D)").c_str());
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(menu, MF_STRING, kMenuClose, platform::GBK("关闭窗口      Ctrl+F4").c_str());
  const UINT_PTR chosen =
      static_cast<UINT_PTR>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, x, y, 0, Handle(), nullptr));
  // Destroys the two submenus as well, because they are attached to this menu.
  DestroyMenu(menu);
  switch (chosen) {
    case kMenuReport:
      NMVCReportClick();
      break;
    case kMenuTick:
      NMVCTickClick();
      break;
    case kMenuMin:
      NMVCMinClick();
      break;
    case kMenuDay:
      NMVCDayClick();
      break;
    case kMenuBG:
      NMVCBGClick();
      break;
    case kMenuNews:
      NMVCNEWSClick();
      break;
    case kMenuWeb:
      NMVCWebClick();
      break;
    case kMenuZoom:
      NMVCZoomClick();
      break;
    case kMenuSplitH:
      NHMVCSplitClick();
      break;
    case kMenuSplitV:
      NVMVCSplitClick();
      break;
    case kMenuClose:
      NMVCCloseClick();
      break;
    default:
      break;
  }
}

void TMultiViewChild::NMVCReportClick() { PostToPage(UM_PANE_SHOW_REPORT); }
void TMultiViewChild::NMVCTickClick() { PostToPage(UM_PANE_SHOW_TICK); }
void TMultiViewChild::NMVCMinClick() { PostToPage(UM_PANE_SHOW_TREND); }
void TMultiViewChild::NMVCDayClick() { PostToPage(UM_PANE_SHOW_KLINE); }
void TMultiViewChild::NMVCBGClick() { PostToPage(UM_PANE_SHOW_F10); }
void TMultiViewChild::NMVCNEWSClick() { PostToPage(UM_PANE_SHOW_NEWS); }
void TMultiViewChild::NMVCWebClick() { PostToPage(UM_PANE_SHOW_WEB); }
// The same command works both ways, depending on whether the pane is maximised when it is called.
void TMultiViewChild::NMVCZoomClick() { PostToPage(m_bMaximized ? UM_PANE_RESTORE : UM_PANE_MAXIMIZE); }
void TMultiViewChild::NHMVCSplitClick() { PostToPage(UM_PANE_SPLIT_HORZ); }
void TMultiViewChild::NVMVCSplitClick() { PostToPage(UM_PANE_SPLIT_VERT); }
void TMultiViewChild::NMVCCloseClick() { PostToPage(UM_PANE_CLOSE); }
