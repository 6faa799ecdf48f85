// The data server's information port: the login (type 207 after the address
// server, or type 3 in single-server mode), the blocking start-up replies and
// every queued request kind. Heartbeats get no reply; a request the server has
// nothing for gets type 2.
#pragma once

#include <string>

#include "quoteserver/LoginDesk.h"
#include "quoteserver/PortHandler.h"

namespace quoteserver {

class InfoHandler : public PortHandler {
 public:
  explicit InfoHandler(const ServerContext& ctx) : ctx_(ctx), desk_(ctx) {}
  bool onPacket(const Packet& request, Connection& conn) override;
  std::vector<const Instrument*> needs(const Packet& request) const override;

 private:
  std::vector<Packet> reply(const Packet& request);
  // The chart data request in the log (--log-requests).
  void logRequest(const Packet& request) const;
  std::vector<Packet> login(const Packet& request, bool& ok);
  std::vector<Packet> nothing(const std::string& why) const;

  std::vector<Packet> fileCheck(const Packet& request);
  std::vector<Packet> blockIndex(const Packet& request);
  std::vector<Packet> blockFiles(const Packet& request);
  std::vector<Packet> codeTable(const Packet& request);
  std::vector<Packet> shortCodes(const Packet& request);
  std::vector<Packet> finance(const Packet& request);
  std::vector<Packet> bars(const Packet& request);
  std::vector<Packet> ticks(const Packet& request);
  std::vector<Packet> recentTicks(const Packet& request);
  std::vector<Packet> trend(const Packet& request);
  std::vector<Packet> trendDay(const Packet& request);
  std::vector<Packet> weights(const Packet& request);
  std::vector<Packet> news(const Packet& request);
  std::vector<Packet> notices(const Packet& request);
  std::vector<Packet> messages(std::uint8_t type, const Packet& request);
  std::vector<Packet> brokerQueue(const Packet& request);
  std::vector<Packet> passwordChange(const Packet& request);
  std::vector<Packet> ranking(const Packet& request);
  // The instruments a ranking request names, with the column's entry; empty for an unknown column.
  std::vector<const Instrument*> rankingMembers(const Packet& request) const;
  std::vector<Packet> infoMineIndex(const Packet& request);
  std::vector<Packet> infoMineText(const Packet& request);
  std::vector<Packet> f10Text(const Packet& request);
  std::vector<Packet> advice(const Packet& request);

  const ServerContext& ctx_;
  LoginDesk desk_;
  bool loggedIn_ = false;
  std::string user_;
};

}  // namespace quoteserver
