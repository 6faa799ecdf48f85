// std::string conveniences over the platform's INI profile functions.
#pragma once

#include <string>
#include <vector>

namespace mkt {

// The value, or def when the key is missing; at most maxChars bytes.
std::string ProfileString(const std::string& file, const std::string& section, const std::string& key,
                          const std::string& def, std::size_t maxChars = 1023);
int ProfileInt(const std::string& file, const std::string& section, const std::string& key, int def);
bool WriteProfileString(const std::string& file, const std::string& section, const std::string& key,
                        const std::string& value);
std::vector<std::string> ProfileSectionNames(const std::string& file);

}  // namespace mkt
