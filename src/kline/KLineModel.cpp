/*
 * Builds the chart model from a saved pane record and runs the chains of indicators behind its
 * panes. Each indicator goes the same way: its definition is copied by name, the parameters of the
 * view's period are loaded, the lines of its pane get colours, and a calculation fills in values
 * from the bars. The constructor does all but the calculation, because no bars are loaded yet.
 * Pane names, pane indicators and both ratio arrays are indexed alike, so they have to change
 * together with the pane count.
 */
#include "kline/KLineModel.h"

#include <strings.h>
#include <algorithm>
#include <cstring>

#include "core/MemAlloc.h"
#include "formula/IndexParamValues.h"
#include "formula/VxIndexManager.h"
#include "kline/IndicatorCalculator.h"
#include "kline/KLineSettings.h"
#include "market/CDataAgent.h"
#include "market/TDataIO.h"
#include "market/UtilSettings.h"
#include "net/LoginState.h"

namespace {

// The field is cleared first, so `name` must not point into it. At most size - 1 bytes are copied,
// which keeps the last byte NUL and cuts longer names.
void SetName(char (&field)[kIndicatorNameBytes], const char* name) {
  std::memset(field, 0, sizeof field);
  std::strncpy(field, name, sizeof field - 1);
}

}  // namespace

bool SameIndicatorName(const char* a, const char* b) { return strncasecmp(a, b, kIndicatorNameBytes) == 0; }

bool IsRestrictedIndicator(const char* name) {
  for (const char* r : {"JZBD", "JZGZ", "JZSP"})
    if (SameIndicatorName(name, r)) return true;
  return false;
}

bool UserHasRestrictedRight() { return (CurrentLogin().rightsArea[kRestrictedRightByte] & kRestrictedRightMask) != 0; }

KLineModel::KLineModel(const KLineViewState& view, const KLinePaneState& pane, HWND window, IKLineHost* host)
    : view_(view), window_(window), host_(host) {
  ZoomLevel = ReadInitialZoomLevel();
  ReadKLineSettingsOnce();
  // Clamped before anything else, since the set-up loop below indexes the pane arrays up to this
  // count.
  PaneCount = ClampPaneCount(static_cast<std::uint32_t>(pane.paneCount));
  std::memcpy(PaneNames, pane.paneNames, sizeof PaneNames);
  // The last pane starts active: with 3 panes that is pane 2.
  ActivePane = PaneCount == 1 ? 0 : PaneCount - 1;
  // The names must already be copied, because SetUpPane reads PaneNames[i] and may replace it.
  for (int i = 0; i < PaneCount; ++i) SetUpPane(i, pane);
  if (KLineSettingsRef().maOnK && PaneIndex[0] && SameIndicatorName(PaneNames[0], "K"))
    AppendMainIndicator("MA", false);
  // Runs after the panes are set up: an overlay copies the main pane's indicator parameters, and
  // an arbitrage pair does nothing without a main indicator.
  RestoreOverlays(pane);
  PaneRatiosFromStored(PaneCount, pane.storedRatios, PaneRatios);
  std::memcpy(SavedPaneRatios, PaneRatios, sizeof PaneRatios);
}

KLineModel::~KLineModel() {
  if (Overlays) Overlays->ReleaseData(window_);
  // -1 means no bar agent was ever subscribed.
  if (BarAgent != -1) CDataAgent::Unsubscribe(BarAgent, static_cast<std::intptr_t>(window_), kSubscriberWindow);
  MemFree(Bars);
}

