#include "net/CacheFreshness.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/PackedTime.h"
#include "market/CacheFile.h"
#include "market/MarketRecords.h"
#include "market/PackedDate.h"
#include "market/TMarketData.h"
#include "market/TradingCalendar.h"
#include "market/UtilSettings.h"
#include "platform/clock/Clock.h"
#include "platform/files/FileApi.h"

namespace {

constexpr int kDayBarsAskedAgain = 5;
constexpr int kLastDayWindow = 1444;
constexpr int kOneDayOfMinutes = 1441;

std::uint32_t DateOf(std::uint32_t packed) { return mkt::PackedDate(packed); }
int MinuteOf(std::uint32_t packed) { return static_cast<int>(PackedHour(packed) * 60 + PackedMinute(packed)); }

std::vector<KLineBar> ReadBars(const std::string& path) {
  const std::vector<std::uint8_t> bytes = mkt::ReadWholeFile(path);
  std::vector<KLineBar> bars(bytes.size() / sizeof(KLineBar));
  if (!bars.empty()) std::memcpy(bars.data(), bytes.data(), bars.size() * sizeof(KLineBar));
  return bars;
}

// The bar's time one step earlier: the previous date for day bars, one minute
// earlier (borrowing from the hour and the date) for minute bars.
std::uint32_t StepBack(std::uint32_t time, bool dayFile) {
  if (dayFile) {
    PackedTime t = DateOf(time);
    PrevDay(&t);
    return t;
  }
  unsigned hour = PackedHour(time), minute = PackedMinute(time);
  PackedTime date = DateOf(time);
  if (minute > 0) return MakePackedTime(PackedYear(date), PackedMonth(date), PackedDay(date), hour, minute - 1);
  if (hour > 0) return MakePackedTime(PackedYear(date), PackedMonth(date), PackedDay(date), hour - 1, 59);
  PrevDay(&date);
  return MakePackedTime(PackedYear(date), PackedMonth(date), PackedDay(date), 23, 59);
}

bool ValidBarTime(std::uint32_t time) {
  return mkt::IsValidPackedDate(time) && PackedHour(time) < 24 && PackedMinute(time) < 60;
}

// How many of an out-of-date bar file's bars are known to be whole: its last
// day may have been cut short when it was downloaded, so it is asked for
// again. Nothing is removed from the file: the merge of the reply replaces
// those bars in place, and a request that brings nothing loses nothing.
std::size_t WholeBars(const std::vector<KLineBar>& bars, bool dayFile) {
  const std::size_t count = bars.size();
  if (dayFile) return count > kDayBarsAskedAgain ? count - kDayBarsAskedAgain : 0;
  if (count <= 1) return 0;
  const std::uint32_t lastDay = DateOf(bars.back().time);
  const std::size_t window = std::min<std::size_t>(count, kLastDayWindow);
  std::size_t sameDay = 0;
  for (std::size_t i = count; i > count - window && DateOf(bars[i - 1].time) == lastDay; --i) ++sameDay;
  return sameDay >= kOneDayOfMinutes || sameDay == count ? 0 : count - sameDay;
}

bool BarNeedsDownload(const TMarketData& market, const std::string& path, DownloadArgs* args, bool moreHistory,
                      bool dayFile) {
  std::vector<KLineBar> bars = ReadBars(path);
  const std::uint32_t today = DateOf(market.MarketTime());
  std::uint32_t written = 0;
  const bool writtenToday = FileMarketTime(market, path, &written) && CompareDates(DateOf(written), today) >= 0;
  if (!writtenToday && !moreHistory) bars.resize(WholeBars(bars, dayFile));
  if (bars.empty()) return true;
  const std::uint32_t next = NextDayValue(DateOf(bars.back().time));
  if (CompareDates(next, today) >= 0 || moreHistory) {
    if (!moreHistory) return false;
    if (static_cast<int>(bars.size()) >= Settings().maxDataRecords) return false;
    args->arg1 = 0;
    args->arg2 = ValidBarTime(bars.front().time) ? StepBack(bars.front().time, dayFile) : 0;
    return true;
  }
  if (writtenToday) return false;
  args->arg1 = next;
  args->arg2 = 0;
  return true;
}

}  // namespace

