// The quote list's sorting: local sorts of the rows, ranking requests to the
// quote server and the answers (sort snapshots), hidden instruments, the
// quick-change refresh of the visible rows, and sorting again after a
// reconnection or a reload.
#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "core/MemAlloc.h"
#include "market/ProfileAccess.h"
#include "market/TBlockGroup.h"
#include "market/TDataIO.h"
#include "market/UtilSettings.h"
#include "net/InfoRequestService.h"
#include "platform/files/FileApi.h"
#include "quotes/QuoteViewHost.h"
#include "quotes/ReportGrid.h"
#include "quotes/SortSnapshot.h"
#include "quotes/TReport.h"

namespace {

constexpr int kMaxRankingKeys = 320;
constexpr int kMaxRefreshKeys = 256;
// Room for one record per row plus the one extra record, so a longer answer file is cut off at
// this size.
constexpr std::size_t kMaxSnapshotBytes = static_cast<std::size_t>(kReportMaxRows + 1) * 15;

}  // namespace

// A local column is finished within this call. Any other column only notes the notice flag and the
// selected instrument and sends a request; the rows keep their order until ReadSortSnapshot reads
// the answer and compares against those two notes.
void TReport::SortRows(std::uint8_t notice) {
  if (Failed()) return;
  const int column = static_cast<int>(m_Attr.sortColumn);
  if (IsLocalSortColumn(column)) {
    SortLocally();
    PlaceSelection();
    // Data rows count from 1 in the grid, so grid row r shows rows_[r - 1].
    if (rowCount_ > 0) m_Attr.instrument = RowInstrument(rows_[grid_->model.Row() - 1]);
    if (IsActiveView() && notice != 0) ClearOrderContract();
    UpdateVScrollBar();
    grid_->PaintAll();
    PostResubscribe();
    return;
  }
  serverSortNotice_ = notice;
  serverSortFrom_ = m_Attr.instrument;
  RequestServerSort();
}

void TReport::SortLocally() {
  const int n = std::max(grid_->model.RowCount() - 1, 0);
  // The grid keeps two rows even for an empty list (see TabsChange), so the grid alone would give
  // 1 here; rowCount_ brings it down to 0.
  const int count = std::min(n, rowCount_);
  const int column = static_cast<int>(m_Attr.sortColumn);
  if (column == kColOrdinal) {
    SortRowsByOrdinal(rows_, count, sortDirection_);
  } else if (column == kColName || column == kColCode) {
    SortRowsByCode(rows_, count, sortDirection_);
  } else {
    SortRowsByFinanceField(rows_, count, sortDirection_, column);
  }
}

void TReport::RequestServerSort() {
  InfoRequestService* info = QuoteHost().InfoRequests();
  if (info == nullptr || shownBlock_ == nullptr || shownBlock_->members == nullptr || shownBlock_->memberCount == 0)
    return;
  const int sortId = ServerSortId(static_cast<int>(m_Attr.sortColumn));
  const auto sequence = static_cast<std::uint32_t>(sortSequence_);
  // Blocks from kBlockServer up are ranked by an explicit key list, cut at kMaxRankingKeys: a
  // block of 500 members sends its first 320. Lower types send only the block number and a null
  // list.
  if (shownBlock_->type >= kBlockServer) {
    const int n = std::min<int>(shownBlock_->memberCount, kMaxRankingKeys);
    auto* keys = static_cast<STKMS*>(MemAlloc(sizeof(STKMS) * static_cast<std::size_t>(n)));
    if (keys == nullptr) return;
    for (int i = 0; i < n; ++i) keys[i] = STKMS{shownBlock_->members[i].market, shownBlock_->members[i].index};
    info->RequestRanking(sequence, sortId, n, keys, m_nRequestTag, 0);
  } else {
    info->RequestRanking(sequence, sortId, static_cast<int>(m_Attr.currentBlock), nullptr, m_nRequestTag, 0);
  }
}

