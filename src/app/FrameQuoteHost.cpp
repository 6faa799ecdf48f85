/*
 * Answers the quote views, chart views and ranking replies by passing each question on to the
 * frame and its trade, menu, tool and page objects. One object serves as both global hosts: the
 * constructor installs it and the destructor takes it out. The information session, menu, chrome,
 * block tables and page may be absent, so they are fetched anew and null-checked at each use;
 * without them a call does nothing or yields null, 0 or -1. Page searches match views by request
 * tag or by class.
 */
#include "app/FrameQuoteHost.h"

#include "charts/TDatePickerDlg.h"

#include "app/FramePages.h"
#include "app/InfoSession.h"
#include "app/TMFrame.h"
#include "app/bars/FrameChrome.h"
#include "app/commands/CommandTable.h"
#include "app/keys/HotKeyTable.h"
#include "app/menus/MainMenu.h"
#include "app/options/TrendPropertiesPage.h"
#include "info/InfoViews.h"
#include "net/InfoRequestService.h"
#include "pages/TMultiViewMain.h"
#include "platform/text/GbkCodec.h"
#include "quotes/AlarmEngine.h"
#include "quotes/AlarmWindows.h"
#include "quotes/BlockDialogs.h"
#include "quotes/TReport.h"

namespace app {

// The quotes code has its own constant for this message; the build stops if the two numbers ever
// differ.
static_assert(quotes::kBlockDeletedMessage == UM_BLOCK_DELETED);

void HookQuoteListReconnect(FramePages& pages) {
  pages.SetReconnectHook(VIEW_REPORT, [](TMultiViewChild& view) {
    // The hook is chosen by kind number, so the cast confirms the class; a view that is no TReport
    // returns false and does not count as having asked for a sort.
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
  // Withdraws only what is still installed, so a host set by someone else in the meantime stays.
  if (&QuoteHost() == this) SetQuoteHost(nullptr);
  // Compared as ChartViewHost pointers, because a second base can lie at another address than the
  // whole object.
  if (&ChartHost() == static_cast<ChartViewHost*>(this)) SetChartHost(nullptr);
}

TBlockGroup* FrameQuoteHost::Blocks() { return frame_.BlockTables(); }

HWND FrameQuoteHost::MainWindow() { return frame_.Handle(); }

InfoRequestService* FrameQuoteHost::InfoRequests() {
  // The pointer leads into the session and dies with it, so callers should ask again rather than
  // keep it.
  return frame_.Info() != nullptr ? &frame_.Info()->Requests() : nullptr;
}

// The order panel takes the instrument; without a trade contract the frame
// still keeps it as the instrument the panel would show.
void FrameQuoteHost::SelectOrderContract(const STKPTR& instrument) {
  if (!frame_.Trade().SelectOrderContract(instrument)) frame_.SetOrderContract(instrument);
}

void FrameQuoteHost::SetOrderPriceFromView(const STKPTR& instrument, double price) {
  // When the trade side does not take the price, the frame remembers the instrument only and the
  // price is dropped.
  if (!frame_.Trade().SetOrderPriceFromView(instrument, price)) frame_.SetOrderContract(instrument);
}

void FrameQuoteHost::OrderFromChart() { frame_.Trade().OrderFromChart(); }

void FrameQuoteHost::GetChartTradeMarks(const char* code, const char* secondCode, PositionMark* positions,
                                        int positionRoom, OrderMark* orders, int orderRoom) {
  frame_.Trade().GetChartTradeMarks(code, secondCode, positions, positionRoom, orders, orderRoom);
}

void FrameQuoteHost::RequestBrokerQueue(const STKPTR& instrument) {
  // Without an information session the request is dropped silently.
  if (InfoRequestService* requests = InfoRequests()) requests->RequestBrokerQueue(instrument.market, instrument.index);
}

bool FrameQuoteHost::TrendFirstChecked() { return frame_.TrendChartPreferred(); }

bool FrameQuoteHost::GridLinesChecked() { return frame_.ReportGridChecked(); }

void FrameQuoteHost::NotifyViews(int code, const STKPTR& instrument, int a, int b) {
  // The casts keep the bits: an argument of -1 reaches the views as 0xFFFFFFFF.
  frame_.NotifyViews(code, instrument, static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(b));
}

// The page's own modal flag handling (held around a dialog, then put back).
void FrameQuoteHost::SetModalFlag(bool on) {
  // A missing page window, or one of another class, makes the cast null and the flag is left
  // alone.
  if (auto* pages = dynamic_cast<FramePages*>(frame_.Pages())) pages->SetModalFlag(on);
}

int FrameQuoteHost::ChooseUserBlock(HWND owner, const char* captionUtf8) {
  // The same kind as both bounds narrows the choice to user blocks.
  return ChooseBlock(owner, captionUtf8, kBlockUser, kBlockUser);
}

int FrameQuoteHost::ChooseBlock(HWND owner, const char* captionUtf8, int lowest, int highest) {
  TBlockGroup* blocks = Blocks();
  // Without block tables no list is opened and the answer is -1.
  return blocks != nullptr ? quotes::ChooseBlockInList(owner, *blocks, captionUtf8, lowest, highest) : -1;
}

void FrameQuoteHost::OpenBlockSettings() { frame_.ShowDialog(MenuCommand::kBlockSettings); }

void FrameQuoteHost::RebuildUserBlockMenu() { frame_.RebuildUserBlockMenu(); }

std::string FrameQuoteHost::HotkeyCaption(const std::string& commandGbk) {
  // Command names are converted to GBK before comparing, since the caller passes GBK bytes; the
  // first match wins, and an unknown name gives an empty caption.
  for (int code = 1; code <= kCommandCount; ++code)
    if (platform::GBK(CommandAt(code).name) == commandGbk) return HotkeyText(HotKeys().OfCommand(code));
  return {};
}

void FrameQuoteHost::ShowChartPeriod(int period) {
  // Menu and tool bar are updated independently, so either one may be missing.
  if (MainMenu* menu = frame_.Menu()) menu->CheckTag("MenuItem118", period);
  if (FrameChrome* chrome = frame_.Chrome()) chrome->PressViewTool(PeriodToolButton(period));
}

void FrameQuoteHost::PressReportTool() {
  if (FrameChrome* chrome = frame_.Chrome()) chrome->PressViewTool(ToolButtonNamed("CycleReport"));
}

void FrameQuoteHost::PressTrendTool(bool tick) {
  if (FrameChrome* chrome = frame_.Chrome()) chrome->PressViewTool(ToolButtonNamed(tick ? "CycleTick" : "CycleTrend"));
}

void FrameQuoteHost::ShowQuoteListOptions(HWND owner, std::uint32_t* property) {
  frame_.ShowQuoteListOptions(owner, property);
}

HWND FrameQuoteHost::FindRankingView(std::uint32_t tag) {
  TMultiViewMain* page = page_ ? page_() : nullptr;
  if (page == nullptr) return 0;
  const std::vector<TMultiViewChild*> views = page->Views();
  // Searched from the last view to the first: if views 1 and 3 both carry the tag, the handle of
  // view 3 is returned.
  for (auto it = views.rbegin(); it != views.rend(); ++it)
    if ((*it)->m_nRequestTag == tag) return (*it)->Handle();
  return 0;
}

void FrameQuoteHost::ShowNoteText(const char* name) {
  TMultiViewMain* page = page_ ? page_() : nullptr;
  if (page == nullptr || name == nullptr) return;
  for (TMultiViewChild* v : page->Views()) {
    auto* notes = dynamic_cast<info::TZQNote*>(v);
    // Only a notice view that is showing its text and waits for this very name reloads; the loop
    // goes on, so several such views are all served.
    if (notes != nullptr && notes->textShown && notes->PendingName() == name) notes->Call(ViewCall::kShowArticle, 0);
  }
}

void FrameQuoteHost::RepaintQuickChange(std::uint32_t tag) {
  TMultiViewMain* page = page_ ? page_() : nullptr;
  if (page == nullptr) return;
  for (TMultiViewChild* v : page->Views()) {
    // Unlike FindRankingView this does not stop at the first match: each quote list with the tag
    // repaints, and views of other classes are passed over.
    if (v->m_nRequestTag != tag) continue;
    if (auto* report = dynamic_cast<TReport*>(v)) report->RepaintQuickChange();
  }
}

bool FrameQuoteHost::HasAlarmEngine() { return quotes::AlarmEngine != nullptr; }

bool FrameQuoteHost::EditNewAlarm(HWND, const STKPTR& instrument) {
  // The owner is ignored and a null one passed on; a negative result means that no alarm was
  // added.
  return quotes::AddAlarmFor(nullptr, instrument) >= 0;
}

bool FrameQuoteHost::PickDate(HWND owner, std::uint32_t* date) {
  *date = RunDatePicker(owner);
  return *date != 0;
}

bool FrameQuoteHost::EditTrendOptions(HWND owner, const STKPTR& instrument, TrendOptions* options) {
  return RunTrendPropertiesPage(owner, instrument, options);
}

}  // namespace app
