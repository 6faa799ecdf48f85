/*
 * Turns "key=value" text into the settings that script the broker library. ApplyFile feeds a file
 * line by line to Apply, which picks the setting by key, checks the value and changes the
 * BridgeSettings object in place. Settings therefore build up over calls: a later line overrides
 * or extends what Defaults or earlier lines left. A refused line stops the file but does not undo
 * the lines before it.
 */
#include "BridgeControl.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace tradebridge {

// An empty text gives no parts at all, not one empty part.
std::vector<std::string> SplitText(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, separator)) parts.push_back(part);
  // getline reports no empty field after a final separator, so it is added here: "cu2309," gives
  // "cu2309" and "". The limits key depends on that second part to recognise a removal.
  if (!text.empty() && text.back() == separator) parts.emplace_back();
  return parts;
}

// The id 80001 is also what Apply looks for when an account line is to replace this built-in
// account, so the two must change together.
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

// Merges into the quotes already held: a code in the file replaces its entry and other codes stay.
// False means only that the file could not be opened.
bool BridgeSettings::LoadQuoteFile(const std::string& path) {
  std::ifstream in(path);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string code;
    QuoteLine q;
    // Lines without a code and three numbers are skipped, not reported, unlike bad lines in a
    // control file.
    if (line.empty() || line[0] == '#' || !(fields >> code >> q.last >> q.bid >> q.ask)) continue;
    quotes[code] = q;
  }
  return true;
}

namespace {

// stoi stops at the first character it can't use and throws on no digits or overflow. Comparing
// the used length refuses "12x", where stoi alone would give 12.
bool wholeInt(const std::string& text, int& out) {
  try {
    std::size_t used = 0;
    out = std::stoi(text, &used);
    return used == text.size();
  } catch (...) {
    return false;
  }
}

bool wholeNumber(const std::string& text, double& out) {
  try {
    std::size_t used = 0;
    out = std::stod(text, &used);
    return used == text.size();
  } catch (...) {
    return false;
  }
}

}  // namespace

