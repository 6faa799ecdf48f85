/*
 * Merges downloaded bar and advice records into cache files that hold nothing but fixed-size
 * records in ascending order. Both merges take the record count from the file size, read the
 * newest stored records, combine them with the new ones in memory and rewrite the file from its
 * start; advice that continues the file is appended instead. A bar merge ends by stamping the
 * file's write time, while an advice merge sets no stamp. The process settings supply the current
 * time and the limit on stored bars.
 */
#include "market/CacheMerge.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

#include "market/CacheFile.h"
#include "market/PackedDate.h"
#include "market/TMarketData.h"
#include "market/UtilSettings.h"
#include "platform/clock/Clock.h"
#include "platform/files/FileApi.h"

namespace {

constexpr std::int64_t kMinuteMs = 60'000;

std::uint32_t AdviceKey(const std::uint8_t* record) {
  std::uint32_t key;
  std::memcpy(&key, record, 4);
  return key;
}

// Writes the whole content from the start and cuts the file after it.
bool Rewrite(mkt::CacheFile& file, const void* data, std::size_t bytes) {
  // The cut runs only after a complete write. It matters when the result is shorter than the file,
  // whose old records would otherwise follow the merged ones.
  return file.WriteAt(0, data, bytes) && file.Truncate(static_cast<std::int64_t>(bytes));
}

}  // namespace

std::int64_t UtcMsOfPacked(std::uint32_t packed) {
  using namespace std::chrono;
  const year_month_day ymd{year{static_cast<int>(mkt::PackedYear(packed))}, month{mkt::PackedMonth(packed)},
                           day{mkt::PackedDay(packed)}};
  // Days since 1970 are widened to minutes, then milliseconds: 2000-01-01 01:02 is day 10957, so
  // (10957 * 24 + 1) * 60 + 2 = 15778142 minutes, or 946688520000 ms.
  const std::int64_t days = sys_days{ymd}.time_since_epoch().count();
  return ((days * 24 + mkt::PackedHour(packed)) * 60 + mkt::PackedMinute(packed)) * kMinuteMs;
}

void StampCacheFile(const std::string& path) {
  const std::uint32_t now = Settings().currentTime;
  // A current time of 0 means none is known, so the system clock stands in; the integer division
  // drops its seconds, 125000 ms becoming 120000.
  const std::int64_t ms = now != 0 ? UtcMsOfPacked(now) : platform::UtcNowMs() / kMinuteMs * kMinuteMs;
  platform::SetFileLastWriteUtcMs(path, ms);
}

bool MergeBarFile(const std::string& path, const KLineBar* bars, int fileType, int count) {
  if (count <= 0 || !bars || path.empty()) return false;
  // Clean the download first: day-type bars carry the date only, a year of 0
  // is a damaged reply, and a time not later than its predecessor is dropped
  // so that the merge below sees a strictly ascending sequence.
  std::vector<KLineBar> fresh;
  fresh.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    KLineBar bar = bars[i];
    // Clearing the time bits before the comparison below makes two bars of one day equal, so only
    // the first of them is kept.
    if (fileType >= 8 && fileType <= 12) bar.time = mkt::PackedDate(bar.time);
    if (mkt::PackedYear(bar.time) == 0) return false;
    if (!fresh.empty() && bar.time <= fresh.back().time) continue;
    fresh.push_back(bar);
  }

  // At least one bar is in fresh by now, since the first is either pushed or ends the call;
  // front() and back() below rely on that.
  mkt::CacheFile file(path, mkt::CacheFile::kReadWriteCreate);
  if (!file.IsOpen()) return false;
  const std::int64_t stored = file.Size() / static_cast<std::int64_t>(sizeof(KLineBar));
  std::vector<KLineBar> out;
  if (stored <= 0) {
    out = std::move(fresh);
  } else {
    // Keeps one stored bar even if the setting is 0 or negative, so kept is never empty. With 5000
    // stored and a limit of 3000, reading starts at record 2000.
    const std::int64_t keep = std::min<std::int64_t>(stored, std::max(Settings().maxDataRecords, 1));
    std::vector<KLineBar> kept(static_cast<std::size_t>(keep));
    if (!file.ReadAt((stored - keep) * static_cast<std::int64_t>(sizeof(KLineBar)), kept.data(),
                     kept.size() * sizeof(KLineBar))) {
      return false;
    }
    out.reserve(kept.size() + fresh.size());
    if (fresh.back().time < kept.front().time) {
      out = fresh;
      out.insert(out.end(), kept.begin(), kept.end());
    } else if (kept.back().time < fresh.front().time) {
      out = std::move(kept);
      out.insert(out.end(), fresh.begin(), fresh.end());
    } else {
      // Overlapping ranges: stored times 10, 20, 30 and new times 20, 25 give 10, 20 (new), 25,
      // 30.
      std::size_t i = 0, j = 0;
      while (i < kept.size() || j < fresh.size()) {
        if (j == fresh.size() || (i < kept.size() && kept[i].time < fresh[j].time)) {
          out.push_back(kept[i++]);
        } else {
          if (i < kept.size() && kept[i].time == fresh[j].time) ++i;  // the download wins
          out.push_back(fresh[j++]);
        }
      }
    }
  }
  if (!Rewrite(file, out.data(), out.size() * sizeof(KLineBar))) {
    file.Close();
    platform::DeleteFilePath(path);
    return false;
  }
  file.Close();
  // Stamped after the last write, which would itself move the write time.
  StampCacheFile(path);
  return true;
}

