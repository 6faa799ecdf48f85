// Overlaid instruments and the arbitrage pair of the K-line model.
#include <algorithm>
#include <cstring>

#include "formula/FormulaCompiler.h"
#include "formula/VxIndexManager.h"
#include "kline/KLineModel.h"
#include "market/TDataIO.h"
#include "platform/text/GbkCodec.h"

namespace {

constexpr double kMinimumSpan = 0.0001;

// Only market and index count; the middle constructor argument of STKPTR plays no part.
bool SameStock(const STKPTR& a, const STKPTR& b) { return a.market == b.market && a.index == b.index; }

double DataItemOf(const KLineBar& bar, int item) {
  switch (item) {
    case 0:
      return bar.open;
    case 1:
      return bar.high;
    case 2:
      return bar.low;
    default:
      return bar.close;
  }
}

// A missing record or a zero divisor gives 1.0, so prices can be divided without a check.
double DivisorOf(const STKNAME* name) { return name && name->priceDivisor ? name->priceDivisor : 1.0; }

void ClearSelection(CVxIndex* chain) {
  for (CVxIndex* m = chain; m; m = m->next.get()) m->selected = 0;
}

}  // namespace

std::uint32_t KLineModel::FirstShownTime() const {
  if (Axis.Count() == 0) return 0;
  // The minimum keeps the index on the axis even if the first visible bar lies past its end; an
  // empty axis has already returned 0.
  return Axis.Data()[std::min(FirstVisibleBar(), Axis.Count() - 1)];
}

// ScrollStart is reset first because FirstVisibleBar depends on it, so the comparison is with the
// unscrolled view. If that view starts at bar 400, a kept time found at 250 gives 250, while one
// at 420 or one no longer on the axis gives -1. The caller stores the result.
std::int32_t KLineModel::PositionOfKeptTime(std::uint32_t kept) {
  ScrollStart = -1;
  const std::int32_t p = Axis.Find(kept);
  return p != -1 && static_cast<std::uint32_t>(p) < FirstVisibleBar() ? p : -1;
}

void KLineModel::ReloadKeepingFirstShown() {
  // Must be read before LoadBars rebuilds the axis that it is taken from.
  const std::uint32_t kept = FirstShownTime();
  LoadBars(false, true, kHistoryOverlaysLater);
  ScrollStart = PositionOfKeptTime(kept);
}

// Refills the head in place from the pane's saved name, which SetArbitrage leaves untouched while
// it overwrites the head. The chained indicators are set aside meanwhile and return even if the
// copy fails.
void KLineModel::RestoreMainIndicator(bool compute) {
  CVxIndex* head = PaneIndex[0].get();
  if (!head) return;
  std::unique_ptr<CVxIndex> chain = std::move(head->next);
  if (PaneNames[0][0] == '\0') std::strcpy(PaneNames[0], "K");
  if (IndexManager().CopyIndex(PaneNames[0], head)) {
    LoadParams(head);
    if (compute) Calculate(head, false, false);
  }
  head->next = std::move(chain);
  AssignPaneColours(0);
}

