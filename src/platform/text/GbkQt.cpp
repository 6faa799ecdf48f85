/*
 * Converts between QString and GBK by way of UTF-8 in both directions, passing explicit lengths so
 * that NUL bytes inside the text survive.
 */
#include "platform/text/GbkQt.h"

#include "platform/text/GbkCodec.h"

namespace platform {

QString QStringFromGbk(std::string_view gbk) {
  const std::string utf8 = GbkToUtf8(gbk);
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string GbkFromQString(const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  return Utf8ToGbk(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

}  // namespace platform
