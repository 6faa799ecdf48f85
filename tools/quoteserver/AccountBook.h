// Quote-service accounts read from a text file, one a line:
//   name password expiry(yyyymmdd) markets news [rights-hex]
// markets: "all" or a comma list of market numbers or market.class pairs;
// news: "all", "none" or a comma list of news types 1-128; rights: up to 100
// bytes in hex for the rights area (all bits set when left out). '#' starts a
// comment. A name appears once. Passwords are kept in memory only and never written to a log.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace quoteserver {

struct Account {
  std::string name;
  std::string password;
  std::uint32_t expiry = 0;  // yyyymmdd
  std::array<std::uint8_t, 96> marketRights{};
  std::array<std::uint8_t, 16> newsRights{};
  std::array<std::uint8_t, 100> rightsArea{};
};

class AccountBook {
 public:
  // Parses the text; a malformed line is reported in `error` (line number and
  // reason, never the line itself) and the book stays empty.
  static std::optional<AccountBook> parse(const std::string& text, std::string* error = nullptr);
  // The demo account of the run command: "demo" / "demo", every right, no expiry.
  static AccountBook demo();

  std::optional<Account> find(const std::string& name) const;
  bool changePassword(const std::string& name, const std::string& oldPassword, const std::string& newPassword);
  std::size_t size() const { return accounts_.size(); }

  AccountBook() = default;
  AccountBook(const AccountBook& other) : accounts_(other.accounts_) {}
  AccountBook& operator=(const AccountBook& other) {
    accounts_ = other.accounts_;
    return *this;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<Account> accounts_;
};

}  // namespace quoteserver
