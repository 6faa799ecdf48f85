// Checks a login's name and password against the accounts and builds the
// replies: type 3 with the login information, type 207 from the data server,
// type 2 with a code and a reason when refused.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "quoteserver/MessageFramer.h"
#include "quoteserver/ServerContext.h"

namespace quoteserver {

class LoginDesk {
 public:
  static constexpr std::uint8_t kBadPassword = 21;
  static constexpr std::uint8_t kExpired = 22;
  static constexpr std::uint8_t kRefused = 23;
  static constexpr std::uint8_t kBadSession = 24;

  explicit LoginDesk(const ServerContext& ctx) : ctx_(ctx) {}

  // The account a login name stands for: the name itself, or the name behind
  // the operator's account prefix the terminal puts in front of it.
  std::string accountName(const std::string& loginName) const;
  // The account when name and password match and it has not expired; else the refusal code.
  std::optional<Account> check(const std::string& name, const std::string& password, std::uint8_t& code) const;
  // Type 2: u16 0, code, NUL-terminated GBK reason.
  static std::vector<Packet> refusal(std::uint8_t code, const std::string& reasonUtf8);
  static std::string reason(std::uint8_t code);

 private:
  const ServerContext& ctx_;
};

}  // namespace quoteserver
