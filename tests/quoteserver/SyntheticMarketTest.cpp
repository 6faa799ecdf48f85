#include <set>

#include "ServerFixture.h"
#include "quoteserver/PackedDate.h"

namespace quoteserver::test {
namespace {

// Every level of the book lies inside the day's price limits, also when the
// last price sits at a limit (a level beyond it is left empty).
TEST(SyntheticMarketTest, BookLevelsStayInsideTheDaysLimits) {
  ServerClock clock(kAfterCloseMs);
  SyntheticMarket market(5, clock, 4, 400);
  int atLimit = 0;
  for (const Instrument* listed : market.instrumentsOf(2)) {
    const Instrument& inst = market.prepare(*listed);
    const auto [first, end] = market.todayTicks(inst, SyntheticMarket::momentKey(clock.marketPacked(8), 0));
    for (std::size_t i = first; i < end; i += 7) {
      const Tick& t = inst.ticks[i];
      const Quote q = market.quoteAt(inst, SyntheticMarket::momentKey(t.time, t.second));
      const bool near = q.last + 5 * (inst.prevClose / 2000 + 1) >= q.limitUp ||
                        q.last <= q.limitDown + 5 * (inst.prevClose / 2000 + 1);
      atLimit += near ? 1 : 0;
      for (int l = 0; l < 5; ++l) {
        if (q.bid[l] != 0) {
          EXPECT_GE(q.bid[l], q.limitDown) << inst.code;
        }
        if (q.ask[l] != 0) {
          EXPECT_LE(q.ask[l], q.limitUp) << inst.code;
        }
        EXPECT_EQ(q.bid[l] == 0, q.bidVolume[l] == 0.0f);
        EXPECT_EQ(q.ask[l] == 0, q.askVolume[l] == 0.0f);
      }
    }
  }
  EXPECT_GT(atLimit, 0);  // the case that matters did come up
}

// A market of real size: 5000 contracts in every futures market, each code
// once, the market's capacity above its count, the name table served in full.
TEST(SyntheticMarketTest, FiveThousandInstrumentsPerFuturesMarket) {
  ServerOptions o = testOptions();
  o.futuresInstruments = 5000;
  auto server = startServer(o);
  const SyntheticMarket& m = server->market();
  for (const MarketDef& def : m.markets()) {
    if (def.type != 2 && def.type != 7) {
      EXPECT_LT(m.countOf(def.number), 10u);
      continue;
    }
    ASSERT_EQ(m.countOf(def.number), 5000u) << int(def.number);
    EXPECT_GE(def.capacity, 5000);
    std::set<std::string> codes;
    for (const Instrument* inst : m.instrumentsOf(def.number)) {
      EXPECT_LE(inst->code.size(), 6u);
      codes.insert(inst->code);
    }
    EXPECT_EQ(codes.size(), 5000u);
  }
  // The code table of market 3 in replies of 255 records, to its end.
  WireClient info(server->infoPort());
  ASSERT_FALSE(loginBoth(*server, info).empty());
  std::size_t got = 0;
  while (got < 5000) {
    Bytes body = {3};
    put16(body, static_cast<std::uint32_t>(got));
    body.insert(body.end(), 4, 0);
    info.send(51, body);
    auto p = info.read();
    ASSERT_TRUE(p);
    ASSERT_EQ(p->type, 51);
    EXPECT_EQ(le16(p->body, 5), 5000);
    const std::size_t n = le16(p->body, 3);
    ASSERT_GT(n, 0u);
    ASSERT_EQ(p->length, 7 + n * 32);
    EXPECT_EQ(le16(p->body, 7 + 28), got);  // code index of the first record
    got += n;
  }
  EXPECT_EQ(got, 5000u);
  // A contract far down the table trades and its day bars carry a settlement.
  Bytes bars = {8, 3};
  putText(bars, m.instrumentsOf(3)[4321]->code, 8);
  bars.resize(22, 0);
  info.send(12, bars);
  auto days = info.readMessage();
  ASSERT_FALSE(days.empty());
  const WirePacket& last = days.back();
  ASSERT_EQ(last.type, 12);
  EXPECT_GT(le32(last.body, last.length - 40 + 28), 0u);
}

}  // namespace
}  // namespace quoteserver::test