// A restricted name without the right, or a name the manager cannot supply, is replaced by "K" on
// the main pane and "VOL" elsewhere. The replacement is written to PaneNames too, so a later save
// keeps what is really shown. If the fallback cannot be copied either, the pane still gets an
// indicator object, only without parameters.
void KLineModel::SetUpPane(int i, const KLinePaneState& state) {
  const char* fallback = i == 0 ? "K" : "VOL";
  auto indicator = std::make_unique<CVxIndex>();
  if (IsRestrictedIndicator(PaneNames[i]) && !UserHasRestrictedRight()) SetName(PaneNames[i], fallback);
  bool copied = CopyDefinition(indicator.get(), PaneNames[i]);
  if (!copied) {
    SetName(PaneNames[i], fallback);
    copied = CopyDefinition(indicator.get(), PaneNames[i]);
  }
  PaneIndex[i] = std::move(indicator);
  if (copied) {
    LoadParams(PaneIndex[i].get());
    if (i == 0) {
      PaneIndex[0]->refLineCount = 0;
      // Chained indicators come back only when no instruments were stored as overlays. The list
      // ends at the first empty name, and an unknown name is skipped without ending it.
      if (state.overlayCount == 0) {
        CVxIndex* tail = PaneIndex[0].get();
        for (int k = 0; k < 8 && state.overlayNames[k][0] != '\0'; ++k) {
          auto over = std::make_unique<CVxIndex>();
          if (!CopyDefinition(over.get(), state.overlayNames[k])) continue;
          LoadParams(over.get());
          tail->next = std::move(over);
          tail = tail->next.get();
        }
      }
    }
  }
  AssignPaneColours(i);
}

void KLineModel::RestoreOverlays(const KLinePaneState& state) {
  if (state.overlayCount == 0) return;
  // The lookup key holds the market in the low 16 bits and the index above them: market 1, index 5
  // gives 327681.
  auto exists = [](const StoredStock& s) { return TDataIO::GetNameRecord(s.market | s.index << 16) != nullptr; };
  if (state.arbitrage) {
    if (exists(state.overlays[0]))
      SetArbitrage(STKPTR(state.overlays[0].market, 0, state.overlays[0].index), state.dataItem, state.mode, false);
    return;
  }
  for (int i = 0; i < state.overlayCount; ++i)
    if (exists(state.overlays[i]))
      AddOverlay(STKPTR(state.overlays[i].market, 0, state.overlays[i].index), state.mode != 0, false);
}

// ---- geometry

int KLineModel::PlotWidth() const {
  // A chart 800 wide with an axis of 61 leaves 739 for the bars.
  const int axis = (view_.property & kPropertyNoValueAxis) ? 0 : AxisWidth;
  return ChartRect.right - ChartRect.left - axis;
}

std::uint32_t KLineModel::FirstVisibleBar() const {
  return ::FirstVisibleBar(PlotWidth(), ZoomLevel, Axis.Count(), ScrollStart);
}

std::uint32_t KLineModel::VisibleBarCount() const {
  return ::VisibleBarCount(PlotWidth(), ZoomLevel, Axis.Count(), ScrollStart);
}

bool KLineModel::SetZoomLevel(int level) {
  // Below 0 would index before the tables as surely as above 28 past them.
  level = ClampZoomLevel(level);
  // False also when a step past either end was clamped back to the present level.
  if (level == ZoomLevel) return false;
  ZoomLevel = level;
  return true;
}

void KLineModel::LayoutPanes() { ::LayoutPanes(ChartRect, PaneCount, PaneRatios, PaneRects); }
void KLineModel::UpdatePaneRatios() { PaneRatiosFromRects(PaneCount, PaneRects, PaneRatios); }

// ---- indicator helpers

void KLineModel::SetSubPanes(int count, const char* const* names) {
  // `names` must hold one entry fewer than the clamped count. With a count of 3, names[0] and
  // names[1] fill panes 1 and 2, and the panes from 3 on are emptied.
  count = ClampPaneCount(static_cast<std::uint32_t>(count));
  const KLinePaneState none{};
  for (int i = 1; i < kMaxPanes; ++i) {
    PaneIndex[i].reset();
    std::memset(PaneNames[i], 0, sizeof PaneNames[i]);
    if (i >= count) continue;
    SetName(PaneNames[i], names[i - 1]);
    SetUpPane(i, none);
    Calculate(PaneIndex[i].get(), true, false);
  }
  PaneCount = count;
  DefaultPaneRatios(count, PaneRatios);
  std::copy(std::begin(PaneRatios), std::end(PaneRatios), std::begin(SavedPaneRatios));
  // The active pane may just have been removed; the last remaining one takes over.
  if (ActivePane >= count) ActivePane = count - 1;
  LayoutPanes();
}

