/*
 * Converts a field's text to GBK through two temporary buffers, wiping each once the next form
 * exists, then cuts the result to the limit.
 */
#include "tradeui/SecretField.h"

#include <QByteArray>
#include <QLineEdit>

#include "platform/security/SecretWipe.h"
#include "platform/text/GbkCodec.h"

namespace tradeui {

SecretField::SecretField(const QLineEdit* field, std::size_t limit) {
  QByteArray utf8 = field->text().toUtf8();
  std::string text(utf8.constData(), static_cast<std::size_t>(utf8.size()));
  platform::WipeSecret(utf8.data(), static_cast<std::size_t>(utf8.size()));
  gbk_ = platform::Utf8ToGbk(text);
  platform::WipeSecret(text);
  std::size_t keep = 0;
  // A byte from 0x81 up starts a two-byte character: three of those under a limit of 5 keep 4
  // bytes.
  while (keep < gbk_.size()) {
    const std::size_t step = static_cast<unsigned char>(gbk_[keep]) >= 0x81 ? 2 : 1;
    if (keep + step > limit) break;
    keep += step;
  }
  if (keep < gbk_.size()) {
    // Wiped before the resize, which would leave the cut bytes in the buffer.
    platform::WipeSecret(gbk_.data() + keep, gbk_.size() - keep);
    gbk_.resize(keep);
  }
}

SecretField::~SecretField() { platform::WipeSecret(gbk_); }

}  // namespace tradeui
