#include <gtest/gtest.h>

#include <vector>

#include "platform/qt/TypeAhead.h"

namespace {

using platform::HeldKey;
using platform::TypeAheadQueue;

HeldKey Key(std::uint8_t code, std::uint64_t at = 0) {
  HeldKey k;
  k.event[1] = code;
  k.atMs = at;
  return k;
}

std::vector<int> Codes(const std::vector<HeldKey>& keys) {
  std::vector<int> out;
  for (const HeldKey& k : keys) out.push_back(k.event[1]);
  return out;
}

// Keys for a blocked window are held and sent again in the order typed; keys
// that come while those are on their way wait behind them, so none overtakes
// another; once all came back, keys pass as before.
TEST(TypeAheadQueue, HeldKeysGoAgainInTheOrderTypedAndNoneOvertakes) {
  TypeAheadQueue q;
  EXPECT_FALSE(q.Arrive(Key(1), false, false)) << "nothing held: a key passes";
  EXPECT_TRUE(q.Arrive(Key(2), false, true));
  EXPECT_TRUE(q.Arrive(Key(3), false, true));
  EXPECT_TRUE(q.Arrive(Key(4), false, false)) << "behind held keys, a key for a free window waits too";
  EXPECT_EQ(Codes(q.TakeForResend(0)), (std::vector<int>{2, 3, 4}));
  EXPECT_TRUE(q.Arrive(Key(5), false, false)) << "typed while the others are on their way";
  EXPECT_FALSE(q.Arrive(Key(2), true, false));
  EXPECT_FALSE(q.Arrive(Key(3), true, false));
  EXPECT_FALSE(q.Arrive(Key(4), true, false));
  EXPECT_EQ(Codes(q.TakeForResend(0)), (std::vector<int>{5}));
  EXPECT_FALSE(q.Arrive(Key(5), true, false));
  EXPECT_FALSE(q.Arrive(Key(6), false, false)) << "all back: keys pass again";
  EXPECT_FALSE(q.Holding());
}

// Keys held for long were typed for something else, keys sent to a window
// that went never come back, and the hold is bounded.
TEST(TypeAheadQueue, OldKeysAreDroppedLostOnesForgottenAndTheHoldIsBounded) {
  TypeAheadQueue q;
  q.Arrive(Key(1, 1000), false, true);
  q.Arrive(Key(2, 4500), false, true);
  EXPECT_EQ(Codes(q.TakeForResend(5000)), (std::vector<int>{2}));
  EXPECT_TRUE(q.Arrive(Key(3, 6000), false, false)) << "key 2 may still come back";
  q.TakeForResend(6000);
  EXPECT_FALSE(q.Arrive(Key(4, 9500), false, false)) << "keys 2 and 3 went to a window that is gone";
  for (int i = 0; i < static_cast<int>(TypeAheadQueue::kMaxHeld) + 10; ++i)
    q.Arrive(Key(static_cast<std::uint8_t>(i)), false, true);
  const std::vector<HeldKey> kept = q.TakeForResend(0);
  ASSERT_EQ(kept.size(), TypeAheadQueue::kMaxHeld);
  EXPECT_EQ(kept.back().event[1], static_cast<std::uint8_t>(TypeAheadQueue::kMaxHeld + 9)) << "the newest are kept";
}

}  // namespace
