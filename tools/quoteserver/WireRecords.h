// The fixed records the server sends, each written field by field from the
// protocol's tables.
#pragma once

#include <cstdint>
#include <vector>

#include "quoteserver/ByteWriter.h"
#include "quoteserver/MarketTypes.h"
#include "quoteserver/Quote.h"

namespace quoteserver {

struct WireRecords {
  static constexpr std::size_t kNameSize = 32;
  static constexpr std::size_t kBarSize = 40;
  static constexpr std::size_t kTickSize = 20;
  static constexpr std::size_t kPushSize = 120;

  // STKNAME: market, class, code[7], name[9], divisor, volume unit, decimals, 0, code index, 0[2].
  static void name(ByteWriter& w, const Instrument& inst);
  // KLineBar: time, close, open, high, low, volume, amount, settlement, 8 zero bytes.
  static void bar(ByteWriter& w, const Bar& b);
  // STKTICK: time, price, volume, amount, direction, 3 zero bytes.
  static void tick(ByteWriter& w, const Tick& t);
  // An 8-byte NUL-terminated code field.
  static void code(ByteWriter& w, const std::string& code) { w.fixedGbk(code, 8); }
  // The full-quote push record.
  static void fullQuote(ByteWriter& w, const Instrument& inst, const Quote& q);
  // The server-clock push record: market 0, minute of the day in UTC, empty code.
  static void serverClock(ByteWriter& w, int minuteOfDayUtc);
  // A news flash: low byte N + 1.
  static void newsFlash(ByteWriter& w, int marketCount, int newsType, std::uint32_t id, std::uint32_t packed,
                        const std::string& titleUtf8);
  // The notice that instant messages wait: low byte N + 2, no data.
  static void messageNotice(ByteWriter& w, int marketCount);
  // The static block of the day (+4, 32 bytes) for one instrument: low byte N + 3.
  static void quotePatch(ByteWriter& w, int marketCount, const Instrument& inst, const Quote& q);
  // High, low, last, volume, amount, current volume and three u16 values: low byte N + 5.
  static void partialUpdate(ByteWriter& w, int marketCount, const Instrument& inst, const Quote& q);
  // A 108-byte trading advice whose first word is its sort key: +2 is 10000 + code index.
  static void advice(ByteWriter& w, const Instrument& inst, std::uint32_t key, const std::string& textUtf8);
};

}  // namespace quoteserver
