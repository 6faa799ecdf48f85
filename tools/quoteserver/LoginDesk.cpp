/*
 * Decides whether a login may proceed and packs the refusal when it may not. check() resolves the
 * name through accountName(), compares the password, then the expiry date, and on failure leaves a
 * code that reason() can turn into text and refusal() into a packet.
 */
#include "quoteserver/LoginDesk.h"
#include "quoteserver/GbkText.h"

#include "quoteserver/ByteWriter.h"
#include "quoteserver/PackedDate.h"

namespace quoteserver {

std::string LoginDesk::accountName(const std::string& loginName) const {
  const std::string& prefix = ctx_.options.accountPrefix;
  // The full name wins when it is itself an account, so the prefix is cut only from a name without
  // an entry; a name equal to the prefix stays whole.
  if (!prefix.empty() && loginName.size() > prefix.size() && loginName.compare(0, prefix.size(), prefix) == 0 &&
      !ctx_.accounts.find(loginName))
    return loginName.substr(prefix.size());
  return loginName;
}

std::optional<Account> LoginDesk::check(const std::string& name, const std::string& password,
                                        std::uint8_t& code) const {
  std::optional<Account> a = ctx_.accounts.find(accountName(name));
  if (!a || a->password != password) {
    code = kBadPassword;
    ctx_.log("login refused: user " + name + " (bad name or password)");
    return std::nullopt;
  }
  const std::uint32_t today = PackedDate::yyyymmdd(ctx_.clock.marketPacked(8));
  // Expiry 0 means no end date, and the expiry day itself still logs in.
  if (a->expiry != 0 && a->expiry < today) {
    code = kExpired;
    ctx_.log("login refused: user " + name + " (expired)");
    return std::nullopt;
  }
  return a;
}

std::string LoginDesk::reason(std::uint8_t code) {
  switch (code) {
    case kBadPassword:
      return "用户名或密码错误。";
    case kExpired:
      return "用户已过期，请续费。";
    case kBadSession:
      return "登录信息无效，请重新登录。";
    default:
      return "服务器拒绝登录。";
  }
}

std::vector<Packet> LoginDesk::refusal(std::uint8_t code, const std::string& reasonUtf8) {
  ByteWriter w;
  w.u16(0).u8(code);
  const std::string gbk = toGbk(reasonUtf8);
  w.bytes(gbk.data(), gbk.size()).u8(0);
  return MessageFramer().single(2, w.take());
}

}  // namespace quoteserver
