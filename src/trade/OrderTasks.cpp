/*
 * Runs a queue of order tasks: it prices each from the live quote, sends it, follows its status,
 * and cancels it when its time is up. RunOrderTasks hands the tasks that are free to go to
 * placeTask. Status pushes, refusals, order lists and the timer then end tasks through complete,
 * fail or erase, and run the queue again when something was released or the queue is empty. Tasks
 * are addressed by index, and an erase moves the later ones down, so a reference into tasks_ must
 * not be used after it.
 */
#include "trade/OrderTasks.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <new>

#include "platform/clock/Clock.h"
#include "platform/profile/Profile.h"
#include "platform/shell/DialogHost.h"
#include "platform/text/GbkCodec.h"
#include "platform/windows/WinMessages.h"
#include "trade/AutoOrderText.h"
#include "trade/HeldVolume.h"
#include "trade/TradeEventHandler.h"
#include "trade/TradeFiles.h"
#include "trade/TraderDll.h"

using autoorder::FieldView;
using autoorder::GbkFormat;
using platform::GBK;

namespace {

constexpr std::uint32_t kCancelGraceMs = 20000;  // a cancel that cannot be sent fails after this
// A cancel without a reply asks for the order list this long after it went
// out, and again after each unanswered ask, at most kMaxRequeries times.
constexpr std::uint32_t kSettleMs = 5000;
constexpr int kMaxRequeries = 2;

// A Kind value that is neither stop nor condition takes the options of a plain task.
OrderTaskKind optionKind(const OrderScript& task) {
  switch (static_cast<TaskKind>(task.Kind)) {
    case TaskKind::kStop:
      return OrderTaskKind::kStop;
    case TaskKind::kCondition:
      return OrderTaskKind::kCondition;
    default:
      return OrderTaskKind::kPlain;
  }
}

std::string desc(const OrderScript& task) { return std::string(FieldView(task.Description)); }
std::string ref(const OrderScript& task) { return std::string(FieldView(task.OrderRef)); }
// An order reference as a key: without the library's padding blanks, upper case.
std::string refKey(std::string_view reference) {
  // placedRefs_ and cancelledRefs_ hold keys of this form, so a reference has to pass through here
  // before it is looked up in them.
  std::string key;
  for (char c : reference)
    if (c != ' ') key += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return key;
}
bool isBuy(const OrderScript& task) { return task.Direction == tradecode::kBuy; }

const char* offsetWord(char offset) {
  if (offset == tradecode::kOpen) return "开仓";
  if (offset == tradecode::kCloseToday) return "平今";
  return "平仓";
}

}  // namespace

std::string TaskLineStamp(const SYSTEMTIME& st) {
  char text[64];
  // The remainders bound the number of digits in each field, so a damaged time still fits the
  // buffer. Nine hours, seven minutes, two seconds and 15 milliseconds read 09:07:02.015.
  std::snprintf(text, sizeof text, "<%u-%02u-%02u %02u:%02u:%02u.%03u> ", unsigned(st.wYear), unsigned(st.wMonth) % 100,
                unsigned(st.wDay) % 100, unsigned(st.wHour) % 100, unsigned(st.wMinute) % 100,
                unsigned(st.wSecond) % 100, unsigned(st.wMilliseconds) % 1000);
  return text;
}

OrderTasks::OrderTasks(TradeSessionModel& model, const TradeEventLog& log, const AutoOrderQuotes& quotes,
                       OrderTaskPage& page, OpeningOrders& openingOrders, std::string dataPrefix)
    : model_(model),
      log_(log),
      quotes_(quotes),
      page_(page),
      openingOrders_(openingOrders),
      dataPrefix_(std::move(dataPrefix)) {
  // Room for 32 tasks is taken at once. A longer queue still grows, and its tasks then move in
  // memory.
  tasks_.reserve(32);
}

// Appends without sending. The caller notes whether the queue was empty beforehand and passes that
// to StartOrAdvance; -1 means memory ran out and the queue is unchanged.
int OrderTasks::Add(const OrderScript& task) {
  try {
    tasks_.push_back(task);
  } catch (const std::bad_alloc&) {
    return -1;
  }
  return static_cast<int>(tasks_.size()) - 1;
}

// Sets the stamp that line() puts before each text. The steps that write lines call it first, so
// the lines of one step share a time.
void OrderTasks::takeTime() {
  SYSTEMTIME st{};
  GetLocalTime(&st);
  stamp_ = TaskLineStamp(st);
}

// An empty text makes a blank line without a stamp. Other texts arrive in GBK and are converted to
// UTF-8 for the page.
void OrderTasks::line(const std::string& gbk) {
  page_.AddLine(gbk.empty() ? std::string() : stamp_ + platform::GbkToUtf8(gbk));
}

void OrderTasks::logTask(const OrderScript& task, int level, const std::string& gbk) const {
  log_.TradeLogPair(3015, GbkFormat("0|%i|%i|", task.Kind, level), gbk);
}

// A line about the whole run leaves the kind field empty, where logTask writes the task's kind.
// Both use level 0 for progress, 1 for warnings and 2 for failures.
void OrderTasks::logRun(int level, const std::string& gbk) const {
  log_.TradeLogPair(3015, GbkFormat("0||%i|", level), gbk);
}

bool OrderTasks::reEnters(const OrderScript& task) const {
  return TaskReInputOrder(options_, optionKind(task), task.ReEnter != 0);
}

int OrderTasks::timeOutOption(const OrderScript& task) const { return TaskTimeOut(options_, optionKind(task)); }

int OrderTasks::find(const char* reference, bool placedOnly) const {
  const std::string_view wanted = FieldView(reference, kOrderRefSize);
  // A blank reference finds nothing; otherwise it would match a task that has not been placed yet.
  if (wanted.empty()) return -1;
  for (std::size_t i = 0; i < tasks_.size(); ++i) {
    if (placedOnly && !tasks_[i].HasPlacedOrder) continue;
    if (autoorder::EqualsNoCase(FieldView(tasks_[i].OrderRef), wanted)) return static_cast<int>(i);
  }
  return -1;
}

