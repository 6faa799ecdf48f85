/*
 * Turns the argument list into server options, or into a refusal with a reason. parse walks the
 * arguments once from left to right: a switch sets a flag, and an option with a value consumes the
 * argument after it. number and readFile serve several of the branches. The accounts file and the
 * fault script are read and parsed during the walk, so their errors come out as refusals of the
 * command line. The first error or help request ends the walk.
 */
#include "quoteserver/CommandLine.h"

#include <arpa/inet.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

namespace quoteserver {
namespace {

// The ranges and defaults quoted here are plain text, not derived from the checks in parse, so a
// change to a limit has to be made in both places.
const char kUsage[] =
    "usage: quoteserver [options]\n"
    "  --bind ADDR            listen address, dotted IPv4 (default 127.0.0.1)\n"
    "  --address-port N       address server port (default 13130, the terminal's default server list; 0 lets the "
    "kernel choose)\n"
    "  --info-port N          information port (default 13152)\n"
    "  --realtime-port N      real-time port (default 13153)\n"
    "  --seed N               seed of the synthetic market (default 1)\n"
    "  --instruments N        instruments in each futures market, up to 40000 (default: a small set)\n"
    "  --accounts FILE        accounts file: name password expiry markets news [rights-hex]\n"
    "                         (default: the demo account demo/demo)\n"
    "  --account-prefix P     the operator's prefix (up to 4 characters) logins may carry\n"
    "  --rate N               trades per instrument and minute, 1-30 (default 4)\n"
    "  --data-mb N            instrument data kept made besides what clients watch, 16-1048576\n"
    "                         megabytes (default 2048); what was used least recently is dropped\n"
    "                         and made again when asked\n"
    "  --push-ms N            real-time push interval in milliseconds (default 200)\n"
    "  --clock now|UTCSECONDS real clock, or a simulated one starting at that UTC time\n"
    "  --clock-speed N        simulated clock: N simulated seconds per real second (default 1)\n"
    "  --faults FILE          fault script (below)\n"
    "  --log-quotes CODE      log each pushed last, bid and ask price of that instrument\n"
    "  --quote-control FILE   pushed quotes shaped by lines added to FILE while the service runs:\n"
    "                         \"limit-down CODE N\": N pushes at the limit-down price with no bid,\n"
    "                         then one with the bids back two price steps above the limit\n"
    "  --log-requests         log each chart data request: its kind (trend, trend-day, bars-N,\n"
    "                         ticks, recent-ticks) and instrument code, and each real-time\n"
    "                         subscription list by code and by key (market:index ...); the\n"
    "                         headlines and notices sent and the article or notice opened\n"
    "  --compress             LZW bodies on the information port\n"
    "  --empty-headlines      say \"nothing newer\" with an empty headline list, not a server text\n"
    "  --bare-news-text       the first packet of a news text carries part of its title, not its id\n"
    "  --push-compress lzw|zlib\n"
    "  --max-body N           largest packet body, 270-8192 (default 8192)\n"
    "  --help                 this text\n"
    "\n"
    "fault script: one fault a line, '#' starts a comment:\n"
    "  <fault> [N] [port=address|info|realtime] [conn=K] [at=P]\n"
    "  port: only that listener (default all); conn: only its K-th connection (default all);\n"
    "  at: the P-th packet the service sends on the connection (default 1).\n"
    "  refuse-login          refuse every login\n"
    "  close-after N         close after N packets\n"
    "  bad-magic             packet P with a wrong magic byte\n"
    "  bad-index             packet P with its index equal to its count\n"
    "  length-8193           packet P claims a body of 8193 bytes\n"
    "  bad-body              packet P with a body that does not decompress\n"
    "  split-bytes           every write one byte\n"
    "  split-random          writes of 1 to 17 bytes\n"
    "  stall                 nothing more from packet P on\n"
    "  kick [N]              the type-52 session record before packet P, then close;\n"
    "                        with N, the record carries N instead of the session value\n"
    "                        and the connection stays up (the client must let it pass)\n"
    "  slow-notice           the slow-network notice before packet P\n"
    "  drop-reply            reply P is not sent; later ones are\n"
    "  wrong-type            reply P carries type 250\n"
    "  swap-replies          reply P goes out after the reply that follows it\n"
    "  oversize-body         reply P decompresses to more than 16384 bytes\n"
    "  ragged-push           push P ends in part of a record\n"
    "  empty-reply           reply P has a body of 0 bytes\n"
    "  mixed-compression     pushes alternate LZW and zlib from packet P on\n";

// The whole text as a number in [lo, hi]; nothing else.
template <typename T>
bool number(const std::string& text, long long lo, long long hi, T& out) {
  if (text.empty()) return false;
  std::size_t used = 0;
  long long v = 0;
  try {
    // stoll throws for text that does not start with a number and for a number beyond long long;
    // both become a plain false.
    v = std::stoll(text, &used, 10);
  } catch (...) {
    return false;
  }
  // Comparing used with the length turns down trailing characters: "12x" converts to 12 but uses 2
  // of 3. The range test comes before the cast, so lo and hi must fit T for the cast to keep the
  // value.
  if (used != text.size() || v < lo || v > hi) return false;
  out = static_cast<T>(v);
  return true;
}

bool readFile(const std::string& path, std::string& out, std::string& why) {
  std::error_code ec;
  // With an error_code, a missing path gives false instead of an exception, and a directory is
  // turned away before it is opened.
  if (!std::filesystem::is_regular_file(path, ec)) {
    why = "not a file";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    why = "cannot be read";
    return false;
  }
  std::stringstream s;
  // An empty file inserts nothing and sets failbit on s, yet str() still gives an empty string, so
  // the file counts as read.
  s << in.rdbuf();
  out = s.str();
  return true;
}

}  // namespace

const char* CommandLine::usage() { return kUsage; }

CommandLine CommandLine::parse(const std::vector<std::string>& args) {
  CommandLine c;
  c.options.addressPort = kAddressPort;
  c.options.infoPort = kInfoPort;
  c.options.realtimePort = kRealtimePort;
  // Returns a copy of c as filled so far, so options read before the error may already be set;
  // callers must look at outcome first.
  auto refuse = [&c](const std::string& why) {
    c.outcome = Outcome::Refused;
    c.error = why;
    return c;
  };
  // The options that take a value. The list must agree with the branches below: a name missing
  // here is refused as unknown, and a name without a branch would have its value swallowed without
  // effect.
  static const char* const kWithValue[] = {
      "--bind",     "--address-port", "--info-port",      "--realtime-port", "--seed",       "--instruments",
      "--rate",     "--push-ms",      "--max-body",       "--clock-speed",   "--clock",      "--push-compress",
      "--accounts", "--faults",       "--account-prefix", "--data-mb",       "--log-quotes", "--quote-control"};
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Help wins over later arguments, even wrong ones, but an error standing before it has already
    // ended the walk.
    if (arg == "--help" || arg == "-h") {
      c.outcome = Outcome::Help;
      return c;
    }
    if (arg == "--compress") {
      c.options.compressInfo = true;
      continue;
    }
    if (arg == "--log-requests") {
      c.options.logRequests = true;
      continue;
    }
    if (arg == "--empty-headlines") {
      c.options.emptyHeadlineList = true;
      continue;
    }
    if (arg == "--bare-news-text") {
      c.options.bareNewsTextHead = true;
      continue;
    }
    bool known = false;
    for (const char* k : kWithValue) known |= arg == k;
    if (!known) return refuse("unknown option " + arg);
    if (i + 1 >= args.size()) return refuse("missing value for " + arg);
    // Taking the value also moves i past it. The next argument is taken whatever it looks like: in
    // "--seed --compress" the second word is the value, and number refuses it.
    const std::string& value = args[++i];
    auto bad = [&](const std::string& what) {
      return refuse("bad value for " + arg + ": " + value + " (" + what + ")");
    };
    if (arg == "--bind") {
      in_addr addr{};
      // inet_pton gives 1 only for a full dotted address, so host names are refused. The converted
      // form is dropped and the text kept.
      if (::inet_pton(AF_INET, value.c_str(), &addr) != 1) return bad("not a dotted IPv4 address");
      c.options.bindAddress = value;
    } else if (arg == "--address-port") {
      if (!number(value, 0, 65535, c.options.addressPort)) return bad("a port is 0-65535");
    } else if (arg == "--info-port") {
      if (!number(value, 0, 65535, c.options.infoPort)) return bad("a port is 0-65535");
    } else if (arg == "--realtime-port") {
      if (!number(value, 0, 65535, c.options.realtimePort)) return bad("a port is 0-65535");
    } else if (arg == "--seed") {
      // number works in long long, so the largest seed is 2^63 - 1.
      if (!number(value, 0, std::numeric_limits<long long>::max(), c.options.seed)) return bad("a whole number");
    } else if (arg == "--instruments") {
      if (!number(value, 0, 40000, c.options.futuresInstruments)) return bad("0-40000");
    } else if (arg == "--rate") {
      if (!number(value, 1, 30, c.options.ticksPerMinute)) return bad("1-30 trades a minute");
    } else if (arg == "--data-mb") {
      std::size_t mb = 0;
      if (!number(value, 16, 1048576, mb)) return bad("16-1048576 megabytes");
      // Megabytes to bytes: 2048 becomes 2147483648.
      c.options.instrumentDataBytes = mb << 20;
    } else if (arg == "--push-ms") {
      if (!number(value, 1, 3600000, c.options.pushIntervalMs)) return bad("1-3600000 milliseconds");
    } else if (arg == "--max-body") {
      // The lower bound comes from kMinBody, while the message spells out its number, so the two
      // must be kept in step.
      if (!number(value, static_cast<long long>(kMinBody), 8192, c.options.maxBody))
        return bad("270-8192 bytes: a packet must hold one whole record");
    } else if (arg == "--clock-speed") {
      if (!number(value, 1, 1000000, c.clockSpeed)) return bad("1-1000000");
    } else if (arg == "--clock") {
      if (value != "now") {
        std::int64_t seconds = 0;
        // The upper limit is the last second of the year 9999, which still fits 64 bits once
        // turned into milliseconds. The word "now" skips this step and stores nothing.
        if (!number(value, 0, 253402300799LL, seconds)) return bad("now, or UTC seconds since 1970");
        c.options.simulatedStartMs = seconds * 1000;
      }
    } else if (arg == "--push-compress") {
      if (value == "lzw")
        c.options.pushCompression = PushCompression::Lzw;
      else if (value == "zlib")
        c.options.pushCompression = PushCompression::Zlib;
      else
        return bad("lzw or zlib");
    } else if (arg == "--account-prefix") {
      if (value.empty() || value.size() > 4) return bad("1-4 characters");
      c.options.accountPrefix = value;
    } else if (arg == "--accounts") {
      std::string text, why;
      if (!readFile(value, text, why)) return refuse("accounts file " + value + ": " + why);
      auto book = AccountBook::parse(text, &why);
      if (!book) return refuse("accounts file " + value + ": " + why);
      // A file of nothing but blank lines and comments parses without error, so an empty book is
      // caught separately.
      if (book->size() == 0) return refuse("accounts file " + value + ": no accounts");
      c.options.accounts = *book;
    } else if (arg == "--quote-control") {
      // The path is handed on as given, without the readFile step that the accounts and fault
      // files go through.
      c.options.quoteControl = std::make_shared<QuoteControl>(value);
    } else if (arg == "--log-quotes") {
      // Adds to a list, so the option may be repeated to log several instruments, where a repeated
      // --seed keeps the last value.
      c.options.loggedQuotes.push_back(value);
    } else if (arg == "--faults") {
      std::string text, why;
      if (!readFile(value, text, why)) return refuse("fault script " + value + ": " + why);
      auto script = FaultScript::parse(text, &why);
      if (!script) return refuse("fault script " + value + ": " + why);
      c.options.faults = *script;
    }
  }
  // Reached only when every argument was accepted; outcome still has its initial value.
  return c;
}

}  // namespace quoteserver
