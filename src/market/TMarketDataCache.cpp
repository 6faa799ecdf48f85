// Reads of a market's tick, trend and bar cache files, and the merge of a
// downloaded trend day into the multi-day trend file. Every count taken from
// a file is cut to the buffer it fills.
#include <algorithm>
#include <cstring>
#include <memory>

#include "core/FindBarByTime.h"
#include "market/CacheFile.h"
#include "market/KeyedSearch.h"
#include "market/PackedDate.h"
#include "market/TMarketData.h"
#include "market/TradingCalendar.h"
#include "platform/files/FileApi.h"

namespace {

// Four 32-bit words stand before the records of a .tr3 file; they are what ReadTickDetail returns
// in header.
constexpr std::int64_t kTickDetailHeader = 16;
// Volumes are floats, so anything up to this threshold counts as no trade.
constexpr float kNoVolume = 0.00001f;

}  // namespace

// With a dayStart of 540 (09:00), a file written today at 08:30 (minute 510) is stale on a trading
// day, one written at 09:05 (545) is not. For a class outside the table only the date decides.
bool TMarketData::IsStaleWrittenAt(std::uint32_t written, int cls) const {
  std::uint32_t marketDate = mkt::PackedDate(marketTime_);
  if (mkt::PackedDate(written) != marketDate) return true;
  if (cls < 0 || cls >= info_.classCount) return false;
  int minute = static_cast<int>(mkt::PackedHour(written) * 60 + mkt::PackedMinute(written));
  return TradesToday() && marketDate == tradingDates_[cls] && minute < info_.classes[cls].dayStart;
}

// A tick file belongs to one trading day (IsStaleWrittenAt).
bool TMarketData::IsStale(const std::string& path, int cls) const {
  std::int64_t ms = mkt::FileWriteTimeUtcMs(path);
  // No write time means there is no file to judge, so nothing is reported stale and CountFile has
  // nothing to delete.
  if (ms < 0) return false;
  // The write time is UTC and has to be moved to the market's hours first; otherwise files written
  // near midnight would fall on the wrong day.
  return IsStaleWrittenAt(mkt::ShiftHours(mkt::PackedFromUtcMs(ms), info_.hourOffset), cls);
}

// Counting is also the clean-up: a file of another trading day is deleted here, which is why the
// readers count before they open.
int TMarketData::CountFile(const std::string& path, int cls, int header, int record) {
  if (path.empty()) return 0;
  if (IsStale(path, cls)) {
    platform::DeleteFilePath(path);
    return 0;
  }
  mkt::CacheFile file(path, mkt::CacheFile::kRead);
  std::int64_t size = file.Size();
  if (size < header) return 0;
  // The division drops a half-written last record: 116 bytes with a 16-byte header and 40-byte
  // records count as 2.
  return static_cast<int>((size - header) / record);
}

int TMarketData::CountTicks(int index) {
  if (index < 0 || index >= count_) return 0;
  return CountFile(CachePath("tick", CodeOf(names_[index]), ".tik"), ClassOf(index), 0, sizeof(STKTICK));
}

int TMarketData::CountRecentTicks(int index) {
  if (index < 0 || index >= count_) return 0;
  return CountFile(CachePath("tick", CodeOf(names_[index]), ".nnt"), ClassOf(index), 0, sizeof(STKTICK));
}

int TMarketData::CountTickDetail(int index) {
  if (index < 0 || index >= count_) return 0;
  return CountFile(CachePath("tick", CodeOf(names_[index]), ".tr3"), ClassOf(index), kTickDetailHeader,
                   sizeof(TrendMinuteRecord));
}

namespace {

// *count is the most records wanted on entry and the number read on return. The file is measured
// again, since it may differ from the earlier count.
int ReadTickFile(const std::string& path, std::vector<STKTICK>& buffer, int* count) {
  mkt::CacheFile file(path, mkt::CacheFile::kRead);
  std::int64_t have = file.IsOpen() ? file.Size() / static_cast<std::int64_t>(sizeof(STKTICK)) : 0;
  int n = static_cast<int>(std::min<std::int64_t>(have, std::max(*count, 0)));
  // The buffer only grows, so its size may exceed the records read; callers must go by *count.
  if (buffer.size() < static_cast<std::size_t>(n)) buffer.resize(static_cast<std::size_t>(n));
  if (n > 0 && !file.ReadAt(0, buffer.data(), static_cast<std::size_t>(n) * sizeof(STKTICK))) n = 0;
  *count = n;
  return n > 0 ? 1 : 0;
}

}  // namespace

