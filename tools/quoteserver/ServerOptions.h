// What a service is started with: ports, seed, accounts, clock, rate and faults.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "quoteserver/AccountBook.h"
#include "quoteserver/FaultScript.h"
#include "quoteserver/MarketTypes.h"
#include "quoteserver/QuoteControl.h"

namespace quoteserver {

enum class PushCompression { None, Lzw, Zlib };

struct ServerOptions {
  std::string bindAddress = "127.0.0.1";
  std::uint16_t addressPort = 0;  // 0: the kernel chooses
  std::uint16_t infoPort = 0;
  std::uint16_t realtimePort = 0;
  std::uint64_t seed = 1;
  // Simulated clock starting at this UTC time in milliseconds; the real clock when empty.
  std::optional<std::int64_t> simulatedStartMs;
  int ticksPerMinute = 4;  // the market's trading rate
  // Instruments in each futures market; below the small default set, the set stays as it is.
  int futuresInstruments = 0;
  // Instrument data kept made at most (what was used least recently is made again when asked).
  std::size_t instrumentDataBytes = std::size_t{2048} << 20;
  int pushIntervalMs = 200;  // how often the real-time port looks for changed quotes
  bool compressInfo = false;
  PushCompression pushCompression = PushCompression::None;
  // Updates after the first full quote go out as partial records (last, high, low, volumes only).
  bool partialUpdates = false;
  std::size_t maxBody = 8192;        // below 8192 forces multi-packet replies
  std::size_t codeTableChunk = 255;  // name records per code-table reply
  std::uint32_t serverVersion = 1;
  // How "nothing newer" is said to a headline request: an empty headline list
  // instead of a server text.
  bool emptyHeadlineList = false;
  // The first packet of a news text carries its variant, its news type and
  // the start of the article's title, not the article's id.
  bool bareNewsTextHead = false;
  // Further industry blocks served beyond the standard set (ids 1001 and up).
  int extraBlocks = 0;
  AccountBook accounts = AccountBook::demo();
  // The operator's account prefix (up to 4 characters) the terminal puts in
  // front of the user name; the login then carries the prefixed name throughout.
  std::string accountPrefix;
  FaultScript faults;
  // Instruments (by code) whose pushed last price goes to the log, for tests
  // that act near the market.
  std::vector<std::string> loggedQuotes;
  // Pushed quotes a test shapes at run time (--quote-control FILE); none when empty.
  std::shared_ptr<QuoteControl> quoteControl;
  // Chart data requests go to the log (kind and code): a test sees which
  // chart of which instrument the terminal opened; so do real-time
  // subscriptions (their codes): what the terminal watches.
  bool logRequests = false;
  // Called on a builder thread before it makes an instrument's data (tests hold it there).
  std::function<void(const Instrument&)> beforeInstrumentData;
  // Receives one line per event; never a password.
  std::function<void(const std::string&)> log;
};

}  // namespace quoteserver
