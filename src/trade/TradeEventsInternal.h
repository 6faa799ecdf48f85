// Helpers shared by the trade event handler's source files; not for other callers.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/windows/WinTypes.h"
#include "trade/TradeFiles.h"
#include "trade/TradeRecords.h"
#include "trade/TradeSession.h"

namespace tradeevent_detail {

// A fixed record field as text (up to its first NUL).
template <std::size_t N>
std::string Field(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

// Fills a fixed record field, cut to fit and NUL-terminated.
template <std::size_t N>
void Put(char (&field)[N], std::string_view text) {
  CopyFieldText(field, N, text.data(), text.size());
}

// A message format with one integer (UTF-8).
std::string Format(const char* utf8, long long value);
// An amount with two decimals.
std::string FormatPrice(double value);
// The text without its blanks (order references come padded).
std::string StripBlanks(std::string_view text);
// A message box over the trading panel.
int Box(const std::string& text, const char* caption, UINT type);

// The trades list's grouping key of a row, and the merge of a trade into a
// grouped row (volumes added, the price averaged, the newest time kept).
std::string GroupKey(TradeGrouping grouping, const TradeListRow& row);
void MergeIntoRow(TradeListRow& row, const Trade_Lite& t);

}  // namespace tradeevent_detail
