/*
 * Copies the login information into one process-wide state and answers rights questions from its
 * bit tables, checking ranges before a bit is touched.
 */
#include "net/LoginState.h"

#include <cstring>

namespace {

bool TestBit(const BYTE* bits, int n) { return (bits[n / 8] & (0x80 >> (n % 8))) != 0; }

}  // namespace

LoginState& CurrentLogin() {
  static LoginState state;
  return state;
}

void FillLoginState(const BYTE* info) {
  LoginState& s = CurrentLogin();
  std::memcpy(s.marketRights, info + kInfoMarketRights, sizeof s.marketRights);
  std::memcpy(s.newsRights, info + kInfoNewsRights, sizeof s.newsRights);
  std::memcpy(s.areaA, info + kInfoAreaA, sizeof s.areaA);
  std::memcpy(s.areaB, info + kInfoAreaB, sizeof s.areaB);
  std::memcpy(s.rightsArea, info + kInfoRightsArea, sizeof s.rightsArea);
  std::memcpy(&s.loginInstance, info + kInfoLoginInstance, 4);
  // Low byte first: 7 bits of year, 4 of month, 5 of day. Bytes 6F 30 give 12399, thus year 24,
  // month 3, day 15, stored as 240315.
  const unsigned date = info[kInfoAccountDate] | info[kInfoAccountDate + 1] << 8;
  s.accountDate = (date >> 9) * 10000 + ((date >> 5) & 0x0F) * 100 + (date & 0x1F);
}

bool HasMarketRight(int market, int cls) {
  if (market < 0 || market > 47 || cls < 0 || cls > 14) return false;
  // The highest accepted pair, 47 and 14, is bit 766 in byte 95, the last one.
  return TestBit(CurrentLogin().marketRights, market * 16 + cls);
}

bool HasNewsRight(int type) {
  if (type < 1 || type > 128) return false;
  return TestBit(CurrentLogin().newsRights, type - 1);
}
