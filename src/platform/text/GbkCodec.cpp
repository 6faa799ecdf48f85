#include "platform/text/GbkCodec.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>

namespace platform {
namespace {

// glibc spells it "GBK"; GB18030 is its superset, for a library that lacks it.
iconv_t openConverter(const char* to, const char* from) {
  iconv_t cd = ::iconv_open(to, from);
  if (cd != reinterpret_cast<iconv_t>(-1)) return cd;
  const bool toGbk = std::string_view(to) == "GBK";
  return ::iconv_open(toGbk ? "GB18030" : to, toGbk ? from : "GB18030");
}

class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(openConverter(to, from)) {}
  ~Converter() {
    if (ok()) ::iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // Converts all of in; bad input is replaced by `replacement`, skipping
  // the number of bytes skipBad gives for the byte it stopped at.
  template <typename SkipBad>
  std::string run(std::string_view in, std::string_view replacement, SkipBad skipBad) {
    std::string out;
    out.reserve(in.size() * 3 / 2 + 4);
    ::iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char* src = const_cast<char*>(in.data());
    std::size_t srcLeft = in.size();
    char buffer[1024];
    while (srcLeft > 0) {
      char* dst = buffer;
      std::size_t dstLeft = sizeof buffer;
      const std::size_t r = ::iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
      out.append(buffer, static_cast<std::size_t>(dst - buffer));
      if (r != static_cast<std::size_t>(-1) || errno == E2BIG) continue;
      // EILSEQ or EINVAL (cut short at the end): replace and step over it.
      const std::size_t skip = std::min(srcLeft, skipBad(std::string_view(src, srcLeft)));
      out += replacement;
      src += skip;
      srcLeft -= skip;
    }
    return out;
  }

 private:
  iconv_t cd_;
};

std::size_t skipGbk(std::string_view rest) {
  const auto lead = static_cast<unsigned char>(rest[0]);
  const bool pair = lead >= 0x81 && lead <= 0xFE && rest.size() > 1 && static_cast<unsigned char>(rest[1]) >= 0x40;
  return pair ? 2 : 1;
}

std::size_t skipUtf8(std::string_view rest) {
  const auto lead = static_cast<unsigned char>(rest[0]);
  std::size_t len = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  // Never swallow a following character because this one was cut short.
  for (std::size_t i = 1; i < len; ++i) {
    if (i >= rest.size() || (static_cast<unsigned char>(rest[i]) & 0xC0) != 0x80) return i;
  }
  return len;
}

// Bytes below 0x80 are the same characters in GBK and UTF-8: such text
// (prices, times, most labels) needs no converter.
bool Ascii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

std::string GbkToUtf8(std::string_view gbk) {
  if (Ascii(gbk)) return std::string(gbk);
  thread_local Converter converter("UTF-8", "GBK");
  if (!converter.ok()) return std::string(gbk);
  return converter.run(gbk, "\xEF\xBF\xBD", skipGbk);
}

std::string Utf8ToGbk(std::string_view utf8) {
  if (Ascii(utf8)) return std::string(utf8);
  thread_local Converter converter("GBK", "UTF-8");
  if (!converter.ok()) return std::string(utf8);
  return converter.run(utf8, "?", skipUtf8);
}

}  // namespace platform
