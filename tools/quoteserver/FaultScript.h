// Faults the service plays on purpose, from a script of lines:
//   <fault> [N] [port=address|info|realtime] [conn=K] [at=P]
// fault: refuse-login, close-after N, bad-magic, bad-index, length-8193,
// bad-body, split-bytes, split-random, stall, kick, slow-notice.
// port limits it to one listener (all when left out); conn to the K-th
// connection accepted there (1-based; every connection when left out); at to
// the P-th packet the server sends on the connection (1-based, default 1) for
// the faults that hit one packet (bad-magic, bad-index, length-8193, bad-body,
// stall, kick, slow-notice). '#' starts a comment.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quoteserver {

enum class Port { Address, Info, Realtime };

enum class FaultKind {
  RefuseLogin,
  CloseAfter,
  BadMagic,
  BadIndex,
  Length8193,
  BadBody,
  SplitBytes,
  SplitRandom,
  Stall,
  Kick,
  SlowNotice,
};

struct Fault {
  FaultKind kind = FaultKind::Stall;
  int value = 0;             // N of close-after
  std::optional<Port> port;  // all ports when empty
  int connection = 0;        // 0: every connection
  int atPacket = 1;
};

class FaultScript {
 public:
  static std::optional<FaultScript> parse(const std::string& text, std::string* error = nullptr);

  void add(const Fault& f) { faults_.push_back(f); }
  // The faults for the `connection`-th connection of `port`.
  std::vector<Fault> forConnection(Port port, int connection) const;
  bool empty() const { return faults_.empty(); }

 private:
  std::vector<Fault> faults_;
};

}  // namespace quoteserver