// The pointer goes straight into the order book and holds only until the book grows, shrinks or is
// sorted. Copy the record before a step that may do so.
const CKaloOrderField* OrderTasks::placedOrder(const OrderScript& task) const {
  if (!task.HasPlacedOrder) return nullptr;
  const std::string_view wanted = FieldView(task.OrderRef);
  for (const auto& o : model_.orders) {
    if (autoorder::EqualsNoCase(FieldView(o.OrderRef), wanted)) return &o;
  }
  return nullptr;
}

// Every task leaves the queue through here, so an open ticket is reported back to its owner.
// Tickets of accepted orders were already cleared in placeTask and cause no report.
void OrderTasks::erase(int i, bool refused, const std::string& reason) {
  OrderScript& task = tasks_[static_cast<std::size_t>(i)];
  if (task.StopTicket != 0 && stopOutcome_ != nullptr) {
    const std::uint32_t ticket = task.StopTicket;
    // The ticket is cleared before the call, so it cannot be reported a second time from within
    // it.
    task.StopTicket = 0;
    if (refused)
      stopOutcome_->StopOrderRefused(ticket, reason);
    else
      stopOutcome_->StopOrderSettled(ticket);
  }
  if (task.ConditionTicket != 0 && conditionOutcome_ != nullptr) {
    const std::uint32_t ticket = task.ConditionTicket;
    task.ConditionTicket = 0;
    conditionOutcome_->ConditionOrderSettled(ticket);
  }
  tasks_.erase(tasks_.begin() + i);
}

// Used when no order went out for lack of a price. The stop's owner hears "not sent" instead of
// "refused", and the cleared ticket keeps fail() from reporting it again.
void OrderTasks::failUnpriced(int i, const std::string& reason) {
  OrderScript& task = tasks_[static_cast<std::size_t>(i)];
  if (task.StopTicket != 0 && stopOutcome_ != nullptr) {
    const std::uint32_t ticket = task.StopTicket;
    task.StopTicket = 0;
    line(GBK("未发出平仓单，止损止盈已恢复，有报价后再次触发。"));
    stopOutcome_->StopOrderNotSent(ticket, reason);
  }
  fail(i, reason);
}

void OrderTasks::RemoveAll() {
  while (!tasks_.empty()) erase(0, false);
}

void OrderTasks::fail(int i, const std::string& reason) {
  // Tasks dropped along with this one do not count. With A, then B and C depending on it, then D,
  // a failure of A removes three tasks, leaves D at A's index and adds 1.
  ++failures_;
  // A stop task that fails before its order was accepted gives its stop back.
  erase(i, true, reason);
  // Everything that waits on the failed task goes with it, link by link:
  // a dependant of a dropped task can no more be placed than the first one.
  while (i < GetCount() && tasks_[static_cast<std::size_t>(i)].DependsOnPrevious != 0) {
    const OrderScript& next = tasks_[static_cast<std::size_t>(i)];
    line(GbkFormat("由于前一任务未能完成，[%s]已被撤销。", desc(next).c_str()));
    logTask(next, 0, desc(next));
    logTask(next, 2, GBK("因前置任务未完成而撤销"));
    erase(i, true);
  }
}

// True tells the caller to run the queue: either the next task was just released, or the queue is
// empty and the summary is due.
bool OrderTasks::complete(int i) {
  erase(i, false);
  if (i < GetCount() && tasks_[static_cast<std::size_t>(i)].DependsOnPrevious != 0) {
    tasks_[static_cast<std::size_t>(i)].DependsOnPrevious = 0;
    return true;
  }
  return tasks_.empty();
}

void OrderTasks::StartOrderTasks() {
  if (tasks_.empty()) return;
  page_.ClearLines();
  page_.SetButtonCaption("中止");
  failures_ = 0;
  if (!page_.TradingLocked()) {
    // The page is remembered before the switch, since CurrentPage would give the task page
    // afterwards.
    rememberedPage_ = page_.CurrentPage();
    page_.ShowPage(kTaskPage);
  }
  RunOrderTasks();
}

// Only a queue that was empty begins a new run with a cleared page and failure count. Otherwise
// the new task joins the run in progress and its lines stay.
void OrderTasks::StartOrAdvance(bool wasEmpty) {
  if (tasks_.empty()) return;
  if (wasEmpty)
    StartOrderTasks();
  else
    RunOrderTasks();
}

// Tells in advance whether placeTask would find the price its mode needs. The two must agree on
// which side each mode uses, so change them together.
bool OrderTasks::CanPrice(const OrderScript& task, const STKREAL& quote) const {
  const bool buy = isBuy(task);
  const std::uint32_t bid = quote.bids[0].price, ask = quote.asks[0].price;
  if (TaskActionOnLimit(options_, optionKind(task)) != 0 && (buy ? ask == 0 && bid != 0 : bid == 0 && ask != 0))
    return true;  // placed at the only side quoted
  switch (static_cast<TaskPriceMode>(task.PriceMode)) {
    case TaskPriceMode::kFixed:
      return true;
    case TaskPriceMode::kOppositeTicks:
    case TaskPriceMode::kOppositeOffset:
      return (buy ? ask : bid) != 0;
    case TaskPriceMode::kOwnSide:
      return (buy ? bid : ask) != 0;
    case TaskPriceMode::kLastOffset:
      return quote.last != 0;
    case TaskPriceMode::kLimitUp:
      return quote.limitUp != 0;
    case TaskPriceMode::kLimitDown:
      return quote.limitDown != 0;
  }
  return true;  // an unknown mode fails in the runner, as a refusal
}