bool KLineModel::AddOverlay(STKPTR stock, bool relative, bool compute) {
  std::unique_ptr<COverlappedStock> node;
  // An arbitrage pair gives way to the overlay: its node is reused and the main pane gets its own
  // indicator back. The move leaves Overlays null, so the node becomes the head of the new chain
  // further down.
  if (ShowsArbitrage()) {
    node = std::move(Overlays);
    node->Mode = kOverlayRelative;
    node->ReleaseData(window_);
    node->Next.reset();
    RestoreMainIndicator(compute);
  } else {
    for (const COverlappedStock* n = Overlays.get(); n; n = n->Next.get())
      if (SameStock(n->Stock, stock)) return false;
    node = std::make_unique<COverlappedStock>();
  }
  // Having an Index is what marks the chain as overlays rather than as an arbitrage pair.
  node->Index = std::make_unique<CVxIndex>();
  node->SetInstrument(stock);
  node->Agent = Subscribe(stock);
  node->Mode = relative ? kOverlayRelative : kOverlayAbsolute;
  // The overlay shows the main pane's indicator with the main pane's values.
  CopyDefinition(node->Index.get(), PaneNames[0]);
  LoadParams(node->Index.get());
  node->Index->refLineCount = 0;
  if (const CVxIndex* main = PaneIndex[0].get()) {
    // Bounded by both counts, as the two definitions may have different numbers of parameters.
    for (std::uint32_t i = 0; i < main->paramCount && i < node->Index->paramCount; ++i)
      node->Index->SetParam(i, main->params[i]);
  }
  if (!Overlays) {
    Overlays = std::move(node);
  } else {
    COverlappedStock* last = Overlays.get();
    for (;; last = last->Next.get()) {
      last->Mode = node->Mode;  // every overlay follows the newest coordinate choice
      if (!last->Next) break;
    }
    last->Next = std::move(node);
  }
  RecomputeWithOverlays(compute);
  return true;
}

bool KLineModel::RemoveOverlay(STKPTR stock) {
  if (!ShowsOverlays()) return false;
  // `link` points at the owning pointer itself, so the head and a later node are unlinked in the
  // same way: taking B out of A, B, C leaves A, C.
  std::unique_ptr<COverlappedStock>* link = &Overlays;
  while (*link && !SameStock((*link)->Stock, stock)) link = &(*link)->Next;
  if (!*link) return false;
  std::unique_ptr<COverlappedStock> gone = std::move(*link);
  *link = std::move(gone->Next);
  // Released only once it is off the chain, when it no longer has a Next.
  gone->ReleaseData(window_);
  RecomputeWithOverlays(true);
  return true;
}

// After the overlay chain changed: the bars again (keeping the first shown
// time), every pane's and every overlay's indicator computed with their
// selections cleared, and the overlay colours from the start.
void KLineModel::RecomputeWithOverlays(bool compute) {
  if (compute) {
    // The bars come first, because the calculations below read them. Every overlay node must have
    // an Index here, which rules out an arbitrage pair.
    ReloadKeepingFirstShown();
    for (int i = 0; i < PaneCount; ++i) {
      if (PaneIndex[i] && PaneIndex[i]->name[0] != '\0') Calculate(PaneIndex[i].get(), true, false);
      ClearSelection(PaneIndex[i].get());
    }
  }
  for (COverlappedStock* n = Overlays.get(); n; n = n->Next.get()) {
    n->Index->selected = 0;
    if (compute && n->Index->name[0] != '\0') CalculateOnNode(n, n->Index.get(), true, false);
  }
  AssignOverlayColours();
  if (compute && host_) {
    host_->RenderAndRefresh();
    host_->PostResubscribe();
  }
}

void KLineModel::SetArbitrage(STKPTR stock, int dataItem, int mode, bool compute) {
  CVxIndex* head = PaneIndex[0].get();
  if (!head) return;
  // The first overlay's node is reused and any others are dropped. Resetting Index turns the chain
  // into an arbitrage pair for ShowsArbitrage.
  if (Overlays) {
    Overlays->ReleaseData(window_);
    Overlays->Next.reset();
    Overlays->Index.reset();
  } else {
    Overlays = std::make_unique<COverlappedStock>();
  }
  COverlappedStock* node = Overlays.get();
  node->SetInstrument(stock);
  node->Agent = Subscribe(stock);
  node->DataItem = dataItem;
  node->Mode = static_cast<std::uint8_t>(mode);
  if (compute) ReloadKeepingFirstShown();
  for (int i = 0; i < PaneCount; ++i) ClearSelection(PaneIndex[i].get());

  std::unique_ptr<CVxIndex> chain = std::move(head->next);
  head->Clear();
  std::memset(head->name, 0, sizeof head->name);
  // The name takes 8 bytes in GBK; the field was zeroed just before, so the copy stays terminated.
  const std::string name = platform::GBK("套利分析");
  std::memcpy(head->name, name.data(), std::min(name.size(), sizeof head->name - 1));
  head->flags = (head->flags & ~kIndexPaneMask) | kIndexSystem | kIndexPaneMain;
  // The constants only create output lines for ComputeArbitrage to overwrite: two when spread and
  // ratio are both shown, otherwise one.
  CompileFormula(head, mode == kSpreadBoth ? "0;0;" : "0;", true);
  head->next = std::move(chain);
  AssignPaneColours(0);

  if (compute) ComputeArbitrage();
  if (host_) host_->SelectValueAxis();
  if (!compute) return;
  for (int i = 1; i < PaneCount; ++i)
    if (PaneIndex[i] && PaneIndex[i]->name[0] != '\0') Calculate(PaneIndex[i].get(), true, false);
  if (host_) {
    host_->RenderAndRefresh();
    host_->PostResubscribe();
  }
}

