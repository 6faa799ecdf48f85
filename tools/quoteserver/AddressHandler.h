// The address server: login (type 3, 64-byte body) answered with the login
// information, and the password change (type 30).
#pragma once

#include "quoteserver/LoginDesk.h"
#include "quoteserver/PortHandler.h"

namespace quoteserver {

class AddressHandler : public PortHandler {
 public:
  explicit AddressHandler(const ServerContext& ctx) : ctx_(ctx), desk_(ctx) {}
  bool onPacket(const Packet& request, Connection& conn) override;

 private:
  bool login(const Packet& request, Connection& conn);
  bool changePassword(const Packet& request, Connection& conn);

  const ServerContext& ctx_;
  LoginDesk desk_;
};

}  // namespace quoteserver
