// The text of a password field as the trade library takes it (GBK): every
// copy made on the way is wiped, and the holder wipes its own when it goes.
// GUI thread only.
#pragma once

#include <string>

class QLineEdit;

namespace tradeui {

class SecretField {
 public:
  // At most `limit` bytes, never half a character.
  explicit SecretField(const QLineEdit* field, std::size_t limit = std::string::npos);
  ~SecretField();
  SecretField(const SecretField&) = delete;
  SecretField& operator=(const SecretField&) = delete;
  const std::string& str() const { return gbk_; }
  const char* c_str() const { return gbk_.c_str(); }
  bool empty() const { return gbk_.empty(); }

 private:
  std::string gbk_;
};

}  // namespace tradeui
