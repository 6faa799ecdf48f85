// The K-line view's live updates: a pushed quote moves the last bar, and the
// picture is rendered again only where that shows. After every render the
// view keeps what the picture shows of the data (PaintedState); a live update
// compares it with the data now and renders, each in its own box, the status
// line, the pane titles, the columns from the first changed slot to the
// plot's right edge and the old and new rows of the last-price line. Anything
// that reaches further (other ranges, a scroll, a moved extreme's label far
// left, statements that join distant bars, overlays) renders the whole chart.
#include <algorithm>
#include <climits>
#include <cstring>

#include "charts/ChartInstrument.h"
#include "formula/FormulaMemory.h"
#include "formula/VxIndex.h"
#include "formulaui/IndexPainter.h"
#include "formulaui/IndexPane.h"
#include "kline/KLineProperties.h"
#include "kline/TTechForm.h"
#include "kline/TTechText.h"

namespace {

// How far left of its bar an extreme's label (arrow and value) may reach.
constexpr int kLabelReach = 13 + 160;

template <class T>
void Append(std::vector<std::uint8_t>& out, const T& value) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(&value);
  out.insert(out.end(), p, p + sizeof value);
}

// Whether the indicator's painting stays within the columns of the slots
// whose values it shows (and the extremes' labels).
bool PaintsLocally(const CVxIndex& ind) {
  if (ind.draws || ind.selected) return false;  // statements join distant bars; markers count from the left
  if (ind.PaneKind() == kIndexPaneOverlay && (ind.flags & kIndexRelativeOverlay)) return false;  // its own range
  for (const CVxIndexVariable* v = ind.variables.get(); v; v = v->next.get())
    if (v->style == kStyleSslInternal && v->thickness != 0) return false;  // the histogram sums every bar
  return true;
}

}  // namespace

