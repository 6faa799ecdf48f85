// The window-free rules of the trade login page: the shuffled keypad, the
// drawn code, the checks of the login button and the kept unlock secret.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tradeui {

// The longest password the keypad types and the longest the library takes.
inline constexpr int kKeypadPasswordMax = 63;
inline constexpr int kPasswordMax = 47;
inline constexpr int kAccountMax = 31;

// The digit each of the ten keypad keys shows (key position -> digit): for
// digit d = 0..9 the key at random mod (10 - d) of the keys left takes it.
std::array<int, 10> ShuffleKeypad(unsigned seed);

// The four digits of a new drawn code, with each digit's angle (tenths of a
// degree) and colour (0x00BBGGRR) for the picture.
struct DrawnCode {
  std::string digits;
  std::array<int, 4> angles{};
  std::array<std::uint32_t, 4> colours{};
};
DrawnCode DrawCode(unsigned seed);
// A new code, seeded with the time.
DrawnCode DrawNewCode();

// The password of the last login, kept only as a salted hash for the unlock
// and wiped at log-out; compared in constant time.
class UnlockSecret {
 public:
  UnlockSecret();
  ~UnlockSecret();
  UnlockSecret(const UnlockSecret&) = delete;
  UnlockSecret& operator=(const UnlockSecret&) = delete;
  void Keep(const std::string& password);
  bool Matches(const std::string& password) const;
  void Wipe();

 private:
  std::array<unsigned char, 16> salt_{};
  std::array<unsigned char, 32> hash_{};
  bool kept_ = false;
};

// What the login button checks before anything is sent. The password and
// the code are wiped when the form goes.
struct LoginForm {
  LoginForm() = default;
  ~LoginForm();
  LoginForm(const LoginForm&) = delete;
  LoginForm& operator=(const LoginForm&) = delete;
  int server = -1;  // selected server, -1 none
  std::string account;
  std::string password;
  bool locked = false;
  bool dynamicPassword = false;  // security mode "动态密码"
  std::string code;              // typed code
  std::string drawn;             // the drawn code
  int uiMode = 0;
  std::uint8_t rights = 0;  // first byte of the rights area
};

enum class LoginStep {
  kRefused,    // the status line says why
  kUnlocked,   // the right password of a locked panel
  kWrongCode,  // refused and a new code is to be drawn
  kGo,         // the form may go to the trade library
};
struct LoginCheck {
  LoginStep step = LoginStep::kRefused;
  std::string status;  // UTF-8
};
LoginCheck CheckLoginForm(const LoginForm& form, const UnlockSecret& secret);

}  // namespace tradeui
