// The rules the order-entry panels share, as pure functions: short names,
// the open/close and hedge choices, the price spin by ticks, the throttle of
// the openable-volume query, the fast-order panel's key items, the bounded
// caption helpers, and the keyboard navigation of the four entry areas
// (which control a key moves the focus to, or what it does). Texts are UTF-8
// unless a comment says GBK.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "trade/TradeSession.h"
#include "tradeui/OrderPricing.h"

namespace tradeui {

// ---- Contract entry.

// A short name (letter case ignored) gives its contract code; none: empty.
std::string ExpandShortName(const std::vector<ShortContractName>& names, const std::string& text);
// The hedge combos carry a third item "套利" for stock-index and bond futures.
bool HasArbitrageHedge(const std::string& code);
// Hedge combo index -> the hedge character ('1' speculation, '3' hedge, '2' arbitrage).
char HedgeCharOf(int index);
int HedgeIndexOf(char hedge);

// ---- The open/close choices of the standard panel.
struct OffsetChoice {
  const char* text;
  char offset;
  std::uint32_t panelRgb;  // 0xRRGGBB
  bool buyEnabled;
  bool sellEnabled;
  bool queryShown;
  std::uint32_t itemRgb;
};
inline constexpr OffsetChoice kOffsetChoices[5] = {
    {"1.开仓", '0', 0xFFFFFF, true, true, true, 0x000000},  {"2.平今", '3', 0xDFECFC, true, true, false, 0x0000FF},
    {"3.平仓", '1', 0xECE9D8, true, true, false, 0xD200D2}, {"4.买开", '0', 0xFFFFFF, true, false, true, 0xFF0000},
    {"5.卖开", '0', 0xFFFFFF, false, true, true, 0x008000},
};
// Three items, or five with the grab-price mode of the install's Trading.ini.
int OffsetChoiceCount(int grapPriceMode);

// ---- Price spin: one tick up (+1) or down (-1) from p, on the tick grid,
// never below one tick. Nothing (nullopt) for a tick that is not above 0.
std::optional<double> StepPrice(double p, double tick, int direction);
// The spin's start when the field holds no number: the word's price for
// 最新价, 涨停价 and 跌停价 (the previous close when 0); otherwise one tick
// beside the book so that the first step lands on ask 1 (up) or bid 1 (down).
double SpinStartPrice(const std::string& text, const OrderQuote& q, double tick, int direction);
// The whole spin of a price field: the new text with the decimals, or
// nullopt when the field stays as it is.
std::optional<std::string> SpinPriceText(const std::string& text, const OrderQuote& q, double tick, int decimals,
                                         int direction);

// ---- The openable-volume query's throttle: one query per contract within the
// interval when the user asks; the program's own queries always go.
class QueryThrottle {
 public:
  explicit QueryThrottle(std::uint32_t intervalMs = 10000) : interval_(intervalMs) {}
  void SetInterval(std::uint32_t ms) { interval_ = ms; }
  std::uint32_t IntervalSeconds() const { return interval_ / 1000; }
  // True when the query may go; then it is noted as the last one.
  bool Allow(std::uint32_t now, const std::string& contract, bool byUser);
  void Reset() {
    lastTick_ = 0;
    lastContract_.clear();
  }