void OrderTasks::RunOrderTasks() {
  takeTime();
  bool openingOrderAdded = false;
  for (int i = 0; i < GetCount();) {
    const OrderScript& task = tasks_[static_cast<std::size_t>(i)];
    // A dependent task may go once it stands first, even if its mark was not cleared, because the
    // tasks before it have then left the queue.
    if (task.Sent || task.OrderRef[0] != 0 || (task.DependsOnPrevious != 0 && i != 0)) {
      ++i;
      continue;
    }
    // True means the task stayed and the index moves on. False means it was removed, and the same
    // index now holds the next one.
    if (placeTask(i, &openingOrderAdded)) ++i;
  }
  // Converted orders were appended to the end of the book. Sorting and saving once after the loop
  // covers them all.
  if (openingOrderAdded) {
    std::stable_sort(model_.orders.begin(), model_.orders.end(), OrderRefLess);
    openingOrders_.SaveOpeningOrders();
    openingOrders_.Panel().OrdersChanged();
  }
  if (tasks_.empty()) showSummary();
}

// Places the task at i. True when the task stays in the queue at i.
bool OrderTasks::placeTask(int i, bool* openingOrderAdded) {
  OrderScript& task = tasks_[static_cast<std::size_t>(i)];
  const CContractInfo* contract = FindContractInfo(model_.contracts, FieldView(task.Contract));
  if (contract == nullptr) {
    line(GbkFormat("错误: 合约不可交易，[%s]无法完成。", desc(task).c_str()));
    logTask(task, 0, desc(task));
    logTask(task, 2, GBK("因合约不可交易而撤销"));
    fail(i);
    return false;
  }
  line("");
  line(GbkFormat("%s。", desc(task).c_str()));
  logTask(task, 0, desc(task));
  // Nothing that could become an order of no volume, or a market order by
  // accident of an unknown price mode, is ever sent.
  if (task.Volume <= 0 || task.PriceMode > static_cast<std::uint8_t>(TaskPriceMode::kLimitDown)) {
    line(GbkFormat("错误: 委托数量或价格方式无效，[%s]无法完成。", desc(task).c_str()));
    logTask(task, 2, GBK("委托数量或价格方式无效，任务失败"));
    fail(i);
    return false;
  }

  const STKREAL* q = quotes_.Quote(contract->Item);
  // Without a quote the all-zero record stands in, so the modes that need a price fail below as
  // having none.
  const STKREAL none{};
  const STKREAL& quote = q != nullptr ? *q : none;
  // A quoted 35120 with divisor 10 is 3512.0. A divisor of 0 is raised to 1, which avoids a
  // division by zero.
  const double divisor = std::max<std::uint32_t>(1, quotes_.PriceDivisor(contract->Item));
  const double bid = quote.bids[0].price / divisor;
  const double ask = quote.asks[0].price / divisor;
  const double last = quote.last / divisor;
  const bool buy = isBuy(task);
  double price = task.Price;

  // When the side a task would trade against is empty and the other is quoted, that other price is
  // used. The switch to kFixed skips the offsets below, and the task then ends at acceptance, with
  // no automatic cancel.
  if (TaskActionOnLimit(options_, optionKind(task)) != 0) {
    if (!buy && quote.bids[0].price == 0 && quote.asks[0].price != 0) {
      line(GBK("警告: 没有买盘，可能为跌停状态。使用卖一价下单（可能无法成交）。"));
      logTask(task, 1, GBK("跌停状态，使用跌停价下单"));
      price = ask;
      task.PriceMode = static_cast<std::uint8_t>(TaskPriceMode::kFixed);
      task.TimeOut = -1;
    } else if (buy && quote.asks[0].price == 0 && quote.bids[0].price != 0) {
      line(GBK("警告: 没有卖盘，可能为涨停状态。使用买一价下单（可能无法成交）。"));
      logTask(task, 1, GBK("涨停状态，使用涨停价下单"));
      price = bid;
      task.PriceMode = static_cast<std::uint8_t>(TaskPriceMode::kFixed);
      task.TimeOut = -1;
    }
  }

  const auto mode = static_cast<TaskPriceMode>(task.PriceMode);
  const bool fixed = mode == TaskPriceMode::kFixed;
  if (!fixed) {
    // The bid is needed by a sell against the opposite side and by a buy on its own side. The ask
    // is needed in the two mirrored cases.
    const bool needsBid = ((mode == TaskPriceMode::kOppositeTicks || mode == TaskPriceMode::kOppositeOffset) && !buy) ||
                          (mode == TaskPriceMode::kOwnSide && buy);
    const bool needsAsk = ((mode == TaskPriceMode::kOppositeTicks || mode == TaskPriceMode::kOppositeOffset) && buy) ||
                          (mode == TaskPriceMode::kOwnSide && !buy);
    const char* missing = nullptr;  // log word
    const char* missingLine = nullptr;
    // Nothing is sent without the price: not a refusal of the broker.
    if (needsBid && quote.bids[0].price == 0) {
      line(GBK("错误: 没有买盘，任务无法完成。"));
      logTask(task, 2, GBK("没有买盘，任务无法完成"));
      failUnpriced(i, GBK("没有买盘"));
      return false;
    }
    if (needsAsk && quote.asks[0].price == 0) {
      line(GBK("错误: 没有卖盘，任务无法完成。"));
      logTask(task, 2, GBK("没有卖盘，任务无法完成"));
      failUnpriced(i, GBK("没有卖盘"));
      return false;
    }
    if (mode == TaskPriceMode::kLastOffset && quote.last == 0) {
      missing = "价位";
      missingLine = "错误: 最新价为 0，任务无法完成。";
    } else if (mode == TaskPriceMode::kLimitUp && quote.limitUp == 0) {
      missing = "涨停价";
      missingLine = "错误: 涨停价为 0，任务无法完成。";
    } else if (mode == TaskPriceMode::kLimitDown && quote.limitDown == 0) {
      missing = "跌停价";
      missingLine = "错误: 跌停价为 0，任务无法完成。";
    }
    if (missing != nullptr) {
      logTask(task, 2, GbkFormat("%s为0，任务无法完成", GBK(missing).c_str()));
      line(GBK(missingLine));
      failUnpriced(i, GbkFormat("%s为0", GBK(missing).c_str()));
      return false;
    }
    const double tick = contract->PriceTick;
    const int ticks = TaskPriceOffset(options_, optionKind(task));
    switch (mode) {
      case TaskPriceMode::kOppositeTicks:
        // With ask 3512.0, 2 ticks and a tick of 0.2 a buy goes out at 3512.4. A sell from bid
        // 3511.8 goes out at 3511.4.
        price = buy ? ask + ticks * tick : bid - ticks * tick;
        break;
      case TaskPriceMode::kOppositeOffset:
        price = buy ? ask + task.Price : bid - task.Price;
        break;
      case TaskPriceMode::kOwnSide:
        price = buy ? bid - task.Price : ask + task.Price;
        break;
      case TaskPriceMode::kLastOffset:
        price = buy ? last + task.Price : last - task.Price;
        break;
      case TaskPriceMode::kLimitUp:
        price = quote.limitUp / divisor;
        break;
      case TaskPriceMode::kLimitDown:
        price = quote.limitDown / divisor;
        break;
      default:
        break;
    }
    // The exchange refuses every price beyond the day's limits: an offset
    // from a price at the limit would make an order that can never work.
    if (quote.limitUp != 0) price = std::min(price, quote.limitUp / divisor);
    // A limit of 0 is taken as not known and leaves the price alone. Fixed prices do not pass
    // through these two lines.
    if (quote.limitDown != 0) price = std::max(price, quote.limitDown / divisor);
  }

  if (!std::isfinite(price) || price < 0) {
    // A damaged tick or quote gave no price an order can carry.
    line(GbkFormat("错误: 委托价格无效，[%s]无法完成。", desc(task).c_str()));
    logTask(task, 2, GBK("委托价格无效，任务失败"));
    fail(i);
    return false;
  }
  const std::string code(FieldView(task.Contract));
  line(GbkFormat("自动下单: %s %s %s %i手 价格: %.3f，%s。", code.c_str(), GBK(buy ? "买入" : "卖出").c_str(),
                 GBK(offsetWord(task.OffsetFlag)).c_str(), task.Volume, price,
                 GBK(autoorder::HedgeName(task.HedgeFlag)).c_str()));
  log_.TradeLog(3011, GbkFormat("%s|%c|%c|%c|%.3f|%i|自动", code.c_str(), task.Direction, task.OffsetFlag,
                                task.HedgeFlag, price, task.Volume));

  auto& dll = TraderDll();
  char text[kOrderTextSize] = {};
  platform::GbkCopyToField(desc(task), text, sizeof text);
  // The library writes the new reference here, so the old content is wiped first.
  std::memset(task.OrderRef, 0, sizeof task.OrderRef);
  const int result = dll.OrderInsert == nullptr
                         ? -1
                         : dll.OrderInsert(code.c_str(), std::string(FieldView(contract->ExchangeID)).c_str(), price,
                                           task.Volume, task.Direction, task.OffsetFlag, task.HedgeFlag, task.OrderRef,
                                           kOrderRefSize, text, sizeof text);
  const DWORD tick = GetTickCount();
  // StartTick 0 stands for "not sent", so a tick count that happens to be 0 is stored as 1.
  task.StartTick = tick != 0 ? tick : 1;
  // The call may take a while, so the lines about its result get a fresh time.
  takeTime();

  if (result == 0) {
    task.Sent = true;
    task.OrderRef[sizeof task.OrderRef - 1] = 0;
    const std::string key = refKey(FieldView(task.OrderRef));
    if (key.empty()) {
      // Accepted, but no reference to follow it by: sending again could
      // double the order, so the task ends here and says so.
      log_.TradeLogPair(3012, "0|", "");
      line(GbkFormat("错误: 下单后未返回委托号，[%s]无法完成。", desc(task).c_str()));
      logTask(task, 2, GBK("下单后未返回委托号，任务失败"));
      if (task.StopTicket != 0 && stopOutcome_ != nullptr) {
        // The order may well be working: the stop is not given back.
        stopOutcome_->StopOrderSettled(task.StopTicket);
        // Cleared so that the erase within fail() does not report the same stop as refused.
        task.StopTicket = 0;
      }
      fail(i);
      return false;
    }
    // The key outlives the task. OnOrderRefused can thus still recognise a refusal that arrives
    // after the task ended at acceptance.
    placedRefs_.insert(key);
    NoteOrderAccepted(model_, key);
    // SettleFromOrders compares this count later, so that an order list asked for before the
    // acceptance does not make the order look lost.
    task.QueriesAtAcceptance = model_.orderQueriesSent;
    if (task.StopTicket != 0 && stopOutcome_ != nullptr) {
      stopOutcome_->StopOrderAccepted(task.StopTicket, key);
      task.StopTicket = 0;  // the book follows the order by its reference now
    }
    if (task.ConditionTicket != 0 && conditionOutcome_ != nullptr) {
      conditionOutcome_->ConditionOrderAccepted(task.ConditionTicket, key, task.QueriesAtAcceptance);
      task.ConditionTicket = 0;  // followed by its reference from here
    }
    writeStopNote(task);
    log_.TradeLogPair(3012, "0|", ref(task));
    const int option = timeOutOption(task);
    // A fixed price ends the task at acceptance whatever its time-out. For the other modes a
    // TimeOut of 5 keeps it in the queue, -1 ends it, and 0 follows the option, which ends it when
    // below 1.
    if (fixed) {
      line(GbkFormat("完成: 下单完毕，委托号-%s。", ref(task).c_str()));
    } else if (task.TimeOut < 0 || (task.TimeOut == 0 && option < 1)) {
      line(GbkFormat("完成: 下单完毕（不保证成交），委托号-%s。", ref(task).c_str()));
    } else {
      line(GbkFormat("下单完毕，委托号-%s。", ref(task).c_str()));
      return true;
    }
    erase(i, false);
    return false;
  }

  // RunOrderTasks takes a filled reference as a sign of a placed order, so nothing the library
  // wrote may remain after a refusal.
  std::memset(task.OrderRef, 0, sizeof task.OrderRef);
  text[sizeof text - 1] = 0;
  const std::string error = CutServerMessage(text);
  log_.TradeLogPair(3012, "1||", error);
  const bool automatic = task.Kind == static_cast<std::uint8_t>(TaskKind::kStop) ||
                         task.Kind == static_cast<std::uint8_t>(TaskKind::kCondition);
  const int backend = dll.GetShortNameOfTradeSystem != nullptr ? dll.GetShortNameOfTradeSystem(nullptr, 0) : 0;
  // A task from the panel fails on this refusal, whereas a stop or condition task can become an
  // opening-trigger order. A library without the name function counts as backend 0 and qualifies.
  if (automatic && backend <= 1 && IsNotOpenYetText(error)) {
    if (convertToOpeningOrder(i, *contract, price, error)) *openingOrderAdded = true;
    // The conversion removes the task whether it succeeds or not, so the answer is false either
    // way.
    return false;
  }
  line(GbkFormat(fixed ? "错误: 下单出错，任务无法完成。%s" : "错误: 任务无法完成。%s", error.c_str()));
  logTask(task, 2, error);
  fail(i, error);
  return false;
}

