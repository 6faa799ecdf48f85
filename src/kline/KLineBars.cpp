// Bar loading of the K-line model: subscriptions, the bar buffer, ex-rights
// adjustment and the time axis.
#include <algorithm>
#include <cstring>

#include "core/MemAlloc.h"
#include "kline/KLineModel.h"
#include "market/CDataAgent.h"
#include "market/IInfoRequests.h"
#include "market/TDataIO.h"
#include "market/UtilSettings.h"
#include "net/InfoRequestService.h"
#include "platform/shell/DialogHost.h"
#include "platform/windows/WinMessages.h"

namespace {

constexpr const char* kNoMemoryText = "内存不足，无法显示指标。  ";
constexpr const char* kErrorCaption = "错误";

std::uint32_t DateOf(std::uint32_t t) { return t & ~std::uint32_t{0x7FF}; }

}  // namespace

void KLineModel::CycleKind(int* kind, std::uint32_t* cycle) const {
  CycleToAgentKind(view_.period, view_.cycleN, kind, cycle);
}

int KLineModel::Subscribe(STKPTR stock) {
  int kind = 0;
  std::uint32_t cycle = 0;
  CycleKind(&kind, &cycle);
  return CDataAgent::Subscribe(stock.Value(), kind, cycle, static_cast<std::intptr_t>(window_), kSubscriberWindow);
}

// Mode 0 takes the current instrument anew and replaces the agents; any other mode keeps them and
// has them reload. An agent of -1 means there is no subscription.
void KLineModel::SubscribeChartData(int mode, bool withOverlays) {
  const auto subscriber = static_cast<std::intptr_t>(window_);
  if (mode == 0) {
    const STKPTR stock = Stock();
    Instrument = TDataIO::GetNameRecord(stock.Value());
    ChartCodeOf(stock, Code, sizeof Code);
    // Zeroed first, so an instrument without a name record leaves an empty table code rather than
    // the previous one.
    std::memset(TableCode, 0, sizeof TableCode);
    if (Instrument) std::memcpy(TableCode, Instrument->code, sizeof Instrument->code);
    if (host_) host_->RefreshSidePanelAgents(0);
    // The old subscription is released before its number is overwritten; afterwards nothing here
    // could release it.
    if (BarAgent != -1) CDataAgent::Unsubscribe(BarAgent, subscriber, kSubscriberWindow);
    BarAgent = Subscribe(stock);
    if (withOverlays) {
      for (COverlappedStock* node = Overlays.get(); node; node = node->Next.get()) {
        if (node->Agent != -1) CDataAgent::Unsubscribe(node->Agent, subscriber, kSubscriberWindow);
        node->Agent = Subscribe(node->Stock);
      }
    }
    return;
  }
  if (host_) host_->RefreshSidePanelAgents(1);
  if (BarAgent != -1) CDataAgent::Reload(BarAgent);
  if (withOverlays)
    for (COverlappedStock* node = Overlays.get(); node; node = node->Next.get())
      if (node->Agent != -1) CDataAgent::Reload(node->Agent);
}

void KLineModel::ShowOutOfMemory(bool owned) {
  MessageBox(owned ? window_ : 0, kNoMemoryText, kErrorCaption, MB_ICONERROR | (owned ? MB_TOPMOST : 0));
}

