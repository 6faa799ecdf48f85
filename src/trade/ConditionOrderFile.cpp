/*
 * Loads, upgrades, checks and saves lists of condition orders, and keeps their history file. A
 * file is a magic followed by records of one size. ReadConditionList takes that size from the
 * magic, reads each record into a zeroed structure of the current layout, lets
 * ConvertConditionRecord adapt older ones and leaves out those IsSaneConditionRecord refuses.
 * WriteConditionList writes the current layout only. ConditionHistoryFile holds the whole history
 * in memory and reads it from disk again only when the file is no longer as it left it.
 */
#include "trade/ConditionOrderFile.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <new>

#include "core/CTime32.h"
#include "platform/files/FileApi.h"
#include "platform/files/SaveFile.h"

namespace {

struct Version {
  const char* magic;
  int recordSize;
};
// The magic decides how many bytes each record takes in the file. A new version must be added here
// and in ConvertConditionRecord.
constexpr Version kVersions[] = {
    {"VXDL10", 72}, {"VXDL11", 72}, {"VXDL12", 80}, {"VXDL13", 88}, {"VXDL14", 104}, {"VXDL20", 104},
};

const Version* versionOf(const char (&magic)[kConditionMagicSize]) {
  for (const auto& v : kVersions) {
    if (std::memcmp(v.magic, magic, kConditionMagicSize) == 0) return &v;
  }
  return nullptr;
}

bool is(const char (&magic)[kConditionMagicSize], const char* text) {
  return std::memcmp(magic, text, kConditionMagicSize) == 0;
}

// Clears the bytes from `from` up to but not including `to`, counted from the start of the record.
void clearBytes(ConditionOrder_Save_14& r, std::size_t from, std::size_t to) {
  std::memset(reinterpret_cast<char*>(&r) + from, 0, to - from);
}

}  // namespace

// For a time trigger the first four bytes of Level hold a packed time: seconds in bits 0 to 5,
// minutes in 6 to 11, hours in 12 to 16. 14:30:05 is packed as 14 * 4096 + 30 * 64 + 5 = 59269 and
// comes back as 143005.
int TriggerTimeOf(const ConditionOrder_Save_14& o) {
  std::uint32_t packed = 0;
  std::memcpy(&packed, &o.Level, sizeof packed);
  return static_cast<int>(((packed >> 12) & 0x1F) * 10000 + ((packed >> 6) & 0x3F) * 100 + (packed & 0x3F));
}

void SetTriggerTime(ConditionOrder_Save_14& o, unsigned hour, unsigned minute, unsigned second) {
  SYSTEMTIME st{};
  // The date is only filler: TriggerTimeOf masks out everything above the hour.
  st.wYear = 2000;
  st.wMonth = 1;
  st.wDay = 1;
  st.wHour = static_cast<WORD>(hour);
  st.wMinute = static_cast<WORD>(minute);
  st.wSecond = static_cast<WORD>(second);
  const std::uint32_t packed = CTime32(st).GetValue();
  // Zeroed first so that the bytes the packed time does not cover are defined.
  o.Level = 0;
  std::memcpy(&o.Level, &packed, sizeof packed);
}

int ConditionRecordSize(const char (&magic)[kConditionMagicSize]) {
  const Version* v = versionOf(magic);
  return v != nullptr ? v->recordSize : 0;
}

// Changes the record in place. An unknown magic returns false and leaves it untouched.
bool ConvertConditionRecord(const char (&magic)[kConditionMagicSize], ConditionOrder_Save_14& r) {
  if (is(magic, "VXDL10") || is(magic, "VXDL11")) {
    clearBytes(r, 48, 76);  // no stops, no valid date
    r.ReOrder = 1;
    if (is(magic, "VXDL10")) ++r.PriceKind;  // price kinds were counted from 0
    std::memset(&r.Time, 0, sizeof r.Time);
  } else if (is(magic, "VXDL12")) {
    // Stops at 72, unlike the case above, so what a VXDL12 record holds from there on is kept.
    clearBytes(r, 48, 72);
    r.ReOrder = 1;
    std::memset(&r.Time, 0, sizeof r.Time);
  } else if (is(magic, "VXDL13")) {
    std::memset(&r.Time, 0, sizeof r.Time);
  } else if (is(magic, "VXDL14")) {
    // Same record size as VXDL20, but the state flags are not taken over from such a file.
    r.StateFlags = 0;
  } else if (!is(magic, "VXDL20")) {
    return false;
  }
  return true;
}

bool IsSaneConditionRecord(const ConditionOrder_Save_14& r) {
  // Refuses NaN, infinity, negative and too large prices. Zero passes unless the price is needed;
  // then it must exceed 0.0001.
  const auto price = [](double p, bool needed) {
    return std::isfinite(p) && p >= 0 && p <= kMaxConditionPrice && (!needed || p > 0.0001);
  };
  const std::size_t codeLength = strnlen(r.InstrumentID, sizeof r.InstrumentID);
  // A code that fills its field has no NUL at the end and is refused like an empty one.
  if (codeLength == 0 || codeLength == sizeof r.InstrumentID) return false;
  if (r.Direction != '0' && r.Direction != '1') return false;
  if (r.OffsetFlag < '0' || r.OffsetFlag > '4') return false;
  if (r.PriceSource > 2) return false;
  // The parked bit is masked off, so the kind can be compared by itself.
  const std::uint8_t trigger = r.TriggerKind & static_cast<std::uint8_t>(~conditiontrigger::kParkedBit);
  if (trigger > conditiontrigger::kAtTime && !IsParked(r)) return false;
  switch (r.PriceKind) {
    case conditionprice::kOpponent:
    case conditionprice::kFixed:
    case conditionprice::kQueue:
    case conditionprice::kLimitUp:
    case conditionprice::kLimitDown:
      break;
    default:
      return false;
  }
  if (r.Volume < 1 || r.Volume > kMaxConditionVolume) return false;
  if (r.AdjustTicks < -10000 || r.AdjustTicks > 10000) return false;
  const bool priceTrigger = !IsParked(r) && trigger <= conditiontrigger::kPriceAtOrBelow;
  // A time trigger is left out because its Level holds time bits, not a price. Price triggers need
  // a positive level, the other kinds may have 0, and parked orders are not checked for it.
  if (!IsParked(r) && trigger != conditiontrigger::kAtTime && !price(r.Level, priceTrigger)) return false;
  if (!price(r.FixedPrice, r.PriceKind == conditionprice::kFixed)) return false;
  return price(r.StopLoss, false) && price(r.TakeProfit, false) && price(r.TrailStep, false);
}