// Handles a refusal that arrives after the library had accepted the order. False means the
// reference was not placed by this queue, so the caller has to deal with it.
bool OrderTasks::OnOrderRefused(const std::string& reference, const std::string& text) {
  const std::string key = refKey(reference);
  if (key.empty() || placedRefs_.count(key) == 0) return false;
  takeTime();
  for (int i = 0; i < GetCount(); ++i) {
    const OrderScript& task = tasks_[static_cast<std::size_t>(i)];
    if (!task.Sent || refKey(FieldView(task.OrderRef)) != key) continue;
    const bool fixed = task.PriceMode == static_cast<std::uint8_t>(TaskPriceMode::kFixed);
    line(GbkFormat(fixed ? "错误: 下单出错，任务无法完成。%s" : "错误: 任务无法完成。%s", text.c_str()));
    logTask(task, 2, text);
    fail(i);
    // The failure may have emptied the queue or brought a waiting task to the front, so the queue
    // runs again.
    RunOrderTasks();
    return true;
  }
  // The task ended at acceptance and its page may be closed: the trader is
  // told there again, with the page brought up.
  logRun(2, GbkFormat("委托%s下单被拒绝，%s", key.c_str(), text.c_str()));
  Tell(GbkFormat("错误: 委托 %s 下单被拒绝。%s", key.c_str(), text.c_str()));
  return true;
}

