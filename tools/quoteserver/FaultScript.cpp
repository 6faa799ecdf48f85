/*
 * Parses a fault script line by line into a list of faults and picks out those that apply to one
 * connection. parse() stops at the first bad line and returns no script, only a message with the
 * line's number. forConnection() later copies the matching faults, so a connection owns its list
 * and does not depend on the script.
 */
#include "quoteserver/FaultScript.h"

#include <sstream>

namespace quoteserver {
namespace {

struct Named {
  const char* name;
  FaultKind kind;
};

constexpr Named kNames[] = {
    {"refuse-login", FaultKind::RefuseLogin},
    {"close-after", FaultKind::CloseAfter},
    {"bad-magic", FaultKind::BadMagic},
    {"bad-index", FaultKind::BadIndex},
    {"length-8193", FaultKind::Length8193},
    {"bad-body", FaultKind::BadBody},
    {"split-bytes", FaultKind::SplitBytes},
    {"split-random", FaultKind::SplitRandom},
    {"stall", FaultKind::Stall},
    {"kick", FaultKind::Kick},
    {"slow-notice", FaultKind::SlowNotice},
    {"drop-reply", FaultKind::DropReply},
    {"wrong-type", FaultKind::WrongType},
    {"swap-replies", FaultKind::SwapReplies},
    {"oversize-body", FaultKind::OversizeBody},
    {"ragged-push", FaultKind::RaggedPush},
    {"empty-reply", FaultKind::EmptyReply},
    {"mixed-compression", FaultKind::MixedCompression},
};

// Accepts a whole non-negative number only. stoi() stops at the first character it cannot use, so
// "12x" is caught by comparing the used length; text without digits or out of range throws and is
// caught too.
bool toInt(const std::string& s, int& out) {
  try {
    std::size_t used = 0;
    out = std::stoi(s, &used);
    return used == s.size() && out >= 0;
  } catch (...) {
    return false;
  }
}

}  // namespace

std::optional<FaultScript> FaultScript::parse(const std::string& text, std::string* error) {
  FaultScript script;
  std::stringstream in(text);
  std::string line;
  int number = 0;
  auto fail = [&](const std::string& why) {
    if (error) *error = "line " + std::to_string(number) + ": " + why;
    return std::nullopt;
  };
  while (std::getline(in, line)) {
    ++number;
    // The comment is cut before splitting, so a line holding only a comment has no word left and
    // is skipped, though it still counts for the line numbers.
    if (const auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::stringstream words(line);
    std::string word;
    if (!(words >> word)) continue;
    Fault f;
    bool known = false;
    for (const Named& n : kNames) {
      if (word == n.name) {
        f.kind = n.kind;
        known = true;
      }
    }
    if (!known) return fail("unknown fault " + word);
    while (words >> word) {
      // A word without "=" has an empty key and is the fault's number: "close-after 5 conn=2"
      // gives value 5 and connection 2. A word such as "=5" lands there too.
      const auto eq = word.find('=');
      const std::string key = eq == std::string::npos ? "" : word.substr(0, eq);
      const std::string value = eq == std::string::npos ? word : word.substr(eq + 1);
      if (key.empty()) {
        if (!toInt(value, f.value)) return fail("bad number " + value);
      } else if (key == "port") {
        if (value == "address")
          f.port = Port::Address;
        else if (value == "info")
          f.port = Port::Info;
        else if (value == "realtime")
          f.port = Port::Realtime;
        else
          return fail("bad port " + value);
      } else if (key == "conn") {
        if (!toInt(value, f.connection)) return fail("bad connection " + value);
      } else if (key == "at") {
        if (!toInt(value, f.atPacket) || f.atPacket < 1) return fail("bad packet number " + value);
      } else {
        return fail("unknown key " + key);
      }
    }
    // The defaults already in f cover what the line left out, so a missing count shows up here as
    // 0.
    if (f.kind == FaultKind::CloseAfter && f.value <= 0) return fail("close-after needs a packet count");
    if (f.kind == FaultKind::WrongType && f.value > 255) return fail("wrong-type needs a type of 0-255");
    script.faults_.push_back(f);
  }
  return script;
}

std::vector<Fault> FaultScript::forConnection(Port port, int connection) const {
  std::vector<Fault> out;
  for (const Fault& f : faults_) {
    // An empty port and a connection of 0 match everything; the faults keep the script's order.
    if (f.port && *f.port != port) continue;
    if (f.connection != 0 && f.connection != connection) continue;
    out.push_back(f);
  }
  return out;
}

}  // namespace quoteserver