// Refills the bars from the agent, adjusts them for ex-rights, then fits the time axis and the
// positions to them. An agent without data leaves an empty chart, which is no failure: false means
// that memory ran out.
bool KLineModel::LoadBars(bool reloadLines, bool resetPosition, int historyMode, bool liveUpdate) {
  const std::uint32_t previous = BarCount;
  // Zero until new data are in, so an empty fetch leaves no bars counted. LoadLiveTail still needs
  // the old count and gets it as previous.
  BarCount = 0;
  if (!Bars) {
    // The capacity is fixed at the first allocation; a later change of maxDataRecords does not
    // resize an existing buffer here.
    capacity_ = static_cast<std::uint32_t>(std::max(1, Settings().maxDataRecords));
    Bars = static_cast<KLineBar*>(MemAlloc(std::size_t{capacity_} * sizeof(KLineBar)));
    if (!Bars) {
      capacity_ = 0;
      CursorBar = ScrollStart = -1;
      ShowOutOfMemory(false);
      return false;
    }
  }
  const void* data = nullptr;
  int n = 0;
  bool tailOnly = false;
  if (BarAgent != -1 && CDataAgent::GetData(BarAgent, &data, &n) && n > 0) {
    const auto* source = static_cast<const KLineBar*>(data);
    const auto count = std::min(static_cast<std::uint32_t>(n), capacity_);
    tailOnly = liveUpdate && LoadLiveTail(source, count, previous);
    if (!tailOnly) std::memcpy(Bars, source, std::size_t{count} * sizeof(KLineBar));
    BarCount = count;
    // The agent's own start time, against which the next live update checks that bar indexes still
    // line up.
    loadedFirstTime_ = source[0].time;
  }
  if (historyMode == kHistoryMore && BarAgent != -1) CDataAgent::RequestHistory(BarAgent);
  // A full copy overwrites every bar with the agent's values, so adjustment starts at 0. After a
  // tail copy the earlier bars are already adjusted, and doing them again would apply the weights
  // twice.
  if (!tailOnly) AdjustFrom(0);
  // A live update keeps what the engine's incremental pass keeps: the bars
  // before the previous count less 2.
  if (tailOnly) AdjustFrom(previous >= 2 ? previous - 2 : 0);

  const bool pair = ShowsArbitrage();
  bool axisOk = true;
  // A live update first tries to extend the existing axis; if AppendNewTimes returns false, or on
  // any other load, the axis is built afresh.
  auto buildAxis = [&] {
    const std::vector<AxisSource> overlays = OverlaySources();
    if (liveUpdate &&
        Axis.AppendNewTimes(AxisSource{Bars, BarCount}, overlays.data(), static_cast<int>(overlays.size())))
      return;
    axisOk = BuildTimeAxis();
  };
  if (pair) buildAxis();
  RequestOverlayHistory(historyMode);
  if (!pair) buildAxis();

  if (resetPosition) {
    ScrollStart = CursorBar = -1;
  } else {
    // A position that the new axis no longer reaches falls back to -1, which for ScrollStart means
    // the newest bars.
    if (ScrollStart != -1 && static_cast<std::uint32_t>(ScrollStart) >= Axis.Count()) ScrollStart = -1;
    if (CursorBar != -1 && static_cast<std::uint32_t>(CursorBar) >= Axis.Count()) CursorBar = -1;
  }
  if (reloadLines && host_) host_->ReloadLines();
  return axisOk;
}

// Replaces only the tail behind bars that stay as adjusted. With previous 100 and count 101, bar
// 97 must match in time, then bars 98 to 100 are copied. The tests on the counts keep from - 1 a
// valid index and count - from from wrapping below zero.
bool KLineModel::LoadLiveTail(const KLineBar* source, std::uint32_t count, std::uint32_t previous) {
  // Only when the agent still starts where it did and the bar before the
  // tail is the same one: a history download or a reload shifts them.
  if (previous < 3 || count + 2 < previous || source[0].time != loadedFirstTime_) return false;
  const std::uint32_t from = previous - 2;
  if (source[from - 1].time != Bars[from - 1].time) return false;
  std::memcpy(Bars + from, source + from, std::size_t{count - from} * sizeof(KLineBar));
  return true;
}

void KLineModel::AdjustFrom(std::uint32_t from) {
  if (Adjust == ExRightsMode::kForward) {
    ForwardAdjust(from);
  } else if (Adjust == ExRightsMode::kBackward) {
    BackwardAdjust(from);
  }
}

