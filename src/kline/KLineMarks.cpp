/*
 * Supplies the text and the lookups behind the marks under the bars. PositionTimeRange gives the
 * span of time that one axis position stands for, and the other functions search that span in
 * records sorted by ascending date. The searches are binary, so unsorted records would give wrong
 * spans. Tips are built as GBK bytes with lines ended by a carriage return and line feed, the last
 * one removed where the list simply ends.
 */
#include "kline/KLineMarks.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/PackedTime.h"
#include "market/CacheFile.h"
#include "platform/text/GbkCodec.h"

namespace {

constexpr int kTitleOffset = 11;
constexpr int kTitleEnd = 74;  // the title is cut here

std::uint32_t DateOnly(std::uint32_t packed) { return packed & kPackedDateMask; }

// The first record dated on or after `from` and one past the last dated on
// or before `to`, over ascending dates.
template <typename T, typename Date>
std::pair<std::size_t, std::size_t> DateSpan(const std::vector<T>& v, std::uint32_t from, std::uint32_t to, Date date) {
  const auto first = std::partition_point(v.begin(), v.end(), [&](const T& r) { return date(r) < from; }) - v.begin();
  const auto end = std::partition_point(v.begin(), v.end(), [&](const T& r) { return date(r) <= to; }) - v.begin();
  return {static_cast<std::size_t>(first), static_cast<std::size_t>(end)};
}

}  // namespace

InfoMineRecord ParseInfoMineRecord(const std::uint8_t* bytes) {
  InfoMineRecord r;
  std::memcpy(&r.date, bytes + 3, sizeof r.date);
  const char* title = reinterpret_cast<const char*>(bytes + kTitleOffset);
  // The title may fill its field without a terminator, so the length is limited to 63 bytes.
  r.title.assign(title, strnlen(title, kTitleEnd - kTitleOffset));
  return r;
}

std::vector<InfoMineRecord> ReadInfoMineIndex(const std::string& path) {
  std::vector<InfoMineRecord> records;
  mkt::CacheFile file(path, mkt::CacheFile::kRead);
  if (!file.IsOpen()) return records;
  // Integer division drops an incomplete record at the end of the file.
  const std::int64_t n = file.Size() / kInfoMineRecordBytes;
  if (n <= 0) return records;
  const std::int64_t count = std::min<std::int64_t>(n, kInfoMineMaxRecords);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(count) * kInfoMineRecordBytes);
  // Reads the end of the file, where the newest records are. A failed read returns an empty list,
  // not a partial one.
  if (!file.ReadAt((n - count) * kInfoMineRecordBytes, bytes.data(), bytes.size())) return records;
  for (std::int64_t i = 0; i < count; ++i) {
    records.push_back(ParseInfoMineRecord(&bytes[i * kInfoMineRecordBytes]));
    // The record's number in the whole file, not in this list: with 5 records more than the
    // maximum, the first one returned has entry 5.
    records.back().entry = static_cast<std::uint32_t>(n - count + i);
  }
  return records;
}

// Returns an index into records, the latest within the range, or -1. With dates on the 5th, 10th,
// 10th and 20th, the range 6th to 15th spans indexes 1 to 2 and gives 2.
int FindInfoMineRecord(const std::vector<InfoMineRecord>& records, std::uint32_t from, std::uint32_t to) {
  if (to < from || records.empty() || to < records.front().date || records.back().date < from) return -1;
  const auto [first, end] = DateSpan(records, from, to, [](const InfoMineRecord& r) { return r.date; });
  return end > first ? static_cast<int>(end - 1) : -1;
}

std::string BuildInfoMineTip(const std::vector<InfoMineRecord>& records, std::uint32_t from, std::uint32_t to) {
  if (to < from) return {};
  const auto [first, end] = DateSpan(records, from, to, [](const InfoMineRecord& r) { return r.date; });
  if (end <= first) return {};
  std::string text = platform::GBK("历史信息地雷（双击标记查看）\r\n\r\n");
  std::size_t shown = 0;
  // Counts down from the end, so the six newest titles are listed, newest first.
  for (std::size_t i = end; i > first && shown < 6; --i, ++shown) text += records[i - 1].title + "\r\n";
  if (end - first > 6) {
    text += platform::GBK("\r\n更多内容请双击标记查看。");
  } else {
    text.resize(text.size() - 2);
  }
  return text;
}

bool HasExRightsInRange(const std::vector<WeightRecord>& weights, std::uint32_t from, std::uint32_t to) {
  from = DateOnly(from);
  to = DateOnly(to);
  if (weights.empty() || to < DateOnly(weights.front().date) || DateOnly(weights.back().date) < from) return false;
  const auto [first, end] = DateSpan(weights, from, to, [](const WeightRecord& w) { return DateOnly(w.date); });
  return end > first;
}

