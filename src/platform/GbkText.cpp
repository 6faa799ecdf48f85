/*
 * Decodes GBK bytes to a QString with a converter kept per thread, carrying on past bytes that do
 * not decode. Null or empty input returns an empty string without touching the converter.
 */
#include "platform/GbkText.h"

#include <iconv.h>

#include <cstring>
#include <vector>

namespace platform {
namespace {

// One converter per thread: iconv descriptors carry state and are not shareable.
class GbkDecoder {
 public:
  GbkDecoder() : cd_(iconv_open("UTF-16LE", "GBK")) {}
  ~GbkDecoder() {
    if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
  }
  GbkDecoder(const GbkDecoder&) = delete;
  GbkDecoder& operator=(const GbkDecoder&) = delete;

  QString decode(const char* bytes, size_t length) {
    if (cd_ == reinterpret_cast<iconv_t>(-1)) return QString::fromLatin1(bytes, static_cast<qsizetype>(length));
    // Enough for any input: a one-byte character, a two-byte character and a bad byte each give
    // one 16-bit unit, so units never outnumber bytes.
    std::vector<char16_t> out(length + 1);
    char* in = const_cast<char*>(bytes);
    size_t inLeft = length;
    char* outPtr = reinterpret_cast<char*>(out.data());
    size_t outLeft = out.size() * sizeof(char16_t);
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    while (inLeft > 0) {
      // On failure iconv has already moved the pointers past what it converted, so only the
      // failing byte is replaced: 41 FF 42 gives U+0041, U+FFFD, U+0042.
      if (iconv(cd_, &in, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1)) break;
      // A bad or cut-off sequence: mark it and go on after its first byte.
      const char16_t replacement = 0xFFFD;
      std::memcpy(outPtr, &replacement, sizeof replacement);
      outPtr += sizeof replacement;
      outLeft -= sizeof replacement;
      ++in;
      --inLeft;
      iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    }
    const auto units = static_cast<qsizetype>((outPtr - reinterpret_cast<char*>(out.data())) / sizeof(char16_t));
    return QString(reinterpret_cast<const QChar*>(out.data()), units);
  }

 private:
  iconv_t cd_;
};

}  // namespace

QString GbkToQString(const char* bytes, int length) {
  if (!bytes || length <= 0) return {};
  thread_local GbkDecoder decoder;
  return decoder.decode(bytes, static_cast<size_t>(length));
}

}  // namespace platform
