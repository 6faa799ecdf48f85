// Writers shared by the information client's replies and the live quote
// records: the bar-file and advice-file merges and the stamp that marks a
// cache file as fetched now. GUI thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "market/MarketRecords.h"

class TMarketData;

inline constexpr int kAdviceRecordBytes = 108;
inline constexpr int kMaxAdviceRecords = 1024;

// Merges bars (ascending by time) into a bar file of the given file type
// (8 to 12 are day-type: their time bits are cleared). A bar of the same time
// as a stored one replaces it; the file keeps at most MaxDataRecords older
// bars plus the new ones. True when the file was rewritten; after a failed
// write the file is deleted so that the next request fetches it whole.
bool MergeBarFile(const std::string& path, const KLineBar* bars, int fileType, int count);

// Merges 108-byte advice records (first word: ascending sort key) into an
// advice file, keeping at most 1024 records. Keys out of order write nothing.
bool MergeAdviceFile(const std::string& path, const std::uint8_t* records, int count);
// The same into the instrument's own advice file of a market
// ("%sData\%s\advice\%s.adv"), its folder created.
bool MergeInstrumentAdvice(const TMarketData& market, std::string_view code, const std::uint8_t* records, int count);

// Sets the file's last-write time to the process's current date-time (UTC,
// to the minute), which the download decisions compare with trading dates.
void StampCacheFile(const std::string& path);

// UTC milliseconds of a packed date-time.
std::int64_t UtcMsOfPacked(std::uint32_t packed);