// Values are indexed by the second contract's bars, and each bar's time is looked up on the axis
// to find the main bar. The head is first calculated on the node's bars so that its lines exist
// with a value per bar, then those values are replaced.
void KLineModel::ComputeArbitrage() {
  CVxIndex* head = PaneIndex[0].get();
  if (!head || !ShowsArbitrage()) return;
  COverlappedStock* node = Overlays.get();
  const KLineBar* second = nullptr;
  std::uint32_t m = 0;
  node->GetBars(&second, &m);
  CalculateOnNode(node, head, true, false);
  const std::uint32_t n = std::min(head->barsComputed, m);
  SpreadMissing.assign(n, 0);
  CVxIndexVariable* spreadLine = head->variables.get();
  CVxIndexVariable* ratioLine = spreadLine ? spreadLine->next.get() : nullptr;
  if (!spreadLine) return;
  const double mainDivisor = DivisorOf(Instrument), nodeDivisor = DivisorOf(node->Instrument);
  bool first = true;
  for (std::uint32_t i = 0; i < n; ++i) {
    const std::int32_t p = Axis.Find(second[i].time);
    // The axis position is used directly as an index into Bars, so it must also lie below
    // BarCount.
    if (p == -1 || static_cast<std::uint32_t>(p) >= BarCount) {
      // No main bar at that time: a gap, not a spread of 0 and a ratio of 1.
      SpreadMissing[i] = 1;
      spreadLine->SetValue(i, 0);
      if (ratioLine) ratioLine->SetValue(i, 0);
      continue;
    }
    const double d1 = DataItemOf(Bars[p], node->DataItem) / mainDivisor;
    const double d2 = DataItemOf(second[i], node->DataItem) / nodeDivisor;
    // Main 3600 and second 3000, both with divisor 10, give 360 and 300: a difference of 60 and a
    // ratio of 1.2. A second price of 0 gives a ratio of 0 instead of a division by zero.
    const double ratio = d2 == 0 ? 0 : d1 / d2;
    if (node->Mode == kSpreadRatio) {
      spreadLine->SetValue(i, ratio);
    } else if (node->Mode == kSpreadDifference || !ratioLine) {
      spreadLine->SetValue(i, d1 - d2);
    } else {
      const double spread = d1 - d2;
      spreadLine->SetValue(i, spread);
      ratioLine->SetValue(i, ratio);
      // The ranges start from the first matched bar; starting from 0 would stretch them to include
      // 0.
      if (first) {
        SpreadMin = SpreadMax = spread;
        RatioMin = RatioMax = ratio;
        first = false;
      }
      SpreadMin = std::min(SpreadMin, spread);
      SpreadMax = std::max(SpreadMax, spread);
      RatioMin = std::min(RatioMin, ratio);
      RatioMax = std::max(RatioMax, ratio);
    }
  }
  if (node->Mode != kSpreadBoth || !ratioLine) return;
  if (first) SpreadMin = SpreadMax = RatioMin = RatioMax = 0;
  // A flat line would make the span 0 and the scaling below divide by it. A constant spread of 5
  // gets the range 5 to 5.0001.
  SpreadMax = std::max(SpreadMax, SpreadMin + kMinimumSpan);
  RatioMax = std::max(RatioMax, RatioMin + kMinimumSpan);
  // The ratio line is drawn inside the spread's range; its axis labels keep the ratio range.
  for (std::uint32_t i = 0; i < n; ++i) {
    if (SpreadMissing[i]) continue;
    const double r = ratioLine->GetValue(i);
    // With ratios from 1.0 to 1.2 and spreads from 10 to 30, a ratio of 1.1 is stored as 20. From
    // here on the line holds spread units, not ratios.
    ratioLine->SetValue(i, SpreadMin + (r - RatioMin) / (RatioMax - RatioMin) * (SpreadMax - SpreadMin));
  }
}

