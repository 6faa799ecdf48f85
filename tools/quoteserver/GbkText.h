// GBK conversion for the service's texts, on the C library's iconv so the
// service needs no GUI stack. Characters GBK lacks (or bytes that are not
// UTF-8) become "?"; GBK bytes that form no character become U+FFFD. Safe from
// any thread.
#pragma once

#include <string>
#include <string_view>

namespace quoteserver {

std::string toGbk(std::string_view utf8);
std::string fromGbk(std::string_view gbk);

}  // namespace quoteserver
