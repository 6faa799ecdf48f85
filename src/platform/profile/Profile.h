// The INI profile functions with the semantics the system's code was written
// against. File names are the system's (resolved like every file name;
// relative to the working folder). Section and key names are compared ignoring
// ASCII case and trimmed of spaces; values are trimmed, and one pair of
// matching quotes around a value is removed when it is read as a string. The
// first of duplicate keys wins; sections of one name read as one. GBK bytes
// pass through untouched; CRLF and LF files both read.
//
// Writes change only the lines concerned: every other line keeps its bytes and
// place, and the file keeps its line ending style (new files use CRLF). A
// write replaces the file through the save transaction, so after a crash the
// file holds the old or the new content. Writes from several threads and from
// several processes are serialised (processes through a lock on the written
// file). A write that could not replace its file is also reported to the
// program's save-failure handler (SaveFailures.h). Any thread may call any of
// these.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/windows/WinTypes.h"

// Copies the value of [section] key into out, cut to size - 1 bytes (never
// half a GBK character) and NUL-terminated; returns the bytes copied. When the
// key is missing the default is copied instead (null means "", trailing blanks
// removed). A null section gives every section name, a null key every key name
// of the section, as a list of NUL-terminated names ended by one more NUL; when
// the list does not fit it is cut, ended by two NULs, and size - 2 is returned.
// Returns 0 when out is null or size is 0.
DWORD GetPrivateProfileString(const char* section, const char* key, const char* defaultValue, char* out, DWORD size,
                              const char* fileName);

// The value as a decimal integer (leading sign allowed, reading stops at the
// first non-digit; no digits gives 0). The default when the key is missing or
// its value empty. Negative values come back as their 32-bit pattern.
UINT GetPrivateProfileInt(const char* section, const char* key, int defaultValue, const char* fileName);

// Every entry of a section as "key=value" strings (lines without "=" as they
// are; comments and blank lines left out) in the same list form and with the
// same truncation rule as the name lists above.
DWORD GetPrivateProfileSection(const char* section, char* out, DWORD size, const char* fileName);

// Every section name, as GetPrivateProfileString with a null section.
DWORD GetPrivateProfileSectionNames(char* out, DWORD size, const char* fileName);

// Sets [section] key to value, adding the key (after the section's last entry)
// or the section (at the end of the file) when missing; the file is created
// when it does not exist, its folder must. A null value erases the key (every
// line of it); a null key erases the whole section with its lines. A value is
// cut at its first line break, so that it cannot add lines to the file; a
// section name holding "]" or a line break, or a key holding "=" or a line
// break, is refused. FALSE when refused or when the file cannot be written.
BOOL WritePrivateProfileString(const char* section, const char* key, const char* value, const char* fileName);

// Replaces every entry of the section by the given list of NUL-terminated
// "key=value" strings ended by one more NUL (an empty list leaves the section
// empty but present); the section is added when missing.
BOOL WritePrivateProfileSection(const char* section, const char* entries, const char* fileName);

namespace platform {

// Many writes to one profile file in one read-change-replace: one sync to the
// disk instead of one per key, and other readers see all of them or none.
// Each write has the meaning and the refusals of the function it mirrors; a
// refused write makes commit() write nothing and return FALSE. Edits apply in
// the order given. One object belongs to one thread.
class ProfileBatch {
 public:
  // As WritePrivateProfileString(section, key, value).
  void write(std::string_view section, const char* key, const char* value);
  // As WritePrivateProfileSection, the entries given as a list of "key=value".
  void writeSection(std::string_view section, const std::vector<std::string>& entries);
  bool empty() const { return edits_.empty(); }
  BOOL commit(const char* fileName);

 private:
  struct Edit {
    enum Kind { kSet, kEraseKey, kEraseSection, kReplaceSection } kind = kSet;
    std::string section, key, value;
    std::vector<std::string> entries;
  };
  std::vector<Edit> edits_;
  bool refused_ = false;
};

}  // namespace platform
