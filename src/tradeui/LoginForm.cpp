/*
 * Holds the logic of a login page without any window: random layouts for a keypad and a drawn
 * code, a salted hash that can later confirm the same password, and the check that turns the
 * filled form into one step and a status text. Keep must run before Matches can succeed, and Wipe
 * ends that again.
 */
#include "tradeui/LoginForm.h"

#include <sodium.h>

#include <cstdlib>

#include "platform/clock/Clock.h"

namespace tradeui {

std::array<int, 10> ShuffleKeypad(unsigned seed) {
  std::srand(seed);
  std::vector<int> keys{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  std::array<int, 10> digitOfKey{};
  for (int d = 0; d < 10; ++d) {
    const int r = std::rand() % (10 - d);
    // The key is taken from those still left, so no key gets two digits. With r = 3 for digits 0
    // and 1, key 3 shows 0 and, once it is erased, key 4 shows 1.
    digitOfKey[keys[r]] = d;
    keys.erase(keys.begin() + r);
  }
  return digitOfKey;
}

DrawnCode DrawCode(unsigned seed) {
  std::srand(seed);
  DrawnCode c;
  // All digits are drawn before the first angle; changing the order of the rand calls changes the
  // code a given seed yields.
  for (int i = 0; i < 4; ++i) c.digits += static_cast<char>('0' + std::rand() % 10);
  for (int i = 0; i < 4; ++i) {
    c.angles[i] = std::rand() % 300;
    c.colours[i] = static_cast<std::uint32_t>(std::rand() % 8421504);
  }
  return c;
}

DrawnCode DrawNewCode() {
  // Seeded with the time; the count makes two draws in one millisecond differ.
  static unsigned draws = 0;
  return DrawCode(static_cast<unsigned>(platform::UtcNowMs()) + 7919u * ++draws);
}

UnlockSecret::UnlockSecret() { (void)sodium_init(); }
UnlockSecret::~UnlockSecret() { Wipe(); }

void UnlockSecret::Keep(const std::string& password) {
  // Each call makes a new salt, which keys the hash, so keeping the same password twice stores
  // different bytes.
  randombytes_buf(salt_.data(), salt_.size());
  crypto_generichash(hash_.data(), hash_.size(), reinterpret_cast<const unsigned char*>(password.data()),
                     password.size(), salt_.data(), salt_.size());
  kept_ = true;
}

bool UnlockSecret::Matches(const std::string& password) const {
  if (!kept_) return false;
  std::array<unsigned char, 32> h{};
  crypto_generichash(h.data(), h.size(), reinterpret_cast<const unsigned char*>(password.data()), password.size(),
                     salt_.data(), salt_.size());
  const bool same = sodium_memcmp(h.data(), hash_.data(), h.size()) == 0;
  sodium_memzero(h.data(), h.size());
  return same;
}

void UnlockSecret::Wipe() {
  sodium_memzero(hash_.data(), hash_.size());
  sodium_memzero(salt_.data(), salt_.size());
  kept_ = false;
}

LoginForm::~LoginForm() {
  sodium_memzero(password.data(), password.size());
  sodium_memzero(code.data(), code.size());
}

LoginCheck CheckLoginForm(const LoginForm& f, const UnlockSecret& secret) {
  if (f.server < 0) return {LoginStep::kRefused, "请先选择交易服务器。"};
  if (f.account.empty() || f.password.empty()) return {LoginStep::kRefused, "登录失败。请填写用户号及交易密码。"};
  // A locked panel is settled here by the password alone; the length, code and rights checks below
  // are for a new login.
  if (f.locked) {
    if (secret.Matches(f.password)) return {LoginStep::kUnlocked, ""};
    return {LoginStep::kRefused, "交易密码错误。"};
  }
  // The library takes 47 characters: a longer password is refused, never cut.
  if (static_cast<int>(f.password.size()) > kPasswordMax)
    return {LoginStep::kRefused, "交易密码过长，最多 47 个字符。"};
  if (static_cast<int>(f.account.size()) > kAccountMax) return {LoginStep::kRefused, "客户号过长，最多 31 个字符。"};
  if (!f.dynamicPassword) {
    if (f.code != f.drawn) return {LoginStep::kWrongCode, "请填入正确的验证码。"};
  } else if (f.code.empty()) {
    return {LoginStep::kRefused, "请填入正确的动态密码。"};
  }
  // Each mode needs its own bit: rights 0x10 lets mode 2 through but refuses mode 3.
  if (f.uiMode == 2 && (f.rights & 0x10) == 0) return {LoginStep::kRefused, "登录失败，您没有使用“快单手”的权限。"};
  if (f.uiMode == 3 && (f.rights & 0x20) == 0) return {LoginStep::kRefused, "登录失败，您没有使用“套利”的权限。"};
  return {LoginStep::kGo, ""};
}

}  // namespace tradeui