// Turns a refused task into a kept order of the book under a local number. It appends without
// sorting or saving, which RunOrderTasks does after its loop.
bool OrderTasks::convertToOpeningOrder(int i, const CContractInfo& contract, double price, const std::string& text) {
  const OrderScript& task = tasks_[static_cast<std::size_t>(i)];
  CKaloOrderField o{};
  std::memcpy(o.ExchangeID, contract.ExchangeID, sizeof o.ExchangeID);
  o.ExchangeID[sizeof o.ExchangeID - 1] = 0;
  std::memcpy(o.InstrumentID, contract.InstrumentID, sizeof o.InstrumentID);
  o.InstrumentID[sizeof o.InstrumentID - 1] = 0;
  autoorder::SetField(o.Note, GBK("开盘后自动申报"));
  const unsigned number = openingOrders_.NextOpeningOrderNumber();
  std::snprintf(o.OrderRef, sizeof o.OrderRef, "%u", number);
  o.Direction = task.Direction;
  o.OffsetFlag = task.OffsetFlag;
  o.HedgeFlag = task.HedgeFlag;
  o.SubStatus = '0';
  o.Status = tradecode::kOpeningTrigger;
  // A price of exactly 0 becomes a market order, any other price a limit order.
  o.PriceKind = price != 0 ? tradecode::kLimitPrice : tradecode::kMarketPrice;
  o.Price = price;
  o.Volume = task.Volume;
  SYSTEMTIME st{};
  GetLocalTime(&st);
  std::snprintf(o.InsertTime, sizeof o.InsertTime, "%02u:%02u:%02u", unsigned(st.wHour) % 100,
                unsigned(st.wMinute) % 100, unsigned(st.wSecond) % 100);
  try {
    model_.orders.push_back(o);
  } catch (const std::bad_alloc&) {
    line(GbkFormat("错误: 下单出错。内存不足，添加开盘触发单失败。%s", text.c_str()));
    log_.TradeLog(0, GBK("2|内存不足，添加开盘触发单失败"));
    fail(i);
    return false;
  }
  if (task.PriceMode == static_cast<std::uint8_t>(TaskPriceMode::kFixed))
    line(GbkFormat("下单出错，已添加为开盘触发单。%s", text.c_str()));
  else
    line(GbkFormat("下单出错，已添加为开盘触发单 %u。%s", number, text.c_str()));
  log_.TradeLog(3008, GbkFormat("0|自动|%u|%s|%.3f|%c|%c|%c|%i", number, std::string(FieldView(o.InstrumentID)).c_str(),
                                price, o.Direction, o.OffsetFlag, o.HedgeFlag, o.Volume));
  // The task ends as settled, not refused: its stop is not given back, because the kept order now
  // stands for it.
  erase(i, false);
  return true;
}