int TMarketData::ReadTicks(std::vector<STKTICK>& buffer, int index, int* count) {
  // CountTicks is called for its side effect too: it removes a stale file before yesterday's ticks
  // could be read as today's.
  if (index < 0 || index >= count_ || CountTicks(index) == 0) return *count = 0;
  return ReadTickFile(CachePath("tick", CodeOf(names_[index]), ".tik"), buffer, count);
}

int TMarketData::ReadNnt(std::vector<STKTICK>& buffer, int index, int* count) {
  if (index < 0 || index >= count_ || CountRecentTicks(index) == 0) return *count = 0;
  return ReadTickFile(CachePath("tick", CodeOf(names_[index]), ".nnt"), buffer, count);
}

int TMarketData::ReadTickDetail(std::vector<TrendMinuteRecord>& buffer, int index, int* count,
                                std::uint32_t header[4]) {
  std::memset(header, 0, 16);
  if (index < 0 || index >= count_) return *count = 0;
  // This must run before the open below, because it may delete the file; the open then fails and
  // the result is 0.
  int have = CountTickDetail(index);
  mkt::CacheFile file(CachePath("tick", CodeOf(names_[index]), ".tr3"), mkt::CacheFile::kRead);
  if (!file.IsOpen() || file.Size() < kTickDetailHeader || !file.ReadAt(0, header, 16)) return *count = 0;
  int n = std::min(have, std::max(*count, 0));
  if (buffer.size() < static_cast<std::size_t>(n)) buffer.resize(static_cast<std::size_t>(n));
  if (n > 0 &&
      !file.ReadAt(kTickDetailHeader, buffer.data(), static_cast<std::size_t>(n) * sizeof(TrendMinuteRecord))) {
    n = 0;
  }
  *count = n;
  // Once the header has been read the result is 1, even with no records or a failed record read,
  // so callers check *count as well.
  return 1;
}

// ---- multi-day trend file

namespace {

// Open interest before the first trade is the first traded minute's.
void FillLeadingInterest(TrendDayRecord* recs, int n) {
  int first = 0;
  while (first < n && recs[first].volume <= kNoVolume) ++first;
  // On a day without any trade there is no value to copy back, so the records stay as they are.
  if (first >= n) return;
  // Interest 0, 0, 500 with the first trade in the third minute becomes 500, 500, 500.
  for (int i = 0; i < first; ++i) recs[i].amount = recs[first].amount;
}

// Makes a short day complete in three passes: the missing tail, the minutes before the first
// price, then the gaps. With n = 5 and three copied prices 0, 10, 0, the tail first gets 0, 0;
// then the first minute takes 10 from the second, and the last pass carries 10 through to the end.
void FillUps(TrendDayRecord* recs, int copied, int n, bool stock) {
  // Starts at 1 at the earliest because each record is built from the one before it.
  for (int i = std::max(copied, 1); i < n; ++i) {
    recs[i] = TrendDayRecord{};
    recs[i].price = recs[i - 1].price;
    recs[i].amount = stock ? 0.0f : recs[i - 1].amount;
  }
  auto takeFrom = [stock](TrendDayRecord& to, const TrendDayRecord& from) {
    to.price = from.price;
    to.value = from.value;
    // A filled minute had no trades, so volume is 0 while price and value carry over. amount
    // carries over as open interest, except for stocks, where it becomes 0.
    to.volume = 0;
    to.amount = stock ? 0.0f : from.amount;
  };
  int first = 0;
  while (first < n && recs[first].price == 0) ++first;
  if (first >= n) return;
  for (int i = 0; i < first; ++i) takeFrom(recs[i], recs[first]);
  for (int i = first + 1; i < n; ++i) {
    // Running forwards lets a filled record feed the next one, so a gap of any length closes in
    // one pass.
    if (recs[i].price == 0) takeFrom(recs[i], recs[i - 1]);
  }
}

}  // namespace

