// Small rules over the trade records that the engine and the trading panel
// share: an order's status text and whether it can still be cancelled, the
// sort orders of contracts, orders and trades, and the '|' field reader of
// the servers' reply lines. Pure functions; any thread.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "trade/TradeRecords.h"

// The order list's status text (UTF-8) of an order: its status, sub-status
// and traded volume.
std::string OrderStatusText(const CKaloOrderField& order);
// Whether the order's status and sub-status still allow a cancel or a change
// (not while a cancel is asked for, not once rejected, filled or cancelled).
bool IsOrderCancellable(const CKaloOrderField& order);

// The index of `order` in the book now, found by its reference (blanks and
// letter case ignored; kept opening-trigger orders only among themselves) or, without one, by its exchange and exchange
// order id; -1 when it has gone or carries neither. An index or reference taken before a box or dialog is stale
// afterwards: look the order up again.
int FindBookOrder(const std::vector<CKaloOrderField>& book, const CKaloOrderField& order);

// Copies the field of text up to the next '|' (or the end) into buffer,
// keeping at most size - 1 characters with the blanks at both ends dropped,
// and returns the position after the '|' (the end when there was none).
const char* NextPipeField(const char* text, char* buffer, std::size_t size);

// Minute of day of a time text "h:m..." (leading non-digits skipped).
int MinuteOfDayOfText(const char* text);
// Adds amount to the first digit of the text (nothing without a digit).
void ShiftFirstDigit(std::string& text, int amount);

// Contracts by their instrument's market, class and code index.
bool ContractQuoteItemLess(const CContractInfo& a, const CContractInfo& b);
