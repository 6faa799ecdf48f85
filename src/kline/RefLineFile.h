// The reference-line file "RefLine.dat": the horizontal reference lines the
// user gave the main pane's indicator, one 160-byte record per instrument,
// found by market folder and code (both without regard to case). Every save
// rewrites the whole file through the crash-safe save transaction, so a crash
// leaves the old file or the new one, and a failed read never duplicates a
// record. GUI thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class CVxIndex;

inline constexpr std::size_t kRefLineRecordBytes = 160;
inline constexpr std::size_t kRefLineHeaderBytes = 8;
inline constexpr char kRefLineMagic[4] = {'K', 'S', 'R', '1'};

#pragma pack(push, 1)
struct RefLineRecord {
  char market[9];  // data-folder name of the market
  char code[7];
  std::uint8_t decimals[16];
  double value[16];  // in use up to the first all-0xFF slot
};
#pragma pack(pop)
static_assert(sizeof(RefLineRecord) == kRefLineRecordBytes);

struct RefLineKey {
  std::string market;  // data-folder name
  std::string code;    // name-table code
};

// "%sRefLine.dat" in the user's folder.
std::string RefLineFilePath();

// The indicator's reference lines become those stored for the key (none
// when the file has no record); a file of another format is deleted.
void LoadRefLines(const std::string& path, const RefLineKey& key, CVxIndex* indicator);
// Stores the indicator's reference lines for the key in place of the old
// record; no lines: the key's record goes. False when the file could not be
// written (the old one stays whole).
bool SaveRefLines(const std::string& path, const RefLineKey& key, const CVxIndex& indicator);
// Removes the key's record (every one, should the file hold it twice).
bool PurgeRefLines(const std::string& path, const RefLineKey& key);
