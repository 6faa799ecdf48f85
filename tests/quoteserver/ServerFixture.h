// Starts a service in-process on kernel-chosen loopback ports, on a simulated
// clock, and logs test clients in through the wire.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "WireClient.h"
#include "quoteserver/QuoteServer.h"

namespace quoteserver::test {

// 2026-12-14, a Monday, 00:00 UTC.
constexpr std::int64_t kMondayUtc = 1797206400;
// 15:30 market time: every session of the day has closed.
constexpr std::int64_t kAfterCloseMs = (kMondayUtc + 7 * 3600 + 30 * 60) * 1000;
// 10:00:30 market time: the morning session is trading.
constexpr std::int64_t kMorningMs = (kMondayUtc + 2 * 3600 + 30) * 1000;

inline ServerOptions testOptions(std::int64_t startMs = kAfterCloseMs, std::uint64_t seed = 7) {
  ServerOptions o;
  o.seed = seed;
  o.simulatedStartMs = startMs;
  o.accounts = *AccountBook::parse(
      "demo demo 20991231 all all\n"
      "old secret 20200101 all none\n"
      "lite pw 20991231 0,2.1 1,2 0102\n");
  return o;
}

inline std::unique_ptr<QuoteServer> startServer(ServerOptions o) {
  auto server = std::make_unique<QuoteServer>(std::move(o));
  std::string error;
  EXPECT_TRUE(server->start(&error)) << error;
  return server;
}

// The 64-byte login: name[16], password[12], u16 network, 30 zero bytes, u32 8.
inline Bytes loginRequest64(const std::string& name, const std::string& password) {
  Bytes b;
  putText(b, name, 16);
  putText(b, password, 12);
  put16(b, 1);
  b.insert(b.end(), 30, 0);
  put32(b, 8);
  return b;
}

// The 160-byte data-server login built from the 528-byte login information.
inline Bytes loginRequest160(const std::string& name, const std::string& password, const Bytes& info) {
  Bytes b;
  putText(b, name, 16);
  putText(b, password, 12);
  put16(b, 8);
  b.insert(b.end(), info.begin() + 2, info.begin() + 98);
  b.insert(b.end(), info.begin() + 98, info.begin() + 114);
  b.insert(b.end(), info.begin() + 518, info.begin() + 522);
  b.insert(b.end(), info.begin() + 522, info.begin() + 524);
  b.insert(b.end(), info.begin() + 524, info.begin() + 528);
  b.insert(b.end(), 8, 0);
  return b;
}

// Both login stages; the information client is left logged in.
inline Bytes loginBoth(QuoteServer& server, WireClient& info, const std::string& name = "demo",
                       const std::string& password = "demo") {
  WireClient address(server.addressPort());
  address.send(3, loginRequest64(name, password));
  auto reply = address.read();
  if (!reply || reply->type != 3 || reply->body.size() != 528) return {};
  info.send(207, loginRequest160(name, password, reply->body));
  auto accepted = info.read();
  EXPECT_TRUE(accepted && accepted->type == 207);
  return reply->body;
}

}  // namespace quoteserver::test
