// The K-line model's removals and pane-count changes of the view's commands
// (the Delete key and 视图组合).
#include <algorithm>
#include <cstring>

#include "kline/KLineModel.h"

namespace {

// Indexed by pane number, so growing from 3 to 5 panes adds AMOUNT and RSI.
constexpr const char* kDefaultPaneIndicators[kMaxPanes] = {"K", "VOL", "MACD", "AMOUNT", "RSI", "DMA"};

}  // namespace

bool KLineModel::RemoveSelectedOverlay() {
  if (!ShowsOverlays()) return false;
  // The walk holds the address of the owning pointer, so unlinking the first overlay works like
  // unlinking a later one.
  std::unique_ptr<COverlappedStock>* link = &Overlays;
  while (*link && !((*link)->Index && (*link)->Index->selected)) link = &(*link)->Next;
  if (!*link) return false;
  // Taken before the rebuild, because bar positions can shift once the removed overlay's times
  // leave the axis; the scroll position is found again from this time.
  const std::uint32_t kept = FirstShownTime();
  std::unique_ptr<COverlappedStock> gone = std::move(*link);
  *link = std::move(gone->Next);
  gone->ReleaseData(window_);  // only its own agents: the chain behind it was moved away
  gone.reset();
  AssignOverlayColours();
  if (!Overlays) SpreadMissing.clear();
  BuildTimeAxis();
  ScrollStart = PositionOfKeptTime(kept);
  CursorBar = -1;
  return true;
}

// The pane's head indicator is never a candidate, only those chained behind it; an empty result
// means nothing was removed.
std::string KLineModel::RemoveSelectedChained(int pane) {
  CVxIndex* head = pane >= 0 && pane < PaneCount ? PaneIndex[pane].get() : nullptr;
  if (head == nullptr) return {};
  for (CVxIndex* before = head; before->next; before = before->next.get()) {
    if (!before->next->selected) continue;
    std::unique_ptr<CVxIndex> gone = std::move(before->next);
    before->next = std::move(gone->next);
    const std::string name(gone->name, strnlen(gone->name, sizeof gone->name));
    AssignPaneColours(pane);
    return name;
  }
  return {};
}

// The main pane takes over the freed height. Removing pane 2 of 4 lowers pane 1 by that height,
// while pane 3 moves to slot 2 with its rectangle unchanged.
void KLineModel::RemoveSubPane(int pane) {
  if (pane < 1 || pane >= PaneCount) return;
  const int height = PaneRects[pane].bottom - PaneRects[pane].top;
  PaneRects[0].bottom += height;
  for (int k = 1; k < pane; ++k) {
    PaneRects[k].top += height;
    PaneRects[k].bottom += height;
  }
  for (int k = pane; k + 1 < PaneCount; ++k) {
    PaneRects[k] = PaneRects[k + 1];
    PaneIndex[k] = std::move(PaneIndex[k + 1]);
    std::memcpy(PaneNames[k], PaneNames[k + 1], sizeof PaneNames[k]);
  }
  --PaneCount;
  // PaneCount now names the vacated slot. When the last pane is removed the loop above does not
  // run, so this frees its indicator.
  PaneIndex[PaneCount].reset();
  std::memset(PaneNames[PaneCount], 0, sizeof PaneNames[PaneCount]);
  PaneRects[PaneCount] = RECT{};
  if (ActivePane >= PaneCount) ActivePane = PaneCount - 1;
  UpdatePaneRatios();
}

void KLineModel::SetPaneCount(int n) {
  n = std::clamp(n, 1, kMaxPanes);
  for (int i = n; i < PaneCount; ++i) {
    PaneIndex[i].reset();
    std::memset(PaneNames[i], 0, sizeof PaneNames[i]);
  }
  for (int i = PaneCount; i < n; ++i) {
    std::memset(PaneNames[i], 0, sizeof PaneNames[i]);
    std::strncpy(PaneNames[i], kDefaultPaneIndicators[i], sizeof PaneNames[i] - 1);
    PaneIndex[i] = std::make_unique<CVxIndex>();
    if (!CopyDefinition(PaneIndex[i].get(), PaneNames[i])) continue;  // draws nothing
    LoadParams(PaneIndex[i].get());
    Calculate(PaneIndex[i].get(), true, false);
    AssignPaneColours(i);
  }
  PaneCount = n;
  // If the main pane was active, or the active pane is gone, the last pane becomes active.
  if ((ActivePane == 0 && n > 1) || ActivePane >= n) ActivePane = n - 1;
  DefaultPaneRatios(n, PaneRatios);
  std::copy(std::begin(PaneRatios), std::end(PaneRatios), std::begin(SavedPaneRatios));
  LayoutPanes();
}
