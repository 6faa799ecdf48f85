#include "BridgeControl.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace tradebridge {

std::vector<std::string> SplitText(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, separator)) parts.push_back(part);
  if (!text.empty() && text.back() == separator) parts.emplace_back();
  return parts;
}

BridgeSettings BridgeSettings::Defaults() {
  BridgeSettings s;
  // 模拟账户 in GBK.
  s.accounts.push_back({"80001", "111111", "222222", "\xc4\xa3\xc4\xe2\xd5\xcb\xbb\xa7"});
  // The contracts of the test quote service at their base prices.
  s.quotes = {{"cu2309", {68500, 68490, 68510}},    {"al2309", {18400, 18395, 18405}},
              {"rb2310", {3720, 3719, 3721}},       {"hc2310", {3850, 3849, 3851}},
              {"SR309", {6850, 6849, 6851}},        {"CF309", {16900, 16895, 16905}},
              {"WH309", {2750, 2749, 2751}},        {"IF2309", {3800.0, 3799.8, 3800.2}},
              {"IC2309", {5900.0, 5899.8, 5900.2}}, {"T2312", {101.5, 101.495, 101.505}}};
  return s;
}

bool BridgeSettings::LoadQuoteFile(const std::string& path) {
  std::ifstream in(path);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string code;
    QuoteLine q;
    if (line.empty() || line[0] == '#' || !(fields >> code >> q.last >> q.bid >> q.ask)) continue;
    quotes[code] = q;
  }
  return true;
}

bool BridgeSettings::Apply(const std::string& rawLine) {
  std::string line = rawLine;
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
  const auto eq = line.find('=');
  if (line.empty() || line[0] == '#' || eq == std::string::npos) return false;
  const std::string key = line.substr(0, eq);
  const std::string value = line.substr(eq + 1);
  if (key == "delay_ms")
    delayMs = std::atoi(value.c_str());
  else if (key == "backend")
    backend = std::atoi(value.c_str());
  else if (key == "trading_date") {
    tradingDate = value;
    tradingDateGiven = true;
  } else if (key == "market_seed")
    (market ? *market : market.emplace()).seed = std::strtoull(value.c_str(), nullptr, 10);
  else if (key == "market_rate")
    (market ? *market : market.emplace()).rate = std::atoi(value.c_str());
  else if (key == "market_instruments")
    (market ? *market : market.emplace()).instruments = std::atoi(value.c_str());
  else if (key == "login_flags")
    loginFlags = value;
  else if (key == "fill_mode")
    fillMode = value;
  else if (key == "fill_parts")
    fillParts = std::max(1, std::atoi(value.c_str()));
  else if (key == "depth")
    depth = std::max(0, std::atoi(value.c_str()));
  else if (key == "limit_pct")
    limitPercent = std::atof(value.c_str());
  else if (key == "max_volume")
    maxVolume = std::atoi(value.c_str());
  else if (key == "price_convention")
    priceConvention = std::atoi(value.c_str()) == 2 ? 2 : 1;
  else if (key == "quotes")
    LoadQuoteFile(value);
  else if (key == "request_log")
    requestLog = value;
  else if (key == "answer_log")
    answerLog = value;
  else if (key == "statement_layout")
    statementLayout = value;
  else if (key == "floor")
    floor = std::atoi(value.c_str());
  else if (key == "banks")
    banks = SplitText(value, ',');
  else if (key == "drop_after_login")
    dropAfterLogin = value == "1";
  else if (key == "closed") {
    closedExchanges.clear();
    for (const auto& e : SplitText(value, ','))
      if (!e.empty()) closedExchanges.insert(e);
  } else if (key == "statement_missing") {
    for (const auto& d : SplitText(value, ','))
      if (!d.empty()) statementMissing.insert(d);
  } else if (key == "account") {
    const auto f = SplitText(value, ',');
    if (f.size() < 3) return false;
    if (!accounts.empty() && accounts.front().id == "80001") accounts.clear();
    accounts.push_back({f[0], f[1], f[2], f.size() > 3 ? f[3] : f[0]});
  } else if (key.rfind("refuse.", 0) == 0) {
    if (value.empty())
      refuse.erase(key.substr(7));
    else
      refuse[key.substr(7)] = value;
  } else if (key.rfind("fail.", 0) == 0) {
    if (value.empty())
      fail.erase(key.substr(5));
    else
      fail[key.substr(5)] = value;
  } else if (key.rfind("nullerror.", 0) == 0) {
    if (value == "0")
      nullError.erase(key.substr(10));
    else
      nullError.insert(key.substr(10));
  } else
    return false;
  return true;
}

void BridgeSettings::ApplyFile(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) Apply(line);
}

}  // namespace tradebridge
