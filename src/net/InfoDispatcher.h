// Where the information client hands every plain reply body. The reply
// handlers of the data cache implement it; tests use a recording double.
#pragma once

#include "platform/windows/WinTypes.h"

class TNormalClnt;

class InfoDispatcher {
 public:
  virtual ~InfoDispatcher() = default;
  // One plain body; its packet header is client.CurrentHead(). 0 handled, -1
  // for a reply the client cannot take (the connection is then dropped).
  virtual int DispatchInfo(TNormalClnt& client, const BYTE* body, int length) = 0;
};
