#include "quoteserver/GbkText.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>

namespace quoteserver {
namespace {

// One converter per thread and direction; iconv handles are not shareable.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(::iconv_open(to, from)) {}
  ~Converter() {
    if (cd_ != reinterpret_cast<iconv_t>(-1)) ::iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // `bad` is what an unconvertible sequence becomes; `skip` how many input bytes it spans.
  template <typename Skip>
  std::string run(std::string_view in, std::string_view bad, Skip skip) {
    std::string out;
    if (cd_ == reinterpret_cast<iconv_t>(-1)) return std::string(in);
    ::iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    out.reserve(in.size() * 2);
    char* src = const_cast<char*>(in.data());
    std::size_t left = in.size();
    char buf[1024];
    while (left > 0) {
      char* dst = buf;
      std::size_t room = sizeof buf;
      const std::size_t r = ::iconv(cd_, &src, &left, &dst, &room);
      out.append(buf, static_cast<std::size_t>(dst - buf));
      if (r != static_cast<std::size_t>(-1)) continue;
      if (errno == E2BIG) continue;
      // EILSEQ or a cut sequence at the end: replace it and go on.
      const std::size_t n = std::min(left, skip(static_cast<unsigned char>(*src), left));
      out.append(bad);
      src += n;
      left -= n;
      ::iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    }
    return out;
  }

 private:
  iconv_t cd_;
};

std::size_t utf8Length(unsigned char lead, std::size_t) {
  if (lead >= 0xF0 && lead < 0xF8) return 4;
  if (lead >= 0xE0) return lead < 0xF0 ? 3 : 1;
  if (lead >= 0xC0) return 2;
  return 1;
}

std::size_t gbkLength(unsigned char lead, std::size_t left) { return lead >= 0x81 && left >= 2 ? 2 : 1; }

}  // namespace

std::string toGbk(std::string_view utf8) {
  thread_local Converter c("GBK", "UTF-8");
  return c.run(utf8, "?", utf8Length);
}

std::string fromGbk(std::string_view gbk) {
  thread_local Converter c("UTF-8", "GBK");
  return c.run(gbk, "\xEF\xBF\xBD", gbkLength);
}

}  // namespace quoteserver