TTechForm::PaintedState TTechForm::TakePainted() const {
  PaintedState st;
  const KLineModel& m = *model_;
  const std::uint32_t count = m.Axis.Count();
  const std::uint32_t first = m.FirstVisibleBar();
  const std::uint32_t visible = m.VisibleBarCount();
  std::vector<std::int64_t>& l = st.layout;
  const RECT& chart = m.ChartRect;
  l.insert(l.end(), {chart.left, chart.top, chart.right, chart.bottom, m.PaneCount, m.ZoomLevel, m.AxisWidth, first,
                     visible, count, m.BarCount, m_Attr.Property, ReversedAxis, PercentAxis, crossHair_, lastMouse_.x,
                     lastMouse_.y, picture_.GetWidth(), picture_.GetHeight(), loadPercent_,
                     reinterpret_cast<std::intptr_t>(m.Instrument), PanelShown(), static_cast<int>(m.Adjust),
                     m.View().period, m.View().cycleN, rangeStart_, rangeEnd_, timeProjection_,
                     static_cast<std::int64_t>(lines_.size()), static_cast<std::int64_t>(m.Weights.size()),
                     static_cast<std::int64_t>(infoMine_.size()), m.ActivePane});
  for (int i = 0; i < m.PaneCount; ++i)
    l.insert(l.end(), {m.PaneRects[i].left, m.PaneRects[i].top, m.PaneRects[i].right, m.PaneRects[i].bottom});

  st.partial = !HistoryTableShown() && m.Instrument != nullptr && !m.Overlays && !PercentAxis && loadPercent_ == 100 &&
               m.PaneIndex[0] != nullptr;
  // A position's floating result follows the last price.
  if ((m_Attr.Property & kPropertyNoOrderLines) == 0 && PositionMarks[0].Volume > 0) st.partial = false;
  for (int i = 0; i < m.PaneCount; ++i)
    for (const CVxIndex* ind = m.PaneIndex[i].get(); ind; ind = ind->next.get()) {
      if (!PaintsLocally(*ind)) st.partial = false;
      for (const CVxIndexVariable* v = ind->variables.get(); v; v = v->next.get())
        st.widestLine = std::max<int>(st.widestLine, v->thickness);
    }
  if (!st.partial) return st;

  st.ranges.assign(static_cast<std::size_t>(m.PaneCount) * 2, 0);
  for (int i = 0; i < m.PaneCount; ++i) st.ranges[2 * i + 1] = kEmptyRangeHigh;
  if (count == 0) return st;
  const PaneWindow window = ShownWindow();

  // The ranges as the render takes them.
  for (int i = 0; i < m.PaneCount; ++i) {
    CVxIndex* ind = m.PaneIndex[i].get();
    if (ind == nullptr || ind->barsComputed == 0) continue;
    const RECT plot = PlotRect(i);
    double low = 0, high = 0;
    if (!GetIndexValueRange(ind, plot, window, low, high, Reversed(i), true)) continue;
    if (i == 0) ApplyPaneMargins(plot.bottom - plot.top, Reversed(0), low, high);
    st.ranges[2 * i] = low;
    st.ranges[2 * i + 1] = high;
  }
  // The last-price line's row.
  if (const STKREAL* quote = charts::QuoteOf(m_Attr.instrument); quote != nullptr && quote->last != 0) {
    const double divisor = charts::DivisorOf(m_Attr.instrument);
    const double price = quote->last / divisor;
    PaneGeometry g;
    g.pane = PlotRect(0);
    g.low = st.ranges[0];
    g.high = st.ranges[1];
    g.reversed = Reversed(0);
    g.pixelsPerUnit = g.high > g.low ? g.PlotHeight() / (g.high - g.low) : 0;
    int y = 0;
    if (price >= g.low && price <= g.high && g.Y(price, y)) st.lastPriceRow = y;
  }
  for (int i = 0; i < m.PaneCount; ++i) {
    st.labels.emplace_back(-2, static_cast<std::uint32_t>(i));
    HighLowLabels(m.PaneIndex[i].get(), window, true, &st.labels);
  }

  // Per visible slot: its time, and per indicator its bar, that bar and the
  // values of the shown outputs there.
  struct Chained {
    const CVxIndex* ind;
    VisibleBars bars;
  };
  std::vector<Chained> chain;
  for (int i = 0; i < m.PaneCount; ++i)
    for (const CVxIndex* ind = m.PaneIndex[i].get(); ind; ind = ind->next.get())
      chain.push_back({ind, VisibleBars(window, std::min(ind->barsComputed, window.barCount))});
  const std::int32_t end = window.End();
  st.slotData.reserve(static_cast<std::size_t>(std::max(end - window.firstIndex, 0)) * (4 + chain.size() * 80));
  for (std::int32_t s = window.firstIndex; s < end; ++s) {
    Append(st.slotData, window.times[s]);
    for (const Chained& c : chain) {
      const std::int32_t b = c.bars(s);
      Append(st.slotData, b);
      if (b < 0) continue;
      if (static_cast<std::uint32_t>(b) < m.BarCount) Append(st.slotData, m.Bars[b]);
      for (const CVxIndexVariable* v = c.ind->variables.get(); v; v = v->next.get()) {
        if (!v->results) continue;
        std::size_t size = sizeof(double);
        if (v->style == kStyleKStick || v->style == kStyleBarStick) size = sizeof(KLineBar);
        if (v->style == kStyleTowerStick) size = sizeof(TowerRecord);
        const std::size_t have = FormulaMemSize(v->results) / size;
        const std::uint8_t present = static_cast<std::size_t>(b) < have;
        st.slotData.push_back(present);
        if (present) {
          const auto* p = static_cast<const std::uint8_t*>(v->results) + static_cast<std::size_t>(b) * size;
          st.slotData.insert(st.slotData.end(), p, p + size);
        }
      }
    }
    st.slotEnds.push_back(static_cast<std::uint32_t>(st.slotData.size()));
  }
  return st;
}