ConditionListFile ReadConditionList(const std::string& path) {
  ConditionListFile out;
  const auto fd = platform::OpenFile(path, platform::kFileRead, platform::OpenDisposition::kOpenExisting);
  if (fd == platform::kNoFile) return out;
  // Set as soon as the file opens: an unknown magic gives found with no records and current false.
  out.found = true;
  char magic[kConditionMagicSize] = {};
  const std::int64_t size = platform::FileSize(fd);
  const int recordSize = platform::ReadAll(fd, magic, sizeof magic) == sizeof magic ? ConditionRecordSize(magic) : 0;
  out.current = recordSize != 0 && (is(magic, "VXDL14") || is(magic, "VXDL20"));
  if (recordSize != 0 && size > kConditionMagicSize) {
    // Whole records only: 150 bytes after the magic at 72 bytes each give 2 records, and the last
    // 6 bytes are ignored.
    std::size_t count = static_cast<std::size_t>((size - kConditionMagicSize) / recordSize);
    try {
      out.records.reserve(count);
    } catch (const std::bad_alloc&) {
      out.memoryShort = true;
      // The failed reserve left the vector empty, so no records are read and memoryShort tells the
      // caller why.
      count = out.records.capacity();
    }
    for (std::size_t i = 0; i < count; ++i) {
      ConditionOrder_Save_14 r{};
      // A short read ends the list; the records read before it are kept.
      if (platform::ReadAll(fd, &r, static_cast<std::size_t>(recordSize)) != recordSize) break;
      ConvertConditionRecord(magic, r);
      if (!IsSaneConditionRecord(r)) {
        ++out.refused;
        continue;
      }
      out.records.push_back(r);
    }
  }
  platform::CloseFileHandle(fd);
  return out;
}

// Keys start at 1 in each run of the program and are not stored, so they tell orders apart only
// within that run.
std::uint64_t NextConditionOrderKey() {
  static std::atomic<std::uint64_t> next{1};
  return next++;
}

ConditionSaveResult WriteConditionList(const std::string& path, const std::vector<ConditionOrder>& orders) {
  platform::SaveFile file(path);
  if (!file.open() || !file.write(kConditionListMagic, kConditionMagicSize)) return ConditionSaveResult::kMagicFailed;
  for (const ConditionOrder& o : orders) {
    // Only the saved base part of each order goes to the file; what ConditionOrder adds is left
    // out.
    if (!file.write(static_cast<const ConditionOrder_Save_14*>(&o), sizeof(ConditionOrder_Save_14)))
      return ConditionSaveResult::kRecordFailed;
  }
  return file.commit() ? ConditionSaveResult::kOk : ConditionSaveResult::kRecordFailed;
}

// The copy in memory is used only if path, size and write time all match the last save. An empty
// path_ means that the state of the disk is unknown.
bool ConditionHistoryFile::stillOurs(const std::string& path) const {
  std::uint64_t size = 0;
  std::int64_t ms = 0;
  return !path_.empty() && path == path_ && platform::GetFileSizeByPath(path, &size) && size == content_.size() &&
         platform::GetFileLastWriteUtcMs(path, &ms) && ms == writtenMs_;
}

bool ConditionHistoryFile::Append(const std::string& path, const ConditionOrder_Save_14& record) {
  if (!stillOurs(path)) {
    // Cleared before reading, so that a failed read makes the next call read the file again.
    path_.clear();
    content_.clear();
    const auto fd = platform::OpenFile(path, platform::kFileRead, platform::OpenDisposition::kOpenExisting);
    if (fd != platform::kNoFile) {
      const std::int64_t size = platform::FileSize(fd);
      if (size >= kConditionMagicSize) {
        content_.resize(static_cast<std::size_t>(size));
        const bool read = platform::ReadAll(fd, content_.data(), content_.size()) == size;
        platform::CloseFileHandle(fd);
        // A failed read must not become an empty history that overwrites the file.
        if (!read) return false;
      } else {
        platform::CloseFileHandle(fd);
      }
    }
    // A missing or too short file, or one with another magic, starts a new history that holds just
    // the magic.
    if (content_.size() < kConditionMagicSize || content_.compare(0, kConditionMagicSize, kConditionHistoryMagic) != 0)
      content_.assign(kConditionHistoryMagic, kConditionMagicSize);
  }
  content_.append(reinterpret_cast<const char*>(&record), sizeof record);
  // The whole file is written anew. The write time is fetched after the save, since stillOurs
  // compares against it next time.
  if (!platform::SaveFileContents(path, content_) || !platform::GetFileLastWriteUtcMs(path, &writtenMs_)) {
    path_.clear();  // what the disk holds is not known: read it again next time
    return false;
  }
  path_ = path;
  return true;
}
