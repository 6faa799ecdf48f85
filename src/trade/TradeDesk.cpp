/*
 * Joins the position book, the stop engine and the automatic orders of one session and carries
 * calls between them. A fired stop arrives as a StopTask, is turned into an OrderScript and joins
 * the task queue; when the queue does not take it or the order is refused, the book hears of it by
 * ticket or by order reference. The desk also sets rights and options on these parts and gathers
 * chart marks and item handles from them.
 */
#include "trade/TradeDesk.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <strings.h>

#include "market/TDataIO.h"
#include "market/TMarketData.h"
#include "platform/profile/Profile.h"
#include "trade/AutoOrderText.h"
#include "trade/PositionStops.h"
#include "trade/TradeContracts.h"
#include "trade/TradeEventHandler.h"
#include "trade/TradeLink.h"

bool IsAutomationMarketItem(std::uint32_t item) {
  const int market = static_cast<int>(item & 0xFFu);  // the handle's low byte
  const TMarketData* data = TDataIO::Market(market);
  if (data != nullptr && data->Info().type == kMarketFutures) return true;
  for (int i = 0; i < TDataIO::GetExtraCodeMarketCount(); ++i) {
    if (TDataIO::GetExtraCodeMarket(i) == market) return true;
  }
  return false;
}

// Members are built in their declaration order, which has to keep context_ before book_ and book_
// before engine_. The desk passed as *this is unfinished at that point, so calls through it from
// those constructors could reach members not yet built.
TradeDesk::TradeDesk(const TradeDeskServices& services)
    : services_(services),
      context_{services_.model, services_.log, services_.positions, services_.dataPrefix},
      book_(context_),
      engine_(book_, *this),
      automation_(services_.model, services_.log, services_.quotes, services_.taskPage, *this, services_.dataPrefix) {
  automation_.Tasks().SetStopOutcome(this);
  // No book until the login's position list: a fill pushed before it must
  // not write a position's stop file from an empty book.
  book_.ForgetPositionList();
  // Stops given up after refusals are automatic work: told on the task page.
  book_.SetStopNotice([this](const std::string& gbk) { automation_.Tasks().Tell(gbk); });
}

bool TradeDesk::OnOrderRefused(const std::string& ref, const std::string& text) {
  const bool stop = book_.StopOrderRefusedByRef(ref, text);
  automation_.Conditions().OrderRefused(ref);
  // Called to the left of ||, so the tasks hear of the refusal even when the book has claimed it;
  // with stop first the call would be skipped.
  return automation_.Tasks().OnOrderRefused(ref, text) || stop;
}

// Bit 0x04 grants stops and bit 0x08 conditions, so 0x0C gives both and 0x04 stops alone. The stop
// right is held in the context and in the engine, and a change has to reach both.
void TradeDesk::SetServiceRights(std::uint8_t firstByte) {
  const bool stops = (firstByte & 0x04) != 0;
  context_.stopRight = stops;
  engine_.stopRight = stops;
  engine_.conditionRight = (firstByte & 0x08) != 0;
}

void TradeDesk::ApplyAccountOptions(const std::string& consignIni, const OrderTaskOptions& taskOptions) {
  engine_.settings = LoadStopSettings(consignIni);
  // A condition order's own stops are checked against the price the position's stops watch.
  automation_.Conditions().SetStopWatchOptions(
      StopWatchOptions{engine_.settings.stopTriggerMethodL, engine_.settings.stopTriggerMethodP});
  context_.stopExpiredDefault =
      static_cast<int>(GetPrivateProfileInt("Script", "StopExpiredDefault", 1, consignIni.c_str()));
  automation_.Tasks().SetOptions(taskOptions);
}

// Ends without a position list, as the constructor does, so a fill pushed before the next login's
// list meets the same guard.
void TradeDesk::Clear() {
  automation_.Clear();
  book_.ClearPendingStops();
  book_.ReleaseAllStops();
  book_.ForgetPositionList();
}

void TradeDesk::LogAutomationSnapshots() {
  book_.Stops().LogStopSnapshot();
  automation_.Conditions().LogSnapshot();
  automation_.Opening().LogSnapshot();
}

namespace {

using autoorder::FieldView;

// The contract is a view that need not end in a terminator, hence the length check before a
// comparison bounded by it. An empty second code is left out, since it would otherwise match an
// empty contract.
bool MarkMatches(std::string_view contract, const char* code, const char* secondCode) {
  auto equal = [&](const char* wanted) {
    const std::size_t n = std::strlen(wanted);
    return n == contract.size() && strncasecmp(contract.data(), wanted, n) == 0;
  };
  return equal(code) || (secondCode[0] != 0 && equal(secondCode));
}

// x 1000 plus 0.1, cut to an integer.
std::int32_t MarkPrice(double price) { return static_cast<std::int32_t>(price * 1000 + 0.1); }

}  // namespace

