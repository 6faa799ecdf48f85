#include "MarketFeed.h"

#include "quoteserver/PackedDate.h"
#include "quoteserver/ServerClock.h"
#include "quoteserver/ServerContext.h"
#include "quoteserver/SyntheticMarket.h"

namespace tradebridge {
namespace {

struct KnownProduct {
  const char* prefix;
  int multiplier;
};

// Contract sizes of the products the service lists by default; others trade 10 units a lot.
constexpr KnownProduct kProducts[] = {{"cu", 5}, {"al", 5},  {"rb", 10},  {"hc", 10},  {"SR", 10},
                                      {"CF", 5}, {"WH", 20}, {"IF", 300}, {"IC", 200}, {"T", 10000}};

int MultiplierOf(const std::string& code) {
  const std::string product = code.substr(0, code.find_first_of("0123456789"));
  for (const KnownProduct& p : kProducts)
    if (product == p.prefix) return p.multiplier;
  return 10;
}

// The service's domestic futures markets in order: Shanghai, Zhengzhou, the financial exchange.
const char* ExchangeOf(int ordinal) {
  static const char* const kExchanges[] = {"SHFE", "CZCE", "CFFEX"};
  return ordinal < 3 ? kExchanges[ordinal] : "DCE";
}

}  // namespace

MarketFeed::MarketFeed(const MarketSetup& setup)
    : setup_(setup),
      clock_(std::make_unique<quoteserver::ServerClock>(quoteserver::ServerClock::kShifted, setup.clockOffsetMs)),
      market_(std::make_unique<quoteserver::SyntheticMarket>(setup.seed, *clock_, setup.rate, setup.instruments)) {
  int ordinal = 0;
  for (const quoteserver::MarketDef& m : market_->markets()) {
    if (m.type != 2) continue;  // domestic futures only: the others have no contract codes
    if (ordinal == 0) dayMarket_ = m.number;
    for (const quoteserver::Instrument* inst : market_->instrumentsOf(m.number)) {
      if (inst->shortCode.empty()) continue;
      contracts_.push_back({inst->shortCode, ExchangeOf(ordinal), MultiplierOf(inst->shortCode),
                            1.0 / static_cast<double>(inst->divisor)});
      listings_.push_back({m.number, inst->code, static_cast<double>(inst->divisor)});
    }
    ++ordinal;
  }
}

MarketFeed::~MarketFeed() = default;

std::optional<FeedQuote> MarketFeed::QuoteOf(const std::string& code) const {
  for (std::size_t i = 0; i < contracts_.size(); ++i) {
    if (contracts_[i].code != code) continue;
    const Listing& l = listings_[i];
    const quoteserver::Instrument* inst = market_->find(l.market, l.code);
    if (inst == nullptr) return std::nullopt;
    const quoteserver::Quote q = market_->quoteAt(*inst, quoteserver::ServerContext::momentAt(clock_->nowMs()));
    FeedQuote f;
    f.limitUp = q.limitUp / l.divisor;
    f.limitDown = q.limitDown / l.divisor;
    // Before the day's first trade the last price is the previous close.
    f.last = (q.last != 0 ? q.last : q.prevClose) / l.divisor;
    f.bid = q.bid[0] / l.divisor;
    f.ask = q.ask[0] / l.divisor;
    // From the change of trading day to the day's first trade (the evening
    // before the night session) the day has no book: this always-open
    // exchange matches at the previous close meanwhile, so that an order is
    // treated alike whatever the hour.
    if (q.tickCount == 0 && f.bid <= 0 && f.ask <= 0) f.bid = f.ask = f.last;
    return f;
  }
  return std::nullopt;
}

bool MarketFeed::InSession(const std::string& code) const {
  for (std::size_t i = 0; i < contracts_.size(); ++i) {
    if (contracts_[i].code != code) continue;
    const quoteserver::Instrument* inst = market_->listing(listings_[i].market, listings_[i].code);
    return inst != nullptr && market_->inSessionNow(*inst);
  }
  return false;
}

std::string MarketFeed::TradingDay() const {
  return std::to_string(quoteserver::PackedDate::yyyymmdd(market_->today(dayMarket_)));
}

}  // namespace tradebridge