void OrderTasks::writeStopNote(const OrderScript& task) const {
  // Only an opening task with a stop loss or take profit above 0.0001 leaves a note. A trail step
  // alone writes nothing.
  if (task.OffsetFlag != tradecode::kOpen || (task.StopLoss <= 0.0001 && task.TakeProfit <= 0.0001)) return;
  const std::string path = AccountFilePath(dataPrefix_, model_.investorId, "scriptorder.ini");
  // The library pads references with blanks; keys are kept without them, as
  // the insert-time store does, so the position book finds them by the plain number.
  std::string key;
  for (char c : FieldView(task.OrderRef))
    if (c != ' ') key += c;
  if (path.empty() || key.empty()) return;
  // The trail step stands in the middle: stop loss 3500, trail step 5 and take profit 3550 give
  // "3500.000,5.000,3550.000".
  const std::string value = GbkFormat("%.3f,%.3f,%.3f", task.StopLoss, task.TrailStep, task.TakeProfit);
  WritePrivateProfileString("Order", key.c_str(), value.c_str(), path.c_str());
}

void OrderTasks::showSummary() {
  // Without failures the page closes by itself through OnTaskButton, which asks nothing when the
  // queue is empty. After a failure the page stays up until the trader presses the button.
  if (failures_ == 0) {
    logRun(0, GBK("所有任务均已结束"));
    OnTaskButton();
    return;
  }
  page_.AddLine("");
  line(GbkFormat("所有任务均已结束，其中 %i 个任务失败。", failures_));
  logRun(1, GbkFormat("所有任务均已结束，其中%i个任务失败", failures_));
  page_.SetButtonCaption("确定");
  failures_ = 0;
}

// One button serves two purposes: with tasks in the queue it aborts them after a question, and
// with an empty queue it just closes the page.
void OrderTasks::OnTaskButton() {
  if (!tasks_.empty()) {
    if (MessageBox(TradeMessageOwner(), "中止所有的任务吗？  ", "确认", MB_YESNO) != IDYES) return;
    // This empties the queue but sends no cancels, so orders already at the broker keep working.
    RemoveAll();
    logRun(1, GBK("用户中止了所有任务"));
  }
  page_.ClearLines();
  page_.SetButtonCaption("确认");
  returnFromTaskPage();
}

void OrderTasks::Tell(const std::string& gbk) {
  takeTime();
  // The page is cleared and shown only when the queue is empty and another page is up. Otherwise
  // the text is added below the lines already there.
  if (tasks_.empty() && page_.CurrentPage() != kTaskPage) {
    page_.ClearLines();
    page_.SetButtonCaption("确认");
    if (!page_.TradingLocked()) {
      rememberedPage_ = page_.CurrentPage();
      page_.ShowPage(kTaskPage);
    }
  }
  line(gbk);
}

void OrderTasks::returnFromTaskPage() {
  if (page_.TradingLocked()) return;
  // Any remembered page other than these two is replaced by the logged-in page.
  const bool known = rememberedPage_ == tradepage::kLoggedIn || rememberedPage_ == tradepage::kPositionsPage;
  page_.ShowPage(known ? rememberedPage_ : tradepage::kLoggedIn);
}

void OrderTasks::OnTaskOrderStatus(const CKaloOrderField& entry) {
  // The search includes tasks whose order has not shown up yet, since this may be the first status
  // to arrive for it.
  const int i = find(entry.OrderRef, false);
  if (i < 0) return;
  // The book may change under the steps below (opening-trigger orders are
  // appended and sorted), so the record is used as a copy.
  const CKaloOrderField record = entry;
  OrderScript& task = tasks_[static_cast<std::size_t>(i)];
  task.HasPlacedOrder = true;
  takeTime();
  // Kept as a copy, because the steps below may wipe the task's reference or erase the task before
  // the text is used.
  const std::string orderRef = ref(task);
  // The queue runs after the switch, once this task is in its final state, since a run may place
  // or remove tasks.
  bool run = false;
  switch (record.Status) {
    case tradecode::kAllTraded:
      line(GbkFormat("委托 %s 已全部成交。", orderRef.c_str()));
      logTask(task, 0, GBK("全部成交"));
      run = complete(i);
      break;
    case tradecode::kCancelled:
      // The task asked for this cancel itself, so what is left may be traded again. Of 10 units
      // with 4 traded, 6 remain; a traded count of 12 gives 0 and one of -3 gives 10.
      if (task.CancelSent != 0) {
        // A damaged traded count never makes the task order more than it asked for.
        const int rest = HeldVolume(std::clamp<std::int64_t>(
            static_cast<std::int64_t>(task.Volume) - record.TradedVolume, 0, std::max(0, task.Volume)));
        task.Volume = rest;
        // These resets make the task look unsent, so RunOrderTasks will price it from the current
        // quote and send it again.
        std::memset(task.OrderRef, 0, sizeof task.OrderRef);
        task.HasPlacedOrder = false;
        task.Sent = false;
        task.StartTick = 0;
        task.CancelSent = 0;
        task.SettleTick = 0;
        task.Requeries = 0;
        // The order was filled while the cancel was under way, so the task is complete instead of
        // being sent with no volume.
        if (rest == 0) {
          line(GbkFormat("委托 %s 已全部成交。", orderRef.c_str()));
          logTask(task, 0, GBK("全部成交"));
          run = complete(i);
          break;
        }
        const bool again = reEnters(task);
        line(GbkFormat("委托 %s 撤单成功%s。", orderRef.c_str(), again ? "" : GBK("，任务完成").c_str()));
        logTask(task, 0, GBK("撤单成功"));
        // A task that enters again stays in the queue and needs a run to be sent. Otherwise it is
        // complete, and complete() says whether to run.
        run = again ? true : complete(i);
      } else {
        const std::string note(FieldView(record.Note));
        line(note);
        logTask(task, 2, note);
        line(GbkFormat("错误: 委托 %s 被系统撤销，[%s]无法完成。", orderRef.c_str(), desc(task).c_str()));
        logTask(task, 2, GBK("委托被系统撤销，任务失败"));
        fail(i);
        // A failure releases no dependant, since those are dropped with the task. A run is needed
        // only to show the summary of an empty queue.
        run = tasks_.empty();
      }
      break;
    case '2':
    case '4':
      line(GbkFormat("错误: 委托 %s 被系统挂起，[%s]无法完成。", orderRef.c_str(), desc(task).c_str()));
      logTask(task, 2, GBK("委托被系统挂起，任务失败"));
      fail(i);
      run = tasks_.empty();
      break;
    // Other statuses, such as working or partly filled, leave the task waiting for the next push
    // or its time-out.
    default:
      break;
  }
  if (run) RunOrderTasks();
}

