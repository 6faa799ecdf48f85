/*
 * Turns the library's fixed-width texts into terminated ones, builds paths inside an account's
 * folder and keeps the contract list in a file while it arrives. During a login
 * AppendContractRecord is called once per contract, and ReadContractFile then takes the whole list
 * back and removes the file. The count kept by the caller ties the two together: a lost or partial
 * write shows up as a wrong length. Sorting is a separate step on the table read back.
 */
#include "trade/TradeFiles.h"

#include <algorithm>
#include <cstring>
#include <tuple>

#include "platform/files/FileApi.h"

void CopyFieldText(char* dst, std::size_t dstSize, const char* src, std::size_t srcWidth) {
  if (dstSize == 0) return;
  // One byte is kept for the NUL: 9 bytes without a NUL going into a 9-byte field give 8
  // characters and the terminator.
  const std::size_t limit = std::min(dstSize - 1, srcWidth);
  std::size_t n = 0;
  while (n < limit && src[n] != 0) ++n;
  std::memcpy(dst, src, n);
  // Clears the whole rest of the field, so no older text stays behind the NUL.
  std::memset(dst + n, 0, dstSize - n);
}

void ConvertTradeRecord(Trade_Lite& out, const TradeReplyRecord& in) {
  std::memset(&out, 0, sizeof out);
  CopyFieldText(out.InstrumentID, sizeof out.InstrumentID, in.InstrumentID, sizeof in.InstrumentID);
  out.Direction = in.Direction;
  out.OffsetFlag = in.OffsetFlag;
  out.HedgeFlag = in.HedgeFlag;
  CopyFieldText(out.OrderRef, sizeof out.OrderRef, in.OrderRef, sizeof in.OrderRef);
  CopyFieldText(out.OrderSysID, sizeof out.OrderSysID, in.OrderSysID, sizeof in.OrderSysID);
  CopyFieldText(out.TradeID, sizeof out.TradeID, in.TradeID, sizeof in.TradeID);
  CopyFieldText(out.TradeTime, sizeof out.TradeTime, in.TradeTime, sizeof in.TradeTime);
  out.Price = in.Price;
  out.Volume = in.Volume;
}

bool IsSafeNameComponent(std::string_view name) {
  if (name.empty() || name == "." || name.find("..") != std::string_view::npos) return false;
  return std::none_of(name.begin(), name.end(), [](char c) {
    // As an unsigned value a byte from 0x80 up, as in GBK text, is not mistaken for a control
    // byte.
    const auto b = static_cast<unsigned char>(c);
    return c == '/' || c == '\\' || c == ':' || b < 0x20;
  });
}

std::string AccountFilePath(const std::string& dataPrefix, std::string_view investor, std::string_view file) {
  if (!IsSafeNameComponent(investor)) return {};
  std::string path = dataPrefix;
  path.append(investor).append("/").append(file);
  return path;
}

bool ContractItemLess(const CContractInfo& a, const CContractInfo& b) {
  // The lowest byte weighs most, so this is not numeric order: 0x00090001 comes before 0x00010002.
  auto key = [](std::uint32_t item) { return std::make_tuple(item & 0xFF, (item >> 8) & 0xFF, item >> 16); };
  return key(a.Item) < key(b.Item);
}

void SortContractTable(std::vector<CContractInfo>& table) {
  // Stable, so contracts with equal handles keep their order of arrival.
  std::stable_sort(table.begin(), table.end(), ContractItemLess);
}

bool AppendContractRecord(const std::string& path, const CContractInfo& record, bool first) {
  using platform::OpenDisposition;
  const auto fd = platform::OpenFile(path, platform::kFileWrite,
                                     first ? OpenDisposition::kCreateAlways : OpenDisposition::kOpenAlways);
  if (fd == platform::kNoFile) return false;
  // Writing starts at the end of the file, so records line up behind each other.
  const bool ok = platform::Seek(fd, 0, 2) >= 0 && platform::WriteAll(fd, &record, sizeof record) == sizeof record;
  platform::CloseFileHandle(fd);
  return ok;
}

ContractFileResult ReadContractFile(const std::string& path, int count, std::vector<CContractInfo>& out) {
  out.clear();
  const auto fd = platform::OpenFile(path, platform::kFileRead, platform::OpenDisposition::kOpenExisting);
  if (fd == platform::kNoFile) {
    platform::DeleteFilePath(path);
    return ContractFileResult::kCannotOpen;
  }
  ContractFileResult result = ContractFileResult::kOk;
  const std::int64_t expected = static_cast<std::int64_t>(count) * static_cast<std::int64_t>(sizeof(CContractInfo));
  // Checked before the table is sized, so a wrong count or a damaged file allocates nothing.
  if (count < 0 || platform::FileSize(fd) != expected) {
    result = ContractFileResult::kWrongLength;
  } else {
    out.resize(static_cast<std::size_t>(count));
    if (platform::ReadAll(fd, out.data(), static_cast<std::size_t>(expected)) != expected) {
      out.clear();
      result = ContractFileResult::kShortRead;
    }
    // The table can end up shorter than count, even empty, which the caller has to test.
    std::erase_if(out, [](const CContractInfo& c) { return c.InstrumentID[0] == 0; });
  }
  platform::CloseFileHandle(fd);
  platform::DeleteFilePath(path);
  return result;
}
