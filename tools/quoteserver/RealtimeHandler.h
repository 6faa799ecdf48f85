// The real-time port: the 'g' login checked against the session value,
// heartbeats, subscriptions of up to 256 instruments, full quotes of the new
// entries and then of every entry whose quote moved, the server clock at each
// minute, and the type-52 record when the user is kicked.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "quoteserver/PortHandler.h"
#include "quoteserver/ServerContext.h"

namespace quoteserver {

class RealtimeHandler : public PortHandler {
 public:
  explicit RealtimeHandler(const ServerContext& ctx);
  ~RealtimeHandler() override;
  RealtimeHandler(const RealtimeHandler&) = delete;
  RealtimeHandler& operator=(const RealtimeHandler&) = delete;
  bool onPacket(const Packet& request, Connection& conn) override;
  bool onIdle(Connection& conn) override;
  std::vector<const Instrument*> needs(const Packet& request) const override;
  std::vector<const Instrument*> idleNeeds() const override;

  // The 148-byte session record of a kick.
  std::vector<std::uint8_t> kickRecord() const;

 private:
  struct Entry {
    const Instrument* inst = nullptr;
    std::size_t sentTicks = static_cast<std::size_t>(-1);
  };

  std::vector<const Instrument*> subscribed(const Packet& request, std::size_t& fresh) const;
  // The pushed last price to the log, for an instrument the options name.
  void logQuote(const Instrument& inst, const Quote& q) const;
  // Each subscription list, by code ("subscription: CODE ...") and by key
  // ("subscription market:index ..."), for the walk and the live benchmark.
  void logSubscription(const std::vector<const Instrument*>& listed) const;
  void logSubscriptionKeys(const Packet& request) const;
  bool pushRecords(Connection& conn, const std::vector<std::uint8_t>& records);
  std::vector<Packet> frame(const Connection& conn, const std::vector<std::uint8_t>& records) const;

  const ServerContext& ctx_;
  bool loggedIn_ = false;
  std::string user_;
  std::uint32_t session_ = 0;
  std::vector<Entry> entries_;
  int lastClockMinute_ = -1;
  bool greeted_ = false;
  std::int64_t lastPushMs_ = 0;
};

}  // namespace quoteserver
