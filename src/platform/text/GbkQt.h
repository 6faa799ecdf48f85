// The GBK codec on Qt's side: for the code that draws and edits text.
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace platform {

QString QStringFromGbk(std::string_view gbk);
std::string GbkFromQString(const QString& text);

}  // namespace platform
