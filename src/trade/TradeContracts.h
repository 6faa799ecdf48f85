// The small lists of the trade engine besides the books: products of the
// contract table, the trader's short names for contracts, the fast-order key
// slots; and the questions about contract codes the order panels ask.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "trade/TradeSession.h"

// The product part of a code: the whole code when longer than 6 characters,
// else its leading letters (characters above '9').
std::string ProductCodeOf(std::string_view code);

// The label of a contract's product (GBK, at most 7 bytes): "其它" for a code
// longer than 6 characters; else the leading letters, and when the instrument
// has a name (`name`, GBK) the letters padded to two, a blank and the name up
// to its first blank or digit.
std::string ProductLabelOf(std::string_view code, std::string_view name);

// The automatic stop distances of a product in ticks, [AutoBuyStop] and
// [AutoSellStop] of the account's Consign.ini: "stop,take,trail". Each is
// held from 0 (none; also what a negative or unreadable part gives) to
// kMaxAutoStopTicks; no trailing without a stop-loss.
inline constexpr int kMaxAutoStopTicks = 1000000;
struct AutoStopTicks {
  int stopLoss = 0;
  int takeProfit = 0;
  int trailing = 0;
};
AutoStopTicks ParseAutoStop(std::string_view text);

// Groups the sorted contract table: one entry per run of equal labels.
using InstrumentNameFn = std::function<std::string(std::uint32_t item)>;
void BuildProductList(const std::vector<CContractInfo>& table, const InstrumentNameFn& name,
                      std::vector<ContractNameList>& out);

// The first contract whose code equals `code` ignoring letter case; null when none.
const CContractInfo* FindContractInfo(const std::vector<CContractInfo>& table, std::string_view code);

// [ShortCut] "sc1", "sc2", ... = "name,contract" of the account's Consign.ini.
void LoadShortContractNames(const std::string& consignIni, std::vector<ShortContractName>& out);
void SaveShortContractNames(const std::string& consignIni, const std::vector<ShortContractName>& names);

// OptionShortcut.dat: 8-byte records back to back. A missing file gives the
// nine default slots and is written.
void LoadOptionShortcuts(const std::string& path, std::vector<OptionShortcut>& out);
bool SaveOptionShortcuts(const std::string& path, const std::vector<OptionShortcut>& slots);
// Key and number of the first record of the slot; 0 and 0 when none.
void GetOptionShortcut(const std::vector<OptionShortcut>& slots, int slot, char* key, int* number);
// Updates the first record of the slot or appends one, then saves.
bool SetOptionShortcut(const std::string& path, std::vector<OptionShortcut>& slots, int slot, char key, int number);

// An account number of 5 or more characters with all but the last four as '*'.
std::string MaskedAccount(std::string_view account);

// Order-task settings chosen by the task's kind between the account's options.
enum class OrderTaskKind { kPlain, kStop, kCondition };
struct OrderTaskOptions {
  int priceOffset = 0, priceOffsetS = 0;
  int timeOut = 0, timeOutS = 0;
  bool reInputOrder = false, reInputOrderS = false;
  int actionOnLimit = 0, actionOnLimitS = 0;
};
int TaskPriceOffset(const OrderTaskOptions& o, OrderTaskKind kind);
int TaskTimeOut(const OrderTaskOptions& o, OrderTaskKind kind);
bool TaskReInputOrder(const OrderTaskOptions& o, OrderTaskKind kind, bool taskOwnFlag);
int TaskActionOnLimit(const OrderTaskOptions& o, OrderTaskKind kind);