bool OrderTasks::OnTaskCancelError(const char* payload) {
  if (payload == nullptr) return false;
  // The payload starts with the order reference, and the refusal text follows at a fixed offset.
  const std::string text(payload + kCancelErrorTextOffset);
  const bool filled = autoorder::ContainsText(text, "不允许撤销全部成交状态的委托单") ||
                      autoorder::ContainsText(text, "委托已全部成交，不可撤单");
  const int i = find(payload, true);
  if (i < 0) {
    // The task already ended (its fill or cancel reply came first): the
    // refusal of its automatic cancel is logged, never shown in a box.
    if (cancelledRefs_.count(refKey(FieldView(payload, kOrderRefSize))) == 0) return false;
    log_.TradeLog(3014, "1|" + text);
    return true;
  }
  takeTime();
  if (filled) {
    // The fill completes the task: at once when the book already has it,
    // else when its reply arrives.
    const CKaloOrderField* order = placedOrder(tasks_[static_cast<std::size_t>(i)]);
    if (order != nullptr && order->Status == tradecode::kAllTraded) {
      line(GbkFormat("委托 %s 已全部成交。", ref(tasks_[static_cast<std::size_t>(i)]).c_str()));
      logTask(tasks_[static_cast<std::size_t>(i)], 0, GBK("全部成交"));
      if (complete(i)) RunOrderTasks();
    }
    // The refusal counts as handled even when the book does not show the fill yet. The task then
    // stays until a status push or order list brings it.
    return true;
  }
  const OrderScript& task = tasks_[static_cast<std::size_t>(i)];
  line(GbkFormat("错误: 撤单出错，%s，[%s]无法完成。", text.c_str(), desc(task).c_str()));
  log_.TradeLog(3014, "1|" + text);
  logTask(task, 2, GbkFormat("撤单出错，%s", text.c_str()));
  fail(i);
  if (tasks_.empty()) RunOrderTasks();
  return true;
}

void OrderTasks::requery(OrderScript& task) {
  // The attempt is counted even if no query goes out, so the waiting in CheckTaskTimeouts comes to
  // an end in any case.
  ++task.Requeries;
  task.SettleTick = std::max<std::uint32_t>(GetTickCount(), 1);
  auto query = TraderDll().QueryOrder;
  if (!model_.refreshMark && query != nullptr && query(0) == 0) NoteOrderQuerySent(model_);
}

void OrderTasks::SettleFromOrders() {
  // The references first: settling one task may end, re-place or start others.
  std::vector<std::string> refs;
  for (const OrderScript& task : tasks_) {
    // The references are copied as strings, since views into tasks_ would go stale when a task is
    // erased.
    if (task.Sent && task.OrderRef[0] != 0) refs.emplace_back(FieldView(task.OrderRef));
  }
  bool ended = false;
  for (const std::string& r : refs) {
    const auto order = std::find_if(model_.orders.begin(), model_.orders.end(), [&r](const CKaloOrderField& o) {
      return autoorder::EqualsNoCase(FieldView(o.OrderRef), r);
    });
    if (order != model_.orders.end()) {
      const CKaloOrderField record = *order;
      OnTaskOrderStatus(record);
      continue;
    }
    // Accepted before this list was asked for, yet not in it: the order was
    // lost on its way (with the connection) and never reached the exchange.
    const int i = find(r.c_str(), false);
    if (i < 0) continue;
    const OrderScript& task = tasks_[static_cast<std::size_t>(i)];
    // An order seen once was not lost on its way, and a list asked for before the acceptance
    // proves nothing. In both cases the task keeps waiting.
    if (!task.Sent || task.HasPlacedOrder || !OrderListShowsOrdersAcceptedAt(model_, task.QueriesAtAcceptance))
      continue;
    takeTime();
    line(GbkFormat("错误: 委托 %s 未到达交易所，[%s]无法完成。", ref(task).c_str(), desc(task).c_str()));
    logTask(task, 2, GBK("委托未到达交易所，任务失败"));
    fail(i);
    ended = true;
  }
  if (ended) RunOrderTasks();
}

// Ends the tasks whose orders were sent, along with their dependants, without counting failures.
// Unsent tasks that do not depend on them stay, and are tried when the queue runs.
void OrderTasks::EndOldDayTasks() {
  bool ended = false;
  for (int i = 0; i < GetCount();) {
    const OrderScript& task = tasks_[static_cast<std::size_t>(i)];
    if (!task.Sent || task.OrderRef[0] == 0) {
      ++i;
      continue;
    }
    erase(i, false);
    while (i < GetCount() && tasks_[static_cast<std::size_t>(i)].DependsOnPrevious != 0) erase(i, false);
    ended = true;
  }
  if (ended) RunOrderTasks();
}