std::unique_ptr<CVxIndex> KLineModel::NewIndicator(const char* name) {
  auto indicator = std::make_unique<CVxIndex>();
  if (!CopyDefinition(indicator.get(), name)) return nullptr;
  LoadParams(indicator.get());
  return indicator;
}

bool KLineModel::CopyDefinition(CVxIndex* target, const char* name) {
  // The copy replaces the definition only; the chain behind stays the caller's.
  std::unique_ptr<CVxIndex> chain = std::move(target->next);
  const bool ok = IndexManager().CopyIndex(name, target);
  // Put back after a failed copy as well, so an unknown name does not cost the caller the
  // indicators chained behind.
  target->next = std::move(chain);
  return ok;
}

void KLineModel::LoadParams(CVxIndex* indicator) {
  LoadIndexParamValues(indicator, static_cast<std::int8_t>(view_.period));
}

void KLineModel::Calculate(CVxIndex* indicator, bool withChain, bool incremental) {
  if (!indicator) return;
  int kind = 0;
  std::uint32_t cycle = 0;
  CycleKind(&kind, &cycle);
  GetIndicatorCalculator()(indicator, window_, Code, static_cast<std::uint8_t>(kind), static_cast<std::int32_t>(cycle),
                           Instrument, Bars, BarCount, withChain, incremental);
}

// The same calculation as Calculate, but on the node's own bars, code and instrument; the period
// is still the view's.
void KLineModel::CalculateOnNode(COverlappedStock* node, CVxIndex* indicator, bool withChain, bool incremental) {
  if (!indicator) return;
  int kind = 0;
  std::uint32_t cycle = 0;
  CycleKind(&kind, &cycle);
  const KLineBar* bars = nullptr;
  std::uint32_t count = 0;
  node->GetBars(&bars, &count);
  GetIndicatorCalculator()(indicator, window_, node->Code, static_cast<std::uint8_t>(kind),
                           static_cast<std::int32_t>(cycle), node->Instrument, bars, count, withChain, incremental);
}

void KLineModel::AssignPaneColours(int pane) {
  int slot = kFirstLineColourSlot;
  // Each indicator continues at the slot the previous one returned, so the colours run on along
  // the chain instead of restarting.
  for (CVxIndex* m = PaneIndex[pane].get(); m; m = m->next.get()) slot = m->AssignDefaultColors(slot);
}

void KLineModel::AssignOverlayColours() {
  if (!ShowsOverlays()) return;
  int k = 0;
  for (COverlappedStock* node = Overlays.get(); node; node = node->Next.get(), ++k) {
    if (!node->Index) continue;
    // COLOR05 .. COLOR11 in turn (slots 4 .. 10).
    const COLORREF colour = Settings().colors[4 + k % 7];
    for (CVxIndexVariable* v = node->Index->variables.get(); v; v = v->next.get()) {
      // `colour` receives a real colour value here, so the flag that would have it read as a slot
      // number must be cleared.
      v->flags = (v->flags | kVarColourGiven) & ~kVarColourIsSlot;
      v->colour = colour;
    }
  }
}

void KLineModel::AppendMainIndicator(const char* name, bool compute) {
  CVxIndex* head = PaneIndex[0].get();
  if (!head) return;
  CVxIndex* tail = head;
  for (CVxIndex* m = head; m; m = m->next.get()) {
    // The head is compared as well, so the pane's own indicator cannot be added behind itself.
    if (SameIndicatorName(m->name, name)) return;
    tail = m;
  }
  auto indicator = std::make_unique<CVxIndex>();
  if (!CopyDefinition(indicator.get(), name)) return;
  LoadParams(indicator.get());
  tail->next = std::move(indicator);
  // Only the new member is computed; those before it keep their values.
  if (compute) Calculate(tail->next.get(), false, false);
  AssignPaneColours(0);
  if (compute && host_) host_->RenderAndRefresh();
}

int KLineModel::OverlayCount() const {
  int n = 0;
  for (const COverlappedStock* node = Overlays.get(); node; node = node->Next.get()) ++n;
  return n;
}
