/*
 * Keeps headline records in one array in ascending id order and moves them between memory and a
 * file made of a 6-byte mark followed by raw records. Load comes first because it allocates the
 * array; until then additions, searches and saves return their failure value. Add and MarkRead
 * raise the changed flag that Save requires before it writes, and Save clears it only after a
 * successful write. As ids ascend, the highest ones sit at the end, so lookups for recent
 * headlines walk backwards.
 */
#include "market/TNewsIndex.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "market/CacheFile.h"
#include "market/KeyedSearch.h"
#include "market/UtilSettings.h"
#include "platform/files/FileApi.h"
#include "platform/text/GbkText.h"

namespace {

constexpr char kMagic[6] = {'v', 'x', 'n', 'i', '0', '1'};

std::string IndexPath() { return Settings().dataRoot + "data\\info\\news.ntl"; }

// Type 0 acts as a wildcard and matches a headline of any type.
bool OfType(const NEWSHEAD& r, std::uint32_t type) { return type == 0 || r.Type() == type; }

}  // namespace

TNewsIndex& NewsIndex() {
  static TNewsIndex index;
  return index;
}

bool SaveNewsIndex() { return NewsIndex().Save(); }

bool TNewsIndex::Allocate(int capacity) {
  records_.reset(new (std::nothrow) NEWSHEAD[static_cast<std::size_t>(capacity)]());
  capacity_ = records_ ? capacity : 0;
  count_ = 0;
  return records_ != nullptr;
}

void TNewsIndex::Load() {
  changed_ = false;
  count_ = 0;  // a missing or foreign file leaves the index empty
  mkt::CreateDirectories(Settings().dataRoot + "data\\info");
  mkt::CacheFile file(IndexPath(), mkt::CacheFile::kRead);
  char magic[6] = {};
  if (file.IsOpen() && file.ReadAt(0, magic, 6) && std::memcmp(magic, kMagic, 6) == 0) {
    // The count comes from the file size, so an incomplete last record is dropped: 6 + 2 * 92 + 50
    // bytes give n = 2.
    std::int64_t n = (file.Size() - 6) / static_cast<std::int64_t>(sizeof(NEWSHEAD));
    int kept = static_cast<int>(std::min<std::int64_t>(n, kNewsKeptInFile));
    if (!records_) Allocate(kept + kNewsGrowth);
    kept = std::min(kept, capacity_);  // an existing array is never overrun
    // Reads the tail of the file, where the highest ids are: with n = 6000 and kept = 5000,
    // reading starts at 6 + 1000 * 92 = 92006.
    if (records_ && kept > 0 &&
        file.ReadAt(6 + (n - kept) * static_cast<std::int64_t>(sizeof(NEWSHEAD)), records_.get(),
                    static_cast<std::size_t>(kept) * sizeof(NEWSHEAD))) {
      count_ = kept;
    }
  }
  if (!records_) Allocate(kNewsGrowth);
}

bool TNewsIndex::Save() {
  if (!changed_ || !records_) return false;
  int kept = std::min(count_, kNewsKeptInFile);
  std::vector<std::uint8_t> bytes(6 + static_cast<std::size_t>(kept) * sizeof(NEWSHEAD));
  std::memcpy(bytes.data(), kMagic, 6);
  // Copies the last kept records: with 5200 in memory, the copy starts at record 200.
  std::memcpy(bytes.data() + 6, records_.get() + (count_ - kept), static_cast<std::size_t>(kept) * sizeof(NEWSHEAD));
  mkt::CreateDirectories(Settings().dataRoot + "data\\info");
  if (!mkt::SaveWholeFile(IndexPath(), bytes.data(), bytes.size())) return false;
  changed_ = false;
  return true;
}

bool TNewsIndex::EnsureRoom(int n) {
  // False means nothing had to change, or there is no array; true means the array was enlarged or
  // old records were dropped. Neither is a success code.
  if (!records_ || capacity_ >= count_ + n) return false;
  int wanted = count_ + n + kNewsGrowth;
  std::unique_ptr<NEWSHEAD[]> bigger(new (std::nothrow) NEWSHEAD[static_cast<std::size_t>(wanted)]());
  if (bigger) {
    std::copy(records_.get(), records_.get() + count_, bigger.get());
    records_ = std::move(bigger);
    capacity_ = wanted;
  } else {
    // No memory: the oldest headlines make room, the index itself is kept.
    int drop = std::min(n, count_);
    std::copy(records_.get() + drop, records_.get() + count_, records_.get());
    count_ -= drop;
  }
  return true;
}

bool TNewsIndex::Add(const NEWSHEAD& record, bool markChanged) {
  if (!records_) return false;
  EnsureRoom(1);
  if (count_ >= capacity_) return false;
  char name[32];
  std::snprintf(name, sizeof name, "%08u.txt", record.id);
  platform::DeleteFilePath(Settings().dataRoot + "data\\info\\" + name);
  // The id is the third word: search from a base shifted so that it comes first.
  int pos = KeyedLowerBound(reinterpret_cast<const std::uint8_t*>(records_.get()) + offsetof(NEWSHEAD, id), count_,
                            sizeof(NEWSHEAD), record.id);
  if (pos < count_ && records_[pos].id == record.id) {
    // The same id replaces its record in place, so ids stay unique, but the stored read bit is
    // overwritten by the incoming flags.
    records_[pos] = record;
  } else {
    // Shifts the tail up one slot, back to front because the ranges overlap; the capacity test
    // above guarantees that slot.
    std::copy_backward(records_.get() + pos, records_.get() + count_, records_.get() + count_ + 1);
    records_[pos] = record;
    ++count_;
  }
  if (markChanged) changed_ = true;
  return true;
}

std::int64_t TNewsIndex::EdgeId(bool oldest, std::uint32_t type) const {
  if (!records_) return -1;
  for (int k = 0; k < count_; ++k) {
    const NEWSHEAD& r = records_[oldest ? k : count_ - 1 - k];
    if (OfType(r, type)) return r.id;
  }
  return -1;
}

bool TNewsIndex::FindByTitle(std::uint32_t type, const char* title, NEWSHEAD* out) const {
  if (!records_ || !title) return false;
  for (int k = count_ - 1; k >= 0; --k) {
    const NEWSHEAD& r = records_[k];
    // A title may fill all 80 bytes without a NUL, so its length is bounded by the field.
    if (OfType(r, type) && platform::GbkEqualsNoCase(std::string(r.title, strnlen(r.title, sizeof r.title)), title)) {
      if (out) *out = r;
      return true;
    }
  }
  return false;
}

int TNewsIndex::GetLatest(std::uint32_t type, NEWSHEAD* buffer, int n) const {
  if (!records_ || !buffer || n <= 0) return 0;
  // Walks back to find where the last n matches begin, then copies forwards so the buffer is in
  // ascending id order. With types 1, 2, 1, 1 and n = 2 for type 1, from stops at 2 and records 2
  // and 3 are copied.
  int found = 0, from = count_;
  while (from > 0 && found < n) {
    if (OfType(records_[--from], type)) ++found;
  }
  int copied = 0;
  for (int k = from; k < count_ && copied < found; ++k) {
    if (OfType(records_[k], type)) buffer[copied++] = records_[k];
  }
  return copied;
}

bool TNewsIndex::MarkRead(std::uint32_t id, NEWSHEAD* out) {
  if (!records_) return false;
  for (int k = count_ - 1; k >= 0; --k) {
    if (records_[k].id != id) continue;
    records_[k].flags |= 1;
    changed_ = true;
    if (out) *out = records_[k];
    return true;
  }
  return false;
}
