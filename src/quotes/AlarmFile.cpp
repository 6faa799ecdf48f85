/*
 * Turns the option flags and alarm records into the bytes of the alarm file and back. Encoding
 * writes fixed-width fields into a zero-filled buffer at offsets that decoding reads again.
 * Decoding picks the record size from the magic first, then works out from the length how many
 * whole records there are, so no read goes past the given bytes.
 */
#include "quotes/AlarmFile.h"

#include <algorithm>
#include <cstring>

#include "core/TextHelpers.h"

namespace quotes {
namespace {

constexpr char kMagicV3[] = "VXAS03";
constexpr char kMagicV4[] = "VXAS04";
// The offsets follow from the widths: 9 + 7 = 16 for the limits, 16 + 5 * 4 = 36 for the sound,
// and 36 + 260 = 296 for the whole version 4 record. A change to one must be carried through to
// the others.
constexpr std::size_t kFolderField = 9, kCodeField = 7, kSoundField = 260;
constexpr std::size_t kLimitsAt = 16, kSoundAt = 36;

// Copies at most width - 1 bytes; the buffer is already zero, so the terminator and the padding
// need no writing.
void PutField(std::string& out, std::size_t at, std::string_view text, std::size_t width) {
  const std::size_t n = std::min(text.size(), width - 1);
  std::memcpy(out.data() + at, text.data(), n);
}

// A field filled to its last byte has no terminator, so the search for one stops at the width.
std::string Field(const char* at, std::size_t width) { return std::string(at, strnlen(at, width)); }

}  // namespace

std::string EncodeAlarmFile(std::uint32_t flags, const std::vector<AlarmFileRecord>& records) {
  std::string out(kAlarmFileHeader + records.size() * kAlarmRecordV4, '\0');
  std::memcpy(out.data(), kMagicV4, 6);
  // The flags go out low byte first: 3 becomes 03 00 00 00.
  for (int i = 0; i < 4; ++i) out[6 + i] = static_cast<char>(flags >> (8 * i));
  std::size_t at = kAlarmFileHeader;
  for (const AlarmFileRecord& r : records) {
    PutField(out, at, r.folder, kFolderField);
    PutCodeField(out.data() + at + kFolderField, kCodeField, r.code);
    std::memcpy(out.data() + at + kLimitsAt, r.limits, sizeof r.limits);
    PutField(out, at + kSoundAt, r.sound, kSoundField);
    at += kAlarmRecordV4;
  }
  return out;
}

std::optional<AlarmFileContent> DecodeAlarmFile(std::string_view bytes) {
  if (bytes.size() < 6) return std::nullopt;
  AlarmFileContent c;
  if (bytes.substr(0, 6) == kMagicV3)
    c.version = 3;
  else if (bytes.substr(0, 6) == kMagicV4)
    c.version = 4;
  else
    return std::nullopt;
  if (bytes.size() < kAlarmFileHeader) return c;  // the magic alone: nothing to read
  const std::size_t size = c.version == 3 ? kAlarmRecordV3 : kAlarmRecordV4;
  // The division drops an incomplete last record: 702 bytes of version 4 give (702 - 10) / 296 = 2
  // records.
  const std::size_t n = std::min<std::size_t>((bytes.size() - kAlarmFileHeader) / size, kMaxAlarms);
  if (n == 0) return c;
  c.hasFlags = true;
  std::memcpy(&c.flags, bytes.data() + 6, 4);
  c.records.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const char* r = bytes.data() + kAlarmFileHeader + i * size;
    AlarmFileRecord rec;
    rec.folder = Field(r, kFolderField);
    rec.code = std::string(CodeFieldText(r + kFolderField, kCodeField));
    std::memcpy(rec.limits, r + kLimitsAt, sizeof rec.limits);
    // In version 3 the next record starts at offset 36, so reading a sound there would take its
    // folder name.
    if (c.version == 4) rec.sound = Field(r + kSoundAt, kSoundField);
    c.records.push_back(std::move(rec));
  }
  return c;
}

}  // namespace quotes
