/*
 * Turns selected positions or traded opening orders into order tasks, and picks the message texts
 * and chart decision that go with them. PositionTasks and OrderTasksFor filter their input, reduce
 * each entry to a side, a closing offset and volumes, and pass these to Append, which expands one
 * quick action into one or two tasks built by Task. The side handed down is the one already held;
 * only Task flips it.
 */
#include "tradeui/OrderActions.h"

#include <cstring>

#include "platform/text/GbkCodec.h"
#include "trade/AutoOrderText.h"
#include "tradeui/OrderListRows.h"

namespace tradeui {

namespace {

using autoorder::GbkFormat;
using platform::GBK;

// A panel-action task: everything zero but what the action sets, so it is
// priced at the opposite price plus the option's ticks and waits the
// option's time-out.
OrderScript Task(const char* contract, const char* format, bool longOrBuy, char hedge, char offset, int volume) {
  OrderScript t{};
  const std::string code(autoorder::FieldView(contract, 8));
  autoorder::SetField(t.Contract, code);
  autoorder::SetField(t.Description, GbkFormat(format, code.c_str(), GBK(longOrBuy ? "买" : "卖").c_str(),
                                               GBK(ListHedgeShortName(hedge)).c_str()));
  // longOrBuy is the side held, so the order takes the opposite one: a long (true) gives '1',
  // sell, both for closing it and for opening against it.
  t.Direction = longOrBuy ? '1' : '0';
  t.OffsetFlag = offset;
  t.HedgeFlag = hedge;
  t.Volume = volume;
  return t;
}

// closeable counts the units free to close, whole the full holding. Close and close-all differ
// only in the description.
void Append(std::vector<OrderScript>& out, QuickAction action, const char* contract, bool longOrBuy, char hedge,
            char closeOffset, int closeable, int whole) {
  switch (action) {
    case QuickAction::kClose:
      out.push_back(Task(contract, "对 %s(%s,%s) 快捷平仓", longOrBuy, hedge, closeOffset, closeable));
      return;
    case QuickAction::kCloseAll:
      out.push_back(Task(contract, "对 %s(%s,%s) 执行全部平仓", longOrBuy, hedge, closeOffset, closeable));
      return;
    case QuickAction::kReverse: {
      out.push_back(Task(contract, "对 %s(%s,%s) 快捷反手（平仓）", longOrBuy, hedge, closeOffset, closeable));
      OrderScript open = Task(contract, "对 %s(%s,%s) 快捷反手（反向开仓）", longOrBuy, hedge, '0', closeable);
      // Ties the opening to the task just before it, so the pair must stay adjacent and in this
      // order. A long of 3 becomes sell 3 to close, then sell 3 to open, ending short 3.
      open.DependsOnPrevious = 1;
      out.push_back(open);
      return;
    }
    case QuickAction::kLock:
      out.push_back(Task(contract, "对 %s(%s,%s) 快捷锁仓", longOrBuy, hedge, '0', whole));
      return;
  }
}

}  // namespace

QuickTasks PositionTasks(QuickAction action, const std::vector<InvestorPosition_Lite>& book,
                         const std::vector<int>& selected) {
  QuickTasks out;
  for (int i : selected) {
    if (i < 0 || i >= static_cast<int>(book.size())) continue;
    const InvestorPosition_Lite& e = book[static_cast<std::size_t>(i)];
    if (e.direction != '2' && e.direction != '3') continue;
    const bool isLong = e.direction == '2';
    const char closeOffset = e.kind == positionkind::kToday ? '3' : '1';
    // Locking opens new units, so frozen ones do not matter: it uses the whole volume and leaves
    // the frozen sum alone.
    if (action == QuickAction::kLock) {
      if (e.volume > 0) Append(out.tasks, action, e.contract, isLong, e.hedge, closeOffset, 0, e.volume);
      continue;
    }
    // With volume 5 and 2 frozen, the task closes 3 and the sum grows by 2. With 5 frozen there is
    // no task, yet the sum still shows why.
    const int closeable = e.volume - e.frozenVolume;
    if (closeable > 0) Append(out.tasks, action, e.contract, isLong, e.hedge, closeOffset, closeable, e.volume);
    out.frozen += e.frozenVolume;
  }
  return out;
}

std::vector<OrderScript> OrderTasksFor(QuickAction action, const std::vector<CKaloOrderField>& orders,
                                       const std::vector<int>& selected,
                                       const std::function<bool(const CKaloOrderField&)>& closeToday) {
  std::vector<OrderScript> out;
  for (int i : selected) {
    if (i < 0 || i >= static_cast<int>(orders.size())) continue;
    const CKaloOrderField& o = orders[static_cast<std::size_t>(i)];
    // An order for 10 cancelled after 4 traded still opened 4 units, so it counts, with 4 as its
    // volume.
    const bool traded = o.Status == '0' || (o.Status == '5' && o.TradedVolume > 0);
    if (o.OffsetFlag != '0' || !traded) continue;
    const bool buy = tradecode::DirectionOf(o.Direction) == '0';
    // An unset closeToday is tested first, since calling an empty std::function throws; it then
    // means the plain close '1'.
    const char closeOffset = closeToday && closeToday(o) ? '3' : '1';
    Append(out, action, o.InstrumentID, buy, o.HedgeFlag, closeOffset, o.TradedVolume, o.TradedVolume);
  }
  return out;
}

const char* NoPositionSelectedText(QuickAction action) {
  switch (action) {
    case QuickAction::kReverse:
      return "请先选中需要反手的合约。按住 Ctrl 键可进行多选。  ";
    case QuickAction::kLock:
      return "请先选中需要锁仓的合约。按住 Ctrl 键可进行多选。  ";
    default:
      return "请先选中需要平仓的合约。按住 Ctrl 键可进行多选。  ";
  }
}

const char* NoOrderSelectedText(QuickAction action) {
  switch (action) {
    case QuickAction::kReverse:
      return "请先选中需要反手的“已成交开仓委托”。按住 Ctrl 键可进行多选。  ";
    case QuickAction::kLock:
      return "请先选中需要锁仓的“已成交开仓委托”。按住 Ctrl 键可进行多选。  ";
    default:
      return "请先选中需要平仓的“已成交开仓委托”。按住 Ctrl 键可进行多选。  ";
  }
}

std::string CancelOutcomeText(int notCancellable, int cancelledOrMarked) {
  if (notCancellable == 0) return {};
  return cancelledOrMarked > 0 ? "部分委托撤单失败，委托号为空或处于不可撤状态。  "
                               : "撤单失败，委托号为空或处于不可撤状态。  ";
}

ChartOrder OrderFromChartChoice(int offsetChoice, bool buyEnabled, bool sellEnabled) {
  switch (offsetChoice) {
    case 1:
    case 2:
      // With both buttons enabled the choice does not settle a side, so no order follows.
      if (buyEnabled && sellEnabled) return ChartOrder::kNone;
      if (buyEnabled) return ChartOrder::kBuy;
      return ChartOrder::kSell;
    case 3:
      return ChartOrder::kBuy;
    case 4:
      return ChartOrder::kSell;
    default:
      return ChartOrder::kNone;
  }
}

}  // namespace tradeui
