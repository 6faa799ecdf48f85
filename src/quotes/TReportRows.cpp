// The quote list's rows on screen: selecting, placing and moving the
// selected row (which grows to hold the enlarged bid and ask figures), and
// the 100 ms tick that repaints the rows live quotes marked and lets the
// change highlight of a cell run out after its 16 ticks.
#include <algorithm>
#include <optional>

#include "quotes/CellCanvas.h"
#include "quotes/QuoteListSettings.h"
#include "quotes/QuoteViewHost.h"
#include "quotes/ReportGrid.h"
#include "quotes/TReport.h"

// Keeps the selection, the top row and the shown picture in step. SelectRow stores the row, its
// height and its instrument together, and PlaceSelection uses that instrument to find the row
// again once the list has changed. Repaints of single rows end in RepaintRowOn, which paints into
// the grid's image and then shows the band. The tick advances flashCounter_, and a row's highlight
// lasts while the distance from its stamp is short; FlashAge measures it across the wrap, so
// counter 3 and stamp 64998 give 5.
int FlashAge(std::uint16_t counter, std::uint16_t stamp) {
  // In int: 16-bit arithmetic would wrap at 65536, not at the counter's 65000.
  return ((static_cast<int>(counter) - static_cast<int>(stamp)) % kFlashModulo + kFlashModulo) % kFlashModulo;
}

// With enlarged figures the scale was divided by the same font height plus 6 that makes the
// default row height, so the product comes back to the big digits' height plus 8, give or take the
// truncation.
int TReport::SelectedHeight() const {
  return static_cast<int>(grid_->model.DefaultRowHeight() * QuoteLists().selectedRowScale);
}

void TReport::SelectRow(int gridRow) {
  GridModel& g = grid_->model;
  // Row 0 is the header. The grid must have at least two rows here, or the clamp's limits would
  // cross; PlaceSelection sees to that even for an empty list.
  gridRow = std::clamp(gridRow, 1, g.RowCount() - 1);
  g.SetRow(gridRow);
  g.SetTallRow(gridRow, SelectedHeight());
  // On the blank row of an empty list the remembered instrument stays, so it can be found again
  // when rows arrive.
  if (gridRow - 1 < rowCount_) m_Attr.instrument = RowInstrument(rows_[gridRow - 1]);
}

void TReport::PlaceSelection() {
  GridModel& g = grid_->model;
  traderScrolled_ = false;
  g.SetRowCount(std::max(rowCount_ + 1, 2));
  const int k = FindRow(m_Attr.instrument);
  if (goToTop_ || k < 0) {
    goToTop_ = 0;
    SelectRow(1);
    g.SetTopRow(1);
    return;
  }
  SelectRow(k + 1);
  const int n = rowCount_, v = g.VisibleRowCount();
  // With 100 rows, 30 visible and k = 49, lower is 20 and top becomes 50 - 10 = 40; a saved top
  // row from 20 to 40 is kept, so the list does not jump.
  const int lower = std::max(1, k + 1 - v);
  int top;
  if (v >= n) {
    top = 1;
  } else {
    top = k + 1 - v / 3;
    if (top < 1) {
      top = 1;
    } else if (top + v > n) {
      // The last page: 100 rows with 30 visible stop at top row 71.
      top = n - v + 1;
    }
  }
  const int saved = m_Attr.currentRow;
  if (saved >= lower && saved <= top) top = saved;
  g.SetTopRow(top);
}

void TReport::UserMove(int gridRow, int topRow) {
  GridModel& g = grid_->model;
  // Read before anything moves, since AfterUserMove compares against them.
  const int oldRow = g.Row(), oldTop = g.TopRow();
  g.SetTallRow(-1, g.DefaultRowHeight());
  SelectRow(gridRow);
  g.SetTopRow(topRow);
  AfterUserMove(oldRow, oldTop);
}

void TReport::AfterUserMove(int oldRow, int oldTop, bool tellOrderPanel) {
  GridModel& g = grid_->model;
  if (g.TopRow() == oldTop) {
    RepaintRow(oldRow, true);
    RepaintRow(g.Row(), true);
  } else {
    grid_->PaintAll();
    TopLeftChanged();
  }
  if (tellOrderPanel && IsActiveView()) QuoteHost().SelectOrderContract(m_Attr.instrument);
}

void TReport::TopLeftChanged() {
  UpdateVScrollBar();
  UpdateHScrollBar();
  if (QuoteLists().scrollTracking == 0) PostResubscribe();
}

void TReport::RepaintRow(int r, bool onlyIfVisible) {
  std::optional<CellCanvas> canvas;
  RepaintRowOn(canvas, r, onlyIfVisible);
}

void TReport::RepaintRowOn(std::optional<CellCanvas>& canvas, int r, bool onlyIfVisible) {
  GridModel& g = grid_->model;
  if (r < 1 || r >= g.RowCount()) return;
  if (onlyIfVisible && (r < g.TopRow() || r > g.TopRow() + g.VisibleRowCount())) return;
  if (r < g.TopRow()) return;
  QImage& image = grid_->Image();
  if (image.isNull()) return;
  // Made for the first row really painted and then shared by the caller's whole pass; a pass that
  // paints nothing makes none.
  if (!canvas) canvas.emplace(image);
  PaintRow(*canvas, r, true);
  const RECT first = g.CellRect(g.FixedCols() > 0 ? 0 : g.LeftCol(), r);
  grid_->ShowRect(RECT{0, first.top, g.ClientWidth(), first.bottom});
}

void TReport::PaintDirtyRows() {
  std::optional<CellCanvas> canvas;
  for (int r : dirtyRows_) {
    dirty_[r] = 0;
    RepaintRowOn(canvas, r, true);
  }
  dirtyRows_.clear();
}

void TReport::ForgetDirtyRows() {
  for (int r : dirtyRows_) dirty_[r] = 0;
  dirtyRows_.clear();
}

bool TReport::IsRowFlashing(ReportRow& row) const {
  if (FlashAge(flashCounter_, row.stamp) < kFlashTicks) return true;
  // Clearing the flags ends the highlight for good; the stamp alone would look fresh again once
  // the counter came round.
  row.flags = 0;
  return false;
}

bool TReport::IsCellFlashing(int column, ReportRow& row) const {
  std::uint32_t bit = 0;
  switch (column) {
    case 6:
      bit = kChangedLast;
      break;
    case 24:
      bit = kChangedCurrentVolume;
      break;
    case 25:
      bit = kChangedBid1;
      break;
    case 26:
      bit = kChangedAsk1;
      break;
    case 28:
      bit = kChangedBid1Volume;
      break;
    case 29:
      bit = kChangedAsk1Volume;
      break;
    case 7:
      bit = kChangedVolume;
      break;
    default:
      return false;
  }
  return (row.flags & bit) != 0 && IsRowFlashing(row);
}

void TReport::Timer1Timer() {
  if (Failed()) return;
  ++flashCounter_;
  if (flashCounter_ >= kFlashModulo) flashCounter_ = 0;
  PaintDirtyRows();
  const GridModel& g = grid_->model;
  const int last = std::min(g.TopRow() + g.VisibleRowCount(), g.RowCount() - 1);
  std::optional<CellCanvas> canvas;
  for (int r = g.TopRow(); r <= last && r - 1 < rowCount_; ++r) {
    ReportRow& row = rows_[r - 1];
    // IsRowFlashing clears the flags as it answers, so an expired row is repainted once: stamp 100
    // lasts through counter 115 and goes at 116.
    if (row.flags != 0 && !IsRowFlashing(row)) RepaintRowOn(canvas, r, false);
  }
}