BarFileChoice ChooseBarFile(int periodCode, int n) {
  if (periodCode == 3) periodCode = n > 0 && n % 60 == 0 ? 7 : (n > 0 && n % 5 == 0 ? 4 : 1);
  if (periodCode == 12) periodCode = 8;
  if (periodCode >= 8 && periodCode <= 12) return {8, 7, "DAY", ".DA1"};
  if (periodCode <= 3) return {1, 6, "MIN1", ".M11"};
  if (periodCode == 7 || periodCode == 13 || periodCode == 14) return {7, 6, "MIN60", ".HR1"};
  return {4, 6, "MIN", ".MI1"};
}

bool FileMarketTime(const TMarketData& market, const std::string& path, std::uint32_t* moment) {
  const std::int64_t ms = mkt::FileWriteTimeUtcMs(path);
  if (ms < 0) return false;
  *moment = mkt::ShiftHours(mkt::PackedFromUtcMs(ms), market.Info().hourOffset);
  return true;
}

std::uint32_t TradingDateOfMoment(const TMarketData& market, int cls, std::uint32_t marketMoment) {
  PackedTime date = DateOf(marketMoment);
  if (!market.IsAfterDayStart(cls, MinuteOf(marketMoment))) PrevDay(&date);
  // Bounded, as the market clock does it: a calendar closing every day must not hang the caller.
  for (int guard = 0; guard < 366 && IsNonTradingDay(date, market.Info().number); ++guard) PrevDay(&date);
  return date;
}

bool NeedsDownload(BYTE kind, const TMarketData& market, int cls, const std::string& path, DownloadArgs* args,
                   bool moreHistory, int itemKind, std::uint32_t loginUtc) {
  *args = DownloadArgs{};
  if (path.empty()) return false;
  if (!platform::FileExists(path)) return true;
  switch (kind) {
    case 6:
    case 7:
      return BarNeedsDownload(market, path, args, moreHistory, kind == 7);
    case 13:
    case 27: {
      std::uint32_t written = 0;
      if (FileMarketTime(market, path, &written) &&
          TradingDateOfMoment(market, cls, written) == TradingDateOfMoment(market, cls, market.MarketTime()))
        return false;
      platform::DeleteFilePath(path);
      return true;
    }
    case 36: {
      const std::int64_t ms = mkt::FileWriteTimeUtcMs(path);
      std::uint32_t written = 0;
      // Until the market's clock is known there is no trading day to compare
      // with: the index just written is kept. Deleting it would ask for it
      // again at every reply, without end.
      const std::uint32_t year = mkt::PackedYear(market.MarketTime());
      const bool clockKnown = year >= 1990 && year <= 2200;
      if (!clockKnown && ms >= 0 && (itemKind == 1 || itemKind == 2)) return false;
      if (ms < 0 || CompareUInt32(mkt::PackedFromUtcMs(ms), loginUtc) < 0 || !FileMarketTime(market, path, &written) ||
          TradingDateOfMoment(market, cls, written) != TradingDateOfMoment(market, cls, market.MarketTime())) {
        platform::DeleteFilePath(path);
        return true;
      }
      if (itemKind == 1 || itemKind == 2) return false;
      std::uint64_t size = 0;
      platform::GetFileSizeByPath(path, &size);
      args->arg2 = static_cast<std::uint32_t>(size / 256);
      return true;
    }
    default:
      return true;
  }
}

TickFileState CheckTickFile(const TMarketData& market, int cls, const std::string& path, int headerBytes,
                            int recordBytes, int priceOffset, int volumeOffset) {
  TickFileState state;
  if (path.empty()) return state;
  if (!platform::FileExists(path)) {
    state.requestFrom = 0;
    return state;
  }
  std::uint32_t written = 0;
  if (!FileMarketTime(market, path, &written) || market.IsStaleWrittenAt(written, cls)) {
    platform::DeleteFilePath(path);
    state.requestFrom = 0;
    return state;
  }
  const std::vector<std::uint8_t> bytes = mkt::ReadWholeFile(path);
  const int count = bytes.size() < static_cast<std::size_t>(headerBytes)
                        ? 0
                        : static_cast<int>((bytes.size() - headerBytes) / recordBytes);
  if (count > 0) {
    const std::uint8_t* last = bytes.data() + headerBytes + static_cast<std::size_t>(count - 1) * recordBytes;
    std::memcpy(&state.lastPrice, last + priceOffset, 4);
    std::memcpy(&state.lastVolume, last + volumeOffset, 4);
  }
  // Today's file of a trading day is still growing: ask for what came since.
  const std::uint32_t today = DateOf(market.MarketTime());
  if (DateOf(written) == today && market.TradesToday() && market.TradingDate(cls) == today) state.requestFrom = count;
  return state;
}
