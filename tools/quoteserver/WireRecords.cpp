/*
 * Serialises instruments, bars, ticks and push messages into fixed binary layouts by appending
 * fields to the caller's ByteWriter. Nothing is kept between calls. The order of the writes is the
 * layout, and the zero runs bring each push record to 120 bytes, so a field that grows must take
 * its bytes from the padding or the receiver's offsets shift.
 */
#include "quoteserver/WireRecords.h"

namespace quoteserver {

void WireRecords::name(ByteWriter& w, const Instrument& inst) {
  w.u8(inst.market).u8(inst.cls).fixedGbk(inst.code, 7).fixedText(inst.name, 9);
  w.u32(inst.divisor).u32(inst.volumeUnit).u8(inst.decimals).u8(0).u16(inst.index).zeros(2);
}

void WireRecords::bar(ByteWriter& w, const Bar& b) {
  w.u32(b.time).u32(b.close).u32(b.open).u32(b.high).u32(b.low).f32(b.volume).f32(b.amount).u32(b.settle).zeros(8);
}

void WireRecords::tick(ByteWriter& w, const Tick& t) {
  w.u32(t.time).u32(t.price).f32(t.volume).f32(t.amount).u8(t.direction).zeros(3);
}

// Adds up to 120 bytes: 4 of ids, 24 of totals, 40 for five bids, 40 for five asks, 8 of code and
// 4 of zeros. The code therefore starts at offset 108.
void WireRecords::fullQuote(ByteWriter& w, const Instrument& inst, const Quote& q) {
  w.u16(inst.market).u16(inst.index);
  w.u32(q.high).u32(q.low).u32(q.last).f32(q.volume).f32(q.amount).f32(q.currentVolume);
  for (int i = 0; i < 5; ++i) w.u32(q.bid[i]).f32(q.bidVolume[i]);
  for (int i = 0; i < 5; ++i) w.u32(q.ask[i]).f32(q.askVolume[i]);
  code(w, inst.code);
  w.u32(0);
}

// The 104 zero bytes span the totals and depth of fullQuote, so the empty code lands at the same
// offset 108.
void WireRecords::serverClock(ByteWriter& w, int minuteOfDayUtc) {
  w.u16(0).u16(static_cast<std::uint32_t>(minuteOfDayUtc)).zeros(104).zeros(8).u32(0);
}

void WireRecords::newsFlash(ByteWriter& w, int marketCount, int newsType, std::uint32_t id, std::uint32_t packed,
                            const std::string& titleUtf8) {
  w.u8(static_cast<std::uint32_t>(marketCount + 1)).u8(static_cast<std::uint32_t>(newsType)).u32(id).u32(packed);
  w.fixedText(titleUtf8, 110);
}

void WireRecords::messageNotice(ByteWriter& w, int marketCount) {
  w.u16(static_cast<std::uint32_t>(marketCount + 2)).zeros(118);
}

void WireRecords::quotePatch(ByteWriter& w, int marketCount, const Instrument& inst, const Quote& q) {
  w.u16(static_cast<std::uint32_t>(marketCount + 3)).u16(inst.market);
  w.u32(q.prevClose).u32(q.prevSettle).f32(q.prevInterest).u32(q.open).u32(0).u32(0).u32(q.limitUp).u32(q.limitDown);
  code(w, inst.code);
  w.zeros(76);
}

// The code starts at offset 56: 6 bytes of header, 24 of prices and volumes, 26 of zeros.
void WireRecords::partialUpdate(ByteWriter& w, int marketCount, const Instrument& inst, const Quote& q) {
  w.u16(static_cast<std::uint32_t>(marketCount + 5)).u16(inst.market).zeros(2);
  w.u32(q.high).u32(q.low).u32(q.last).f32(q.volume).f32(q.amount).f32(q.currentVolume);
  w.zeros(6).u16(0).u16(0).u16(0).zeros(14);
  code(w, inst.code);
  w.zeros(56);
}

// The key at offset 6 and the 104 text bytes form the 108-byte advice; six zeros then fill the
// record to 120.
void WireRecords::advice(ByteWriter& w, const Instrument& inst, std::uint32_t key, const std::string& textUtf8) {
  w.u8(inst.market).u8(0).u16(10000u + inst.index).zeros(2).u32(key).fixedText(textUtf8, 104).zeros(6);
}

}  // namespace quoteserver
