// Conversions of library records and the per-account files of this layer:
// the trade record conversion, Contract.dat, and the check that keeps an
// investor id or contract code from steering a file name out of its folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "trade/TradeRecords.h"

// Copies a text field of `srcWidth` bytes into one of `dstSize` bytes: stops
// at the source's NUL or its width, whichever comes first, and always ends
// the destination with a NUL. A library text without a terminator is so cut
// at its field instead of running into the next one.
void CopyFieldText(char* dst, std::size_t dstSize, const char* src, std::size_t srcWidth);

// The engine's trade record from the library's; every text is terminated.
void ConvertTradeRecord(Trade_Lite& out, const TradeReplyRecord& in);

// True when the text may name a folder or file: not empty, no "/" or "\",
// no "..", no control bytes.
bool IsSafeNameComponent(std::string_view name);

// "<prefix><investor>/<file>"; empty when the investor id is not a safe name.
std::string AccountFilePath(const std::string& dataPrefix, std::string_view investor, std::string_view file);

// Orders the contract table by instrument handle: market, class, code index.
bool ContractItemLess(const CContractInfo& a, const CContractInfo& b);
void SortContractTable(std::vector<CContractInfo>& table);

// Contract.dat: one 72-byte record per contract in arrival order, no header.
// The first record creates the file anew, the others are appended. False when
// the file cannot be opened or the write is short.
bool AppendContractRecord(const std::string& path, const CContractInfo& record, bool first);

enum class ContractFileResult { kOk, kCannotOpen, kWrongLength, kShortRead };
// Reads the whole file, which must be exactly count x 72 bytes, and deletes it
// in every case. A record without a contract code is no contract: it is left
// out of the table (an order for it would carry no code).
ContractFileResult ReadContractFile(const std::string& path, int count, std::vector<CContractInfo>& out);
