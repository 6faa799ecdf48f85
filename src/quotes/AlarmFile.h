// The alarm file's codec: a 10-byte header (six magic bytes, the option
// flags) and one fixed record per alarm, instruments named by their market's
// data-folder name and code. Version 4 carries a sound path per alarm and is
// the one written; version 3 (no sound) is still read. The file comes from
// disk, so every count and size is checked before it is used. Pure: no
// market look-ups here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quotes/AlarmData.h"

namespace quotes {

inline constexpr std::size_t kAlarmFileHeader = 10;
inline constexpr std::size_t kAlarmRecordV3 = 36;
inline constexpr std::size_t kAlarmRecordV4 = 296;
// The largest file worth reading: the header and 100 records of version 4.
inline constexpr std::size_t kAlarmFileMaxRead = kAlarmFileHeader + kMaxAlarms * kAlarmRecordV4;

// Option flags of the header.
inline constexpr std::uint32_t kAlarmSoundOption = 0x01;
inline constexpr std::uint32_t kAlarmPopupOption = 0x02;

struct AlarmFileRecord {
  std::string folder;  // the market's data-folder name (GBK, at most 8 bytes)
  std::string code;    // at most 7 bytes (a 7-byte code fills its field)
  float limits[kAlarmLimitCount] = {};
  std::string sound;  // empty in version 3
};

struct AlarmFileContent {
  int version = 0;
  // The header's flags; only meaningful when hasFlags (a file without a
  // record leaves the options as they were).
  bool hasFlags = false;
  std::uint32_t flags = 0;
  std::vector<AlarmFileRecord> records;
};

// Version 4 bytes of the options and records (folder and sound cut to their
// width and NUL-terminated, the code kept whole up to its 7 bytes; bytes after
// a field's text are zero).
std::string EncodeAlarmFile(std::uint32_t flags, const std::vector<AlarmFileRecord>& records);
// The content of a file's bytes; nullopt for another magic or a file shorter
// than the header. At most 100 records are taken; reading stops at the first
// incomplete one.
std::optional<AlarmFileContent> DecodeAlarmFile(std::string_view bytes);

}  // namespace quotes
