/*
 * Checks a growable array: how its capacity follows from the step given at construction, what
 * removal and resizing do to count and contents, and what is left when an allocation fails. Fill
 * adds 0, 1, 2 and so on, so a value equals its original index and Contents shows which elements
 * moved or went.
 */
#include "core/EArray.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/MemAlloc.h"

namespace {

#pragma pack(push, 1)
// Packed to 3 bytes, so the second element of an array must start at byte 3, with no padding
// between elements.
struct ThreeBytes {
  std::uint8_t market;
  std::uint16_t code;
};
#pragma pack(pop)

// Switches the injected failure off when the test ends, even if an ASSERT returns early; otherwise
// it would carry over into later tests.
struct AllocationFaultGuard {
  ~AllocationFaultGuard() { SetAllocationFailureAfter(-1); }
};

std::vector<int> Contents(const EArray<int>& a) { return {a.GetData(), a.GetData() + a.GetCount()}; }

void Fill(EArray<int>& a, int n) {
  for (int i = 0; i < n; ++i) a.Add(i);
}

}  // namespace

TEST(EArray, GrowthDoublesFromTheStep) {
  EArray<int> a(16);
  std::vector<int> capacities{a.GetCapacity()};
  for (int i = 0; i < 100; ++i) {
    ASSERT_EQ(a.Add(i * 3), i);
    if (a.GetCapacity() != capacities.back()) capacities.push_back(a.GetCapacity());
  }
  EXPECT_EQ(capacities, (std::vector<int>{16, 32, 64, 128}));
  for (int i = 0; i < 100; ++i) ASSERT_EQ(a.GetItem(i), i * 3);
}

TEST(EArray, NonPositiveStepStartsAt128AndStillGrows) {
  for (int step : {0, -5}) {
    EArray<int> a(step);
    EXPECT_EQ(a.GetCapacity(), 128);
    // One element more than the first capacity holds, which forces exactly one doubling, from 128
    // to 256.
    Fill(a, 129);
    EXPECT_EQ(a.GetCount(), 129) << step;
    EXPECT_EQ(a.GetCapacity(), 256) << step;
  }
}

TEST(EArray, ElementsAreStoredPacked) {
  EArray<ThreeBytes> a(4);
  a.Add({1, 0x0203});
  a.Add({4, 0x0506});
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(a.GetData());
  EXPECT_EQ(bytes[3], 4);
  // Copied out first because EXPECT_EQ takes its arguments by reference, and a field of a packed
  // struct may be misaligned.
  const std::uint16_t code = a.GetItem(1).code;
  EXPECT_EQ(code, 0x0506);
}

TEST(EArray, AddReturnsMinusOneAndKeepsTheArrayWhenMemoryRunsOut) {
  AllocationFaultGuard guard;
  EArray<int> a(2);
  Fill(a, 2);
  // With 0 the very next allocation fails. The array is full at 2 of 2, so the next Add has to
  // grow and meets that failure.
  SetAllocationFailureAfter(0);
  EXPECT_EQ(a.Add(7), -1);
  EXPECT_EQ(Contents(a), (std::vector<int>{0, 1}));
  EXPECT_EQ(a.GetCapacity(), 2);
  SetAllocationFailureAfter(-1);
  EXPECT_EQ(a.Add(7), 2);
}

struct RemoveAtCase {
  const char* name;
  int index;
  int number;
  std::vector<int> expected;
};

TEST(EArray, RemoveAt) {
  const RemoveAtCase cases[] = {
      {"middle moves the tail down", 1, 2, {0, 3, 4}},
      {"range past the end truncates to the index", 3, 10, {0, 1, 2}},
      {"range ending exactly at the end truncates", 3, 2, {0, 1, 2}},
      {"index equal to the count changes nothing", 5, 1, {0, 1, 2, 3, 4}},
      {"zero elements change nothing", 2, 0, {0, 1, 2, 3, 4}},
      {"negative number changes nothing", 2, -1, {0, 1, 2, 3, 4}},
      {"negative index changes nothing", -1, 2, {0, 1, 2, 3, 4}},
      {"from the start", 0, 1, {1, 2, 3, 4}},
  };
  for (const auto& c : cases) {
    EArray<int> a(8);
    Fill(a, 5);
    a.RemoveAt(c.index, c.number);
    EXPECT_EQ(Contents(a), c.expected) << c.name;
    EXPECT_EQ(a.GetCapacity(), 8) << c.name;
  }
}

TEST(EArray, SetSize) {
  EArray<int> a(16);
  Fill(a, 10);
  a.SetSize(4);
  EXPECT_EQ(a.GetCount(), 4);
  EXPECT_EQ(a.GetCapacity(), 16);
  a.SetSize(8);  // the old elements are still in the buffer
  EXPECT_EQ(a.GetItem(6), 6);
  // 40 exceeds the 16 slots, so the buffer is reallocated with one step to spare: 40 + 16 = 56.
  a.SetSize(40);
  EXPECT_EQ(a.GetCount(), 40);
  EXPECT_EQ(a.GetCapacity(), 56);  // n + step
  EXPECT_EQ(a.GetItem(7), 7);
  EXPECT_EQ(a.GetItem(39), 0);  // zero after the reallocation
  a.RemoveAll();
  EXPECT_EQ(a.GetCount(), 0);
  EXPECT_EQ(a.GetCapacity(), 56);
}

TEST(EArray, SetSizeBeyondMemoryLeavesTheOldCapacity) {
  AllocationFaultGuard guard;
  EArray<int> a(16);
  Fill(a, 3);
  SetAllocationFailureAfter(0);
  a.SetSize(100);
  // The count stops at the 16 slots that exist, neither at the 100 asked for nor at the 3 elements
  // added.
  EXPECT_EQ(a.GetCount(), 16);
  EXPECT_EQ(a.GetCapacity(), 16);
}