 private:
  std::uint32_t interval_;
  std::uint32_t lastTick_ = 0;
  std::string lastContract_;
};

// ---- Fast-order panel: the combo items from the key keySlots.
// Direction "%c.买入" (slot 0), "%c.卖出" (slot 1); open/close "%c.开仓" (2),
// "%c.平今" (4), "%c.平仓" (3); a slot without key gives the bare word.
std::vector<std::string> FastDirectionItems(const std::vector<OptionShortcut>& keySlots);
std::vector<std::string> FastOffsetItems(const std::vector<OptionShortcut>& keySlots);
// The order's offset character for the open/close item (0 open, 1 close today, 2 close).
char FastOffsetOf(int item);

// ---- Caption helpers of the command strip, bounded by the destination size.
// Copies at most len bytes from src + pos (a 4-byte src: pos 2 gives " ",
// pos 4 is taken as 2); always terminated within dstSize.
void StrnCopy(char* dst, std::size_t dstSize, const char* src, std::size_t len, std::size_t pos);
// Characters first..last (1-based, inclusive) of src; the number copied.
int StrnCut(char* dst, std::size_t dstSize, const char* src, int last, int first);

// ---- Keyboard navigation.
enum class Ctl {
  kNone,
  kOther,  // another control inside the panel
  // Standard panel.
  kStdContract,
  kStdOffset,
  kStdVolume,
  kStdKind,
  kStdPrice,
  kStdBuy,
  kStdSell,
  // Keyboard panel.
  kKbdContract,
  kKbdVolume,
  kKbdKind,
  kKbdPrice,
  kKbdFunds,
  kKbdOpenable,
  kKbdSellOpen,     // 4 卖开仓
  kKbdBuyToday,     // 5 买平今
  kKbdBuyClose,     // 6 买平仓
  kKbdBuyOpen,      // 1 买开仓
  kKbdSellToday,    // 2 卖平今
  kKbdSellClose,    // 3 卖平仓
  kKbdCancelAll,    // 0 全部撤单
  kKbdQuery,        // . 查可开
  kKbdCondition,    // 8 条件单
  kKbdOtherButton,  // inside the button block
  // Quick-deal bar.
  kQdContract,
  kQdVolume,
  kQdPrice,
  kQdBuyOpen,
  kQdSellToday,
  kQdSellClose,
  kQdSellOpen,
  kQdBuyToday,
  kQdBuyClose,
  // Fast-order panel.
  kFastContract,
  kFastDirection,
  kFastOffset,
  kFastPrice,
  kFastVolume,
  kFastSend,
  kFastQuery,
  kFastLock,
};

enum class NavKey { kEnter, kUp, kDown, kLeft, kRight, kDigit, kPlus, kDot, kOther };

enum class NavAction {
  kPass,        // the key goes on to its window
  kTaken,       // swallowed, nothing else
  kFocus,       // focus -> target
  kVolumeStep,  // volume spin by step (+1 / -1)
  kPriceStep,   // price spin by step
  kChooseItem,  // the focused combo takes item `item` (with its change rules)
  kPress,       // press the button `target`
  kCancelAll,
  kCondition,
  kQuery,
};

struct NavResult {
  NavAction action = NavAction::kPass;
  Ctl target = Ctl::kNone;
  int step = 0;
  int item = 0;
  bool operator==(const NavResult&) const = default;
};

struct NavState {
  bool priceEnabled = true;    // the price field (limit order)
  bool keyboardMode = false;   // UI mode 1
  bool fastTopHidden = false;  // fast panel's left part hidden
};

// digit: 0-9 for kDigit.
NavResult NavigateStandard(Ctl focus, NavKey key, int digit, const NavState& s);
NavResult NavigateKeyboard(Ctl focus, NavKey key, int digit, const NavState& s);
NavResult NavigateQuickDeal(Ctl focus, NavKey key, int digit, const NavState& s);
NavResult NavigateFast(Ctl focus, NavKey key, int digit, const NavState& s);

// The keyboard panel's order buttons: key digit, buy flag and offset.
struct KeyboardButton {
  Ctl ctl;
  const char* caption;
  int digit;
  bool buy;
  char offset;
};
inline constexpr KeyboardButton kKeyboardButtons[6] = {
    {Ctl::kKbdSellOpen, "卖开仓", 4, false, '0'},  {Ctl::kKbdBuyToday, "买平今", 5, true, '3'},
    {Ctl::kKbdBuyClose, "买平仓", 6, true, '1'},   {Ctl::kKbdBuyOpen, "买开仓", 1, true, '0'},
    {Ctl::kKbdSellToday, "卖平今", 2, false, '3'}, {Ctl::kKbdSellClose, "卖平仓", 3, false, '1'},
};
// The quick-deal bar's buttons in their order on the bar (the focus ring).
struct QuickDealButton {
  Ctl ctl;
  const char* caption;
  bool buy;
  char offset;
  std::uint32_t firstRgb, restRgb;
};
inline constexpr QuickDealButton kQuickDealButtons[6] = {
    {Ctl::kQdBuyOpen, "买开仓", true, '0', 0xFF0000, 0xFF0000},
    {Ctl::kQdSellToday, "卖平今", false, '3', 0x008000, 0x0000FF},
    {Ctl::kQdSellClose, "卖平仓", false, '1', 0x008000, 0x008000},
    {Ctl::kQdSellOpen, "卖开仓", false, '0', 0x008000, 0xFF0000},
    {Ctl::kQdBuyToday, "买平今", true, '3', 0xFF0000, 0x0000FF},
    {Ctl::kQdBuyClose, "买平仓", true, '1', 0xFF0000, 0x008000},
};

}  // namespace tradeui
