// Live quote records: how one pushed quote changes an instrument's STKREAL and
// STKSNAP, the change flags that tell the windows what moved, the ring of
// quote events the main window reads, and the server clock that drives the
// market clocks. Process-wide state; GUI thread only.
#pragma once

#include <cstdint>

#include "market/MarketRecords.h"
#include "market/STKPTR.h"
#include "platform/windows/WinTypes.h"

class TMarketData;

// Change flags of a quote event.
enum RealChangeFlag : std::uint32_t {
  kChangedLast = 0x1,
  kChangedCurrentVolume = 0x2,
  kChangedBid1 = 0x8,
  kChangedAsk1 = 0x10,
  kChangedBid1Volume = 0x20,
  kChangedAsk1Volume = 0x40,
  kChangedVolume = 0x80,
  kTraded = 0x100,
  kTradeOuter = 0x200,  // at or above the ask
  kTradeInner = 0x400,  // at or below the bid
  kStaticPatched = 0x800,
  kChangedBidDepth = 0x1000,
  kChangedAskDepth = 0x2000,
  kChangedBidDepthVolume = 0x4000,
  kChangedAskDepthVolume = 0x8000,
};

#pragma pack(push, 1)
struct RealEvent {
  STKPTR instrument;
  std::uint32_t flags;
};
#pragma pack(pop)
static_assert(sizeof(RealEvent) == 8);

// The last 1024 quote events. Quote events are sent, not posted, so the main
// window is done with an entry long before its slot comes round again.
class RealEventRing {
 public:
  static constexpr int kSlots = 1024;
  RealEvent* Add(const STKPTR& instrument, std::uint32_t flags);
  int NextIndex() const { return next_; }
  const RealEvent& Slot(int i) const { return slots_[i]; }
  void Reset() { next_ = 0; }

 private:
  RealEvent slots_[kSlots] = {};
  int next_ = 0;
};
RealEventRing& RealEvents();

// Volumes are compared as whole numbers (both truncated toward zero).
// The whole units of a wire volume, truncated toward zero. The wire may carry
// any bit pattern: NaN counts as 0 and magnitudes from 2^62 up are held there.
inline std::int64_t WholeVolume(float v) {
  constexpr float kLimit = 4611686018427387904.0f;  // 2^62
  if (!(v == v)) return 0;
  if (v >= kLimit) return std::int64_t{1} << 62;
  if (v <= -kLimit) return -(std::int64_t{1} << 62);
  return static_cast<std::int64_t>(v);
}
inline bool VolumeDiffers(float a, float b) { return WholeVolume(a) != WholeVolume(b); }

// What the quote rules need to know of the instrument beyond its records.
struct QuoteTraits {
  int marketType = 0;
  bool indexClass = false;
  bool hideDepth = false;        // book levels 2-5 are not for this user
  std::uint32_t changeTime = 0;  // the stamp for STKREAL::changeTime (bits 0-16)
};

// Side of a trade at newLast given the book before it (old) and the pushed
// book (fresh): kTradeOuter, kTradeInner or 0.
std::uint32_t TradeSide(std::uint32_t oldBid1, std::uint32_t oldAsk1, std::uint32_t freshBid1, std::uint32_t freshAsk1,
                        std::uint32_t newLast);
// Whether the pushed volume and last price make a trade in this market.
bool IsTrade(const STKREAL& q, std::uint32_t newLast, float newVolume, int marketType, bool indexClass);

// Sizes of the pushed record and of its kinds' fields.
inline constexpr int kRealPushSize = 120;

// Full quote record (120 bytes) applied to q and s; returns the change flags.
std::uint32_t ApplyFullQuote(STKREAL& q, STKSNAP& s, const BYTE* record, const QuoteTraits& traits);
// Partial update record applied to q and s; returns the change flags.
std::uint32_t ApplyPartialUpdate(STKREAL& q, STKSNAP& s, const BYTE* record, const QuoteTraits& traits);
// Quote patch: the static block of the day.
void ApplyQuotePatch(STKREAL& q, const BYTE* record);

// The server clock as the pushed records set it.
struct ServerClockState {
  DWORD lastTick = 0;  // tick of the last clock record that changed the time; 0 none yet
  bool lateEvening = false;
};
ServerClockState& ServerClock();

// Applies a server minute of the day (UTC) to the process-wide current time and
// to every market clock. False when it changes nothing (the same minute again).
// The first minute after a (re)connection, and any minute after half an hour
// without one, takes its date from the last known time moved on by the
// monotonic time since (days may have passed unseen).
bool ApplyServerMinute(unsigned minuteOfDay, DWORD now, bool firstAfterConnect = false);
// Bits 0-16 of STKREAL::changeTime for a change now in the given market.
std::uint32_t QuoteStamp(const TMarketData& market, DWORD now);
