// The text codec between the system's GBK bytes (disk, wire, fixed records)
// and UTF-8, which the source's literals and Qt use. Conversions never fail:
// GBK bytes that form no character become U+FFFD, and characters GBK lacks
// (or bytes that are not UTF-8) become "?". Safe from any thread (each thread
// keeps its own converter).
#pragma once

#include <string>
#include <string_view>

namespace platform {

std::string GbkToUtf8(std::string_view gbk);
std::string Utf8ToGbk(std::string_view utf8);

// Literal for the system's own texts: GBK("错误") gives the GBK bytes of a
// UTF-8 source literal.
inline std::string GBK(std::string_view utf8) { return Utf8ToGbk(utf8); }

}  // namespace platform
