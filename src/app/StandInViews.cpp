/*
 * Provides a placeholder pane for the kinds listed in kStandInKinds. The factory's builder creates
 * a StandInView, which takes over the requested record or fills in defaults, and then paints only
 * the kind's name on the scheme's background.
 */
#include "app/StandInViews.h"

#include <cstring>

#include "market/UtilSettings.h"
#include "pages/PageHost.h"
#include "pages/TMVCmdBox.h"
#include "pages/TMultiViewChild.h"
#include "pages/TMultiViewMain.h"
#include "pages/ViewHistory.h"
#include "platform/painting/Gdi.h"
#include "platform/text/GbkCodec.h"
#include "platform/windows/WinApi.h"
#include "platform/windows/WindowState.h"

namespace app {

namespace {

class StandInView : public TMultiViewChild {
 public:
  // A request is copied over the whole record, so it must be at least sizeof(m_Attr) bytes long.
  // The kind is set afterwards because the copy overwrites it, and the registered kind decides.
  StandInView(int16_t kind, const ViewBuildArgs& a) : TMultiViewChild(a.page, a.data, a.history, a.node) {
    if (a.request != nullptr) {
      std::memcpy(static_cast<void*>(&m_Attr), a.request, sizeof(m_Attr));
      // The hand-over list belongs to the view that made it.
      std::memset(m_Attr.handOver, 0, sizeof(m_Attr.handOver));
      m_Attr.kind = kind;
    } else {
      InitViewAttributes(kind, &m_Attr, a.page->Host()->Resolver());
    }
  }

  void ToggleTrendMode() override {
    m_Attr.flags ^= kTrendTickFlag;
    InvalidateRect(Handle(), nullptr, TRUE);
  }

  // Handles painting entirely here; other messages go to the base class. ValidateRect marks the
  // pane as painted, since an area left invalid would ask for WM_PAINT again.
  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (msg != WM_PAINT) return TMultiViewChild::WndProc(msg, wParam, lParam);
    Paint();
    ValidateRect(Handle(), nullptr);
    // The pane's painting covers the caption strip's part of the image.
    if (m_pCmdBox != nullptr) InvalidateRect(m_pCmdBox->m_hWnd, nullptr, FALSE);
    return 0;
  }

 private:
  void Paint() {
    HDC dc = GetDC(Handle());
    if (dc == nullptr) return;
    RECT client{};
    GetClientRect(Handle(), &client);
    const COLORREF back = Settings().colors[0];
    HBRUSH brush = CreateSolidBrush(back);
    FillRect(dc, &client, brush);
    DeleteObject(brush);
    // The A-suffixed text calls work on bytes, so the UTF-8 name is converted to GBK first and its
    // length below is a byte count, not a character count.
    const std::string name = platform::GBK(StandInViewName(m_Attr.kind, TickMode()));
    HFONT font =
        CreateFontA(-16, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, platform::GBK("宋体").c_str());
    HGDIOBJ oldFont = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    // Flipping the 24 colour bits gives text that contrasts with the background: 0x00402010
    // becomes 0x00BFDFEF.
    SetTextColor(dc, back ^ 0x00FFFFFF);
    DrawTextA(dc, name.c_str(), static_cast<int>(name.size()), &client, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    // The old font goes back first, because a font must not be deleted while it is selected into a
    // device context.
    SelectObject(dc, oldFont);
    DeleteObject(font);
    ReleaseDC(Handle(), dc);
  }
};

constexpr int16_t kStandInKinds[] = {VIEW_REPORT, VIEW_RANKING, VIEW_NEWS, VIEW_F10,
                                     VIEW_NOTICE, VIEW_TREND,   VIEW_KLINE};

}  // namespace

// tickMode matters for VIEW_TREND alone.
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

void RegisterStandInViews(ViewFactory& factory) {
  // The kind is captured by value because the factory calls the builder after this loop has ended.
  for (int16_t kind : kStandInKinds)
    factory.Register(kind, [kind](const ViewBuildArgs& a) { return new StandInView(kind, a); });
}

}  // namespace app