// On the login page the link supplies the marks; otherwise they come from the book and the
// session's orders, and matches beyond the given room are dropped.
ChartMarkCounts TradeDesk::GetChartTradeMarks(const char* code, const char* secondCode, PositionMark* positions,
                                              int positionRoom, OrderMark* orders, int orderRoom) {
  ChartMarkCounts counts;
  if (code == nullptr) return counts;
  if (secondCode == nullptr) secondCode = "";
  if (services_.model.page == tradepage::kLogin) {
    services_.link.CopyPositionsAndOrders(code, secondCode, positions, positionRoom, &counts.positions, orders,
                                          orderRoom, &counts.orders);
    return counts;
  }
  for (const InvestorPosition_Lite& e : book_.Entries()) {
    if (counts.positions >= positionRoom) break;
    const CContractInfo* info = book_.ContractOf(e);
    if (info == nullptr || !MarkMatches(FieldView(e.contract), code, secondCode)) continue;
    PositionMark& m = positions[counts.positions++];
    m = PositionMark{};
    // Copies the mark field's full width, so the source field must be at least that wide.
    std::memcpy(m.Code, e.contract, sizeof m.Code);
    m.Direction = e.direction == tradecode::kLong ? '0' : '1';
    m.DateKind = static_cast<char>(e.kind);
    m.Volume = e.volume;
    // The 0.1 added in MarkPrice keeps a product just below a whole number from losing one: 3512.4
    // becomes 3512400 even if the multiplication gives 3512399.9999.
    m.Price = MarkPrice(e.avgOpenPrice);
    m.Multiplier = info->VolumeMultiple;
  }
  for (const CKaloOrderField& o : services_.model.orders) {
    if (counts.orders >= orderRoom) break;
    if (!IsOrderCancellable(o) || !MarkMatches(FieldView(o.InstrumentID), code, secondCode)) continue;
    OrderMark& m = orders[counts.orders++];
    m = OrderMark{};
    std::memcpy(m.Exchange, o.ExchangeID, sizeof m.Exchange);
    std::memcpy(m.Code, o.InstrumentID, sizeof m.Code);
    // atoi needs a terminated string, which a view does not promise, hence the copy; a reference
    // padded with leading blanks, "  1234", gives 1234.
    m.OrderRef = std::atoi(std::string(FieldView(o.OrderRef)).c_str());
    m.Direction = static_cast<char>(o.Direction & 0x7F);
    m.Offset = o.OffsetFlag;
    m.Volume = o.Volume;
    m.Traded = o.TradedVolume;
    m.Price = MarkPrice(o.Price);
  }
  return counts;
}

// One handle per entry in book order; several entries on one item repeat it.
std::vector<std::uint32_t> TradeDesk::PositionItems() const {
  std::vector<std::uint32_t> items;
  for (const InvestorPosition_Lite& e : book_.Entries()) items.push_back(e.item);
  return items;
}

std::vector<std::uint32_t> TradeDesk::ConditionOrderItems() const {
  std::vector<std::uint32_t> items;
  for (const ConditionOrder& o : automation_.Conditions().Orders()) items.push_back(o.Item);
  return items;
}

bool TradeDesk::IsAutomationMarket(std::uint32_t item) { return services_.isAutomationMarket(item); }

void TradeDesk::SendLinkQuote(std::uint32_t item, const STKREAL& real) { services_.link.SendQuote(item, real); }

bool TradeDesk::TaskQueueEmpty() { return automation_.Tasks().IsEmpty(); }

namespace {

// Fields not set here stay zero from the initialiser. The ticket goes along so that the task's
// outcome can be matched to the stop that fired.
OrderScript StopScript(const StopTask& task) {
  OrderScript s{};
  autoorder::SetField(s.Contract, task.contract);
  autoorder::SetField(s.Description, task.text);
  s.Direction = task.direction;
  s.OffsetFlag = task.offset;
  s.HedgeFlag = task.hedge;
  s.Volume = task.volume;
  s.PriceMode = static_cast<std::uint8_t>(task.priceMode);
  s.Kind = static_cast<std::uint8_t>(TaskKind::kStop);
  s.Price = task.priceField;
  s.TimeOut = task.timeOut;
  s.StopTicket = task.ticket;
  return s;
}

}  // namespace

bool TradeDesk::StopTaskPriceable(const StopTask& task, const STKREAL& real) {
  return automation_.Tasks().CanPrice(StopScript(task), real);
}

// Ticket 0 marks a task with no stop to hand back, so the book is not told when Add fails.
void TradeDesk::QueueStopTask(const StopTask& task) {
  const OrderScript s = StopScript(task);
  // Without room in the queue the fired stop comes back at once.
  if (automation_.Tasks().Add(s) < 0 && task.ticket != 0) book_.StopOrderRefused(task.ticket, {});
}

void TradeDesk::StartOrderTasks() { automation_.Tasks().StartOrderTasks(); }

void TradeDesk::RunOrderTasks() { automation_.Tasks().RunOrderTasks(); }

bool TradeDesk::FirePriceConditions(std::uint32_t item, const STKREAL& real, const STKSNAP& history,
                                    std::uint32_t divisor) {
  // The engine has looked up the history and divisor already.
  return automation_.Conditions().CheckPriceConditions(item, real, history, divisor);
}

// A null pointer and an empty stop set both count as no stop. The automation asks this through its
// panel when it reports whether automatic orders exist.
bool TradeDesk::AnyPositionStop() const {
  return std::any_of(book_.Entries().begin(), book_.Entries().end(),
                     [](const InvestorPosition_Lite& e) { return e.stops != nullptr && !e.stops->Empty(); });
}
