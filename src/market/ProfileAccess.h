// INI access of the market folder with the Windows profile semantics it relies
// on: case-insensitive sections and keys, defaults, values cut to the caller's
// size, GBK bytes kept as they are, and writes through a temporary file. Local
// to the market folder until the platform's profile functions land.
#pragma once

#include <string>
#include <vector>

namespace mkt {

// The value, or def when the file, section or key is missing; at most maxChars bytes.
std::string ProfileString(const std::string& file, const std::string& section, const std::string& key,
                          const std::string& def, std::size_t maxChars = 1023);
// Leading decimal integer of the value (sign allowed), def when missing.
int ProfileInt(const std::string& file, const std::string& section, const std::string& key, int def);
// Sets or adds the key, creating the file and section when missing.
bool WriteProfileString(const std::string& file, const std::string& section, const std::string& key,
                        const std::string& value);
std::vector<std::string> ProfileSectionNames(const std::string& file);

}  // namespace mkt
