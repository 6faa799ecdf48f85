// tradelinkpeer: an outside trading program for trying the terminal's
// loopback trade link by hand. It registers, answers checks, prints every
// datagram it receives and sends what the lines on its standard input say.
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "tradelinkpeer/TradeLinkPeer.h"

namespace {

const char kUsage[] =
    "usage: tradelinkpeer [--link-port N] [--port N] [--id N]\n"
    "  --link-port N  the terminal's link port (default 13159)\n"
    "  --port N       this program's port on 127.0.0.1 (default: any)\n"
    "  --id N         the id sent when registering (default 7)\n"
    "Lines on standard input:\n"
    "  log ID | asr | err\n"
    "  pos TOTAL INDEX CODE DIR KIND VOLUME PRICE1000 MULTIPLIER\n"
    "  odr TOTAL INDEX EXCHANGE CODE REF DIR OFFSET VOLUME TRADED PRICE1000\n"
    "  ssb CODE...   (no code: an empty list)\n"
    "  cod CODE\n"
    "  expect TAG    wait (at most 5 s) until a datagram with TAG comes\n"
    "  quit\n";

// Accepts only a whole decimal number within [low, high]: "12x" and an empty text are refused, and
// *out then keeps its old value. strtol clamps an overflowing number to the limits of long, which
// the range check then refuses when the bounds are narrower.
bool ParseInt(const char* text, long low, long high, long* out) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (!text || end == text || *end != '\0' || v < low || v > high) return false;
  *out = v;
  return true;
}

