// The events the K-line chart marks on its main pane and explains in its
// hover tips: the information-mine index of the instrument (newest records,
// ascending dates) and the ex-rights events of a stock, the searches over
// them by time range, and the tip texts. No window; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kline/ExRights.h"

// One record of an information-mine index file: 256 bytes on disk, of which
// the date (yyyymmdd, unaligned at offset 3) and the title (offset 11) are used.
inline constexpr int kInfoMineRecordBytes = 256;
inline constexpr int kInfoMineMaxRecords = 128;
struct InfoMineRecord {
  std::uint32_t date = 0;   // yyyymmdd
  std::string title;        // GBK, at most 63 bytes, cut at its first NUL
  std::uint32_t entry = 0;  // its place in the whole index file
};

// The newest records of an index file (at most 128); none when it cannot be
// read. A trailing partial record is ignored.
std::vector<InfoMineRecord> ReadInfoMineIndex(const std::string& path);
// The record from 256 raw bytes; the title is read only as far as its field.
InfoMineRecord ParseInfoMineRecord(const std::uint8_t* bytes);

// The newest record dated within [from, to] (yyyymmdd), -1 when none.
int FindInfoMineRecord(const std::vector<InfoMineRecord>& records, std::uint32_t from, std::uint32_t to);
// The tip of the records dated within [from, to]: a heading, the six newest
// titles (newest first) and a hint when there are more; empty when none.
std::string BuildInfoMineTip(const std::vector<InfoMineRecord>& records, std::uint32_t from, std::uint32_t to);

// Whether an ex-rights event is dated within [from, to] (packed times, dates
// compared).
bool HasExRightsInRange(const std::vector<WeightRecord>& weights, std::uint32_t from, std::uint32_t to);
// The tip of at most three events within [from, to], with prices shown with
// `decimals` over `divisor`; the text stays shorter than `size` bytes and ends
// at the last piece that fitted. Empty when nothing is in range.
std::string BuildExRightsTip(const std::vector<WeightRecord>& weights, std::uint32_t from, std::uint32_t to,
                             int decimals, double divisor, std::size_t size = 1024);

// The time range of the bar at `position` of a time axis: from just after the
// previous position (its next day on day-based periods, its next minute
// otherwise) to the position itself (23:59 of its day on day-based periods).
void PositionTimeRange(const std::uint32_t* times, std::uint32_t position, bool dayBased, std::uint32_t* from,
                       std::uint32_t* to);
// yyyymmdd of a packed time.
std::uint32_t PackedToYmd(std::uint32_t packed);
