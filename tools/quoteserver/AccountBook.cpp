/*
 * Turns the accounts text into a list of checked accounts, then answers lookups and password
 * changes on it. parse drops comments, splits a line into fields and lets the helpers above it
 * check them and fill the rights bitmaps of one Account; the first bad line ends the parse with
 * its number. find and changePassword share the list under one mutex, and a changed password stays
 * in memory.
 */
#include "quoteserver/AccountBook.h"

#include <sstream>

namespace quoteserver {
namespace {

// Bits count from the high end of each byte: bit 50 sets 0x20 in byte 6. The range is not checked
// here, so callers must bound the number first.
void setBit(std::uint8_t* bitmap, int bit) { bitmap[bit / 8] |= static_cast<std::uint8_t>(0x80 >> (bit % 8)); }

std::vector<std::string> splitComma(const std::string& s) {
  std::vector<std::string> out;
  std::stringstream in(s);
  std::string item;
  while (std::getline(in, item, ',')) out.push_back(item);
  return out;
}

// Each market owns 16 consecutive bits, one per class, so 48 markets fill the 96 bytes. "3.2" sets
// bit 3 * 16 + 2 = 50, while a plain "3" sets bits 48 to 63.
bool parseMarkets(const std::string& s, Account& a) {
  if (s == "all") {
    a.marketRights.fill(0xFF);
    return true;
  }
  for (const std::string& item : splitComma(s)) {
    const auto dot = item.find('.');
    try {
      const int m = std::stoi(item.substr(0, dot));
      if (m < 0 || m > 47) return false;
      if (dot == std::string::npos) {
        for (int c = 0; c < 16; ++c) setBit(a.marketRights.data(), m * 16 + c);
      } else {
        const int c = std::stoi(item.substr(dot + 1));
        if (c < 0 || c > 15) return false;
        setBit(a.marketRights.data(), m * 16 + c);
      }
    } catch (...) {
      return false;
    }
  }
  return true;
}

bool parseNews(const std::string& s, Account& a) {
  if (s == "all") {
    a.newsRights.fill(0xFF);
    return true;
  }
  if (s == "none") return true;
  for (const std::string& item : splitComma(s)) {
    try {
      const int t = std::stoi(item);
      if (t < 1 || t > 128) return false;
      // Types start at 1 but bits at 0: type 9 becomes bit 8, the top bit of byte 1.
      setBit(a.newsRights.data(), t - 1);
    } catch (...) {
      return false;
    }
  }
  return true;
}

// yyyymmdd of a real calendar day.
bool parseExpiry(const std::string& s, std::uint32_t& out) {
  if (s.size() != 8 || s.find_first_not_of("0123456789") != std::string::npos) return false;
  const int y = std::stoi(s.substr(0, 4)), m = std::stoi(s.substr(4, 2)), d = std::stoi(s.substr(6, 2));
  static const int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (y < 2000 || m < 1 || m > 12 || d < 1 || d > kDays[m - 1]) return false;
  // The table allows 29 February in every year, so this test settles it: 20240229 passes, 21000229
  // does not.
  if (m == 2 && d == 29 && !(y % 4 == 0 && (y % 100 != 0 || y % 400 == 0))) return false;
  out = static_cast<std::uint32_t>(std::stoul(s));
  return true;
}

bool parseHex(const std::string& s, Account& a) {
  if (s.size() % 2 != 0 || s.size() > 200) return false;
  a.rightsArea.fill(0);
  for (std::size_t i = 0; i < s.size(); i += 2) {
    try {
      std::size_t used = 0;
      a.rightsArea[i / 2] = static_cast<std::uint8_t>(std::stoul(s.substr(i, 2), &used, 16));
      // stoul stops quietly at the first character that is not hex, so "1g" converts as 1 with one
      // character used; the count catches it.
      if (used != 2) return false;
    } catch (...) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::optional<AccountBook> AccountBook::parse(const std::string& text, std::string* error) {
  AccountBook book;
  std::stringstream in(text);
  std::string line;
  int number = 0;
  auto fail = [&](const char* why) {
    if (error) *error = "line " + std::to_string(number) + ": " + why;
    return std::nullopt;
  };
  while (std::getline(in, line)) {
    ++number;
    if (const auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::stringstream fields(line);
    std::vector<std::string> f;
    for (std::string w; fields >> w;) f.push_back(w);
    if (f.empty()) continue;
    if (f.size() < 5 || f.size() > 6) return fail("expected name password expiry markets news [rights]");
    Account a;
    a.name = f[0];
    a.password = f[1];
    if (a.name.size() > 15) return fail("name longer than 15 characters");
    if (a.password.size() > 11) return fail("password longer than 11 characters");
    if (!parseExpiry(f[2], a.expiry)) return fail("bad expiry date (yyyymmdd)");
    for (const Account& other : book.accounts_)
      if (other.name == a.name) return fail("account listed twice");
    if (!parseMarkets(f[3], a)) return fail("bad market rights");
    if (!parseNews(f[4], a)) return fail("bad news rights");
    // Set before the optional sixth field is read. parseHex clears the area first, so bytes that a
    // short field leaves out end as 0, not 0xFF.
    a.rightsArea.fill(0xFF);
    if (f.size() == 6 && !parseHex(f[5], a)) return fail("bad rights area");
    book.accounts_.push_back(std::move(a));
  }
  return book;
}

AccountBook AccountBook::demo() { return *parse("demo demo 20991231 all all\n"); }

// Returns a copy, so the caller can use it after the lock is released, whatever a later password
// change does.
std::optional<Account> AccountBook::find(const std::string& name) const {
  std::lock_guard lock(mutex_);
  for (const Account& a : accounts_)
    if (a.name == name) return a;
  return std::nullopt;
}

bool AccountBook::changePassword(const std::string& name, const std::string& oldPassword,
                                 const std::string& newPassword) {
  std::lock_guard lock(mutex_);
  for (Account& a : accounts_) {
    if (a.name != name) continue;
    if (a.password != oldPassword || newPassword.empty() || newPassword.size() > 11) return false;
    a.password = newPassword;
    return true;
  }
  return false;
}

}  // namespace quoteserver