// One line of input; false for a line it cannot read.
// seen: tags printed since the last "expect", which may already have come.
bool RunLine(tradelinkpeer::TradeLinkPeer& peer, const std::string& line, std::vector<std::string>& seen, bool* quit) {
  std::istringstream in(line);
  std::string word;
  // A blank line counts as read and does nothing.
  if (!(in >> word)) return true;
  std::vector<std::string> a;
  for (std::string w; in >> w;) a.push_back(w);
  // Lenient, unlike ParseInt: "abc" becomes 0 and "12x" becomes 12.
  auto num = [&](std::size_t i) { return static_cast<std::int32_t>(std::strtol(a[i].c_str(), nullptr, 10)); };
  if (word == "quit") {
    *quit = true;
  } else if (word == "log" && a.size() == 1) {
    peer.Register(static_cast<std::uint32_t>(std::strtoul(a[0].c_str(), nullptr, 10)));
  } else if (word == "asr") {
    peer.Send(tradelinkpeer::EncodeTag("ASR|"));
  } else if (word == "err") {
    peer.End();
  } else if (word == "pos" && a.size() == 8) {
    // Words read with >> are never empty, so [0] is always there. TOTAL and INDEX go out as typed,
    // which lets a user send incomplete or out-of-order lists.
    tradelinkpeer::PositionDesc p{a[2], a[3][0], a[4][0], num(5), num(6), num(7)};
    peer.Send(tradelinkpeer::EncodePosition(num(0), num(1), p));
  } else if (word == "odr" && a.size() == 10) {
    tradelinkpeer::OrderDesc o{a[2], a[3], num(4), a[5][0], a[6][0], num(7), num(8), num(9)};
    peer.Send(tradelinkpeer::EncodeOrder(num(0), num(1), o));
  } else if (word == "ssb") {
    peer.Send(tradelinkpeer::EncodeSubscriptions(a));
  } else if (word == "cod" && a.size() == 1) {
    peer.Send(tradelinkpeer::EncodePick(a[0]));
  } else if (word == "expect" && a.size() == 1) {
    // Tags are compared as four characters, bar included, so the line has to say "expect COD|".
    const bool already = std::find(seen.begin(), seen.end(), a[0]) != seen.end();
    // Cleared whether or not the tag was found, so a later expect can't be met by a datagram from
    // before this one.
    seen.clear();
    if (already) return true;
    // Fixed once, so other datagrams arriving meanwhile don't extend the five seconds.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      if (left.count() <= 0) {
        std::cout << "timed out waiting for " << a[0] << std::endl;
        break;
      }
      // The main loop is stopped during this wait, so checks are answered and datagrams printed
      // from here. Their tags are not added to seen.
      auto d = peer.Receive(static_cast<int>(left.count()));
      if (!d) continue;
      std::cout << "received " << tradelinkpeer::Describe(*d) << std::endl;
      if (d->Tag() == a[0]) break;
    }
  } else {
    return false;
  }
  // A timed-out expect also ends here: it has printed its own message, and false is kept for lines
  // that can't be read.
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  long linkPort = 13159, ownPort = 0, id = 7;
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--help") {
      std::cout << kUsage;
      return 0;
    }
    long* target = option == "--link-port" ? &linkPort
                   : option == "--port"    ? &ownPort
                   : option == "--id"      ? &id
                                           : nullptr;
    // The id fills an unsigned 32-bit field, while the other two options are port numbers.
    const long high = option == "--id" ? 0xFFFFFFFFL : 65535;
    // The tests run left to right: argv[++i] is read only once a value is known to follow, and the
    // increment makes the loop skip that value.
    if (!target || i + 1 >= argc || !ParseInt(argv[++i], 0, high, target)) {
      std::cerr << "tradelinkpeer: bad option " << option << " (see --help)\n";
      return 2;
    }
  }
  tradelinkpeer::TradeLinkPeer peer(static_cast<int>(linkPort), static_cast<int>(ownPort));
  if (!peer.Ok()) {
    std::cerr << "tradelinkpeer: cannot bind 127.0.0.1:" << ownPort << "\n";
    return 1;
  }
  // Set before registering, so that even the first check to arrive gets its answer.
  peer.SetAnswerChecks(true);
  peer.Register(static_cast<std::uint32_t>(id));
  // Prints the bound port, which differs from ownPort when that is 0.
  std::cout << "tradelinkpeer on 127.0.0.1:" << peer.Port() << " -> 127.0.0.1:" << linkPort << std::endl;

  bool quit = false;
  bool inputOpen = true;
  std::string pending;
  std::vector<std::string> seen;
  while (!quit) {
    pollfd p[2] = {{peer.Descriptor(), POLLIN, 0}, {STDIN_FILENO, static_cast<short>(inputOpen ? POLLIN : 0), 0}};
    if (::poll(p, 2, 1000) < 0) break;
    // Handled before standard input, so a datagram read in this round is already in seen when an
    // expect line runs.
    if (p[0].revents & POLLIN) {
      // poll has just reported data, so a timeout of 0 is enough. One datagram is taken per round;
      // others waiting make the next poll return at once.
      if (auto d = peer.Receive(0)) {
        std::cout << "received " << tradelinkpeer::Describe(*d) << std::endl;
        // Drops the oldest tag, so the list never holds more than 256.
        if (seen.size() == 256) seen.erase(seen.begin());  // a flood of quotes between two expects
        seen.push_back(d->Tag());
      }
    }
    if (p[1].revents & (POLLIN | POLLHUP)) {
      char buffer[1024];
      const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
      if (n <= 0) {
        inputOpen = false;  // keep listening until interrupted
        continue;
      }
      // A read may end in the middle of a line. After "asr\nco" the first line runs and "co" stays
      // here until the rest arrives.
      pending.append(buffer, static_cast<std::size_t>(n));
      // Testing quit first leaves any lines after "quit" unrun.
      for (std::size_t end; !quit && (end = pending.find('\n')) != std::string::npos;) {
        const std::string line = pending.substr(0, end);
        pending.erase(0, end + 1);
        if (!RunLine(peer, line, seen, &quit)) std::cerr << "tradelinkpeer: cannot read: " << line << "\n";
      }
    }
  }
  return 0;
}
