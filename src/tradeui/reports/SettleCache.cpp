#include "tradeui/reports/SettleCache.h"

#include <zlib.h>

#include "platform/files/FileApi.h"
#include "platform/files/SaveFile.h"
#include "tradeui/reports/StatementText.h"

namespace tradeui {
namespace {

std::string WithoutCr(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
  return out;
}

std::string WithCrLf(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// Inflates one stream from `in` at *at into at most one block; advances *at
// past the stream. False when the stream is damaged or incomplete.
bool InflateOne(std::string_view in, std::size_t* at, std::string* out) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return false;
  char block[kSettleBlock];
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data() + *at));
  z.avail_in = static_cast<uInt>(in.size() - *at);
  z.next_out = reinterpret_cast<Bytef*>(block);
  z.avail_out = sizeof block;
  const int result = inflate(&z, Z_FINISH);
  const bool ok = result == Z_STREAM_END;
  if (ok) {
    out->append(block, sizeof block - z.avail_out);
    *at += z.total_in;
  }
  inflateEnd(&z);
  return ok;
}

// The cache is written once and kept: whole or not at all.
bool WriteCacheFile(const std::string& path, std::string_view bytes) {
  platform::SaveFile file(path);
  return file.open() && file.write(bytes) && file.commit();
}

// The statement read back is a scratch file, parsed at once and removed.
bool WriteScratchFile(const std::string& path, std::string_view bytes) {
  const platform::FileHandle fd =
      platform::OpenFile(path, platform::kFileWrite, platform::OpenDisposition::kCreateAlways);
  if (fd == platform::kNoFile) return false;
  const bool ok = platform::WriteAll(fd, bytes.data(), bytes.size()) == static_cast<std::int64_t>(bytes.size());
  platform::CloseFileHandle(fd);
  return ok;
}

}  // namespace

std::string CompressSettlement(std::string_view statement) {
  const std::string text = WithoutCr(statement);
  std::string cache;
  std::string area(compressBound(kSettleBlock), '\0');
  std::size_t at = 0;
  do {
    const std::size_t n = std::min(kSettleBlock, text.size() - at);
    uLongf size = static_cast<uLongf>(area.size());
    compress2(reinterpret_cast<Bytef*>(area.data()), &size, reinterpret_cast<const Bytef*>(text.data() + at),
              static_cast<uLong>(n), 1);
    cache.append(area.data(), size);
    at += n;
    // A text of exactly whole blocks ends with an empty block, as readers expect.
    if (n < kSettleBlock) break;
  } while (true);
  return cache;
}

CacheRead UncompressSettlement(std::string_view cache, std::string* statement) {
  std::string text;
  std::size_t at = 0;
  // Every cache file holds at least one stream, even for an empty statement.
  CacheRead result = cache.empty() ? CacheRead::kDamaged : CacheRead::kWhole;
  while (at < cache.size()) {
    if (!InflateOne(cache, &at, &text)) {
      result = CacheRead::kDamaged;
      break;
    }
  }
  *statement = WithCrLf(text);
  return result;
}

bool SettleFileCompress(const std::string& statementFile, const std::string& cacheFile) {
  std::string statement;
  if (!ReadWholeFile(statementFile, &statement)) return false;
  return WriteCacheFile(cacheFile, CompressSettlement(statement));
}

bool SettleFileUncompress(const std::string& cacheFile, const std::string& statementFile) {
  std::string cache, statement;
  if (!ReadWholeFile(cacheFile, &cache)) return false;
  const CacheRead read = UncompressSettlement(cache, &statement);
  return WriteScratchFile(statementFile, statement) && read == CacheRead::kWhole;
}

bool ReadSettleCache(const std::string& cacheFile, std::string* statement) {
  std::string cache;
  return ReadWholeFile(cacheFile, &cache) && UncompressSettlement(cache, statement) == CacheRead::kWhole;
}

}  // namespace tradeui
