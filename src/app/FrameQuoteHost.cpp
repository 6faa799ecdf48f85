#include "app/FrameQuoteHost.h"

#include "app/FramePages.h"
#include "app/InfoSession.h"
#include "app/TMFrame.h"
#include "net/InfoRequestService.h"
#include "pages/TMultiViewMain.h"
#include "quotes/AlarmEngine.h"
#include "quotes/AlarmWindows.h"
#include "quotes/TReport.h"

namespace app {

void HookQuoteListReconnect(FramePages& pages) {
  pages.SetReconnectHook(VIEW_REPORT, [](TMultiViewChild& view) {
    auto* report = dynamic_cast<TReport*>(&view);
    return report != nullptr && report->SortAfterReconnect();
  });
}

FrameQuoteHost::FrameQuoteHost(TMFrame& frame, std::function<TMultiViewMain*()> page)
    : frame_(frame), page_(std::move(page)) {
  SetQuoteHost(this);
  SetChartHost(this);
}

FrameQuoteHost::~FrameQuoteHost() {
  if (&QuoteHost() == this) SetQuoteHost(nullptr);
  if (&ChartHost() == static_cast<ChartViewHost*>(this)) SetChartHost(nullptr);
}

TBlockGroup* FrameQuoteHost::Blocks() { return frame_.BlockTables(); }

HWND FrameQuoteHost::MainWindow() { return frame_.Handle(); }

InfoRequestService* FrameQuoteHost::InfoRequests() {
  return frame_.Info() != nullptr ? &frame_.Info()->Requests() : nullptr;
}

// The trading panel comes with its own part: until then the frame keeps the
// contract the order panel would show.
void FrameQuoteHost::SelectOrderContract(const STKPTR& instrument) { frame_.SetOrderContract(instrument); }

// Until the order panel exists only the contract is kept; the price has
// nowhere to go yet.
void FrameQuoteHost::SetOrderPriceFromView(const STKPTR& instrument, double /*price*/) {
  frame_.SetOrderContract(instrument);
}

void FrameQuoteHost::RequestBrokerQueue(const STKPTR& instrument) {
  if (InfoRequestService* requests = InfoRequests()) requests->RequestBrokerQueue(instrument.market, instrument.index);
}

bool FrameQuoteHost::TrendFirstChecked() { return frame_.TrendChartPreferred(); }

bool FrameQuoteHost::GridLinesChecked() { return frame_.ReportGridChecked(); }

void FrameQuoteHost::NotifyViews(int code, const STKPTR& instrument, int a, int b) {
  frame_.NotifyViews(code, instrument, static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(b));
}

// The page's own modal flag handling (held around a dialog, then put back).
void FrameQuoteHost::SetModalFlag(bool on) {
  if (auto* pages = dynamic_cast<FramePages*>(frame_.Pages())) pages->SetModalFlag(on);
}

HWND FrameQuoteHost::FindRankingView(std::uint32_t tag) {
  TMultiViewMain* page = page_ ? page_() : nullptr;
  if (page == nullptr) return 0;
  const std::vector<TMultiViewChild*> views = page->Views();
  for (auto it = views.rbegin(); it != views.rend(); ++it)
    if ((*it)->m_nRequestTag == tag) return (*it)->Handle();
  return 0;
}

void FrameQuoteHost::RepaintQuickChange(std::uint32_t tag) {
  TMultiViewMain* page = page_ ? page_() : nullptr;
  if (page == nullptr) return;
  for (TMultiViewChild* v : page->Views()) {
    if (v->m_nRequestTag != tag) continue;
    if (auto* report = dynamic_cast<TReport*>(v)) report->RepaintQuickChange();
  }
}

bool FrameQuoteHost::HasAlarmEngine() { return quotes::AlarmEngine != nullptr; }

bool FrameQuoteHost::EditNewAlarm(HWND, const STKPTR& instrument) {
  return quotes::AddAlarmFor(nullptr, instrument) >= 0;
}

}  // namespace app
