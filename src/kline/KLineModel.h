// The model of a K-line chart view (TTechForm's numbers, without its window):
// the zoom and pane geometry, the instrument's bars in one period with their
// ex-rights adjustment, the time axis shared with the overlaid instruments,
// one indicator chain per pane, and the overlay chain or arbitrage pair.
//
// Owns its bar buffer, weights, time axis, pane indicators and overlay nodes.
// Reaches data agents by index with its window handle as the subscriber, the
// indicator manager by name, and its window through IKLineHost. Never draws.
// GUI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "formula/VxIndex.h"
#include "kline/COverlappedStock.h"
#include "kline/ExRights.h"
#include "kline/KLineGeometry.h"
#include "kline/KLineHost.h"
#include "kline/KLinePaneState.h"
#include "kline/TimeAxis.h"
#include "market/MarketRecords.h"
#include "market/STKPTR.h"
#include "platform/windows/WinTypes.h"

// Ex-rights display modes (the view's 不除权 / 前复权 / 后复权 items).
enum class ExRightsMode { kNone, kForward, kBackward };

// History requests of LoadBars.
inline constexpr int kHistoryOverlaysLater = 0;  // overlays whose bars start after the main bars
inline constexpr int kHistoryMore = 1;           // main bars and every overlay
inline constexpr int kHistoryNone = 2;

// Rights byte and bit that unlock the restricted indicators.
inline constexpr int kRestrictedRightByte = 2;
inline constexpr std::uint8_t kRestrictedRightMask = 0x08;
// The indicators that need that right ("JZBD", "JZGZ", "JZSP").
bool IsRestrictedIndicator(const char* name);
bool UserHasRestrictedRight();

// Sizes the indicator name compare ignoring ASCII case.
bool SameIndicatorName(const char* a, const char* b);

class KLineModel {
 public:
  // The constructor's pane set-up from the saved pane record; nothing is
  // subscribed or loaded yet.
  KLineModel(const KLineViewState& view, const KLinePaneState& pane, HWND window, IKLineHost* host);
  ~KLineModel();
  KLineModel(const KLineModel&) = delete;
  KLineModel& operator=(const KLineModel&) = delete;

  // ---- geometry
  // Plot width: chart width less the value axis unless the axis is hidden.
  int PlotWidth() const;
  std::uint32_t FirstVisibleBar() const;
  std::uint32_t VisibleBarCount() const;
  // Sets the level (clamped to the tables); true when it changed.
  bool SetZoomLevel(int level);
  // Pane rectangles from ChartRect and PaneRatios, and the ratios back.
  void LayoutPanes();
  void UpdatePaneRatios();

  // ---- bars and periods
  void CycleKind(int* kind, std::uint32_t* cycle) const;
  bool IsDayPeriod() const { return view_.period >= 8 && view_.period <= 12; }
  // Mode 0: look the instrument up and subscribe the bars (and with
  // withOverlays every overlay's bars) again; mode 1: reload those agents.
  void SubscribeChartData(int mode, bool withOverlays);
  // Refills Bars from BarAgent, adjusts them and rebuilds the time axis.
  // liveUpdate (the agent's wParam 0) lets only the newest bars be copied
  // and adjusted when the older ones are as before.
  bool LoadBars(bool reloadLines, bool resetPosition, int historyMode, bool liveUpdate = false);
  bool LoadWeightFile();
  void ForwardAdjust(std::uint32_t from = 0);
  void BackwardAdjust(std::uint32_t from = 0);
  bool BuildTimeAxis();
  // The model half of UM_AGENT_DATA for the bar agent or an overlay's agent
  // (wParam 0 live update, 100 reload).
  void OnBarData(int agent, WPARAM wParam);

  // ---- indicator panes
  // Recompute after the data of `changed` (null: everything) changed.
  void RecomputeIndicators(const STKPTR* changed, bool incremental);
  // The per-second tick's deferred computations; true when anything ran.
  bool OnSecondTick();
  // UM_INDICATOR_CHANGED (2125): the definition of `name` changed or went.
  void ReloadChangedIndicator(const char* name);
  // UM_INDICATOR_PARAMS_CHANGED (2126): lParam's low byte is the period (0 all).
  void OnIndicatorParamsChanged(LPARAM lParam);
  // Default colours along pane i's chain, from colour slot 3.
  void AssignPaneColours(int pane);
  // The one-colour rule of the overlays' indicators.
  void AssignOverlayColours();
  // Sub-panes: `count` panes (1..6) with the default ratios; sub-pane i shows
  // names[i - 1] ("VOL" when the manager has no such indicator). The main
  // pane keeps its chain. Computes the new panes.
  void SetSubPanes(int count, const char* const* names);
  // Puts an indicator over the main pane (end of its chain) unless one of
  // that name is there.
  void AppendMainIndicator(const char* name, bool compute);

