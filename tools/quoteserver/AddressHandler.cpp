/*
 * Answers one packet at a time on the address connection: a login is checked by the desk and
 * answered with login information and a newly issued session, and a password change goes to the
 * account book in the shared context. What is turned down gets a refusal packet, and the result of
 * the send goes back to the caller.
 */
#include "quoteserver/AddressHandler.h"

#include "quoteserver/ByteReader.h"
#include "quoteserver/LoginInfo.h"

namespace quoteserver {

bool AddressHandler::onPacket(const Packet& request, Connection& conn) {
  switch (request.header.type) {
    case 1:  // heartbeat: no reply
      return true;
    case 3:
      return login(request, conn);
    case 30:
      return changePassword(request, conn);
    default:
      return conn.send(LoginDesk::refusal(LoginDesk::kRefused, "不支持的请求。"));
  }
}

bool AddressHandler::login(const Packet& request, Connection& conn) {
  ByteReader r(request.body);
  const std::string name = r.text(16);
  const std::string password = r.text(12);
  // Tested before the account check, so the fault refuses even correct credentials.
  if (conn.has(FaultKind::RefuseLogin)) {
    ctx_.log("login refused by the fault script: user " + name);
    return conn.send(LoginDesk::refusal(LoginDesk::kRefused, LoginDesk::reason(LoginDesk::kRefused)));
  }
  std::uint8_t code = 0;
  std::optional<Account> account = desk_.check(name, password, code);
  if (!account) return conn.send(LoginDesk::refusal(code, LoginDesk::reason(code)));
  // The reply carries the session three ways: whole, its upper 16 bits and its complement.
  const std::uint32_t session = ctx_.sessions.issue(name);
  ctx_.log("address login: user " + name);
  // Login replies go out plain, whatever the compression setting: the caller reads them before anything else.
  return conn.send(MessageFramer().single(
      3, LoginInfo::build(*account, ctx_.ipv4, session, static_cast<std::uint16_t>(session >> 16), ~session)));
}

bool AddressHandler::changePassword(const Packet& request, Connection& conn) {
  ByteReader r(request.body);
  const std::string name = r.text(16);
  const std::string current = r.text(12);
  const std::string next = r.text(12);
  // The book is asked with the name accountName returns, while the log keeps the name as sent. An
  // unknown name, a wrong old password and an empty or over-long new one all end in the same
  // refusal.
  if (!ctx_.accounts.changePassword(desk_.accountName(name), current, next)) {
    ctx_.log("password change refused: user " + name);
    return conn.send(LoginDesk::refusal(LoginDesk::kBadPassword, "原密码错误，密码未修改。"));
  }
  ctx_.log("password changed: user " + name);
  return conn.send(ctx_.framer().single(30, {}));
}

}  // namespace quoteserver