bool TTechForm::PartsToRender(const PaintedState& now, std::vector<RenderPart>* parts) const {
  const PaintedState& was = painted_;
  if (!was.partial || !now.partial || now.layout != was.layout || now.ranges != was.ranges ||
      now.slotEnds.size() != was.slotEnds.size() || now.labels.size() != was.labels.size())
    return false;
  const KLineModel& m = *model_;
  const std::int32_t first = static_cast<std::int32_t>(m.FirstVisibleBar());
  const std::int32_t n = static_cast<std::int32_t>(now.slotEnds.size());
  // The first visible slot (relative) whose record changed.
  std::int32_t changed = n;
  for (std::int32_t k = 0; k < n; ++k) {
    const std::uint32_t from = k == 0 ? 0 : now.slotEnds[k - 1];
    const std::uint32_t wasFrom = k == 0 ? 0 : was.slotEnds[k - 1];
    const std::uint32_t size = now.slotEnds[k] - from;
    if (size != was.slotEnds[k] - wasFrom || std::memcmp(&now.slotData[from], &was.slotData[wasFrom], size) != 0) {
      changed = k;
      break;
    }
  }
  const int reach = std::max(now.widestLine, was.widestLine) + 4;
  int left = INT_MAX;
  std::int32_t earliest = changed;
  if (changed < n) {
    if (changed == 0) return false;
    // From the segment that ends on the changed slot.
    left = SlotCentre(changed - 1) - reach;
  }
  // An extreme's label that moved, changed its value or stands on a changed
  // slot: where it was and where it is.
  for (std::size_t j = 0; j < now.labels.size(); ++j) {
    const auto& a = was.labels[j];
    const auto& b = now.labels[j];
    if (a.first == -2 || b.first == -2) {
      if (a != b) return false;
      continue;
    }
    if (a == b && (a.first < 0 || a.first - first < changed)) continue;
    for (const std::int32_t slot : {a.first, b.first}) {
      if (slot < 0) continue;
      left = std::min(left, SlotCentre(slot - first) - kLabelReach);
      earliest = std::min(earliest, slot - first);
    }
  }
  const RECT& chart = m.ChartRect;
  parts->push_back({RECT{chart.left, chart.top, chart.right, chart.top + kTitleStripHeight}, -1});
  for (int i = 0; i < m.PaneCount; ++i) parts->push_back({TitleStrip(i), -1, true});
  const int plotLeft = PlotLeft(), plotRight = PlotRight();
  if (left != INT_MAX) {
    left = std::max(left, plotLeft);
    // Half the plot or more: the whole chart costs about the same.
    if (plotRight - left > (plotRight - plotLeft) / 2) return false;
    // The first slot painted: nothing of the slots before it (their shapes,
    // the segment into it) reaches the box.
    std::int32_t from = std::min(earliest, changed) - 2;
    while (from > 0 && SlotCentre(from) + reach >= left) --from;
    parts->push_back({RECT{left, chart.top + kTitleStripHeight, plotRight, chart.bottom - kTimeAxisHeight},
                      from > 0 ? first + from : -1});
  }
  if (now.lastPriceRow != was.lastPriceRow) {
    const RECT plot = PlotRect(0);
    for (const int row : {was.lastPriceRow, now.lastPriceRow})
      if (row >= 0) parts->push_back({RECT{plot.left, row - 1, plot.right, row + 2}, -1});
  }
  return true;
}

bool TTechForm::RenderChanges(std::vector<RECT>* boxes) {
  if (HistoryTableShown()) {
    RenderChart();
    return false;
  }
  PaintedState now = TakePainted();
  std::vector<RenderPart> parts;
  if (!PartsToRender(now, &parts)) {
    RenderChart();
    return false;
  }
  ++renders_;
  ++partialRenders_;
  for (const RenderPart& part : parts) {
    RenderPass(&part.box, part.paintFrom, part.titlesOnly);
    if (boxes) boxes->push_back(part.box);
  }
  painted_ = std::move(now);
  return true;
}
