// DEALLIST.SET: any bytes as the account's condition-order file. The orders
// loaded must be sound ones, and every way an order fires (by price, at the
// opening, at a time, by hand) goes through the task runner to the broker
// library's order entry, which traps on an order no sound file could make.
#include <cstdint>

#include "TradeFuzzHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tradefuzz::Session s;
  if (!s.Put("DEALLIST.SET", data, size)) return 0;
  ConditionOrders& conditions = s.automation.Conditions();
  conditions.LoadConditionOrders(20230901);
  for (const ConditionOrder& o : conditions.Orders()) {
    if (!IsSaneConditionRecord(o)) __builtin_trap();
  }
  for (double last : {3000.0, 3700.0, 70000.0}) {
    s.SetQuote(last, last - 1, last + 1);
    for (const CContractInfo& c : s.model.contracts) conditions.CheckPriceConditions(c.Item, s.quotes.quote);
    s.RunTasks();
  }
  for (const char* exchange : {"SHFE", "CZCE", "CFFEX"}) conditions.FireOpenConditionOrders(exchange);
  conditions.FireTimedConditionOrders();
  s.RunTasks();
  while (!conditions.Orders().empty()) {
    const std::size_t before = conditions.Orders().size();
    conditions.FireConditionOrder(0, nullptr);  // by hand
    if (conditions.Orders().size() == before) conditions.Orders().erase(conditions.Orders().begin());
  }
  s.RunTasks();
  return 0;
}