// On failure the reason goes to error when one is given; a null error is allowed.
bool BridgeSettings::Apply(const std::string& rawLine, std::string* error) {
  std::string line = rawLine;
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
  auto bad = [&](const std::string& why) {
    if (error != nullptr) *error = why;
    return false;
  };
  // The first '=' splits the line, so a value may itself contain '='.
  const auto eq = line.find('=');
  if (line.empty() || line[0] == '#') return bad("not a control line");
  if (eq == std::string::npos) return bad("no '=' in \"" + line + "\"");
  const std::string key = line.substr(0, eq);
  const std::string value = line.substr(eq + 1);
  // Parses into a local and stores only a number that is at least least, so a refused line leaves
  // the old setting as it was.
  auto integer = [&](int& out, int least) {
    int n = 0;
    if (!wholeInt(value, n) || n < least) return bad("bad number for " + key + ": \"" + value + "\"");
    out = n;
    return true;
  };
  if (key == "delay_ms")
    return integer(delayMs, 0);
  else if (key == "backend")
    return integer(backend, 0);
  else if (key == "trading_date") {
    // Only the form is checked, eight digits, not whether the calendar has such a day.
    if (value.size() != 8 || value.find_first_not_of("0123456789") != std::string::npos)
      return bad("trading_date needs yyyymmdd: \"" + value + "\"");
    tradingDate = value;
    tradingDateGiven = true;
  } else if (key == "market_seed") {
    // strtoull would accept a sign and stop at stray text, hence the digits-only test first. As
    // with the other market keys, the first one seen creates the market setup and later ones add
    // to it.
    if (value.empty() || value.find_first_not_of("0123456789") != std::string::npos)
      return bad("bad number for market_seed: \"" + value + "\"");
    (market ? *market : market.emplace()).seed = std::strtoull(value.c_str(), nullptr, 10);
  } else if (key == "market_rate") {
    int n = 0;
    if (!integer(n, 1)) return false;
    (market ? *market : market.emplace()).rate = n;
  } else if (key == "market_clock_offset_ms") {
    char* end = nullptr;
    const long long n = std::strtoll(value.c_str(), &end, 10);
    // An empty value needs its own test, because strtoll then leaves end on the terminating zero,
    // just as after a complete number.
    if (value.empty() || *end != 0) return bad("bad number for market_clock_offset_ms: \"" + value + "\"");
    (market ? *market : market.emplace()).clockOffsetMs = n;
  } else if (key == "market_instruments") {
    int n = 0;
    if (!integer(n, 0)) return false;
    (market ? *market : market.emplace()).instruments = n;
  } else if (key == "login_flags")
    loginFlags = value;
  else if (key == "fill_mode") {
    if (value != "trade" && value != "notify" && value != "both") return bad("fill_mode is trade, notify or both");
    fillMode = value;
  } else if (key == "fill_parts") {
    if (!integer(fillParts, 0)) return false;
    // Zero passes the check above and becomes 1, so an order always has at least one part.
    fillParts = std::max(1, fillParts);
  } else if (key == "depth")
    return integer(depth, 0);
  else if (key == "limit_pct") {
    if (!wholeNumber(value, limitPercent) || limitPercent < 0)
      return bad("bad number for limit_pct: \"" + value + "\"");
  } else if (key == "max_volume")
    return integer(maxVolume, 0);
  else if (key == "price_convention") {
    int n = 0;
    // The range message replaces the one integer has just written, so "0", "3" and "x" all give
    // the same reason.
    if (!integer(n, 1) || n > 2) return bad("price_convention is 1 or 2");
    priceConvention = n;
  } else if (key == "quotes")
    LoadQuoteFile(value);
  else if (key == "request_log")
    requestLog = value;
  else if (key == "answer_log")
    answerLog = value;
  else if (key == "statement_layout")
    statementLayout = value;
  else if (key == "floor")
    return integer(floor, 0);
  else if (key == "banks")
    banks = SplitText(value, ',');
  else if (key == "drop_after_login")
    dropAfterLogin = value == "1";
  else if (key == "always_open") {
    if (value != "0" && value != "1") return bad("always_open is 0 or 1");
    alwaysOpen = value == "1";
  }
  else if (key == "closed") {
    // Each closed line replaces the whole set, and empty names are skipped, so "closed=" opens
    // every exchange again.
    closedExchanges.clear();
    for (const auto& e : SplitText(value, ','))
      if (!e.empty()) closedExchanges.insert(e);
  } else if (key == "statement_missing") {
    // Unlike closed, these lines add up: nothing is cleared first.
    for (const auto& d : SplitText(value, ','))
      if (!d.empty()) statementMissing.insert(d);
  } else if (key == "account") {
    const auto f = SplitText(value, ',');
    if (f.size() < 3) return bad("account needs id,tradepw,fundpw[,name]");
    // While the list still starts with 80001 it is emptied, so the built-in account goes at the
    // first account line. Once another id is in front, further lines append.
    if (!accounts.empty() && accounts.front().id == "80001") accounts.clear();
    // With only three fields the id serves as the name.
    accounts.push_back({f[0], f[1], f[2], f.size() > 3 ? f[3] : f[0]});
  } else if (key == "limits") {
    const auto f = SplitText(value, ',');
    // "limits=cu2309," splits into the code and an empty part, which removes that contract's
    // limits. "limits=cu2309,68000,69000" goes on to the check below and sets them.
    if (f.size() == 2 && !f[0].empty() && f[1].empty()) {
      limits.erase(f[0]);
      return true;
    }
    double down = 0, up = 0;
    if (f.size() != 3 || f[0].empty() || !wholeNumber(f[1], down) || !wholeNumber(f[2], up) || down <= 0 || up < down)
      return bad("limits needs code,down,up with 0 < down <= up: \"" + value + "\"");
    limits[f[0]] = {down, up};
  } else if (key == "fault") {
    std::string why;
    bool clear = false;
    // ParseFault has three outcomes: clear set, a fault to append, or nothing with the reason in
    // why. The clear flag is tested first, so a disarming line isn't taken for a bad one.
    const std::optional<Fault> fault = ParseFault(value, &why, &clear);
    if (clear) {
      faults.clear();
      faultsCleared = true;
    } else if (!fault) {
      return bad("fault \"" + value + "\": " + why);
    } else {
      faults.push_back(*fault);
    }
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
    // Only "0" removes the entry; any other value, even an empty one, adds it.
    if (value == "0")
      nullError.erase(key.substr(10));
    else
      nullError.insert(key.substr(10));
  } else
    return bad("unknown key " + key);
  return true;
}

// A file that can't be opened yields no lines, so the result is true with nothing changed.
bool BridgeSettings::ApplyFile(const std::string& path, std::string* error) {
  std::ifstream in(path);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    // Counted before blank lines and comments are skipped, so the number in the message matches
    // the one an editor shows.
    ++number;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    std::string why;
    if (!Apply(line, &why)) {
      if (error != nullptr) *error = path + " line " + std::to_string(number) + ": " + why;
      return false;
    }
  }
  return true;
}

}  // namespace tradebridge