TMarketData::TrendLayout TMarketData::TrendLayoutOf(int index) const {
  // One record more than the session minutes: 240 minutes give 241 records. ClassOf keeps the
  // class index inside the table.
  TrendLayout layout{static_cast<std::uint32_t>(info_.classes[ClassOf(index)].totalMinutes) + 1,
                     IsIndexInstrument(index) ? 4u : 0u, 0};
  layout.block = 4 + layout.extra + layout.n * sizeof(TrendDayRecord);
  return layout;
}

// Finds one day's block by its date. The file is opened for writing because damage found on the
// way is cut off at once; such a read returns 0, so the caller can request the day again.
int TMarketData::ReadTrendDay(int index, std::uint32_t date, std::vector<TrendDayRecord>& buffer, int* count,
                              std::uint32_t* extra) {
  *count = 0;
  if (index < 0 || index >= count_) return 0;
  mkt::CacheFile file(CachePath("trend", CodeOf(names_[index]), ".ot3"), mkt::CacheFile::kReadWrite);
  if (!file.IsOpen()) return 0;
  const TrendLayout layout = TrendLayoutOf(index);
  std::uint32_t header = 0;
  // A different record count means the blocks were written for other session lengths, and no
  // offset computed from this layout would fit, so the whole history is dropped.
  if (!file.ReadAt(0, &header, 4) || header != layout.n) {
    file.Truncate(0);
    return 0;
  }
  std::int64_t size = file.Size();
  std::int64_t days = (size - 4) / static_cast<std::int64_t>(layout.block);
  // Every block date is checked; the first bad or partial block is cut with all after it.
  std::vector<std::uint32_t> dates(static_cast<std::size_t>(days));
  for (std::int64_t d = 0; d < days; ++d) {
    std::int64_t at = 4 + d * static_cast<std::int64_t>(layout.block);
    if (!file.ReadAt(at, &dates[d], 4) || !mkt::IsValidPackedDate(dates[d])) {
      // Blocks before this one have passed the check and are kept.
      file.Truncate(at);
      return 0;
    }
  }
  if (4 + days * static_cast<std::int64_t>(layout.block) != size) {
    file.Truncate(4 + days * static_cast<std::int64_t>(layout.block));
    return 0;
  }
  std::uint32_t want = mkt::PackedDate(date);
  // The binary search relies on ascending dates, the order MergeTrendDay keeps when it inserts. It
  // may stop at the next later day, hence the comparison below.
  int pos = KeyedLowerBound(dates.data(), static_cast<int>(days), 4, want);
  if (pos >= days || dates[pos] != want) return 0;
  // The first 4 skips the file's record count, the last 4 the block's own date.
  std::int64_t at = 4 + pos * static_cast<std::int64_t>(layout.block) + 4;
  // A null extra only skips the read; the 4 bytes are still stepped over below, or every record
  // would be shifted.
  if (layout.extra && extra && !file.ReadAt(at, extra, 4)) return 0;
  at += static_cast<std::int64_t>(layout.extra);
  buffer.resize(layout.n);
  if (!file.ReadAt(at, buffer.data(), layout.n * sizeof(TrendDayRecord))) return 0;
  if (info_.type == kMarketFutures || info_.type == kMarketSpot) {
    FillLeadingInterest(buffer.data(), static_cast<int>(layout.n));
  }
  *count = static_cast<int>(layout.n);
  return 1;
}

