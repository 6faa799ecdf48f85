#pragma once
// What the quote views ask of the main window (quotes/QuoteViewHost.h), what
// the chart views add (charts/ChartViewHost.h), and the views the
// information client's ranking answers reach (net's ReplyViews): all
// answered from the frame and its page. Owned by the
// frame for its whole life; installed as the quote views' host while it
// lives. GUI thread only.

#include <functional>

#include "charts/ChartViewHost.h"
#include "net/InfoReplies.h"
#include "quotes/QuoteViewHost.h"

class TMultiViewMain;

namespace app {

class TMFrame;
class FramePages;

// After a reconnection a quote list sorted through the server asks again.
void HookQuoteListReconnect(FramePages& pages);

class FrameQuoteHost : public QuoteViewHost, public ChartViewHost, public ReplyViews {
 public:
  // page: the frame's page window (null while there is none).
  FrameQuoteHost(TMFrame& frame, std::function<TMultiViewMain*()> page);
  ~FrameQuoteHost() override;
  FrameQuoteHost(const FrameQuoteHost&) = delete;
  FrameQuoteHost& operator=(const FrameQuoteHost&) = delete;

  // ---- QuoteViewHost
  TBlockGroup* Blocks() override;
  HWND MainWindow() override;
  InfoRequestService* InfoRequests() override;
  void SelectOrderContract(const STKPTR& instrument) override;
  bool TrendFirstChecked() override;
  bool GridLinesChecked() override;
  void NotifyViews(int code, const STKPTR& instrument, int a, int b) override;
  void SetModalFlag(bool on) override;
  int ChooseUserBlock(HWND owner, const char* captionUtf8) override;
  int ChooseBlock(HWND owner, const char* captionUtf8, int lowest, int highest) override;
  void OpenBlockSettings() override;
  void RebuildUserBlockMenu() override;
  void ShowQuoteListOptions(HWND owner, std::uint32_t* property) override;
  std::string HotkeyCaption(const std::string& commandGbk) override;
  void ShowChartPeriod(int period) override;
  void PressReportTool() override;
  void PressTrendTool(bool tick) override;

  // ---- ChartViewHost
  void GetChartTradeMarks(const char* code, const char* secondCode, PositionMark* positions, int positionRoom,
                          OrderMark* orders, int orderRoom) override;
  void SetOrderPriceFromView(const STKPTR& instrument, double price) override;
  void OrderFromChart() override;
  void RequestBrokerQueue(const STKPTR& instrument) override;
  bool HasAlarmEngine() override;
  bool EditNewAlarm(HWND owner, const STKPTR& instrument) override;
  bool PickDate(HWND owner, std::uint32_t* date) override;
  bool EditTrendOptions(HWND owner, const STKPTR& instrument, TrendOptions* options) override;

  // ---- ReplyViews
  // A notice text arrived whole: every notice view showing that text loads it.
  void ShowNoteText(const char* name) override;
  HWND FindRankingView(std::uint32_t tag) override;
  void RepaintQuickChange(std::uint32_t tag) override;

 private:
  TMFrame& frame_;
  std::function<TMultiViewMain*()> page_;
};

}  // namespace app
