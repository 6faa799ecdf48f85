// The behaviour of one listener's connections: each request packet, and a
// periodic turn for what the server sends unasked.
#pragma once

#include "quoteserver/Connection.h"

namespace quoteserver {

class PortHandler {
 public:
  virtual ~PortHandler() = default;
  // False closes the connection.
  virtual bool onPacket(const Packet& request, Connection& conn) = 0;
  virtual bool onIdle(Connection&) { return true; }
};

}  // namespace quoteserver
