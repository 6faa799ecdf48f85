// The test quote service's market as the stand-in account sees it: the same
// synthetic market (its seed, trading rate and instrument count the service
// was started with, on the real clock), so the account trades the futures the
// service quotes, on the service's trading day, at its live prices and within
// its day's limits. Safe from any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quoteserver {
class ServerClock;
class SyntheticMarket;
}  // namespace quoteserver

namespace tradebridge {

// What the service was started with (its --seed, --rate and --instruments).
struct MarketSetup {
  std::uint64_t seed = 1;
  int rate = 4;
  int instruments = 0;
  // The service's simulated clock as the real clock shifted by this much
  // (what the service logs as "clock offset ms"); 0: the real clock.
  std::int64_t clockOffsetMs = 0;
  bool operator==(const MarketSetup&) const = default;
};

struct FeedContract {
  std::string code;  // the contract code the account trades
  std::string exchange;
  int multiplier = 10;
  double tick = 1;  // the service's price unit
};

// Prices in the contract's own units; an empty side of the book is 0.
struct FeedQuote {
  double last = 0, bid = 0, ask = 0;
  double limitUp = 0, limitDown = 0;
};

class MarketFeed {
 public:
  explicit MarketFeed(const MarketSetup& setup);
  ~MarketFeed();
  MarketFeed(const MarketFeed&) = delete;
  MarketFeed& operator=(const MarketFeed&) = delete;

  const MarketSetup& Setup() const { return setup_; }
  // The domestic futures with a contract code, in the service's market order.
  const std::vector<FeedContract>& Contracts() const { return contracts_; }
  // The live quote of a contract now, as the service serves it.
  std::optional<FeedQuote> QuoteOf(const std::string& code) const;
  // Whether the contract's exchange trades now (in a session of the
  // contract's class: not in a break, the night outside its night session,
  // a weekend or a holiday of the service's market).
  bool InSession(const std::string& code) const;
  // The futures markets' trading day now, yyyymmdd.
  std::string TradingDay() const;

 private:
  struct Listing {
    int market;
    std::string code;  // the service's instrument code
    double divisor;
  };

  MarketSetup setup_;
  std::unique_ptr<quoteserver::ServerClock> clock_;
  std::unique_ptr<quoteserver::SyntheticMarket> market_;
  std::vector<FeedContract> contracts_;
  std::vector<Listing> listings_;  // beside contracts_
  int dayMarket_ = 0;
};

}  // namespace tradebridge
