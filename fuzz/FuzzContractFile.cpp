// Contract.dat: any bytes as the contract list's temporary file. A file of
// the wrong length gives no table; a table read is sorted, grouped into
// products, searched by every code, and each contract gets an order task,
// priced from its tick, whose order reaches the broker library only with a
// volume, a side and a finite price.
#include <cstdint>
#include <string>

#include "TradeFuzzHarness.h"
#include "trade/TradeFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tradefuzz::Session s;
  if (size < 1 || !s.Put("Contract.dat", data + 1, size - 1)) return 0;
  const int count = data[0] % 8;  // the contracts the list announced
  std::vector<CContractInfo> table;
  const ContractFileResult result = ReadContractFile(s.AccountFile("Contract.dat"), count, table);
  // Records without a code are left out; no other record is lost.
  if (result == ContractFileResult::kOk && table.size() > static_cast<std::size_t>(count)) __builtin_trap();
  if (result != ContractFileResult::kOk) return 0;
  SortContractTable(table);
  std::vector<ContractNameList> products;
  BuildProductList(
      table, [](std::uint32_t) { return std::string(); }, products);
  for (const ContractNameList& p : products) {
    if (p.First < 0 || p.Last < p.First || p.Last >= static_cast<int>(table.size())) __builtin_trap();
  }
  s.model.contracts = table;
  for (const CContractInfo& c : table) {
    const std::string code(c.InstrumentID, strnlen(c.InstrumentID, sizeof c.InstrumentID));
    if (code.empty() || FindContractInfo(s.model.contracts, code) == nullptr) __builtin_trap();
    OrderScript task{};
    std::memcpy(task.Contract, code.data(), std::min(code.size(), sizeof task.Contract - 1));
    task.Direction = (c.VolumeMultiple & 1) != 0 ? '1' : '0';
    task.OffsetFlag = '0';
    task.HedgeFlag = '1';
    task.Volume = 1;
    task.PriceMode = static_cast<std::uint8_t>(TaskPriceMode::kOppositeTicks);
    task.TimeOut = -1;
    s.automation.Tasks().Add(task);
  }
  OrderTaskOptions options;
  options.priceOffset = 3;
  s.automation.Tasks().SetOptions(options);
  s.RunTasks();
  return 0;
}
