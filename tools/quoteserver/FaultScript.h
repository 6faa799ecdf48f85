// Faults the service plays on purpose, from a script of lines:
//   <fault> [N] [port=address|info|realtime] [conn=K] [at=P]
// fault: refuse-login, close-after N, bad-magic, bad-index, length-8193,
// bad-body, split-bytes, split-random, stall, kick [N], slow-notice,
// drop-reply, wrong-type [T], swap-replies, oversize-body, ragged-push,
// empty-reply, mixed-compression (what each does: the service's --help).
// port limits it to one listener (all when left out); conn to the K-th
// connection accepted there (1-based; every connection when left out); at to
// the P-th packet the server produces on the connection (1-based, default 1;
// dropped packets count too) for the faults that hit one packet or message.
// '#' starts a comment.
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
  DropReply,         // the message starting at packet P is not sent
  WrongType,         // packet P carries type N (default 250)
  SwapReplies,       // the message starting at packet P goes out after the next one
  OversizeBody,      // packet P's body decompresses past 16384 bytes
  RaggedPush,        // push packet P ends inside a record
  EmptyReply,        // packet P has no body
  MixedCompression,  // pushes alternate LZW and zlib from packet P on
};

struct Fault {
  FaultKind kind = FaultKind::Stall;
  int value = 0;             // N of close-after, kick and wrong-type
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