void OrderTasks::CheckTaskTimeouts() {
  takeTime();
  bool released = false;
  bool ended = false;
  auto& dll = TraderDll();
  for (int i = 0; i < GetCount();) {
    OrderScript& task = tasks_[static_cast<std::size_t>(i)];
    // Every sent task is watched, also one whose order never showed up in
    // the book: it ends after its time-out instead of waiting for ever.
    if (!task.Sent) {
      ++i;
      continue;
    }
    if (task.CancelSent != 0) {
      // The cancel's reply may be lost: the order list, asked for again,
      // settles the task; without an answer it fails in the end.
      if (GetTickCount() - task.SettleTick < kSettleMs) {
        ++i;
        continue;
      }
      if (task.Requeries < kMaxRequeries) {
        requery(task);
        ++i;
        continue;
      }
      // With 5 seconds per wait and 2 asks this is 5 * 3 = 15: the asks come after about 5 and 10
      // seconds, the failure after about 15.
      const int waited = static_cast<int>(kSettleMs / 1000 * (kMaxRequeries + 1));
      line(GbkFormat("错误: %i 秒内未能撤单。[%s]无法完成。", waited, desc(task).c_str()));
      logTask(task, 2, GbkFormat("%i秒内未能撤单，任务失败", waited));
      fail(i);
      ended = true;
      continue;
    }
    if (task.StartTick == 0) task.StartTick = 1;
    const int option = timeOutOption(task);
    // The task's own time-out wins when above 0; otherwise the option decides, read again at each
    // check.
    const int seconds = task.TimeOut > 0 ? task.TimeOut : option;
    if (task.TimeOut < 0 || (task.TimeOut == 0 && option < 1)) {
      line(GbkFormat("完成: [%s]下单完毕（不保证成交），委托号-%s。", desc(task).c_str(), ref(task).c_str()));
      logTask(task, 0, GBK("下单完毕（不保证成交）"));
      ended = true;
      erase(i, false);
      // The erase moved the next task to this index. If it was waiting on the finished one it is
      // free now, and the run after the loop places it.
      if (i < GetCount() && tasks_[static_cast<std::size_t>(i)].DependsOnPrevious != 0) {
        tasks_[static_cast<std::size_t>(i)].DependsOnPrevious = 0;
        released = true;
      }
      continue;
    }
    const std::uint32_t elapsed = GetTickCount() - task.StartTick;
    if (elapsed < static_cast<std::uint32_t>(seconds) * 1000u) {
      ++i;
      continue;
    }
    const CKaloOrderField* order = placedOrder(task);
    // The waiting time named in the failure texts is at least the 20 second grace: a time-out of 5
    // gives 20, one of 30 gives 30.
    const int late = std::max(seconds, 20);
    // Without the exchange's order number no cancel is tried. Each check warns until 20 seconds
    // after the sending, then the task fails.
    if (order != nullptr && order->OrderSysID[0] == 0) {
      if (elapsed < kCancelGraceMs) {
        line(GbkFormat("异常: %d 秒内未全部成交，但委托号为空，无法撤单。", seconds));
        logTask(task, 1, GbkFormat("%i秒内未全部成交，但委托号为空，无法撤单", seconds));
        ++i;
        continue;
      }
      line(GbkFormat("错误: 由于委托号为空，%i 秒内未能撤单。[%s]无法完成。", late, desc(task).c_str()));
      logTask(task, 2, GbkFormat("委托号为空，%i秒内未能撤单，任务失败", late));
      fail(i);
      ended = true;
      continue;
    }
    if (order != nullptr && IsOrderCancellable(*order)) {
      line(GbkFormat("%d 秒内未全部成交，撤单。", seconds));
      logTask(task, 0, GbkFormat("%d秒内未全部成交，撤单", seconds));
      log_.TradeLog(3013, GbkFormat("%s|自动", ref(task).c_str()));
      const CKaloOrderField copy = *order;
      // Noted before the call, so that a refusal of this cancel is still recognised by
      // OnTaskCancelError after the task has ended.
      cancelledRefs_.insert(refKey(FieldView(task.OrderRef)));
      NoteCancelAsked(model_, FieldView(task.OrderRef));
      const int r = dll.OrderAction != nullptr ? dll.OrderAction(&copy, GBK("自动撤单").c_str()) : -1;
      // From here a cancelled status counts as the task's own doing, and OnTaskOrderStatus works
      // out the rest instead of failing the task. The settle clock starts with it.
      task.CancelSent = 1;
      task.SettleTick = std::max<std::uint32_t>(GetTickCount(), 1);
      task.Requeries = 0;
      // An error returned at once means no reply is to be expected, so the task fails here instead
      // of waiting for one.
      if (r != 0) {
        line(GbkFormat("错误: 撤单出错 (%i)，[%s]无法完成。", r, desc(task).c_str()));
        log_.TradeLog(3014, GbkFormat("1|%i", r));
        logTask(task, 2, GbkFormat("撤单出错，%i", r));
        fail(i);
        ended = true;
        continue;
      }
      ++i;
      continue;
    }
    // The order is gone from the book or no longer cancellable: its pushes
    // may have been lost, so the order list is asked for once, which settles
    // the task when it shows the order.
    if (task.Requeries == 0) requery(task);
    // Until 20 seconds have passed since the sending, a check just warns, which gives the order
    // list time to settle the task.
    if (elapsed < kCancelGraceMs) {
      line(GbkFormat("异常: %d 秒内未全部成交，但委托不可撤销。", seconds));
      logTask(task, 1, GbkFormat("%i秒内未全部成交，但委托不可撤销", seconds));
      ++i;
      continue;
    }
    line(GbkFormat("错误: %i 秒内未能撤单。[%s]无法完成。", late, desc(task).c_str()));
    logTask(task, 2, GbkFormat("%i秒内未能撤单，任务失败", late));
    fail(i);
    ended = true;
  }
  // Failures alone need no run while tasks remain, as they free nothing. A released task has to be
  // placed, and an empty queue has to show its summary.
  if (released || (ended && tasks_.empty())) RunOrderTasks();
}
