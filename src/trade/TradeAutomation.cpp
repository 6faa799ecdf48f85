/*
 * Ties the opening orders, the task queue and the condition orders of one session together and
 * hands each outside event to the parts it concerns. Trading days come in as text and go on as
 * numbers, "20240614" as 20240614. Besides the three parts it keeps the panel, which it asks for
 * position stops.
 */
#include "trade/TradeAutomation.h"

#include <cstdlib>

#include "trade/AutoOrderText.h"

TradeAutomation::TradeAutomation(TradeSessionModel& model, const TradeEventLog& log, const AutoOrderQuotes& quotes,
                                 OrderTaskPage& page, AutoOrderPanel& panel, const std::string& dataPrefix)
    : panel_(panel),
      opening_(model, log, panel, dataPrefix),
      tasks_(model, log, quotes, page, opening_, dataPrefix),
      conditions_(model, log, quotes, panel, tasks_, dataPrefix) {
  // Set after construction because the two need each other: conditions_ already takes tasks_ in
  // its constructor.
  tasks_.SetConditionOutcome(&conditions_);
}

void TradeAutomation::LoadConditionOrders(const std::string& tradingDay) {
  conditions_.LoadConditionOrders(std::atoi(tradingDay.c_str()));
}

void TradeAutomation::TradingDayMoved(const std::string& tradingDay) {
  tasks_.EndOldDayTasks();
  conditions_.EndDayOrders(std::atoi(tradingDay.c_str()));
}

bool TradeAutomation::HasAutoOrders() const {
  return conditions_.HasActiveOrders() || opening_.HasOpeningOrders() || panel_.AnyPositionStop();
}

void TradeAutomation::OnTaskOrderStatus(const CKaloOrderField* entry) {
  if (entry == nullptr) return;
  conditions_.OrderPushed(autoorder::FieldView(entry->OrderRef));
  tasks_.OnTaskOrderStatus(*entry);
}

void TradeAutomation::PeriodicWork() {
  tasks_.CheckTaskTimeouts();
  conditions_.FireTimedConditionOrders();
}

void TradeAutomation::Clear() {
  conditions_.RemoveAll();
  tasks_.RemoveAll();
}
