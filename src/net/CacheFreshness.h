// Whether a local cache file is current or must be (partly) downloaded, by
// the market's clock and trading calendar. Used by the request functions
// before they queue anything. GUI thread.
#pragma once

#include <cstdint>
#include <string>

#include "platform/windows/WinTypes.h"

class TMarketData;

// The bar file a chart period is read from.
struct BarFileChoice {
  int fileType;     // 1, 4, 7 or 8 (the request's variant)
  BYTE kind;        // 6 minute files, 7 the day file
  const char* sub;  // folder under the market's data folder
  const char* suffix;
};
BarFileChoice ChooseBarFile(int periodCode, int n);

// The date a moment (packed, market time) trades for in a class, as the
// market clock counts it: the previous day while the class's day has not
// begun, then back over non-trading days.
std::uint32_t TradingDateOfMoment(const TMarketData& market, int cls, std::uint32_t marketMoment);
// The file's last-write time in market time (packed); false when it is missing.
bool FileMarketTime(const TMarketData& market, const std::string& path, std::uint32_t* moment);

struct DownloadArgs {
  std::uint32_t arg1 = 0;
  std::uint32_t arg2 = 0;
};

// Decides for a bar file (kinds 6, 7), a weights file (13), an exchange-notice
// list (27) or an information-mine index (36; loginUtc is the login time,
// packed UTC) whether to download and from where. A missing file always needs
// a download from the start. Out-of-date weights, notice lists and mine
// indexes are deleted. A bar file is never changed here: a file written before
// the market's date has its last day (five bars of a day file) asked for again,
// and it becomes current when a reply has been merged into it.
bool NeedsDownload(BYTE kind, const TMarketData& market, int cls, const std::string& path, DownloadArgs* args,
                   bool moreHistory, int itemKind = 0, std::uint32_t loginUtc = 0);

// Tick (.tik) and minute-trend (.tr3) files: -1 when nothing is to be asked
// for, else the first record wanted. A stale file is deleted (from 0). When
// the file is kept and holds records, lastPrice and lastVolume are those of
// its last record (lastVolume < 0 otherwise).
struct TickFileState {
  int requestFrom = -1;
  std::uint32_t lastPrice = 0;
  float lastVolume = -1;
};
TickFileState CheckTickFile(const TMarketData& market, int cls, const std::string& path, int headerBytes,
                            int recordBytes, int priceOffset, int volumeOffset);
