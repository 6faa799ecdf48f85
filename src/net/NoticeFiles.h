// Where the exchange notices are kept under the data root: one path builder
// for the replies that write them and the requests that check them.
#pragma once

#include <string>

#include "market/UtilSettings.h"

inline std::string NotesFolder() { return Settings().dataRoot + "data\\notes"; }
inline std::string NoticeListPath(int exchange) {
  return NotesFolder() + "\\notes" + std::to_string(exchange) + ".ls2";
}
