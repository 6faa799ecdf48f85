/*
 * Checks the text copy and trim helpers and the average price calculation against tables of inputs
 * and expected results. Each table row works on its own fresh buffer or string, so the rows do not
 * influence one another. StringToStaticBuffer is different: its calls share one buffer, so the
 * order of the checks in that test matters.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/PriceHelpers.h"
#include "core/TextHelpers.h"

TEST(TextHelpers, CopyStringToBuffer) {
  struct {
    std::string text;
    int size;
    int copied;
    std::string expected;
  } cases[] = {
      {"IF1309", 16, 6, "IF1309"}, {"IF1309", 4, 3, "IF1"}, {"IF1309", 7, 6, "IF1309"},
      {"IF1309", 1, 0, ""},        {"", 8, 0, ""},
  };
  for (const auto& c : cases) {
    // One byte more than the largest size in the table, so that buffer[16] still exists as a guard
    // when the size is 16.
    char buffer[17];
    std::memset(buffer, '#', sizeof(buffer));
    EXPECT_EQ(CopyStringToBuffer(c.text, buffer, c.size), c.copied) << c.size;
    EXPECT_EQ(std::string(buffer), c.expected) << c.size;
    EXPECT_EQ(buffer[c.size], '#') << "nothing past the buffer";
  }
  char untouched[2] = {'#', '#'};
  EXPECT_EQ(CopyStringToBuffer("ab", untouched, 0), 0);
  EXPECT_EQ(CopyStringToBuffer("ab", untouched, -3), 0);
  EXPECT_EQ(untouched[0], '#');
}

TEST(TextHelpers, StringToStaticBufferKeeps511Bytes) {
  // The length has to be read before the next call, which writes its text over the one that first
  // points to.
  const char* first = StringToStaticBuffer(std::string(600, 'x'));
  EXPECT_EQ(std::strlen(first), 511u);
  const char* second = StringToStaticBuffer("\xC9\xCF\xBA\xA3");  // GBK bytes pass through
  EXPECT_EQ(first, second);
  EXPECT_STREQ(second, "\xC9\xCF\xBA\xA3");
}

TEST(TextHelpers, Trim) {
  struct {
    std::string text, left, right, both;
  } cases[] = {
      {"\tab\x7F", "ab\x7F", "\tab", "ab"},
      {"  a b  ", "a b  ", "  a b", "a b"},
      {"\x01\x20\x7F", "", "", ""},
      {"", "", "", ""},
      {" \xC9\xCF\xBA\xA3 ", "\xC9\xCF\xBA\xA3 ", " \xC9\xCF\xBA\xA3", "\xC9\xCF\xBA\xA3"},
      {"\x80x\xFF", "\x80x\xFF", "\x80x\xFF", "\x80x\xFF"},  // high bytes are not blanks
  };
  for (const auto& c : cases) {
    std::string left = c.text, right = c.text, both = c.text;
    TrimLeft(left.data());
    TrimRight(right.data());
    TrimBlanks(both.data());
    // The helpers edit the characters in place and cannot change the string's own length, so the
    // comparison goes through c_str() and stops at the terminator.
    EXPECT_EQ(std::string(left.c_str()), c.left);
    EXPECT_EQ(std::string(right.c_str()), c.right);
    EXPECT_EQ(std::string(both.c_str()), c.both);
  }
}

// The quotient moves by powers of ten towards the reference: 123000 / 100 = 1230 becomes 123,
// still above 5 * 12.5 = 62.5, and then 12.3.
TEST(PriceHelpers, AveragePriceFromAmount) {
  struct {
    float volume, amount, reference, expected;
  } cases[] = {
      {100, 123000, 12.5f, 12.3f},        // 1230 scaled down twice
      {100, 1230, 12.5f, 12.3f},          // already in range
      {1000, 12.3f, 12.5f, 12.3f},        // 0.0123 scaled up three times
      {0.05f, 123000, 12.5f, 12.5f},      // no volume: the reference
      {100, 0.05f, 12.5f, 12.5f},         // no amount
      {100, 123000, 0.00005f, 0.00005f},  // no reference
      {100, 2e15f, 12.5f, 12.5f},         // amount out of range
      {3, 15, 1, 5},                      // exactly 5 times stays
      {2, 1, 1, 0.5f},                    // exactly half stays
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(AveragePriceFromAmount(c.volume, c.amount, c.reference), c.expected, c.expected * 1e-5f)
        << c.volume << " " << c.amount << " " << c.reference;
  }
}