// With kHistoryMore each subscribed overlay is asked for more; otherwise just those whose first
// bar is later than the chart's. A spread considers its first overlay alone. The chart's bars must
// be loaded before this runs.
void KLineModel::RequestOverlayHistory(int historyMode) {
  if (!Overlays || historyMode == kHistoryNone) return;
  const bool day = IsDayPeriod();
  for (COverlappedStock* node = Overlays.get(); node; node = ShowsArbitrage() ? nullptr : node->Next.get()) {
    if (node->Agent == -1) continue;
    if (historyMode == kHistoryMore) {
      CDataAgent::RequestHistory(node->Agent);
      continue;
    }
    const KLineBar* bars = nullptr;
    std::uint32_t count = 0;
    node->GetBars(&bars, &count);
    if (count == 0 || BarCount == 0) continue;
    const std::uint32_t nodeFirst = day ? DateOf(bars[0].time) : bars[0].time;
    if (Bars[0].time < nodeFirst) CDataAgent::RequestHistory(node->Agent);
  }
}

std::vector<AxisSource> KLineModel::OverlaySources() const {
  std::vector<AxisSource> sources;
  if (!ShowsOverlays()) return sources;
  for (const COverlappedStock* node = Overlays.get(); node; node = node->Next.get()) {
    if (node->Agent == -1) continue;
    AxisSource s{nullptr, 0};
    node->GetBars(&s.bars, &s.count);
    sources.push_back(s);
  }
  return sources;
}

bool KLineModel::BuildTimeAxis() {
  const std::vector<AxisSource> overlays = OverlaySources();
  const auto minimum = static_cast<std::uint32_t>(std::max(1, Settings().maxDataRecords));
  if (Axis.Build(AxisSource{Bars, BarCount}, overlays.data(), static_cast<int>(overlays.size()), minimum)) return true;
  ShowOutOfMemory(true);
  return false;
}

// False means the instrument has no name record or is not on a stock market. True does not promise
// weights: an empty path also returns true with the list empty. Clearing first keeps the previous
// instrument's weights from being applied.
bool KLineModel::LoadWeightFile() {
  Weights.clear();
  const STKPTR stock = Stock();
  TMarketData* market = TDataIO::Market(stock.market);
  const STKNAME* name = TDataIO::GetNameRecord(stock.Value());
  if (!market || !name || market->Info().type != kMarketStocks) return false;
  if (auto* service = dynamic_cast<InfoRequestService*>(InfoClient()))
    service->RequestWeights(stock.market, stock.index, ViewId);
  // The code and the market folder come from the server: the cache's path
  // builder refuses names that would leave the data folder.
  const std::string path = market->CachePath("weight", CodeOf(*name), ".wgt");
  if (path.empty()) return true;
  ReadWeightRecords(path, &Weights);
  return true;
}

void KLineModel::ForwardAdjust(std::uint32_t from) {
  ForwardAdjustBars(Bars, BarCount, Weights.data(), static_cast<std::uint32_t>(Weights.size()), from);
}

void KLineModel::BackwardAdjust(std::uint32_t from) {
  BackwardAdjustBars(Bars, BarCount, Weights.data(), static_cast<std::uint32_t>(Weights.size()), from);
}

// Data of an overlay reload the chart's bars too, since the time axis covers both. Loading comes
// before RecomputeIndicators, so that the indicators see the new bars.
void KLineModel::OnBarData(int agent, WPARAM wParam) {
  const COverlappedStock* node = Overlays.get();
  while (node && node->Agent != agent) node = ShowsArbitrage() ? nullptr : node->Next.get();
  // An overlay without a subscription also carries -1, so the search above could match it; such a
  // number is refused here.
  if (agent == -1 || (agent != BarAgent && !node)) return;
  const bool live = wParam == 0;
  // Or-ed, so a full load that arrives before the tick does not cancel work a live update left for
  // OnSecondTick.
  PendingTickRecompute = PendingTickRecompute || live;
  PendingLookAheadRecompute = PendingLookAheadRecompute || live;
  LoadBars(false, false, kHistoryNone, live);
  const STKPTR changed = agent == BarAgent ? Stock() : node->Stock;
  RecomputeIndicators(&changed, live);
  if (host_ == nullptr) return;
  if (live) {
    host_->RefreshLiveBars();
  } else {
    host_->RenderAndRefresh();
  }
}
