// Indicator panes of the K-line model: what is recomputed after a data
// message, on the per-second tick, and after definitions or parameters changed.
#include "formula/VxIndexManager.h"
#include "kline/KLineModel.h"

namespace {

bool SameStock(const STKPTR& a, const STKPTR& b) { return a.market == b.market && a.index == b.index; }
bool Named(const CVxIndex* m) { return m && m->name[0] != '\0'; }
bool LooksAhead(const CVxIndex* m) { return Named(m) && (m->flags & kIndexLookAhead) != 0; }

}  // namespace

// A null changed recomputes for all instruments. Otherwise the chart's own instrument drives the
// chart's indicators, and a different one drives those whose formula refers to it plus the
// overlays that show it. An incremental call does just the main indicator, the overlays' or the
// spread, and leaves the rest to OnSecondTick.
void KLineModel::RecomputeIndicators(const STKPTR* changed, bool incremental) {
  const bool all = changed == nullptr;
  const bool own = !all && SameStock(*changed, Stock());
  const bool other = !all && !own;
  // Dereferences changed, so its uses stand behind other, which is false when changed is null.
  auto refers = [&](const CVxIndex* m) { return m->ReferencesInstrument(changed->Value(), false); };

  if (ShowsArbitrage()) {
    if (all || own || SameStock(*changed, Overlays->Stock)) ComputeArbitrage();
  } else {
    CVxIndex* head = PaneIndex[0].get();
    if (Named(head) && (!other || refers(head))) Calculate(head, false, incremental);
    // The rest of the main chain waits for the tick when live data arrive.
    if (head && !Overlays && !incremental) {
      for (CVxIndex* m = head->next.get(); m; m = m->next.get())
        if (Named(m) && (!other || refers(m))) Calculate(m, false, incremental);
    }
    for (COverlappedStock* node = Overlays.get(); node && !own; node = node->Next.get()) {
      if (Named(node->Index.get()) && (all || SameStock(*changed, node->Stock)))
        CalculateOnNode(node, node->Index.get(), false, incremental);
    }
  }
  // Sub-chart panes are too much for each live message; OnBarData has set the flag that makes the
  // next tick compute them.
  if (incremental) return;
  for (int i = 1; i < PaneCount; ++i) {
    CVxIndex* pane = PaneIndex[i].get();
    // For the chart's own data the head is calculated together with its chain. For a foreign
    // instrument each member is tested and calculated singly, as one further back may refer to it
    // when the head does not.
    if (!other) {
      if (Named(pane)) Calculate(pane, true, false);
      continue;
    }
    for (CVxIndex* m = pane; m; m = m->next.get())
      if (Named(m) && refers(m)) Calculate(m, false, false);
  }
}

// Does the work that live messages put off, in two passes: incremental for the main chain and the
// sub-chart panes, then full for look-ahead indicators. Each flag is cleared before its pass, and
// however many indicators ran, the chart is drawn once at the end.
bool KLineModel::OnSecondTick() {
  bool computed = false;
  auto run = [&](CVxIndex* m, bool withChain, bool incremental) {
    Calculate(m, withChain, incremental);
    computed = true;
  };
  CVxIndex* head = PaneIndex[0].get();
  if (PendingTickRecompute) {
    PendingTickRecompute = false;
    if (head && !Overlays)
      for (CVxIndex* m = head->next.get(); m; m = m->next.get())
        if (Named(m)) run(m, false, true);
    for (int i = 1; i < PaneCount; ++i)
      if (Named(PaneIndex[i].get())) run(PaneIndex[i].get(), true, true);
  }
  if (PendingLookAheadRecompute) {
    PendingLookAheadRecompute = false;
    // Look-ahead indicators skip incremental passes: a full one at most once a second.
    if (!ShowsArbitrage()) {
      if (LooksAhead(head)) run(head, false, false);
      if (Overlays) {
        for (COverlappedStock* node = Overlays.get(); node; node = node->Next.get()) {
          if (!LooksAhead(node->Index.get())) continue;
          CalculateOnNode(node, node->Index.get(), false, false);
          computed = true;
        }
      } else if (head) {
        for (CVxIndex* m = head->next.get(); m; m = m->next.get())
          if (LooksAhead(m)) run(m, false, false);
      }
    }
    // Outside the test for a spread, because the sub-chart panes stay in use beside one. Chain
    // members are visited one by one, so none is calculated with its chain.
    for (int i = 1; i < PaneCount; ++i)
      for (CVxIndex* m = PaneIndex[i].get(); m; m = m->next.get())
        if (LooksAhead(m)) run(m, false, false);
  }
  if (computed && host_) host_->RenderAndRefresh();
  return computed;
}

// Replaces the first indicator of that name in each pane, and in each overlay, with the current
// definition. Parameters are loaded before the calculation, which would otherwise run without this
// period's values.
void KLineModel::ReloadChangedIndicator(const char* name) {
  bool changed = false;
  for (int i = 0; i < PaneCount; ++i) {
    const bool spreadPane = i == 0 && ShowsArbitrage();  // the spread indicator is no formula
    CVxIndex* m = PaneIndex[i].get();
    if (m && spreadPane) m = m->next.get();
    for (; m; m = m->next.get()) {
      if (!SameIndicatorName(m->name, name)) continue;
      changed = true;
      // Detached so that the copy into m cannot lose the chain. It has to be linked again before
      // Calculate, which is told to compute the chain as well.
      std::unique_ptr<CVxIndex> behind = std::move(m->next);
      if (IndexManager().CopyIndex(name, m)) {
        LoadParams(m);
        m->next = std::move(behind);
        Calculate(m, true, false);
      }
      // A deleted definition takes the indicators chained behind it along.
      behind.reset();
      if (!spreadPane) AssignPaneColours(i);
      break;
    }
  }
  if (ShowsOverlays()) {
    for (COverlappedStock* node = Overlays.get(); node; node = node->Next.get()) {
      if (!node->Index || !SameIndicatorName(node->Index->name, name)) continue;
      changed = true;
      // Unlike in the panes, an overlay whose definition can't be copied is skipped without a new
      // calculation, but the colours are still assigned and the chart redrawn.
      if (!CopyDefinition(node->Index.get(), name)) continue;
      LoadParams(node->Index.get());
      CalculateOnNode(node, node->Index.get(), true, false);
    }
    AssignOverlayColours();
  }
  if (changed && host_) host_->RenderAndRefresh();
}

void KLineModel::OnIndicatorParamsChanged(LPARAM lParam) {
  if (ShowsArbitrage()) return;
  // The low byte names the period concerned, 0 meaning every period; for a period not on display
  // there is nothing to recompute.
  const int period = static_cast<int>(lParam & 0xFF);
  if (period != 0 && period != view_.period) return;
  for (int i = 0; i < PaneCount; ++i) {
    if (!PaneIndex[i]) continue;
    LoadParams(PaneIndex[i].get());
    Calculate(PaneIndex[i].get(), true, false);
  }
  for (COverlappedStock* node = Overlays.get(); node; node = node->Next.get()) {
    if (!node->Index) continue;
    LoadParams(node->Index.get());
    CalculateOnNode(node, node->Index.get(), true, false);
  }
  if (host_) host_->RenderAndRefresh();
}
