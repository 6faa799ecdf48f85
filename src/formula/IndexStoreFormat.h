// The byte layout shared by the formula stores and the indicator export
// files: one indicator entry (name, password, description, parameter records,
// formula, usage, flags), little-endian, no padding. Readers take their bytes
// from memory and check every length against what remains and against caps
// before copying, so a damaged or hostile file is cut where the damage starts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "formula/VxIndex.h"

// Caps on stored lengths; nothing the editor writes comes near them.
inline constexpr std::int32_t kMaxStoredDescription = 64 * 1024;
inline constexpr std::int32_t kMaxStoredText = 1024 * 1024;  // formula and usage

// Sequential reads from a byte range; every read is all or nothing.
class StoreReader {
 public:
  explicit StoreReader(std::string_view bytes) : bytes_(bytes) {}
  bool Read(void* out, std::size_t n);
  bool ReadInt32(std::int32_t* out);
  bool ReadByte(std::uint8_t* out) { return Read(out, 1); }
  // A view of the next n bytes, consumed.
  bool Take(std::size_t n, std::string_view* out);
  std::size_t Remaining() const { return bytes_.size() - pos_; }

 private:
  std::string_view bytes_;
  std::size_t pos_ = 0;
};

// The whole content of a file (resolved like every file name); false when it
// cannot be opened or read.
bool ReadFileContents(const char* path, std::string* out);

void AppendInt32(std::string& out, std::int32_t v);
// The 16-byte name field, 32-byte password field, texts, records and flags.
void AppendIndexEntry(std::string& out, const CVxIndex& definition);

enum class EntryRead {
  kOk,             // the definition holds the entry, compiled
  kCompileFailed,  // the entry was read whole but its formula does not compile
  kDamaged,        // a length is out of range or the bytes ran out: stop reading
};
// Reads one entry (after its tag byte) into a cleared definition: fields cut
// to their sizes, parameters added one by one, the formula compiled without
// the instrument check, then usage and flags.
EntryRead ReadIndexEntry(StoreReader& in, CVxIndex* definition);