// The checks and the file read come before any change, so false leaves rows, selection and scroll
// position as they were.
bool TReport::ReadSortSnapshot(const std::string& path) {
  if (Failed() || shownBlock_ == nullptr || shownBlock_->members == nullptr || shownBlock_->memberCount == 0)
    return false;
  const int column = static_cast<int>(m_Attr.sortColumn);
  if (SnapshotRecordSize(column) == 0) return false;
  // The answer has one record a row (and one more for column 14): anything
  // beyond that is not read.
  const std::vector<std::uint8_t> bytes = ReadAnswerFile(path, kMaxSnapshotBytes);
  // Only a missing file stops here. A file that exists but yields no bytes still counts as an
  // answer, and the list is rebuilt from the block.
  if (bytes.empty() && !platform::FileExists(path)) return false;
  const STKPTR remembered = m_Attr.instrument;
  // A row the trader chose or the list went to since the sort was asked
  // stays selected; the answer only ranks the rows around it.
  const bool movedSince = remembered.market != serverSortFrom_.market || remembered.index != serverSortFrom_.index;
  if (movedSince) goToTop_ = 0;
  // A re-rank leaves the list where the trader scrolled it; any other answer
  // (and a sort the trader asked to start at the top) places the selection.
  const int keptTop = traderScrolled_ && !goToTop_ ? grid_->model.TopRow() : 0;
  // The flags and stamps must be saved before the refill replaces the rows, and put back before
  // the sort moves them.
  const std::unordered_map<std::uint32_t, ReportRow> lit = LitRows();
  FillRowsFromBlock();
  RelightRows(lit);
  SnapshotValues(bytes.data(), bytes.size(), column, sortDirection_, rows_, rowCount_, values_);
  SortRowsByValue(rows_, values_, rowCount_, sortDirection_);
  // The refill brought the hidden instruments back, so they are taken out again after the sort.
  if (shownBlock_->type < kBlockUser) HideHiddenRows();
  PlaceSelection();
  if (keptTop > 0) {
    GridModel& g = grid_->model;
    // With 100 rows and 20 visible the top row is at most 81, which puts row 100 at the bottom. A
    // list shorter than the window gives 1.
    g.SetTopRow(std::clamp(keptTop, 1, std::max(1, rowCount_ - g.VisibleRowCount() + 1)));
    // Set after the list is scrolled, so that the next re-rank keeps the position too.
    traderScrolled_ = true;
  }
  if (rowCount_ > 0) m_Attr.instrument = RowInstrument(rows_[grid_->model.Row() - 1]);
  // The order contract is cleared only when the ranking itself put the selection on another
  // instrument. If the trader moved while the answer was under way, it stays.
  if (IsActiveView() && serverSortNotice_ != 0 && !movedSince &&
      (m_Attr.instrument.market != remembered.market || m_Attr.instrument.index != remembered.index))
    ClearOrderContract();
  UpdateVScrollBar();
  grid_->PaintAll();
  PostResubscribe();
  return true;
}

namespace {
// Market in the high half, index in the low half: market 2 with index 5 gives 0x20005.
std::uint32_t InstrumentKey(const ReportRow& row) { return (std::uint32_t{row.market} << 16) | row.index; }
}  // namespace

// Keeps only rows with a nonzero flag. If an instrument appears twice, emplace keeps the first.
std::unordered_map<std::uint32_t, ReportRow> TReport::LitRows() const {
  std::unordered_map<std::uint32_t, ReportRow> lit;
  for (int i = 0; i < rowCount_; ++i)
    if (rows_[i].flags != 0) lit.emplace(InstrumentKey(rows_[i]), rows_[i]);
  return lit;
}

