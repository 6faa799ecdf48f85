// The report column ids 0-58 and their titles, with the per-market title
// replacements of the list header, the column widths and the scheme dialog.
// Titles are UTF-8 here; painters convert them at the edge. Any thread.
#pragma once

#include <cstdint>

inline constexpr int kReportColumnCount = 59;  // ids 0 .. 58

// Ids the quote list treats by name.
enum ReportColumnId : int {
  kColOrdinal = 0,
  kColName = 1,
  kColReference = 2,
  kColOpen = 3,
  kColHigh = 4,
  kColLow = 5,
  kColLast = 6,
  kColVolume = 7,
  kColAmount = 8,
  kColCode = 9,
  kColChange = 10,
  kColChangePct = 11,
  kColRangePct = 12,
  kColVolumeRatio = 13,
  kColStrength = 14,
  kColBidAskRatio = 20,
  kColQuickChange = 21,
  kColTurnover = 22,
  kColPriceEarnings = 23,
  kColCurrentVolume = 24,
  kColBid = 25,
  kColAsk = 26,
  kColSettle = 27,
  kColBidVolume = 28,
  kColAskVolume = 29,
  kColInterestChange = 30,
  kColTime = 31,
  kColBidAskPair = 32,
  kColBidAskVolumePair = 33,
  kColLimitUp = 39,
  kColLimitDown = 40,
  kColPrevClose = 45,
  kColWeight = 57,
  kColContribution = 58,
};

// The table title of an id (UTF-8), "" outside 0-58.
const char* ReportColumnTitle(int id);

// The header's title: by the shown block's market type (-1 none) and block
// type (-1 no block).
const char* HeaderColumnTitle(int id, int marketType, int blockType);
// The title a column's width is measured with, by scheme number.
const char* WidthColumnTitle(int id, int scheme);
// The title the scheme dialog lists, by tab (scheme) number.
const char* DialogColumnTitle(int id, int tab);

// A column id read from a file or a record is one of 0-58.
inline bool IsReportColumn(int id) { return id >= 0 && id < kReportColumnCount; }