// Turns one downloaded day file into a block of the layout ReadTrendDay expects and puts it in
// date order, replacing a block of the same date. The day file itself is left in place.
int TMarketData::MergeTrendDay(int index, std::uint32_t date) {
  if (index < 0 || index >= count_) return 0;
  const std::string_view code = CodeOf(names_[index]);
  std::string dayPath = CachePath("trend", code, (std::to_string(date) + ".ot3").c_str());
  if (dayPath.empty()) return 0;
  std::vector<std::uint8_t> day = mkt::ReadWholeFile(dayPath);
  if (day.size() < 20) return 0;
  mkt::CacheFile file(CachePath("trend", code, ".ot3"), mkt::CacheFile::kReadWriteCreate);
  if (!file.IsOpen()) return 0;
  const TrendLayout layout = TrendLayoutOf(index);

  // The new block: date, [extra], at most n records from the day file, then fill-ups.
  std::vector<std::uint8_t> block(layout.block, 0);
  std::uint32_t d = mkt::PackedDate(date);
  std::memcpy(block.data(), &d, 4);
  std::size_t dayAt = 0;
  if (layout.extra) {
    // For an index instrument the day file begins with the extra value, so its records start 4
    // bytes in.
    std::memcpy(block.data() + 4, day.data(), 4);
    dayAt = 4;
  }
  // A day file longer than the layout is cut to n records, so it cannot run past the block.
  std::size_t recordBytes = std::min(day.size() - dayAt, layout.n * sizeof(TrendDayRecord));
  std::memcpy(block.data() + 4 + layout.extra, day.data() + dayAt, recordBytes);
  if (recordBytes < sizeof(TrendDayRecord)) {
    file.Truncate(0);
    return 0;
  }
  auto* recs = reinterpret_cast<TrendDayRecord*>(block.data() + 4 + layout.extra);
  FillUps(recs, static_cast<int>(recordBytes / sizeof(TrendDayRecord)), static_cast<int>(layout.n),
          IsStockMarket(info_.type));

  std::int64_t size = file.Size();
  std::uint32_t header = 0;
  // A new file or one with another record count leaves days at 0, so the code below starts the
  // history again with this single block.
  bool sameHeader = size >= 4 && file.ReadAt(0, &header, 4) && header == layout.n;
  std::int64_t days = sameHeader ? (size - 4) / static_cast<std::int64_t>(layout.block) : 0;
  if (days <= 0) {
    if (!file.WriteAt(0, &layout.n, 4) || !file.WriteAt(4, block.data(), block.size())) return 0;
    // Cuts whatever remains of a longer old file behind the first block.
    file.Truncate(4 + static_cast<std::int64_t>(layout.block));
    return 1;
  }
  // Lower bound over the block dates, read one date per probe.
  std::int64_t lo = 0, hi = days;
  // Finds the first block whose date is not before d: for dates 10, 20, 30 and d = 25, lo ends at
  // 2, the place of 30; for d = 35 it ends at 3, the end of the file.
  while (lo < hi) {
    std::int64_t mid = lo + (hi - lo) / 2;
    std::uint32_t at = 0;
    if (!file.ReadAt(4 + mid * static_cast<std::int64_t>(layout.block), &at, 4)) return 0;
    if (at < d) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  std::int64_t at = 4 + lo * static_cast<std::int64_t>(layout.block);
  std::uint32_t there = 0;
  if (lo < days && file.ReadAt(at, &there, 4) && there == d) {
    // The same day merged twice overwrites its block, so dates stay unique and the file keeps its
    // length.
    return file.WriteAt(at, block.data(), block.size()) ? 1 : 0;
  }
  // Insert: the blocks from there on move up by one block.
  std::size_t tailBytes = static_cast<std::size_t>(days - lo) * layout.block;
  std::unique_ptr<std::uint8_t[]> tail(new std::uint8_t[tailBytes == 0 ? 1 : tailBytes]);
  // The old and new places of the tail overlap, so all of it is held in memory before anything is
  // written. Inserting at 1 of 3 days moves 2 blocks.
  if (tailBytes > 0 && !file.ReadAt(at, tail.get(), tailBytes)) return 0;
  if (!file.WriteAt(at + static_cast<std::int64_t>(layout.block), tail.get(), tailBytes) ||
      !file.WriteAt(at, block.data(), block.size())) {
    return 0;
  }
  // Sets the exact length for days + 1 blocks, which removes a partial block that stood at the
  // end.
  file.Truncate(4 + (days + 1) * static_cast<std::int64_t>(layout.block));
  return 1;
}

// ---- bars

namespace {

// Null marks a cycle that has no bar file. Callers test this first, because BarSuffix gives the
// day suffix for every cycle it does not know.
const char* BarFolder(int cycle) {
  switch (cycle) {
    case 1:
      return "min1";
    case 4:
      return "min";
    case 7:
      return "MIN60";
    case 8:
      return "day";
    default:
      return nullptr;
  }
}

const char* BarSuffix(int cycle) {
  switch (cycle) {
    case 1:
      return ".m11";
    case 4:
      return ".mi1";
    case 7:
      return ".hr1";
    default:
      return ".da1";
  }
}

}  // namespace

// Returns 0 only for an unknown cycle or a refused path. A missing file or a failed read gives 1
// with *count 0, an instrument that simply has no bars yet.
int TMarketData::LoadBarsInto(KLineBar* buffer, int capacity, const char* code, int* count, int cycle, int wanted) {
  *count = 0;
  if (!BarFolder(cycle)) return 0;
  std::string path = CachePath(BarFolder(cycle), code, BarSuffix(cycle));
  if (path.empty()) return 0;
  mkt::CacheFile file(path, mkt::CacheFile::kRead);
  if (!file.IsOpen()) return 1;
  std::int64_t c = file.Size() / static_cast<std::int64_t>(sizeof(KLineBar));
  std::int64_t d = c;
  if (wanted != 0) {
    // wanted covers the whole buffer, of which one longest day plus 16 bars stays free: with
    // longestDay_ 240, wanted 1000 reads at most 744. A wanted of 0 takes every bar.
    d = std::min<std::int64_t>(wanted - longestDay_ - 16, c);
    if (d < 0) d = 0;
  }
  d = std::min<std::int64_t>(d, std::max(capacity, 0));
  // Reading ends at the last bar, so a cut drops the oldest: 744 of 1000 bars start at record 256.
  if (d > 0 && !file.ReadAt((c - d) * static_cast<std::int64_t>(sizeof(KLineBar)), buffer,
                            static_cast<std::size_t>(d) * sizeof(KLineBar))) {
    return 1;
  }
  *count = static_cast<int>(d);
  return 1;
}

int TMarketData::LoadBars(std::vector<KLineBar>& buffer, const char* code, int* count, int cycle, int wanted) {
  *count = 0;
  if (!BarFolder(cycle)) return 0;
  // Only an empty buffer is sized here, with the free room added: 744 bars and a longest day of
  // 240 make 1000. A buffer that already has elements keeps its size, which then limits the read.
  if (buffer.empty()) {
    std::string path = CachePath(BarFolder(cycle), code, BarSuffix(cycle));
    mkt::CacheFile file(path, mkt::CacheFile::kRead);
    std::int64_t c = file.IsOpen() ? file.Size() / static_cast<std::int64_t>(sizeof(KLineBar)) : 0;
    std::int64_t d = wanted == 0 ? c : std::clamp<std::int64_t>(wanted - longestDay_ - 16, 0, c);
    buffer.resize(static_cast<std::size_t>(d + longestDay_ + 16));
  }
  return LoadBarsInto(buffer.data(), static_cast<int>(buffer.size()), code, count, cycle, wanted);
}

int TMarketData::ReadDayBarPair(const char* code, std::uint32_t date, KLineBar pair[2]) {
  std::string path = CachePath("day", code, ".DA1");
  if (path.empty()) return 0;
  std::vector<std::uint8_t> bytes = mkt::ReadWholeFile(path);
  int n = static_cast<int>(bytes.size() / sizeof(KLineBar));
  std::vector<KLineBar> bars(static_cast<std::size_t>(n));
  // Copying into real bars drops an incomplete last record and gives the search properly aligned
  // data.
  if (n > 0) std::memcpy(bars.data(), bytes.data(), static_cast<std::size_t>(n) * sizeof(KLineBar));
  int k = FindBarByTime(bars.data(), n, date);
  if (k < 0) return 0;
  pair[1] = bars[k];
  if (k > 0) {
    pair[0] = bars[k - 1];
  } else {
    // The first bar has no day before it, so one is made up from its opening price: open 10 and
    // close 12 give a previous close and settle of 10.
    pair[0] = bars[k];
    pair[0].close = bars[k].open;
    pair[0].settle = bars[k].open;
  }
  return 1;
}
