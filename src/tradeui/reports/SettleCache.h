// The settlement cache of the account report: one file per investor and day
// holding the statement text with LF line ends, cut into blocks of 16384
// bytes, each block one zlib stream (level 1), the streams back to back with
// no header. A cache file is written once and read back into a statement
// file with CR LF line ends again.
#pragma once

#include <string>
#include <string_view>

namespace tradeui {

inline constexpr std::size_t kSettleBlock = 16384;

// The cache bytes of a statement text (CR LF pairs become LF first).
std::string CompressSettlement(std::string_view statement);
enum class CacheRead { kWhole, kDamaged };
// The statement text of cache bytes (LF becomes CR LF). A stream that does
// not decompress ends the text there: kDamaged, with what came before it.
CacheRead UncompressSettlement(std::string_view cache, std::string* statement);

// The file forms. Compress: false when the statement cannot be read or the
// cache cannot be written (no cache file is left then). Uncompress: false
// when the cache cannot be read, is damaged, or the statement cannot be written.
bool SettleFileCompress(const std::string& statementFile, const std::string& cacheFile);
bool SettleFileUncompress(const std::string& cacheFile, const std::string& statementFile);
// The statement text of a cache file, without a file in between: false when
// the cache cannot be read or is damaged.
bool ReadSettleCache(const std::string& cacheFile, std::string* statement);

}  // namespace tradeui
