#include "quoteserver/QuoteControl.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace quoteserver::test {
namespace {

// A quote of a contract trading well above its limit-down, with a full book.
Quote Busy(const Instrument& inst) {
  Quote q;
  q.limitDown = 60000;
  q.limitUp = 74000;
  q.last = q.low = 68000;
  for (std::uint32_t i = 0; i < 5; ++i) {
    q.bid[i] = 68000 - 34 * i;
    q.ask[i] = 68034 + 34 * i;
    q.bidVolume[i] = q.askVolume[i] = 5;
  }
  q.tickCount = inst.walk.basePrice;
  return q;
}

// Lines added to the control file while the service runs: the named
// contract is held at its limit-down with no bid for that many pushes, then
// the bids come back a little above the limit; other contracts and later
// pushes are left alone, and a bad line changes nothing.
TEST(QuoteControlTest, ALimitDownHoldsWithoutABidForItsPushesThenTheBidsComeBack) {
  const std::string path = ::testing::TempDir() + "/quote-control.txt";
  std::filesystem::remove(path);
  QuoteControl control(path);
  EXPECT_TRUE(control.poll().empty());  // no file yet
  Instrument cu, rb;
  cu.code = "CU2309";
  rb.code = "RB2310";
  cu.walk.basePrice = rb.walk.basePrice = 68000;  // a price step of 34
  std::ofstream(path) << "limit-down CU2309 2\nlimit-down RB2310 none\n";
  const std::vector<std::string> bad = control.poll();
  ASSERT_EQ(bad, std::vector<std::string>{"limit-down RB2310 none"});
  for (int push = 0; push < 2; ++push) {
    Quote q = Busy(cu);
    control.shape(cu, q);
    EXPECT_EQ(q.last, 60000u) << push;
    EXPECT_EQ(q.low, 60000u) << push;
    EXPECT_EQ(q.bid, (std::array<std::uint32_t, 5>{})) << push;
    EXPECT_EQ(q.ask[0], 60000u) << push;
    Quote other = Busy(rb);
    control.shape(rb, other);
    EXPECT_EQ(other.bid[0], 68000u);
  }
  Quote back = Busy(cu);
  control.shape(cu, back);
  EXPECT_EQ(back.last, 60068u);
  EXPECT_EQ(back.bid[0], 60068u);
  EXPECT_EQ(back.bid[2], 60000u);
  EXPECT_EQ(back.bid[3], 0u);  // no bid under the limit
  EXPECT_GT(back.bidVolume[0], 0);
  EXPECT_EQ(back.ask[0], 60102u);
  Quote after = Busy(cu);
  control.shape(cu, after);
  EXPECT_EQ(after.last, 68000u);
  EXPECT_EQ(after.bid[0], 68000u);
  // Lines read once: the file growing arms the hold again, from its new line
  // only; with no push held, the next is the fall to just above the limit.
  std::ofstream(path, std::ios::app) << "limit-down CU2309 0\n";
  EXPECT_TRUE(control.poll().empty());
  Quote fall = Busy(cu);
  control.shape(cu, fall);
  EXPECT_EQ(fall.bid[0], 60068u);
  Quote later = Busy(cu);
  control.shape(cu, later);
  EXPECT_EQ(later.bid[0], 68000u);
}

}  // namespace
}  // namespace quoteserver::test
