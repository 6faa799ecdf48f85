// The behaviour of one listener's connections: each request packet, and a
// periodic turn for what the server sends unasked.
#pragma once

#include <vector>

#include "quoteserver/Connection.h"
#include "quoteserver/MarketTypes.h"

namespace quoteserver {

class PortHandler {
 public:
  virtual ~PortHandler() = default;
  // False closes the connection.
  virtual bool onPacket(const Packet& request, Connection& conn) = 0;
  virtual bool onIdle(Connection&) { return true; }
  // The instruments whose data a request, or the next turn, reads. The server
  // has that data made off its event loop before it calls the handler.
  virtual std::vector<const Instrument*> needs(const Packet&) const { return {}; }
  virtual std::vector<const Instrument*> idleNeeds() const { return {}; }
};

}  // namespace quoteserver