// Describes at most three records, oldest first, with a blank line between them. Only the dates of
// from and to count. The result stays shorter than size, which leaves room for a terminator.
std::string BuildExRightsTip(const std::vector<WeightRecord>& weights, std::uint32_t from, std::uint32_t to,
                             int decimals, double divisor, std::size_t size) {
  from = DateOnly(from);
  to = DateOnly(to);
  if (to < from) return {};
  const auto [first, end] = DateSpan(weights, from, to, [](const WeightRecord& w) { return DateOnly(w.date); });
  // Bounds the digits that the patterns below are built with, so the formatted line keeps to a
  // modest length.
  decimals = std::clamp(decimals, 0, 10);
  // Written as a negation so that a NaN divisor is replaced too, not just zero or a negative one.
  if (!(divisor > 0)) divisor = 1;
  std::string text;
  bool full = false;
  const auto piece = [&](const std::string& s) {
    // The first piece that doesn't fit ends the text for good; otherwise a shorter later line
    // could follow a gap. Sizes are those after conversion to GBK.
    if (full || text.size() + s.size() >= size) {
      full = true;
      return;
    }
    text += s;
  };
  char buf[160];
  char pattern[64];
  for (std::size_t i = first, blocks = 0; i < end && blocks < 3 && !full; ++i, ++blocks) {
    const WeightRecord& w = weights[i];
    if (blocks > 0) piece("\r\n");
    std::snprintf(buf, sizeof buf, "除权日 %04u-%02u-%02u\r\n", PackedYear(w.date), PackedMonth(w.date),
                  PackedDay(w.date));
    piece(platform::GBK(buf));
    if (w.bonus != 0) {
      // Stored in ten-thousandths: 30000 prints as 3.000 shares.
      std::snprintf(buf, sizeof buf, "每10股送%.3f股\r\n", w.bonus * 0.0001);
      piece(platform::GBK(buf));
    }
    if (w.rights != 0) {
      std::snprintf(buf, sizeof buf, "每10股配%.3f股\r\n", w.rights * 0.0001);
      piece(platform::GBK(buf));
    }
    if (w.rightsPrice != 0) {
      // The pattern is itself formatted first: 2 decimals turn it into %-.2f, which the next call
      // then uses.
      std::snprintf(pattern, sizeof pattern, "配股价%%-.%df元\r\n", decimals);
      std::snprintf(buf, sizeof buf, pattern, w.rightsPrice / divisor);
      piece(platform::GBK(buf));
    }
    if (w.dividend != 0) {
      std::snprintf(pattern, sizeof pattern, "每10股送红利%%-.%df元\r\n", decimals);
      std::snprintf(buf, sizeof buf, pattern, w.dividend / divisor);
      piece(platform::GBK(buf));
    }
    if (w.conversion != 0) {
      std::snprintf(buf, sizeof buf, "每10股转增%.3f股\r\n", w.conversion * 0.0001);
      piece(platform::GBK(buf));
    }
    // Share counts appear only for a record that has none of the five adjustments above.
    if (w.bonus == 0 && w.rights == 0 && w.rightsPrice == 0 && w.dividend == 0 && w.conversion == 0) {
      if (w.tradedShares != 0) {
        std::snprintf(buf, sizeof buf, "上市后流通股本%u万股\r\n", w.tradedShares);
        piece(platform::GBK(buf));
      }
      if (w.totalShares != 0) {
        std::snprintf(buf, sizeof buf, "上市后总股本%u万股\r\n", w.totalShares);
        piece(platform::GBK(buf));
      }
    }
  }
  if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0) text.resize(text.size() - 2);
  return text;
}

// The span begins just after the previous position and ends at this one, so neighbouring spans
// don't overlap. With day-based bars on the 5th and the 12th it runs from the 6th at 00:00 to the
// 12th at 23:59. Position 0 has no predecessor and covers its own time or day. position must be a
// valid index into times.
void PositionTimeRange(const std::uint32_t* times, std::uint32_t position, bool dayBased, std::uint32_t* from,
                       std::uint32_t* to) {
  const std::uint32_t own = times[position];
  std::uint32_t start = position == 0 ? own : times[position - 1];
  if (dayBased) {
    if (position > 0) NextDay(&start);
    *from = DateOnly(start);
    *to = DateOnly(own) | MakePackedTime(0, 0, 0, 23, 59);
    return;
  }
  if (position > 0) {
    unsigned h = PackedHour(start), m = PackedMinute(start);
    // Steps one minute on, carrying over: 10:30 becomes 10:31, and 23:59 becomes 00:00 of the next
    // day. A previous time that fails these range checks is used unchanged.
    if (h <= 23 && m <= 59 && PackedMonth(start) >= 1 && PackedMonth(start) <= 12 && PackedDay(start) >= 1) {
      if (++m == 60) {
        m = 0;
        if (++h == 24) {
          h = 0;
          start = NextDayValue(start);
        }
      }
      start = (start & kPackedDateMask) | MakePackedTime(0, 0, 0, h, m);
    }
  }
  *from = start;
  *to = own;
}

// Gives decimal digits in date order: 5 March 2024 becomes 20240305, without the time of day.
std::uint32_t PackedToYmd(std::uint32_t packed) {
  return PackedYear(packed) * 10000 + PackedMonth(packed) * 100 + PackedDay(packed);
}
