#include "kline/RefLineFile.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>
#include <vector>

#include "core/TextHelpers.h"
#include "formula/VxIndex.h"
#include "market/UtilSettings.h"
#include "platform/files/FileApi.h"
#include "platform/files/SaveFile.h"

namespace {

enum class ReadResult { kMissing, kOtherFormat, kFailed, kRead };

// Equal fields without regard to ASCII case (the field's bytes up to its NUL).
bool SameField(const char* field, std::size_t width, const std::string& key) {
  const std::size_t n = strnlen(field, width);
  return n == key.size() && strncasecmp(field, key.data(), n) == 0;
}

bool Owns(const RefLineRecord& r, const RefLineKey& key) {
  return SameField(r.market, sizeof r.market, key.market) && SameField(r.code, sizeof r.code, key.code);
}

bool FreeSlot(double v) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &v, sizeof bits);
  return bits == ~std::uint64_t{0};
}

// The records the file holds: the stored count, but never more than its
// bytes carry, so a damaged count cannot drive the allocation.
ReadResult ReadRecords(const std::string& path, std::vector<RefLineRecord>* records) {
  records->clear();
  if (!platform::FileExists(path)) return ReadResult::kMissing;
  platform::FileHandle fd = platform::OpenFile(path, platform::kFileRead, platform::OpenDisposition::kOpenExisting);
  if (fd == platform::kNoFile) return ReadResult::kFailed;
  char head[kRefLineHeaderBytes];
  const std::int64_t size = platform::FileSize(fd);
  const std::int64_t gotHead = platform::ReadAll(fd, head, sizeof head);
  // An I/O error says nothing about the format: the file stays.
  if (gotHead < 0 || size < 0) {
    platform::CloseFileHandle(fd);
    return ReadResult::kFailed;
  }
  if (gotHead != static_cast<std::int64_t>(sizeof head) ||
      std::memcmp(head, kRefLineMagic, sizeof kRefLineMagic) != 0) {
    platform::CloseFileHandle(fd);
    return ReadResult::kOtherFormat;
  }
  std::uint32_t count = 0;
  std::memcpy(&count, head + 4, sizeof count);
  const std::uint64_t present = size > static_cast<std::int64_t>(kRefLineHeaderBytes)
                                    ? static_cast<std::uint64_t>(size - 8) / kRefLineRecordBytes
                                    : 0;
  const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(count, present));
  records->resize(wanted);
  const std::int64_t got = wanted ? platform::ReadAll(fd, records->data(), wanted * kRefLineRecordBytes) : 0;
  platform::CloseFileHandle(fd);
  if (got < 0) return ReadResult::kFailed;
  records->resize(static_cast<std::size_t>(got) / kRefLineRecordBytes);
  return ReadResult::kRead;
}

bool WriteRecords(const std::string& path, const std::vector<RefLineRecord>& records) {
  std::string bytes(kRefLineHeaderBytes + records.size() * kRefLineRecordBytes, '\0');
  std::memcpy(bytes.data(), kRefLineMagic, 4);
  const auto count = static_cast<std::uint32_t>(records.size());
  std::memcpy(bytes.data() + 4, &count, 4);
  if (!records.empty())
    std::memcpy(bytes.data() + kRefLineHeaderBytes, records.data(), records.size() * kRefLineRecordBytes);
  return platform::SaveFileContents(path, bytes);
}

template <std::size_t N>
void Put(char (&field)[N], std::string_view text) {
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

// The records without the key's; false when the file could not be read
// (a file of another format is deleted and counts as empty), so that the
// caller writes nothing over records it has not seen.
bool OthersOf(const std::string& path, const RefLineKey& key, std::vector<RefLineRecord>* records) {
  const ReadResult read = ReadRecords(path, records);
  if (read == ReadResult::kFailed) return false;
  if (read == ReadResult::kOtherFormat) {
    platform::DeleteFilePath(path);
    records->clear();
  }
  // Every record of the key goes: a file from elsewhere may hold one twice,
  // and a load takes the first, which must be the one saved now.
  std::erase_if(*records, [&](const RefLineRecord& r) { return Owns(r, key); });
  return true;
}

}  // namespace

std::string RefLineFilePath() { return UserFile("RefLine.dat"); }

void LoadRefLines(const std::string& path, const RefLineKey& key, CVxIndex* indicator) {
  if (indicator == nullptr) return;
  indicator->refLineCount = 0;
  std::vector<RefLineRecord> records;
  const ReadResult read = ReadRecords(path, &records);
  if (read == ReadResult::kOtherFormat) platform::DeleteFilePath(path);
  if (read != ReadResult::kRead) return;
  for (const RefLineRecord& r : records) {
    if (!Owns(r, key)) continue;
    for (int i = 0; i < 16; ++i) {
      if (FreeSlot(r.value[i]) || std::isnan(r.value[i])) break;
      if (!std::isfinite(r.value[i])) continue;  // a value no line can be drawn at
      indicator->AddRefLine(r.value[i], r.decimals[i]);
    }
    return;
  }
}

bool PurgeRefLines(const std::string& path, const RefLineKey& key) {
  std::vector<RefLineRecord> records;
  if (!platform::FileExists(path)) return true;
  if (!OthersOf(path, key, &records)) return false;
  if (!platform::FileExists(path)) return true;  // another format: deleted
  return WriteRecords(path, records);
}

bool SaveRefLines(const std::string& path, const RefLineKey& key, const CVxIndex& indicator) {
  std::vector<RefLineRecord> records;
  if (!OthersOf(path, key, &records)) return false;
  const int n = std::clamp(indicator.refLineCount, 0, 16);
  if (n == 0) {
    if (!platform::FileExists(path)) return true;
    return WriteRecords(path, records);
  }
  RefLineRecord r;
  std::memset(&r, 0, sizeof r);
  Put(r.market, key.market);
  PutCodeField(r.code, key.code);
  for (int i = 0; i < n; ++i) {
    r.decimals[i] = static_cast<std::uint8_t>(indicator.refLines[i].decimals & 0xFF);
    r.value[i] = indicator.refLines[i].value;
  }
  if (n < 16) std::memset(&r.value[n], 0xFF, sizeof r.value[n]);
  records.push_back(r);
  return WriteRecords(path, records);
}