bool MergeAdviceFile(const std::string& path, const std::uint8_t* records, int count) {
  if (count <= 0 || !records || path.empty()) return false;
  const std::size_t rec = kAdviceRecordBytes;
  // Equal neighbouring keys pass; only a falling key rejects the batch, before the file is opened.
  for (int i = 1; i < count; ++i) {
    if (AdviceKey(records + i * rec) < AdviceKey(records + (i - 1) * rec)) return false;
  }
  mkt::CacheFile file(path, mkt::CacheFile::kReadWriteCreate);
  if (!file.IsOpen()) return false;
  const std::int64_t stored = file.Size() / static_cast<std::int64_t>(rec);
  const std::size_t newBytes = static_cast<std::size_t>(count) * rec;
  if (stored <= 0) return Rewrite(file, records, newBytes);

  std::uint8_t last[kAdviceRecordBytes];
  if (!file.ReadAt((stored - 1) * static_cast<std::int64_t>(rec), last, rec)) return false;
  if (AdviceKey(records) >= AdviceKey(last))
    return file.WriteAt(stored * static_cast<std::int64_t>(rec), records, newBytes);

  const std::int64_t keep = std::min<std::int64_t>(stored, kMaxAdviceRecords);
  std::vector<std::uint8_t> old(static_cast<std::size_t>(keep) * rec);
  if (!file.ReadAt((stored - keep) * static_cast<std::int64_t>(rec), old.data(), old.size())) return false;
  // Merge from the newest end so that, past 1024, the oldest records drop out.
  // On equal keys the new record sorts after the stored one.
  std::vector<std::uint8_t> merged(std::min<std::size_t>(static_cast<std::size_t>(keep + count), kMaxAdviceRecords) *
                                   rec);
  std::int64_t i = keep - 1, j = count - 1;
  // There are never more slots than records, so once the new ones run out a stored one remains for
  // each slot left. With 1000 stored and 100 new, 1024 slots are filled and the 76 lowest are left
  // out.
  for (std::size_t k = merged.size() / rec; k-- > 0;) {
    const std::uint8_t* from;
    if (j >= 0 && (i < 0 || AdviceKey(records + j * rec) >= AdviceKey(old.data() + i * rec))) {
      from = records + (j--) * rec;
    } else {
      from = old.data() + (i--) * rec;
    }
    std::memcpy(merged.data() + k * rec, from, rec);
  }
  return Rewrite(file, merged.data(), merged.size());
}

bool MergeInstrumentAdvice(const TMarketData& market, std::string_view code, const std::uint8_t* records, int count) {
  const std::string path = market.CachePath("advice", code, ".adv");
  if (path.empty()) return false;
  mkt::CreateDirectories(path.substr(0, path.find_last_of('\\')));
  return MergeAdviceFile(path, records, count);
}
