/*
 * Decides what the order-entry panels do with typed text, price spins, repeated queries and
 * navigation keys, without touching a control itself. A price spin runs through SpinPriceText,
 * which takes the typed number or a start from SpinStartPrice, moves it with StepPrice and formats
 * the result. The Navigate functions map the focused control, the key and the panel state to a
 * NavResult that the caller carries out. Only QueryThrottle keeps state between calls: the time
 * and contract of the last query it let through.
 */
#include "tradeui/OrderEntryRules.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "controls/PlainNumbers.h"

namespace tradeui {
namespace {

// strnlen bounds the read, so a field filled to its last byte needs no terminator.
std::string Field(const char* text, std::size_t size) { return std::string(text, strnlen(text, size)); }

// value may be written even when the result is false, so callers must not rely on it then.
bool NumberAbove(const std::string& text, double floor, double* value) {
  return controls::ParsePlainDecimal(text, value) && *value > floor;
}

NavResult Focus(Ctl c) { return {NavAction::kFocus, c}; }
constexpr NavResult kPass{};
constexpr NavResult kTaken{NavAction::kTaken};

}  // namespace

std::string ExpandShortName(const std::vector<ShortContractName>& names, const std::string& text) {
  // An empty text would otherwise have to be compared with unused entries, whose names are empty
  // too.
  if (text.empty() || text.size() > 31) return {};
  for (const ShortContractName& n : names) {
    const std::string name = Field(n.Name, sizeof n.Name);
    if (!name.empty() && strcasecmp(name.c_str(), text.c_str()) == 0) return Field(n.Contract, sizeof n.Contract);
  }
  return {};
}

bool HasArbitrageHedge(const std::string& code) {
  return code.rfind("IF", 0) == 0 || code.rfind("if", 0) == 0 || code.rfind("TF", 0) == 0 || code.rfind("tf", 0) == 0;
}

char HedgeCharOf(int index) { return index == 1 ? '3' : index == 2 ? '2' : '1'; }
// The inverse of HedgeCharOf: indexes 0, 1, 2 pair with '1', '3', '2'. Both fall back to the first
// item, so a change to one needs the same change in the other.
int HedgeIndexOf(char hedge) { return hedge == '3' ? 1 : hedge == '2' ? 2 : 0; }

int OffsetChoiceCount(int grapPriceMode) { return grapPriceMode == 1 ? 5 : 3; }

std::optional<double> StepPrice(double p, double tick, int direction) {
  // Written as !(tick > 0) so that NaN is refused along with zero and negative ticks.
  if (!(tick > 0) || !std::isfinite(tick)) return std::nullopt;
  // Counts whole ticks and multiplies back, which puts the result on the grid: 100.1 with tick 0.2
  // gives 501.5, cut to 501, so 100.2. The 1e-6 keeps a quotient such as 500.9999999 from losing a
  // whole tick.
  if (direction > 0) return std::trunc((p + tick) / tick + 1e-6) * tick;
  // The lower bound is one tick: stepping down from 0.2 with tick 0.2 computes 0 and returns 0.2.
  return std::max(tick, std::trunc((p - tick) / tick + 1e-6) * tick);
}

double SpinStartPrice(const std::string& text, const OrderQuote& q, double tick, int direction) {
  const int word = PriceWordIndex(text);
  // Word indexes from 2 up name a fixed price: 2 the last, 3 the upper limit, the rest the lower
  // limit. The step that follows then moves one tick away from that price.
  if (word >= 2) {
    const double v = word == 2 ? q.last : word == 3 ? q.limitUp : q.limitDown;
    return v != 0 ? v : q.prevClose;
  }
  if (q.ask1 == 0 && q.bid1 == 0) return 0;
  // With ask 1 at 3500 and tick 1 the start is 3499, so the step up shows 3500. If one side of the
  // book is empty, the other side's price stands in.
  if (direction > 0) return (q.ask1 != 0 ? q.ask1 : q.bid1) - tick;
  return (q.bid1 != 0 ? q.bid1 : q.ask1) + tick;
}

std::optional<std::string> SpinPriceText(const std::string& text, const OrderQuote& q, double tick, int decimals,
                                         int direction) {
  // A tick of 0 would divide the grid away: the field stays.
  if (!(tick > 0) || !std::isfinite(tick)) return std::nullopt;
  double p = 0;
  // A typed number wins. Otherwise p is overwritten, including whatever a failed parse left in it.
  if (!NumberAbove(text, 0.0001, &p)) p = SpinStartPrice(text, q, tick, direction);
  // Catches the start price of 0 that an empty book gives: the field then stays as it is.
  if (!(p > 0.0001)) return std::nullopt;
  const std::optional<double> next = StepPrice(p, tick, direction);
  if (!next) return std::nullopt;
  char out[64];
  // The small addition stops a value stored just under a half from rounding down: 2.675 to two
  // decimals would print 2.67, with it 2.68. The clamp bounds the precision handed to the format.
  std::snprintf(out, sizeof out, "%.*f", std::clamp(decimals, 0, 8), *next + 0.00001);
  return std::string(out);
}

bool QueryThrottle::Allow(std::uint32_t now, const std::string& contract, bool byUser) {
  // The unsigned difference stays right when the tick counter wraps. With an interval of 10000 and
  // a last query at 5000, the same contract is refused at 14999 and let through at 15000. A
  // refusal leaves the noted time alone, so repeated clicks do not extend the wait.
  if (byUser && lastTick_ != 0 && now - lastTick_ < interval_ && contract == lastContract_) return false;
  // 0 means that no query has been noted, so a real tick of 0 is stored as 1. Program queries are
  // noted too and hold back a user's query that follows.
  lastTick_ = now == 0 ? 1 : now;
  lastContract_ = contract.substr(0, 31);
  return true;
}

namespace {

std::string SlotItem(const std::vector<OptionShortcut>& keySlots, int slot, const char* word) {
  for (const OptionShortcut& s : keySlots) {
    if (s.Slot != slot) continue;
    // The first entry for the slot decides; one without a key ends the search and gives the bare
    // word.
    if (s.Key == 0) break;
    return std::string(1, s.Key) + "." + word;
  }
  return word;
}

}  // namespace

std::vector<std::string> FastDirectionItems(const std::vector<OptionShortcut>& keySlots) {
  return {SlotItem(keySlots, 0, "买入"), SlotItem(keySlots, 1, "卖出")};
}

std::vector<std::string> FastOffsetItems(const std::vector<OptionShortcut>& keySlots) {
  // The item order is 开仓, 平今, 平仓, which is why slot 4 comes before slot 3. FastOffsetOf decodes
  // the item by this position, so the two must change together.
  return {SlotItem(keySlots, 2, "开仓"), SlotItem(keySlots, 4, "平今"), SlotItem(keySlots, 3, "平仓")};
}

char FastOffsetOf(int item) { return item == 0 ? '0' : item == 2 ? '1' : '3'; }

// dst must not overlap src: dst is cleared before src is measured, and memcpy does not allow
// overlap.
void StrnCopy(char* dst, std::size_t dstSize, const char* src, std::size_t len, std::size_t pos) {
  if (dstSize == 0) return;
  dst[0] = '\0';
  if (src == nullptr) return;
  const std::size_t n = std::strlen(src);
  if (n == 4 && pos == 4) pos = 2;
  // Runs after the line above, so a 4-byte source ends up here for pos 4 as well as pos 2. Since
  // src may now be the blank, its length is measured again below.
  if (n == 4 && pos == 2) src = " ", pos = 0;
  // A pos beyond the end leaves nothing to copy; the test comes before the subtraction because
  // unsigned values would wrap.
  const std::size_t available = pos <= std::strlen(src) ? std::strlen(src) - pos : 0;
  const std::size_t count = std::min({len, available, dstSize - 1});
  if (count > 0) std::memcpy(dst, src + pos, count);
  dst[count] = '\0';
}

int StrnCut(char* dst, std::size_t dstSize, const char* src, int last, int first) {
  if (dstSize == 0) return 0;
  dst[0] = '\0';
  if (src == nullptr || first > last || first < 1) return 0;
  const int n = static_cast<int>(std::strlen(src));
  int count = 0;
  // "abcdef" with first 2 and last 4 gives "bcd" and returns 3. With a dstSize of 3 it stops at
  // "bc" and returns 2, keeping room for the terminator.
  for (int i = first - 1; i < last && i < n && count + 1 < static_cast<int>(dstSize); ++i) dst[count++] = src[i];
  dst[count] = '\0';
  return count;
}

// ---- Navigation.

NavResult NavigateStandard(Ctl f, NavKey key, int digit, const NavState& s) {
  // A disabled price field must never get the focus, so the walk skips it in both directions: down
  // from the kind to the buy button, up from the buy button to the kind.
  const Ctl priceOrBuy = s.priceEnabled ? Ctl::kStdPrice : Ctl::kStdBuy;
  const Ctl priceOrKind = s.priceEnabled ? Ctl::kStdPrice : Ctl::kStdKind;
  switch (key) {
    case NavKey::kEnter:
    case NavKey::kDown:
      switch (f) {
        case Ctl::kStdContract:
          return Focus(Ctl::kStdOffset);
        case Ctl::kStdOffset:
          return Focus(Ctl::kStdVolume);
        case Ctl::kStdVolume:
          return Focus(Ctl::kStdKind);
        case Ctl::kStdKind:
          return Focus(priceOrBuy);
        case Ctl::kStdPrice:
          return Focus(Ctl::kStdBuy);
        case Ctl::kStdBuy:
          // Enter goes on to the button itself, while Down moves along to the sell button.
          return key == NavKey::kEnter ? kPass : Focus(Ctl::kStdSell);
        default:
          return key == NavKey::kEnter ? kPass : kTaken;
      }
    case NavKey::kUp:
      switch (f) {
        case Ctl::kStdOffset:
          return Focus(Ctl::kStdContract);
        case Ctl::kStdVolume:
          return Focus(Ctl::kStdOffset);
        case Ctl::kStdKind:
          return Focus(Ctl::kStdVolume);
        case Ctl::kStdPrice:
          return Focus(Ctl::kStdKind);
        case Ctl::kStdBuy:
          return Focus(priceOrKind);
        case Ctl::kStdSell:
          return Focus(Ctl::kStdBuy);
        default:
          return kTaken;
      }
    case NavKey::kLeft:
    case NavKey::kRight: {
      const int step = key == NavKey::kRight ? 1 : -1;
      if (f == Ctl::kStdVolume) return {NavAction::kVolumeStep, f, step};
      if (f == Ctl::kStdPrice) return {NavAction::kPriceStep, f, step};
      return kTaken;
    }
    case NavKey::kDigit:
      // Digits count from 1 and items from 0, so key 2 chooses item 1.
      if (f == Ctl::kStdOffset && digit >= 1 && digit <= 3) return {NavAction::kChooseItem, f, 0, digit - 1};
      if (f == Ctl::kStdKind && digit == 1) return {NavAction::kChooseItem, f, 0, 0};
      if (f == Ctl::kStdKind && digit == 3) return kTaken;
      // On the two buttons 1 stands for buy and 3 for sell. Only the digit of the other button
      // moves the focus; the rest are passed on.
      if (f == Ctl::kStdSell && digit == 1) return Focus(Ctl::kStdBuy);
      if (f == Ctl::kStdBuy && digit == 3) return Focus(Ctl::kStdSell);
      return kPass;
    default:
      return kPass;
  }
}

namespace {

// Relies on the order of the Ctl enumerators: the button block must stay contiguous between these
// two.
bool InButtons(Ctl f) { return f >= Ctl::kKbdSellOpen && f <= Ctl::kKbdOtherButton; }

}  // namespace

NavResult NavigateKeyboard(Ctl f, NavKey key, int digit, const NavState& s) {
  const Ctl priceOrKind = s.priceEnabled ? Ctl::kKbdPrice : Ctl::kKbdKind;
  switch (key) {
    case NavKey::kEnter:
    case NavKey::kDown:
      switch (f) {
        case Ctl::kKbdContract:
          return Focus(Ctl::kKbdVolume);
        case Ctl::kKbdVolume:
          return Focus(priceOrKind);
        case Ctl::kKbdKind:
          return Focus(s.priceEnabled ? Ctl::kKbdPrice : Ctl::kKbdQuery);
        case Ctl::kKbdPrice:
          return Focus(Ctl::kKbdQuery);
        case Ctl::kKbdFunds:
        case Ctl::kKbdOpenable:
          return key == NavKey::kEnter ? Focus(Ctl::kKbdContract) : kTaken;
        default:
          break;
      }
      // The first switch covers the entry fields. On the buttons Enter is passed on, so only Down
      // reaches the second switch, which walks down the columns of the block.
      if (key == NavKey::kEnter) return kPass;
      switch (f) {
        case Ctl::kKbdSellOpen:
          return Focus(Ctl::kKbdBuyOpen);
        case Ctl::kKbdBuyToday:
          return Focus(Ctl::kKbdSellToday);
        case Ctl::kKbdBuyClose:
          return Focus(Ctl::kKbdSellClose);
        case Ctl::kKbdBuyOpen:
          return Focus(Ctl::kKbdCancelAll);
        case Ctl::kKbdSellToday:
        case Ctl::kKbdSellClose:
          return Focus(Ctl::kKbdQuery);
        default:
          return kTaken;
      }
    case NavKey::kUp:
      switch (f) {
        case Ctl::kKbdVolume:
          return Focus(Ctl::kKbdContract);
        case Ctl::kKbdPrice:
        case Ctl::kKbdKind:
          return Focus(Ctl::kKbdVolume);
        case Ctl::kKbdFunds:
        case Ctl::kKbdOpenable:
          return Focus(Ctl::kKbdContract);
        case Ctl::kKbdSellOpen:
        case Ctl::kKbdBuyToday:
        case Ctl::kKbdBuyClose:
          return Focus(priceOrKind);
        case Ctl::kKbdBuyOpen:
          return Focus(Ctl::kKbdSellOpen);
        case Ctl::kKbdSellToday:
          return Focus(Ctl::kKbdBuyToday);
        case Ctl::kKbdSellClose:
          return Focus(Ctl::kKbdBuyClose);
        case Ctl::kKbdCancelAll:
          return Focus(Ctl::kKbdBuyOpen);
        case Ctl::kKbdQuery:
          return Focus(Ctl::kKbdSellToday);
        default:
          return kTaken;
      }
    case NavKey::kLeft:
    case NavKey::kRight: {
      const bool right = key == NavKey::kRight;
      if (f == Ctl::kKbdContract) return kPass;
      if (f == Ctl::kKbdVolume) return {NavAction::kVolumeStep, f, right ? 1 : -1};
      if (f == Ctl::kKbdPrice) return {NavAction::kPriceStep, f, right ? 1 : -1};
      // The buttons as they lie on the block, laid out like a numeric pad: 4 5 6, then 1 2 3, then
      // 0 and the dot. Left and Right move within a row and are swallowed at its ends.
      static constexpr Ctl rows[3][3] = {{Ctl::kKbdSellOpen, Ctl::kKbdBuyToday, Ctl::kKbdBuyClose},
                                         {Ctl::kKbdBuyOpen, Ctl::kKbdSellToday, Ctl::kKbdSellClose},
                                         {Ctl::kKbdCancelAll, Ctl::kKbdQuery, Ctl::kNone}};
      for (const auto& row : rows)
        for (int i = 0; i < 3; ++i) {
          if (row[i] != f) continue;
          const int j = right ? i + 1 : i - 1;
          if (j >= 0 && j < 3 && row[j] != Ctl::kNone) return Focus(row[j]);
        }
      return kTaken;
    }
    case NavKey::kDigit:
      if (f == Ctl::kKbdKind && digit == 1) return {NavAction::kChooseItem, f, 0, 0};
      if (f == Ctl::kKbdKind && digit == 3) return kTaken;
      // Digits act as commands only while the focus is inside the block; in a field they must
      // remain typed text.
      if (!s.keyboardMode || !InButtons(f)) return kPass;
      if (digit == 0) return {NavAction::kCancelAll};
      if (digit == 8) return {NavAction::kCondition};
      // Digits 1 to 6 are looked up in the button table, so 5 presses 买平今. 7 and 9 have no entry
      // and are passed on.
      for (const KeyboardButton& b : kKeyboardButtons)
        if (b.digit == digit) return {NavAction::kPress, b.ctl};
      return kPass;
    case NavKey::kDot:
      return s.keyboardMode && InButtons(f) ? NavResult{NavAction::kQuery} : kPass;
    case NavKey::kPlus:
      if (!s.keyboardMode) return kPass;
      // Plus toggles between the two halves: from the block to the contract field, from elsewhere
      // to the query button.
      return Focus(InButtons(f) ? Ctl::kKbdContract : Ctl::kKbdQuery);
    default:
      return kPass;
  }
}

namespace {

constexpr Ctl kQuickRing[9] = {Ctl::kQdContract, Ctl::kQdVolume,    Ctl::kQdPrice,
                               Ctl::kQdBuyOpen,  Ctl::kQdSellToday, Ctl::kQdSellClose,
                               Ctl::kQdSellOpen, Ctl::kQdBuyToday,  Ctl::kQdBuyClose};

// Depends on the six quick-deal buttons being contiguous in Ctl.
bool QuickButton(Ctl f) { return f >= Ctl::kQdBuyOpen && f <= Ctl::kQdBuyClose; }

}  // namespace

NavResult NavigateQuickDeal(Ctl f, NavKey key, int digit, const NavState& s) {
  switch (key) {
    case NavKey::kEnter:
      if (f == Ctl::kQdContract) return Focus(Ctl::kQdVolume);
      if (f == Ctl::kQdVolume) return Focus(s.priceEnabled ? Ctl::kQdPrice : Ctl::kQdBuyOpen);
      if (f == Ctl::kQdPrice) return Focus(Ctl::kQdBuyOpen);
      return kPass;
    case NavKey::kLeft:
    case NavKey::kRight: {
      const int dir = key == NavKey::kRight ? 1 : -1;
      const auto at = std::find(std::begin(kQuickRing), std::end(kQuickRing), f);
      if (at == std::end(kQuickRing)) return kTaken;
      // Steps past a disabled price field: Right from the volume then lands on 买开仓. The walk does
      // not wrap, so at either end the key is swallowed.
      for (int i = static_cast<int>(at - std::begin(kQuickRing)) + dir; i >= 0 && i < 9; i += dir) {
        if (kQuickRing[i] == Ctl::kQdPrice && !s.priceEnabled) continue;
        return Focus(kQuickRing[i]);
      }
      return kTaken;
    }
    case NavKey::kUp:
    case NavKey::kDown: {
      const int step = key == NavKey::kUp ? 1 : -1;
      if (f == Ctl::kQdVolume) return {NavAction::kVolumeStep, f, step};
      if (f == Ctl::kQdPrice) return {NavAction::kPriceStep, f, step};
      if (f == Ctl::kQdContract) return kPass;
      return kTaken;
    }
    case NavKey::kDigit:
      // kQuickDealButtons holds the buttons in ring order, so digit 4 focuses 卖开仓. It moves the
      // focus and presses nothing.
      if (QuickButton(f) && digit >= 1 && digit <= 6) return Focus(kQuickDealButtons[digit - 1].ctl);
      return kPass;
    default:
      return kPass;
  }
}

NavResult NavigateFast(Ctl f, NavKey key, int digit, const NavState& s) {
  static constexpr Ctl ring[7] = {Ctl::kFastContract, Ctl::kFastDirection, Ctl::kFastOffset, Ctl::kFastPrice,
                                  Ctl::kFastVolume,   Ctl::kFastSend,      Ctl::kFastQuery};
  const auto at = std::find(std::begin(ring), std::end(ring), f);
  // -1 marks a control outside the ring, such as the lock button; the range tests below then pass
  // its key on.
  const int i = at == std::end(ring) ? -1 : static_cast<int>(at - std::begin(ring));
  switch (key) {
    case NavKey::kEnter:
      // Enter stops advancing at the send button (index 5), which receives the key itself. Right
      // still goes on from there to the query button.
      return i >= 0 && i <= 4 ? Focus(ring[i + 1]) : kPass;
    case NavKey::kRight:
      return i >= 0 && i <= 5 ? Focus(ring[i + 1]) : kPass;
    case NavKey::kLeft:
      // With the left part hidden the send button cannot be the neighbour, so the focus goes to
      // the lock button instead.
      if (f == Ctl::kFastQuery) return Focus(s.fastTopHidden ? Ctl::kFastLock : Ctl::kFastSend);
      return i >= 1 && i <= 5 ? Focus(ring[i - 1]) : kPass;
    case NavKey::kUp:
    case NavKey::kDown: {
      const int step = key == NavKey::kUp ? 1 : -1;
      if (f == Ctl::kFastVolume) return {NavAction::kVolumeStep, f, step};
      if (f == Ctl::kFastPrice) return {NavAction::kPriceStep, f, step};
      return kPass;
    }
    default:
      (void)digit;
      return kPass;
  }
}

}  // namespace tradeui
