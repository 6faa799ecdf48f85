// Pending.dat: any bytes as the account's kept opening-trigger orders. Only
// kept orders may join the order book, and sending them (all, then by
// exchange) reaches the broker library's order entry only with orders a
// sound file could hold; the file written back loads the same orders.
#include <cstdint>
#include <cstring>

#include "TradeFuzzHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tradefuzz::Session s;
  if (!s.Put("Pending.dat", data, size)) return 0;
  OpeningOrders& opening = s.automation.Opening();
  opening.LoadOpeningOrders();
  for (const CKaloOrderField& o : s.model.orders) {
    if (o.Status != tradecode::kOpeningTrigger || o.Volume < 1) __builtin_trap();
  }
  const std::size_t loaded = s.model.orders.size();
  opening.SaveOpeningOrders();
  opening.LoadOpeningOrders();
  if (s.model.orders.size() != loaded) __builtin_trap();
  if (!s.model.orders.empty()) s.model.orders.front().SubStatus = '1';  // marked for cancel
  opening.DropCancelledOpeningOrders();
  opening.SendOpeningOrders("SHFE");
  opening.SendOpeningOrders("");
  if (opening.HasOpeningOrders()) __builtin_trap();  // the library took every order
  return 0;
}
