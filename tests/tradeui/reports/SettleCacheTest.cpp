// The settlement cache: blocks of 16384 bytes as zlib streams, line ends, and
// a damaged cache.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>

#include "ReportFixture.h"
#include "tradeui/reports/SettleCache.h"
#include "tradeui/reports/StatementText.h"

namespace tradeui {
namespace {

// The lengths of the texts of the streams, read independently of the cache code.
std::vector<std::size_t> StreamTexts(const std::string& cache) {
  std::vector<std::size_t> sizes;
  std::size_t at = 0;
  while (at < cache.size()) {
    z_stream z{};
    inflateInit(&z);
    std::string out(20000, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(cache.data() + at));
    z.avail_in = static_cast<uInt>(cache.size() - at);
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END);
    sizes.push_back(z.total_out);
    at += z.total_in;
    inflateEnd(&z);
  }
  return sizes;
}

// A statement whose text with LF line ends has exactly this size, written with CR LF.
std::string Lines(std::size_t bytesWithLf) {
  std::string lf;
  for (std::size_t i = 0; i < bytesWithLf; ++i) lf += i % 41 == 40 ? '\n' : static_cast<char>('a' + i % 26);
  std::string crlf;
  for (char c : lf) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return crlf;
}

std::size_t WithoutCr(const std::string& s) { return s.size() - std::count(s.begin(), s.end(), '\r'); }

TEST(SettleCache, BlocksAreStreamsAndLineEndsComeBack) {
  struct Case {
    std::size_t lfBytes;
    std::vector<std::size_t> streams;
  } cases[] = {
      {40000, {16384, 16384, 40000 - 2 * 16384}},
      {16384, {16384, 0}},
      {0, {0}},
      {100, {100}},
  };
  for (const Case& c : cases) {
    const std::string statement = Lines(c.lfBytes);
    ASSERT_EQ(WithoutCr(statement), c.lfBytes);
    const std::string cache = CompressSettlement(statement);
    EXPECT_EQ(StreamTexts(cache), c.streams) << c.lfBytes;
    std::string back;
    EXPECT_EQ(UncompressSettlement(cache, &back), CacheRead::kWhole);
    EXPECT_EQ(back, statement) << c.lfBytes;
  }
}

TEST(SettleCache, FilesRoundTripAndADamagedStreamIsReported) {
  testing::StatementFiles files;
  const std::string statement = files.Raw(Lines(40000));
  const std::string cache = files.Folder().path("cache"), back = files.Folder().path("back");
  ASSERT_TRUE(SettleFileCompress(statement, cache));
  ASSERT_TRUE(SettleFileUncompress(cache, back));
  std::string a, b, bytes;
  ReadWholeFile(statement, &a);
  ReadWholeFile(back, &b);
  EXPECT_EQ(a, b);

  ReadWholeFile(cache, &bytes);
  // A damaged stream: the blocks before it stay, and the read says so.
  std::string damaged = bytes;
  for (std::size_t i = bytes.size() / 2; i < bytes.size() / 2 + 8; ++i) damaged[i] ^= 0x55;
  std::string text;
  EXPECT_EQ(UncompressSettlement(damaged, &text), CacheRead::kDamaged);
  EXPECT_EQ(WithoutCr(text) % kSettleBlock, 0u);
  EXPECT_EQ(a.compare(0, text.size(), text), 0);
  EXPECT_EQ(UncompressSettlement(bytes.substr(0, bytes.size() - 3), &text), CacheRead::kDamaged);
  EXPECT_EQ(UncompressSettlement("", &text), CacheRead::kDamaged);
  EXPECT_EQ(UncompressSettlement(std::string(5000, '\x01'), &text), CacheRead::kDamaged);
  EXPECT_FALSE(SettleFileUncompress(files.Folder().path("none"), back));
}

}  // namespace
}  // namespace tradeui