// Copies back stamp and flags alone, so all other fields stay as the refill set them. A saved row
// whose instrument has left the block is dropped.
void TReport::RelightRows(const std::unordered_map<std::uint32_t, ReportRow>& lit) {
  if (lit.empty()) return;
  for (int i = 0; i < rowCount_; ++i) {
    const auto found = lit.find(InstrumentKey(rows_[i]));
    if (found == lit.end()) continue;
    rows_[i].stamp = found->second.stamp;
    rows_[i].flags = found->second.flags;
  }
}

void TReport::HideHiddenRows() {
  if (shownBlock_ == nullptr) return;
  const std::string key(shownBlock_->name, strnlen(shownBlock_->name, sizeof shownBlock_->name));
  if (key.empty()) return;
  const std::string list = mkt::ProfileString(UserFile("HideCode.ini"), "Hide", key, "", 4095);
  if (list.empty()) return;
  // Runs from the end because a removal shifts only the rows behind i, which have been checked
  // already. A row without a name record stays.
  for (int i = rowCount_ - 1; i >= 0; --i) {
    const STKNAME* n = TDataIO::GetNameRecord(RowInstrument(rows_[i]).Value());
    if (n == nullptr || !IsHiddenCode(list, CodeOf(*n))) continue;
    // rows_ and values_ are paired by index, so both close the gap. With 10 rows and i = 3, the 6
    // entries behind it move up by one.
    std::memmove(&rows_[i], &rows_[i + 1], sizeof(ReportRow) * static_cast<std::size_t>(rowCount_ - i - 1));
    std::memmove(&values_[i], &values_[i + 1], sizeof(double) * static_cast<std::size_t>(rowCount_ - i - 1));
    --rowCount_;
  }
}

void TReport::RefreshQuickChange() {
  InfoRequestService* info = QuoteHost().InfoRequests();
  if (info == nullptr || tabs_ == nullptr || HighlightedTab() < 0 || OtherPaneMaximised()) return;
  bool shown = false;
  for (uint32_t i = 0; i < m_Attr.columnCount; ++i) shown = shown || m_Attr.columns[i] == kColQuickChange;
  if (!shown || m_Attr.sortColumn == kColQuickChange) return;
  const GridModel& g = grid_->model;
  std::vector<STKMS> keys;
  // The range goes one row past the visible count: top row 11 with 20 visible covers rows 11 to
  // 31, or ends at the last row of a shorter list.
  for (int r = g.TopRow(); r <= g.TopRow() + g.VisibleRowCount() && r - 1 < rowCount_; ++r) {
    if (static_cast<int>(keys.size()) >= kMaxRefreshKeys) break;
    const ReportRow& row = rows_[r - 1];
    if (QuoteHost().HasMarketRight(row.market, row.cls)) keys.push_back(STKMS{row.market, row.index});
  }
  if (keys.empty()) return;
  // The request gets its own MemAlloc block, because keys ends with this call.
  auto* list = static_cast<STKMS*>(MemAlloc(sizeof(STKMS) * keys.size()));
  if (list == nullptr) return;
  std::memcpy(list, keys.data(), sizeof(STKMS) * keys.size());
  // Sequence 0 and a last argument of 1 set this request apart from the sort requests, which pass
  // sortSequence_ and 0.
  info->RequestRanking(0, kColQuickChange, static_cast<int>(keys.size()), list, m_nRequestTag, 1);
}

// True means a sort was started, not that a server answer has arrived. The sequence is raised
// first so that the request carries a new number.
bool TReport::SortAfterReconnect() {
  const int column = static_cast<int>(m_Attr.sortColumn);
  if (Failed() || column == 0 || column == 1 || column == 9 || column == 30 || column == 31) return false;
  ++sortSequence_;
  SortRows(1);
  return true;
}

// All of this must be set before SortRows, which reads the column at once. goToTop_ makes the
// answer disregard the scroll position, unless the selection has moved by then.
void TReport::ReloadAndSort(int column) {
  goToTop_ = 1;
  sortDirection_ = 1;
  m_Attr.sortColumn = static_cast<uint32_t>(column);
  ++sortSequence_;
  SortRows(1);
}