  // ---- overlays and arbitrage
  bool AddOverlay(STKPTR stock, bool relative, bool compute);
  // Takes one overlay off the chain (its data released) and computes again;
  // false when it is not overlaid.
  bool RemoveOverlay(STKPTR stock);
  void SetArbitrage(STKPTR stock, int dataItem, int mode, bool compute);
  void ComputeArbitrage();
  void ClearArbitrage();
  std::int32_t ClearOverlays();
  // The overlay or arbitrage command with the chooser's answer.
  bool ApplyChoice(int layout, const InstrumentChoice& choice);
  bool ShowsArbitrage() const { return Overlays && !Overlays->Index; }
  bool ShowsOverlays() const { return Overlays && Overlays->Index; }
  int OverlayCount() const;
  // What a page save keeps of the chart (see WriteKLinePaneState).
  KLinePaneState PaneState() const;

  // ---- the Delete key's removals
  // Removes the overlaid instrument whose own indicator is selected, keeping
  // the first shown bar's time; false when none is selected.
  bool RemoveSelectedOverlay();
  // Removes the selected indicator chained behind the pane's own one and
  // gives the chain its colours again; its name, "" when none is selected.
  std::string RemoveSelectedChained(int pane);
  // Removes sub pane `pane` (1 .. count - 1): its height goes to the main
  // pane, the panes between move down, the arrays close up.
  void RemoveSubPane(int pane);
  // The pane count changes to n (1..6): new panes get the default indicators,
  // removed panes lose theirs; the default height shares.
  void SetPaneCount(int n);

  // ---- one indicator (the view's commands)
  // A new indicator of the definition with the period's parameters; null when unknown.
  std::unique_ptr<CVxIndex> NewIndicator(const char* name);
  // Refills the definition, keeping the chain behind the target.
  bool CopyDefinition(CVxIndex* target, const char* name);
  void LoadParams(CVxIndex* indicator);
  void Calculate(CVxIndex* indicator, bool withChain, bool incremental);
  void CalculateOnNode(COverlappedStock* node, CVxIndex* indicator, bool withChain, bool incremental);

  // ---- state (the view's members)
  char Code[32] = {};
  char TableCode[32] = {};
  const STKNAME* Instrument = nullptr;
  int ActivePane = 0;
  int PaneCount = 1;
  char PaneNames[kMaxPanes][kIndicatorNameBytes] = {};
  std::unique_ptr<CVxIndex> PaneIndex[kMaxPanes];
  std::int32_t BarAgent = -1;
  KLineBar* Bars = nullptr;  // MemAlloc, MaxDataRecords bars
  std::uint32_t BarCount = 0;
  std::int32_t CursorBar = -1;
  std::vector<WeightRecord> Weights;
  std::unique_ptr<COverlappedStock> Overlays;
  TimeAxis Axis;
  RECT ChartRect{};
  RECT PaneRects[kMaxPanes]{};
  double PaneRatios[kMaxPanes] = {};
  double SavedPaneRatios[kMaxPanes] = {};
  int AxisWidth = 61;
  int ZoomLevel = kDefaultZoomLevel;
  std::int32_t ScrollStart = -1;
  bool PendingTickRecompute = false;
  bool PendingLookAheadRecompute = false;
  double SpreadMin = 0, SpreadMax = 0, RatioMin = 0, RatioMax = 0;
  // Per bar of the second contract: 1 when the main bars have no bar at its
  // time; such bars carry no spread and stay out of the ranges.
  std::vector<std::uint8_t> SpreadMissing;
  ExRightsMode Adjust = ExRightsMode::kNone;

  KLineViewState& View() { return view_; }
  const KLineViewState& View() const { return view_; }
  STKPTR Stock() const { return STKPTR::FromValue(view_.instrument); }
  HWND Window() const { return window_; }
  std::uint32_t ViewId = 0;  // passed with server requests

 private:
  void SetUpPane(int pane, const KLinePaneState& state);
  void RestoreOverlays(const KLinePaneState& state);
  void RestoreMainIndicator(bool compute);
  void ReloadKeepingFirstShown();
  void RecomputeWithOverlays(bool compute);
  std::int32_t PositionOfKeptTime(std::uint32_t kept);
  std::uint32_t FirstShownTime() const;
  int Subscribe(STKPTR stock);
  void RequestOverlayHistory(int historyMode);
  bool LoadLiveTail(const KLineBar* source, std::uint32_t count, std::uint32_t previous);
  void AdjustFrom(std::uint32_t from);
  void ShowOutOfMemory(bool owned);
  std::vector<AxisSource> OverlaySources() const;

  KLineViewState view_;
  HWND window_;
  IKLineHost* host_;
  std::uint32_t capacity_ = 0;         // bars the buffer holds
  std::uint32_t loadedFirstTime_ = 0;  // the first bar's time at the last load
};
