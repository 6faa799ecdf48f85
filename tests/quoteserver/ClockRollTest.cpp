// The market follows the service's clock: the night session belongs to the
// next trading day and trades past midnight, the weekend and holidays do not
// trade, and Monday opens.
#include "ServerFixture.h"

namespace quoteserver::test {
namespace {

constexpr std::int64_t kFridayUtc = kMondayUtc - 3 * 86400;  // 2026-12-11
// Market time (UTC+8) on a day counted from that Friday.
constexpr std::int64_t marketMs(int dayFromFriday, int hour, int minute) {
  return (kFridayUtc + dayFromFriday * 86400 + (hour - 8) * 3600 + minute * 60) * 1000;
}

std::uint32_t packed(int y, int mo, int d, int h = 0, int mi = 0) {
  return static_cast<std::uint32_t>(y) << 20 | static_cast<std::uint32_t>(mo) << 16 |
         static_cast<std::uint32_t>(d) << 11 | static_cast<std::uint32_t>(h) << 6 | static_cast<std::uint32_t>(mi);
}

class ClockRollTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = startServer(testOptions(marketMs(0, 20, 30)));
    info_ = std::make_unique<WireClient>(server_->infoPort());
    ASSERT_FALSE(loginBoth(*server_, *info_).empty());
  }
  // The packed times of today's ticks as served.
  std::vector<std::uint32_t> ticks(std::uint8_t market, const std::string& code) {
    Bytes b = {0, market};
    putText(b, code, 8);
    put32(b, 0);
    info_->send(20, b);
    std::vector<std::uint32_t> out;
    for (const WirePacket& p : info_->readMessage()) {
      if (p.type != 20) break;  // type 2: nothing traded yet
      for (std::size_t at = 14; at + 20 <= p.body.size(); at += 20) out.push_back(le32(p.body, at));
    }
    return out;
  }
  std::unique_ptr<QuoteServer> server_;
  std::unique_ptr<WireClient> info_;
};

TEST_F(ClockRollTest, TheNightSessionTradesPastMidnightAndMondayOpens) {
  const SyntheticMarket& m = server_->market();
  // Friday 20:30: the futures market is already on Monday's day, nothing traded yet.
  EXPECT_EQ(m.today(2), packed(2026, 12, 14));
  EXPECT_EQ(m.today(0), packed(2026, 12, 11));
  EXPECT_TRUE(ticks(2, "CU2309").empty());
  const std::size_t fridayStocks = ticks(0, "600000").size();
  EXPECT_EQ(fridayStocks, 240u * 4);

  // Saturday 00:30: the night session has gone on past midnight.
  server_->clock().set(marketMs(1, 0, 30));
  std::vector<std::uint32_t> night = ticks(2, "CU2309");
  ASSERT_EQ(night.size(), (180u + 30u) * 4);
  EXPECT_EQ(night.front(), packed(2026, 12, 11, 21, 0));
  EXPECT_EQ(night.back(), packed(2026, 12, 12, 0, 29));
  // A class without a night session has nothing yet; the stocks keep Friday.
  EXPECT_TRUE(ticks(2, "RB2310").size() == 120u * 4);  // its night session ended at 23:00
  EXPECT_EQ(ticks(0, "600000").size(), fridayStocks);

  // Sunday noon: the weekend did not trade.
  server_->clock().set(marketMs(2, 12, 0));
  EXPECT_EQ(ticks(2, "CU2309").size(), 240u * 4);
  EXPECT_EQ(m.today(0), packed(2026, 12, 11));

  // Monday 09:31: the stocks are on Monday and the first minute has traded; the
  // futures day goes on from the night session.
  server_->clock().set(marketMs(3, 9, 31));
  EXPECT_EQ(m.today(0), packed(2026, 12, 14));
  const std::vector<std::uint32_t> monday = ticks(0, "600000");
  ASSERT_EQ(monday.size(), 4u);
  EXPECT_EQ(monday.front(), packed(2026, 12, 14, 9, 30));
  EXPECT_EQ(ticks(2, "CU2309").size(), (240u + 31u) * 4);

  // Monday 21:30: Tuesday's night session, a day the service generated after it started.
  server_->clock().set(marketMs(3, 21, 30));
  EXPECT_EQ(m.today(2), packed(2026, 12, 15));
  const std::vector<std::uint32_t> tuesday = ticks(2, "CU2309");
  ASSERT_EQ(tuesday.size(), 30u * 4);
  EXPECT_EQ(tuesday.front(), packed(2026, 12, 14, 21, 0));
  // The new day's quote opens against Monday's close.
  const Instrument* cu = m.find(2, "CU2309");
  Bytes b = {8, 2};
  putText(b, "CU2309", 8);
  b.resize(22, 0);
  info_->send(12, b);
  std::vector<std::pair<std::uint32_t, std::uint32_t>> days;  // date, close
  std::uint32_t settle = 0;
  for (const WirePacket& p : info_->readMessage()) {
    for (std::size_t at = 14; at + 40 <= p.body.size(); at += 40) {
      days.emplace_back(le32(p.body, at), le32(p.body, at + 4));
      settle = le32(p.body, at + 28);
    }
  }
  ASSERT_GE(days.size(), 2u);
  EXPECT_EQ(days.back().first, packed(2026, 12, 15));
  EXPECT_EQ(days[days.size() - 2].first, packed(2026, 12, 14));
  EXPECT_EQ(cu->prevClose, days[days.size() - 2].second);
  EXPECT_GT(settle, 0u);  // futures day bars carry the settlement so far
}

TEST_F(ClockRollTest, HolidaysDoNotTradeAndTheHolidayFileSaysSo) {
  // Thursday 2026-12-31, 21:30: New Year's Day and the weekend follow, so the
  // night session belongs to Monday 2027-01-04.
  server_->clock().set(marketMs(20, 21, 30));
  EXPECT_EQ(server_->market().today(2), packed(2027, 1, 4));
  EXPECT_EQ(ticks(2, "CU2309").size(), 30u * 4);
  EXPECT_FALSE(server_->market().isTradingDay(packed(2027, 1, 1)));
  // The served holiday file lists the day.
  const ServedFile* hldy = server_->files().find("hldy.ini");
  ASSERT_TRUE(hldy);
  const std::string text(hldy->data.begin(), hldy->data.end());
  EXPECT_NE(text.find("=20270101\r\n"), std::string::npos) << text;
}

}  // namespace
}  // namespace quoteserver::test
