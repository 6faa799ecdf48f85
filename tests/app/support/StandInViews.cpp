/*
 * Records what the main window sends to a pane, paints the name of the pane's kind, and asks for
 * charts. A pane starts from a request's record or from the kind's defaults, and commands then
 * change its instrument, block and hand-over list. A report pane hands over its own rows, while
 * other kinds pass on the list they were given. Opening a chart packs that list and the current
 * row into a request the pane owns and sends it to the main window.
 */
#include "app/support/StandInViews.h"

#include <cstring>

#include "market/UtilSettings.h"
#include "pages/PageHost.h"
#include "pages/TMVCmdBox.h"
#include "pages/TMultiViewChild.h"
#include "pages/TMultiViewMain.h"
#include "pages/ViewHistory.h"
#include "pages/ViewRequest.h"
#include "platform/clock/Clock.h"
#include "platform/painting/Gdi.h"
#include "platform/text/GbkCodec.h"
#include "platform/windows/MessageQueue.h"
#include "platform/windows/WinApi.h"
#include "platform/windows/WindowState.h"

namespace app {

namespace {

constexpr UINT kOpenViewMessage = 2026;  // the live-quote event, group 0 detail 0: open a view

}  // namespace

StandInView::StandInView(int16_t kind, const ViewBuildArgs& a) : TMultiViewChild(a.page, a.data, a.history, a.node) {
  if (a.request != nullptr) {
    std::memcpy(static_cast<void*>(&m_Attr), a.request, sizeof(m_Attr));
    // The hand-over list travels beside the record, never in it.
    std::memset(m_Attr.handOver, 0, sizeof(m_Attr.handOver));
    // Set after the copy, so the kind bound in the builder wins over the one in the copied record.
    m_Attr.kind = kind;
  } else {
    InitViewAttributes(kind, &m_Attr, a.page->Host()->Resolver());
  }
  m_HandOver = a.handOver;
}

int StandInView::HandleCommand(int code, STKPTR instrument, int arg1, std::intptr_t arg2) {
  // The range test comes before the cast, because a negative code would become a huge index. A
  // code outside 0 to 19 goes uncounted but does not stop the call.
  if (code >= 0 && code < static_cast<int>(commands.size())) ++commands[static_cast<size_t>(code)];
  if (code == 8 && arg1 == 0) pageTurns.push_back(GetTickCount());
  if (code == 1) {
    CopyStk(&m_Attr.instrument, instrument);
    m_Attr.currentBlock = static_cast<uint32_t>(arg1);
    // A chart takes over the list the request hands over.
    const auto* request = reinterpret_cast<const ViewRequest*>(arg2);
    // With a null request or one without a list, the pane keeps the list it already has.
    if (request != nullptr && request->list.items) m_HandOver = request->list;
  }
  return 0;
}

void StandInView::AddWatchedStocks(EArray<STKMS>*) { ++watchedCalls; }

void StandInView::ToggleTrendMode() {
  m_Attr.flags ^= kTrendTickFlag;
  InvalidateRect(Handle(), nullptr, TRUE);
}

void StandInView::RunHandler(ViewHandler handler) {
  if (handler == ViewHandler::kToggleTick && m_Attr.kind == VIEW_TREND) ToggleTrendMode();
}

InstrumentList StandInView::HandOver() const {
  // A report pane copies its rows on each call, so a list already handed over does not change when
  // rows does. Grid row 3 gives position 2.
  if (m_Attr.kind != VIEW_REPORT) return m_HandOver;
  InstrumentList list;
  list.items = std::make_shared<const std::vector<STKPTR>>(rows);
  list.position = gridRow - 1;  // the grid's first row is its header
  return list;
}

void StandInView::OpenChartForCurrentRow(int16_t kind) {
  // Grid row 0 is the header, and an empty list fails the upper bound, so neither sends a request.
  if (gridRow < 1 || gridRow > static_cast<int>(rows.size())) return;
  // Cleared first so that nothing of an earlier request remains; the defaults go in before the
  // instrument and block that replace them.
  openRequest_ = ViewRequest{};
  InitViewAttributes(kind, &openRequest_.attr, m_pPage->Host()->Resolver());
  CopyStk(&openRequest_.attr.instrument, rows[static_cast<size_t>(gridRow - 1)]);
  openRequest_.attr.currentBlock = m_Attr.currentBlock;
  openRequest_.list = HandOver();
  // Sent, not posted: the main window copies the request on receipt, before
  // the switch that may close this pane, and this pane may be gone on return.
  const HWND frame = m_pPage->Host()->MainWindow();
  SendViewRequest(frame, kOpenViewMessage, openRequest_);
}

LRESULT StandInView::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg != WM_PAINT) return TMultiViewChild::WndProc(msg, wParam, lParam);
  Paint();
  // Paint draws through GetDC, which leaves the update region as it is. Without this call Windows
  // would keep sending WM_PAINT.
  ValidateRect(Handle(), nullptr);
  // The pane's painting covers the caption strip's part of the image.
  if (m_pCmdBox != nullptr) InvalidateRect(m_pCmdBox->m_hWnd, nullptr, FALSE);
  return 0;
}

void StandInView::Paint() {
  HDC dc = GetDC(Handle());
  if (dc == nullptr) return;
  RECT client{};
  GetClientRect(Handle(), &client);
  const COLORREF back = Settings().colors[0];
  HBRUSH brush = CreateSolidBrush(back);
  FillRect(dc, &client, brush);
  DeleteObject(brush);
  const std::string name = platform::GBK(StandInViewName(m_Attr.kind, TickMode()));
  HFONT font =
      CreateFontA(-16, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, platform::GBK("宋体").c_str());
  HGDIOBJ oldFont = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  // The XOR inverts the three colour bytes, so a black background (0x000000) gets white text
  // (0xFFFFFF).
  SetTextColor(dc, back ^ 0x00FFFFFF);
  DrawTextA(dc, name.c_str(), static_cast<int>(name.size()), &client, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  // GDI does not delete a font that is still selected into a device context, so the old one goes
  // back first.
  SelectObject(dc, oldFont);
  DeleteObject(font);
  ReleaseDC(Handle(), dc);
}

const char* StandInViewName(int kind, bool tickMode) {
  switch (kind) {
    case VIEW_REPORT:
      return "报价画面";
    case VIEW_RANKING:
      return "综合排名";
    case VIEW_NEWS:
      return "新闻画面";
    case VIEW_F10:
      return "背景资料";
    case VIEW_NOTICE:
      return "公告";
    case VIEW_TREND:
      return tickMode ? "闪电图" : "分时图";
    case VIEW_KLINE:
      return "K线图";
    default:
      return "";
  }
}

// The kind is captured by value, so the builder stays usable after this call returns.
ViewFactory::Builder StandInBuilder(int16_t kind) {
  return [kind](const ViewBuildArgs& a) { return new StandInView(kind, a); };
}

}  // namespace app