void KLineModel::ClearArbitrage() {
  if (Overlays) {
    Overlays->ReleaseData(window_);
    Overlays.reset();
  }
  SpreadMissing.clear();
  CVxIndex* head = PaneIndex[0].get();
  if (!head) return;
  std::unique_ptr<CVxIndex> chain = std::move(head->next);
  if (PaneNames[0][0] == '\0') std::strcpy(PaneNames[0], "K");
  if (!IndexManager().CopyIndex(PaneNames[0], head)) return;  // the detached chain goes with `chain`
  LoadParams(head);
  head->next = std::move(chain);
  AssignPaneColours(0);
  Calculate(head, true, false);
}

std::int32_t KLineModel::ClearOverlays() {
  // Taken before BuildTimeAxis, since the same time may sit at another position once the overlays'
  // times are gone. The cursor is dropped for the same reason.
  const std::uint32_t kept = FirstShownTime();
  if (Overlays) {
    Overlays->ReleaseData(window_);
    Overlays.reset();
  }
  SpreadMissing.clear();
  BuildTimeAxis();
  CursorBar = -1;
  ScrollStart = PositionOfKeptTime(kept);
  return ScrollStart;
}

bool KLineModel::ApplyChoice(int layout, const InstrumentChoice& choice) {
  const STKPTR stock = STKPTR::FromValue(choice.instrument);
  // An empty choice or an instrument without a name record changes nothing.
  if (stock.IsNone() || !TDataIO::GetNameRecord(stock.Value())) return false;
  if (layout == 1) return AddOverlay(stock, choice.relative, true);
  SetArbitrage(stock, choice.dataItem, choice.spreadMode, true);
  return true;
}

KLinePaneState KLineModel::PaneState() const {
  KLinePaneState s;
  s.paneCount = PaneCount;
  std::memcpy(s.paneNames, PaneNames, sizeof s.paneNames);
  int j = 0;
  if (PaneIndex[0]) {
    for (const CVxIndex* ind = PaneIndex[0]->next.get(); ind != nullptr && j < 8; ind = ind->next.get(), ++j) {
      std::memcpy(s.overlayNames[j], ind->name, std::min(sizeof s.overlayNames[j], sizeof ind->name));
      s.overlayNames[j][kIndicatorNameBytes - 1] = '\0';
    }
  }
  // An arbitrage partner is stored here too, as the first entry, which is where RestoreOverlays
  // looks for it.
  for (const COverlappedStock* n = Overlays.get(); n != nullptr && s.overlayCount < kMaxStoredOverlays;
       n = n->Next.get())
    s.overlays[s.overlayCount++] = StoredStock{n->Stock.market, n->Stock.index};
  if (Overlays) {
    s.arbitrage = ShowsArbitrage();
    // The first node speaks for all, because AddOverlay gives every overlay the same mode.
    s.mode = Overlays->Mode;
    s.dataItem = Overlays->DataItem;
  }
  // Unused entries are written as 0. There is one entry fewer than the maximum number of panes, so
  // with all panes open the last share is not stored.
  for (int i = 0; i < kMaxPanes - 1; ++i) s.storedRatios[i] = i < PaneCount ? static_cast<float>(PaneRatios[i]) : 0.0f;
  return s;
}
