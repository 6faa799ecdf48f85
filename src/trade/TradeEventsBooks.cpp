// The trade event handler's books: the order, trade and position lists as
// the library sends them, the orders and trades it pushes (returns), and the
// refusals of orders and cancels.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <new>

#include "platform/clock/Clock.h"
#include "platform/profile/Profile.h"
#include "platform/shell/ShellHost.h"
#include "platform/text/GbkCodec.h"
#include "platform/windows/WinMessages.h"
#include "trade/HeldVolume.h"
#include "trade/TradeContracts.h"
#include "trade/TradeEventHandler.h"
#include "trade/TradeEventsInternal.h"
#include "trade/TradeFiles.h"
#include "trade/TraderDll.h"

using platform::GBK;
using platform::GbkToUtf8;
using namespace tradeevent_detail;

namespace {

// Keeps the session's order, trade and position books in step with what the trading library
// reports. List replies arrive one record per call and end with a null pointer; that end sorts the
// book, refills the rows and, during login or a refresh, asks for the next list: orders, then
// trades, then positions. Pushes change the same books between lists, so order records are matched
// by reference and trades by id before anything is added. A buffer from the library is freed once
// on each path, after its contents have been copied out or used. Rows hold indices into the books,
// so a sort has to be followed by a refill.
bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

// Starts with line breaks because it is appended to the broker's own refusal text in the same box.
const char* const kCloseHint =
    "\r\n\r\n\r\n解决方法：\r\n1. 如持仓数量显示不正确，请在持仓列表中点击鼠标右键，选择“刷新”；\r\n"
    "2. 对于上海期货交易所合约，今仓请使用“平今”，昨仓请使用“平仓”；\r\n"
    "3. 登录交易时，电信用户请选择电信站点，联通用户请选择联通站点。";
const char* const kTradesMemoryText = "内存不足，部分成交未能保存，程序可能无法正常运行。";

// The copy of order fields that keeps a book entry and a pushed record in step.
void CopyOrderFields(CKaloOrderField& d, const CKaloOrderField& s) {
  std::memcpy(d.OrderRef, s.OrderRef, sizeof d.OrderRef);
  std::memcpy(d.OrderSysID, s.OrderSysID, sizeof d.OrderSysID);
  std::memcpy(d.InstrumentID, s.InstrumentID, sizeof d.InstrumentID);
  d.Direction = s.Direction;
  d.OffsetFlag = s.OffsetFlag;
  d.HedgeFlag = s.HedgeFlag;
  d.Volume = s.Volume;
  d.SubStatus = s.SubStatus;
  d.Status = s.Status;
  d.EnteredTick = s.EnteredTick;
  d.TradedVolume = s.TradedVolume;
  d.Carried168 = s.Carried168;
  std::memcpy(d.Carried16, s.Carried16, sizeof d.Carried16);
  std::memcpy(d.Carried24, s.Carried24, sizeof d.Carried24);
  // Price and its kind travel together, and only when they mean something. A record with price 0
  // and a limit kind carries no price, so a book entry at 3500 keeps its 3500; price 0 with the
  // market kind is a real market order and is copied.
  if (s.Price > 0 || (s.Price == 0 && s.PriceKind == tradecode::kMarketPrice)) {
    d.Price = s.Price;
    d.PriceKind = s.PriceKind;
  }
  // From here on an empty text in the source leaves the target's text alone, so a sparse record
  // cannot wipe an exchange, time or note learned earlier.
  if (s.ExchangeID[0]) std::memcpy(d.ExchangeID, s.ExchangeID, sizeof d.ExchangeID);
  if (s.Text190[0]) std::memcpy(d.Text190, s.Text190, sizeof d.Text190);
  if (s.InsertTime[0]) std::memcpy(d.InsertTime, s.InsertTime, sizeof d.InsertTime);
  if (s.SecondTime[0]) std::memcpy(d.SecondTime, s.SecondTime, sizeof d.SecondTime);
  if (s.Note[0]) std::memcpy(d.Note, s.Note, sizeof d.Note);
  // The open volume belongs to a single fill notice, so it is cleared rather than carried into the
  // target.
  d.OpenAfterFill = 0;
}

}  // namespace

// Queues a reference until TakeOrderReply sees its push or its refusal. A blank reference is not
// queued, since no reply could be matched to it.
void NoteOrderAccepted(TradeSessionModel& model, std::string_view ref) {
  std::string key = StripBlanks(ref);
  if (!key.empty()) model.awaitingReply.push_back(std::move(key));
}

namespace {

// Both the insert and the lookup go through this key, so references that differ only in blanks or
// letter case count as the same order.
std::string CancelKey(std::string_view ref) {
  std::string key = StripBlanks(ref);
  for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return key;
}

}  // namespace

void NoteCancelAsked(TradeSessionModel& model, std::string_view ref) {
  if (std::string key = CancelKey(ref); !key.empty()) model.cancelsAsked.insert(std::move(key));
}

// A blank reference answers false, because NoteCancelAsked stores no empty key.
bool CancelAsked(const TradeSessionModel& model, std::string_view ref) {
  return model.cancelsAsked.count(CancelKey(ref)) != 0;
}

// Removes the first match only, so a reference queued twice needs two replies. A reference that is
// not queued changes nothing.
void TakeOrderReply(TradeSessionModel& model, std::string_view ref) {
  const std::string key = StripBlanks(ref);
  auto& queue = model.awaitingReply;
  for (auto it = queue.begin(); it != queue.end(); ++it) {
    if (EqualsNoCase(*it, key)) {
      queue.erase(it);
      return;
    }
  }
}

// ---- Refused orders and cancels ----

void TradeEventHandler::onOrderInsertError(bool error, LPARAM lParam) {
  if (!error) {
    freeBuffer(lParam);
    return;
  }
  if (lParam != 0) {
    // The order's reference, then the text.
    const char* record = reinterpret_cast<const char*>(lParam);
    // The reference fills the front of the record and may run up to the text without a NUL, hence
    // the bounded length.
    const std::string ref = StripBlanks(std::string_view(record, strnlen(record, kOrderRefusalTextOffset)));
    std::string text = record + kOrderRefusalTextOffset;
    const auto cut = text.find("Server message:");
    if (cut != std::string::npos) text.resize(cut);
    log_.TradeLogPair(3012, "1||", text);
    // The refusal names its order: when automatic work placed it, that work
    // reports it (no box). A refusal that names none is blamed on no order.
    if (!ref.empty()) TakeOrderReply(model_, ref);
    // A true result means the refusal has been dealt with elsewhere, so neither the box nor the
    // refocus follows.
    if (!ref.empty() && frame_.OnOrderRefused(ref, text)) {
      freeBuffer(lParam);
      return;
    }
    std::string shown = GbkToUtf8(text);
    // The hints are UTF-8 literals, so they are searched in the converted text and not in the GBK
    // original. The first match adds the advice once, even when several phrases fit.
    for (const char* hint : {"过平仓", "超过可平仓数量", "超过可平今数量", "大于可平仓数量", "超过可平数量"}) {
      if (shown.find(hint) != std::string::npos) {
        shown += kCloseHint;
        break;
      }
    }
    // The text is already copied into a string, so the buffer can go before the box waits for the
    // user.
    freeBuffer(lParam);
    Box(shown, "错误", MB_ICONWARNING | MB_TOPMOST);
  } else {
    Box("系统内存不足。", "错误", MB_ICONERROR);
  }
  frame_.RefocusTradePanel();
}

void TradeEventHandler::onOrderActionError(bool error, LPARAM lParam) {
  if (!error) {
    freeBuffer(lParam);
    return;
  }
  const char* record = reinterpret_cast<const char*>(lParam);
  // Cancels sent by a task are offered to the task first; when it takes the error, no box is
  // shown. A null record skips this and ends in the out-of-memory message below.
  if (record != nullptr && frame_.OnTaskCancelError(record)) {
    freeBuffer(lParam);
    return;
  }
  if (record != nullptr) {
    const std::string ref(record, strnlen(record, kCancelErrorTextOffset));
    // The log leaves out the first four characters of the reference: "ABCD123" is logged as "123",
    // and a reference of four characters or fewer as an empty text.
    log_.TradeLogPair(3014, "1|", ref.size() > 4 ? ref.substr(4) : std::string());
    const std::string text = GbkToUtf8(record + kCancelErrorTextOffset);
    freeBuffer(lParam);
    Box(text, "错误", MB_ICONERROR | MB_TOPMOST);
  } else {
    log_.TradeLogPair(3014, "1|", GBK("系统内存不足"));
    Box("撤单出错，系统内存不足。", "错误", MB_ICONERROR | MB_TOPMOST);
  }
  frame_.RefocusTradePanel();
}

// ---- The orders, trades and positions lists ----

void TradeEventHandler::onOrder(bool error, LPARAM lParam) {
  if (error) {
    const std::string text = eventText(lParam, "查询当日委托失败，系统内存不足。");
    freeBuffer(lParam);
    // A failed list counts as answered too. With the refresh mark cleared as well, CheckRefresh
    // does not sit out its timeout for a list that will not come.
    NoteOrderListAnswered(model_);
    model_.refreshMark = false;
    // A failure during the login step ends the login. Later it only shows a box, and not even that
    // while the orders page is open.
    if (model_.page == tradepage::kOrders) {
      failLogin(text);
    } else if (model_.page != tradepage::kOrdersPage) {
      Box(text, "提示", MB_ICONERROR | MB_TOPMOST);
      frame_.RefocusOrderPanel();
    }
    return;
  }
  if (lParam != 0) {
    CKaloOrderField order;
    std::memcpy(&order, reinterpret_cast<const void*>(lParam), sizeof order);
    // The list may omit the entry time. onOrderReturn saves it in this file under the same
    // stripped reference, so it can be read back here; nine characters hold "hh:mm:ss" and the
    // NUL.
    if (order.InsertTime[0] == 0) {
      const std::string key = StripBlanks(Field(order.OrderRef));
      char time[9] = {};
      GetPrivateProfileString("Insert", key.c_str(), "", time, sizeof time, AccountFile("ordrtime.ini").c_str());
      Put(order.InsertTime, time);
    }
    // An order pushed while the list arrives is in the book already: the
    // reply merges into it (the newer state wins), so it is never booked twice.
    if (const int e = findOrder(order.OrderRef); e >= 0) {
      CKaloOrderField& book = model_.orders[static_cast<std::size_t>(e)];
      // A record is older when it shows fewer lots traded, or a working state for an order the
      // book has as final. With 3 traded in the book, a record showing 2 is dropped; with equal
      // volumes and no final state in the book, the record is merged.
      const bool older = order.TradedVolume < book.TradedVolume ||
                         (tradecode::IsFinalStatus(book.Status) && !tradecode::IsFinalStatus(order.Status));
      if (!older) CopyOrderFields(book, order);
      freeBuffer(lParam);
      return;
    }
    try {
      model_.orders.push_back(order);
    } catch (const std::bad_alloc&) {
      // The list goes on without this order; the mark makes the end of the list log that it is
      // incomplete.
      model_.ordersMemoryMark = true;
      if (model_.page == tradepage::kOrders) status("内存不足，部分委托未能保存，程序可能无法正常运行。");
      freeBuffer(lParam);
      return;
    }
    if (model_.page == tradepage::kOrders)
      status(Format("正在查询当日委托...%lld", static_cast<long long>(model_.orders.size())));
    freeBuffer(lParam);
    return;
  }
  // A null pointer without an error is the end of the list.
  if (model_.ordersMemoryMark) log_.TradeLog(0, GBK("2|内存不足，部分委托未能保存"));
  // Sorting moves the entries, so it has to come before refillOrderList stores their indices as
  // rows.
  std::stable_sort(model_.orders.begin(), model_.orders.end(), OrderRefLess);
  frame_.RecalcFrozenVolumes();
  frame_.LoadOpeningOrders();
  refillOrderList();
  NoteOrderListAnswered(model_);
  frame_.OrderListRefreshed();
  // At login the end of one list starts the next. Outside login the chain goes on only while a
  // refresh is marked.
  if (model_.page == tradepage::kOrders) {
    setPage(tradepage::kTrades);
    RefreshTrades(false);
  } else if (model_.refreshMark) {
    RefreshTrades(false);
  }
  postContracts();
}

// Reduces the closing kinds to those the books tell apart. Close-today stays unless the library
// answers 0 for the contract's exchange; with an unknown contract or without that function it is
// left as it came.
void TradeEventHandler::normaliseOffset(Trade_Lite& trade) const {
  if (trade.OffsetFlag == tradecode::kCloseToday) {
    const CContractInfo* c = FindContractInfo(model_.contracts, Field(trade.InstrumentID));
    const auto closeToday = TraderDll().ProcessCloseToday;
    if (c != nullptr && closeToday != nullptr && closeToday(c->ExchangeID) == 0) trade.OffsetFlag = tradecode::kClose;
  } else if (trade.OffsetFlag == tradecode::kCloseYesterday || trade.OffsetFlag == tradecode::kForceClose) {
    trade.OffsetFlag = tradecode::kClose;
  }
}

// Returns an index into the order book, or -1. The index holds only until the book is sorted or
// erased from, so callers look the order up again after such calls. Letter case is ignored, but
// blanks count.
int TradeEventHandler::findOrder(const char* ref) const {
  const std::string wanted(ref, strnlen(ref, sizeof(CKaloOrderField::OrderRef)));
  for (std::size_t i = 0; i < model_.orders.size(); ++i) {
    if (EqualsNoCase(Field(model_.orders[i].OrderRef), wanted)) return static_cast<int>(i);
  }
  return -1;
}

bool TradeEventHandler::bookTrade(const Trade_Lite& trade) {
  // A fill may come both as a notification and as a trade push: book it once.
  // The two reports may pad the id differently.
  const std::string id = StripBlanks(Field(trade.TradeID));
  // The instrument is part of the key, so equal ids on two contracts are two trades. A trade
  // without an id cannot be recognised again and is booked every time.
  if (!id.empty() && !model_.tradeIds.insert(Field(trade.InstrumentID) + "|" + id).second) return false;
  model_.trades.push_back(trade);
  return true;
}

void TradeEventHandler::onTrade(bool error, LPARAM lParam) {
  if (error) {
    const std::string text = eventText(lParam, "查询当日成交失败，系统内存不足。");
    freeBuffer(lParam);
    model_.refreshMark = false;
    if (model_.page == tradepage::kTrades) {
      failLogin(text);
      return;
    }
    view_.SetText(TradeText::kTradesNote, text, TextColor::kRed);
    if (model_.page != tradepage::kTradesPage) {
      Box(text, "提示", MB_ICONERROR);
      frame_.RefocusOrderPanel();
    }
    return;
  }
  if (lParam != 0) {
    Trade_Lite trade;
    ConvertTradeRecord(trade, *reinterpret_cast<const TradeReplyRecord*>(lParam));
    // Borrows the system id from the order book when the trade lacks it, which works because the
    // orders list is loaded before the trades.
    if (trade.OrderSysID[0] == 0) {
      const int order = findOrder(trade.OrderRef);
      if (order >= 0) Put(trade.OrderSysID, Field(model_.orders[static_cast<std::size_t>(order)].OrderSysID));
    }
    normaliseOffset(trade);
    try {
      bookTrade(trade);
    } catch (const std::bad_alloc&) {
      model_.tradesMemoryMark = true;
      view_.SetText(TradeText::kTradesNote, kTradesMemoryText, TextColor::kRed);
      if (model_.page == tradepage::kTrades) status(kTradesMemoryText);
      freeBuffer(lParam);
      return;
    }
    if (model_.page == tradepage::kTrades)
      status(Format("正在查询当日成交...%lld", static_cast<long long>(model_.trades.size())));
    freeBuffer(lParam);
    return;
  }
  if (model_.tradesMemoryMark)
    log_.TradeLog(0, GBK("2|内存不足，部分成交未能保存"));
  else
    view_.SetText(TradeText::kTradesNote, "", TextColor::kNormal);
  // Read once, so that one setting governs every comparison of the sort.
  const NightTradeOrder night = CurrentNightTradeOrder();
  std::stable_sort(model_.trades.begin(), model_.trades.end(),
                   [&night](const Trade_Lite& a, const Trade_Lite& b) { return CompareTradeTimes(a, b, night); });
  refillTradeList();
  if (model_.page == tradepage::kTrades) {
    setPage(tradepage::kPositions);
    status("正在查询持仓...");
    RefreshPositions(false);
  } else if (model_.refreshMark) {
    RefreshPositions(false);
  }
}

void TradeEventHandler::onPosition(bool error, LPARAM lParam) {
  if (error) {
    const std::string text = eventText(lParam, "查询持仓失败，系统内存不足。");
    freeBuffer(lParam);
    model_.refreshMark = false;
    model_.positionListOpen = false;
    // The counter is raised when a query is accepted and lowered when its list ends or fails; the
    // test keeps it from going below zero.
    if (model_.positionListsAwaited > 0) --model_.positionListsAwaited;
    frame_.PositionListFailed();
    // Once logged in, CheckRefresh asks again for positions that are owed.
    if (model_.page >= tradepage::kLoggedIn) model_.positionsOwed = true;
    if (model_.page == tradepage::kPositions) {
      failLogin(text);
    } else if (model_.page != tradepage::kPositionsPage) {
      Box(lParam != 0 ? text : text + "  ", "提示", MB_ICONERROR | MB_TOPMOST);
      frame_.RefocusOrderPanel();
    }
    return;
  }
  if (!model_.positionListOpen && model_.positionListsAwaited == 0 && model_.page >= tradepage::kLoggedIn) {
    // A record or an end of a list already ended: the book keeps what it
    // holds, and the positions are asked for again in case it missed one.
    freeBuffer(lParam);
    // The tick is set only when the debt begins. If each stray record moved it, a long run of them
    // would keep pushing the next query back.
    if (!model_.positionsOwed) model_.positionsAskTick = GetTickCount();
    model_.positionsOwed = true;
    return;
  }
  if (lParam != 0) {
    // Each list replaces the book: with two lists asked for, the second
    // starts over rather than adding to the first.
    if (!model_.positionListOpen) {
      model_.positionListOpen = true;
      frame_.StartPositionList();
    }
    const auto* r = reinterpret_cast<const PositionReplyRecord*>(lParam);
    // A record with no volume adds no position, but as the first of its list it has already
    // started the new book above.
    if (r->Volume >= 1 && !frame_.AddPosition(*r)) {
      model_.positionsMemoryMark = true;
      if (model_.page == tradepage::kPositions) status("内存不足，部分持仓未能保存，程序可能无法正常运行。");
    }
    freeBuffer(lParam);
    return;
  }
  if (!model_.positionListOpen) frame_.StartPositionList();  // an empty list: nothing is held
  model_.positionListOpen = false;
  if (model_.positionListsAwaited > 0) --model_.positionListsAwaited;
  // False means the list cannot be taken as complete, so the debt and the retry count stay and the
  // positions are asked for again below.
  const bool whole = frame_.ClosePositionList();
  if (whole) {
    model_.positionsOwed = false;
    model_.positionRetries = 0;
  }
  if (model_.positionsMemoryMark) log_.TradeLog(0, GBK("2|内存不足，部分持仓未能保存"));
  if (model_.page == tradepage::kPositions) {
    model_.banks.clear();
    model_.bankItems.clear();
    model_.bankSelected = -1;
    view_.BanksChanged();
    // Login continues with the bank query. If the library lacks it or refuses it, the bank event
    // is posted from here, so login does not wait for an answer that will not come.
    auto query = TraderDll().QueryBank;
    if (query != nullptr && query() == 0)
      status("正在查询转帐银行...");
    else
      postSelf(teBank, true);
  }
  // Has to be cleared before the two tests below: RefreshOrders sets it again when it starts a
  // refresh, and the second test then leaves the positions to that refresh.
  model_.refreshMark = false;
  // A reconnect during this refresh: its lists may predate what the broker
  // holds now, so one more refresh follows, never two at once.
  if (model_.refreshAgain && model_.page >= tradepage::kLoggedIn) RefreshOrders(true);
  // Trades came while the list was on its way: it may predate them. A
  // refresh that runs asks for the positions itself.
  if (!whole && !model_.refreshMark) askPositionsAgain();
  postContracts();
}

// ---- Order and trade pushes ----

void TradeEventHandler::onOrderReturn(LPARAM lParam) {
  if (lParam == 0) {
    log_.TradeLog(0, GBK("2|内存不足，部分委托未能保存"));
    return;
  }
  CKaloOrderField r;
  std::memcpy(&r, reinterpret_cast<const void*>(lParam), sizeof r);
  // Any push for the order counts as its reply, whether it is a state or a fill.
  TakeOrderReply(model_, Field(r.OrderRef));
  int e = findOrder(r.OrderRef);
  if (r.Volume != 0) {
    if (e >= 0) {
      const CKaloOrderField& book = model_.orders[static_cast<std::size_t>(e)];
      // Pushes can arrive out of order. If the book has 5 traded and the push says 3, the push is
      // overwritten with the book's state, so the steps below cannot take the order back.
      const bool stale = r.TradedVolume < book.TradedVolume ||
                         (tradecode::IsFinalStatus(book.Status) && !tradecode::IsFinalStatus(r.Status));
      if (stale) CopyOrderFields(r, book);
    }
  } else {
    // A fill notification: the fill becomes a trade, the order takes its new state.
    TradeReplyRecord t{};
    Put(t.InstrumentID, Field(r.InstrumentID));
    Put(t.OrderRef, Field(r.OrderRef));
    // In a fill notice this text field carries the trade id, the time is that of the trade, and
    // the traded volume is this fill alone rather than the order's total.
    Put(t.TradeID, Field(r.Text190));
    Put(t.OrderSysID, Field(r.OrderSysID));
    Put(t.TradeTime, Field(r.InsertTime));
    t.Direction = tradecode::DirectionOf(r.Direction);
    t.OffsetFlag = r.OffsetFlag;
    t.HedgeFlag = r.HedgeFlag;
    t.Price = r.Price;
    t.Volume = r.TradedVolume;
    if (e >= 0) {
      CKaloOrderField& book = model_.orders[static_cast<std::size_t>(e)];
      // Compares what the book has open with what was open before this fill. For an order of 10
      // with 3 traded, 7 are open; a notice of 2 filled and 5 left also gives 7, so the fill is
      // the next one and traded becomes 5. The 64-bit sums cannot overflow.
      const std::int64_t open = static_cast<std::int64_t>(book.Volume) - book.TradedVolume;
      const std::int64_t filled = static_cast<std::int64_t>(r.OpenAfterFill) + r.TradedVolume;
      if (open > filled) {
        book.Status = r.Status;
        book.SubStatus = r.SubStatus;
        std::memcpy(book.Note, r.Note, sizeof book.Note);
        std::memcpy(book.OrderSysID, r.OrderSysID, sizeof book.OrderSysID);
        // The book missed an earlier fill, so the total comes from what is left. With 0 of 10
        // traded in the book and a notice of 2 filled and 5 left, 10 is more than 7 and traded
        // becomes 10 - 5 = 5. When the book has less open than the notice implies, it is already
        // ahead and neither branch runs.
        book.TradedVolume = HeldVolume(static_cast<std::int64_t>(book.Volume) - r.OpenAfterFill);
        book.OpenAfterFill = 0;
      } else if (open == filled) {
        book.Status = r.Status;
        book.SubStatus = r.SubStatus;
        std::memcpy(book.Note, r.Note, sizeof book.Note);
        std::memcpy(book.OrderSysID, r.OrderSysID, sizeof book.OrderSysID);
        book.TradedVolume = HeldVolume(static_cast<std::int64_t>(book.TradedVolume) + r.TradedVolume);
        book.OpenAfterFill = 0;
      }
      // The notice now takes the order's full state, its volume and total traded included. This
      // must follow the filling of the trade record, which needs the volume of the single fill.
      CopyOrderFields(r, book);
    }
    // The true flag tells onTradeReturn not to free the record, which lives on this stack frame.
    // The call returns before the record goes out of scope.
    OnTradeEvent(MakeTradeEventWParam(teTradeReturn, true), reinterpret_cast<LPARAM>(&t));
  }

  const std::string store = AccountFile("ordrtime.ini");
  const std::string key = StripBlanks(Field(r.OrderRef));
  // A time that came with the push is saved for later lists. Without one the saved time is used,
  // then the local clock; the clock's time is not saved.
  if (r.InsertTime[0] != 0) {
    if (!key.empty()) WritePrivateProfileString("Insert", key.c_str(), Field(r.InsertTime).c_str(), store.c_str());
  } else {
    char time[9] = {};
    if (!key.empty()) GetPrivateProfileString("Insert", key.c_str(), "", time, sizeof time, store.c_str());
    if (time[0] == 0) {
      SYSTEMTIME st{};
      GetLocalTime(&st);
      // The remainders keep each part to two digits, so the text always fits the nine characters.
      std::snprintf(time, sizeof time, "%02u:%02u:%02u", unsigned(st.wHour) % 100, unsigned(st.wMinute) % 100,
                    unsigned(st.wSecond) % 100);
    }
    Put(r.InsertTime, time);
  }

  // Handling the trade may have touched the book, so the earlier index is not reused.
  e = findOrder(r.OrderRef);
  if (e >= 0) {
    CKaloOrderField& book = model_.orders[static_cast<std::size_t>(e)];
    CopyOrderFields(book, r);
    book.EnteredTick = 0;
    // Takes the merged entry back, because empty fields of the push were filled from the book and
    // the steps below need the full order.
    r = book;
    frame_.OnTaskOrderStatus(&book);
    // The task runner may have added opening-trigger orders and sorted the
    // book: `book` may point elsewhere now, so the row is found again.
    e = findOrder(r.OrderRef);
    // Rows hold book indices, so the order's row is found by its index. It is dropped only when
    // the list shows cancellable orders and this one no longer is.
    const auto row = std::find(model_.orderRows.begin(), model_.orderRows.end(), e);
    if (row != model_.orderRows.end() && model_.cancellableFilter && !IsOrderCancellable(r))
      model_.orderRows.erase(row);
    view_.OrdersChanged();
  } else if (r.Volume != 0 && r.TradedVolume >= 0) {
    // A fill notice (volume 0) of an order the book lacks books its trade
    // only: it tells nothing of the order's volume, and an order of volume 0
    // in the book would freeze a negative volume. The order's own push follows.
    CKaloOrderField n{};
    CopyOrderFields(n, r);
    if (n.Status == tradecode::kNoTradeQueueing && n.SubStatus == '0') {
      const DWORD tick = GetTickCount();
      // Zero stands for no tick, as set when a later push arrives, so a clock reading of exactly 0
      // is stored as 1.
      n.EnteredTick = tick != 0 ? tick : 1;
    }
    // CopyOrderFields skips a zero limit price together with its kind, so the kind is set here and
    // the new order counts as a market order.
    if (r.Price == 0 && r.PriceKind == tradecode::kLimitPrice) n.PriceKind = tradecode::kMarketPrice;
    model_.orders.push_back(n);
    frame_.OnTaskOrderStatus(&model_.orders.back());
    // Looked up after the task call, which may have added opening-trigger orders. With any in the
    // book, the new order may not belong at the end, so the book is sorted and all rows are
    // rebuilt.
    const bool hasOpeningOrders = std::any_of(model_.orders.begin(), model_.orders.end(), [](const CKaloOrderField& o) {
      return o.Status == tradecode::kOpeningTrigger;
    });
    if (hasOpeningOrders) {
      std::stable_sort(model_.orders.begin(), model_.orders.end(), OrderRefLess);
      refillOrderList();
    } else {
      if (!model_.cancellableFilter || IsOrderCancellable(n))
        model_.orderRows.insert(model_.orderRows.begin(), static_cast<int>(model_.orders.size()) - 1);
      view_.OrdersChanged();
    }
  }
  // Runs after the book has its new state. A push for an unknown order with a negative traded
  // volume was not booked and is left out here too.
  if (e >= 0 || r.TradedVolume >= 0) frame_.RecalcFrozenVolume(r);
  freeBuffer(lParam);
  postContracts();
}

void TradeEventHandler::onTradeReturn(bool error, LPARAM lParam) {
  if (lParam == 0) {
    view_.SetText(TradeText::kTradesNote, kTradesMemoryText, TextColor::kRed);
    log_.TradeLog(0, GBK("2|内存不足，部分成交未能保存"));
    return;
  }
  Trade_Lite t;
  ConvertTradeRecord(t, *reinterpret_cast<const TradeReplyRecord*>(lParam));
  // Records without volume are not trades and change nothing.
  if (t.Volume >= 1) {
    normaliseOffset(t);
    bool booked = false;
    try {
      booked = bookTrade(t);
    } catch (const std::bad_alloc&) {
      view_.SetText(TradeText::kTradesNote, kTradesMemoryText, TextColor::kRed);
      log_.TradeLog(0, GBK("2|内存不足，部分成交未能保存"));
    }
    // A trade already booked stops here, so a second report neither plays the sound again nor
    // moves the positions twice.
    if (booked) {
      for (auto control :
           {TradeText::kKeyboardVolume, TradeText::kFastVolume, TradeText::kKeyboardFunds, TradeText::kFastFunds})
        view_.SetText(control, "", TextColor::kNormal);
      const std::string sound = frame_.DealSoundFile();
      if (!sound.empty()) {
        if (auto* shell = platform::CurrentShellHost()) shell->PlaySound(sound, SND_ASYNC);
      }
      // A failing list update leaves the list as it was; the positions still see the trade.
      try {
        const int index = static_cast<int>(model_.trades.size()) - 1;
        bool merged = false;
        if (model_.grouping != TradeGrouping::kDetail) {
          // The group key is made from a row's finished texts, so a row is built on top, taken out
          // again and used only for comparison.
          addTradeRow(index, true);
          const TradeListRow probe = std::move(model_.tradeRows.front());
          model_.tradeRows.erase(model_.tradeRows.begin());
          const std::string key = GroupKey(model_.grouping, probe);
          for (auto& row : model_.tradeRows) {
            if (GroupKey(model_.grouping, row) == key) {
              // The group keeps its place in the list. A row of 2 at 3500 joined by 1 at 3503
              // becomes 3 at 3501.
              MergeIntoRow(row, t);
              merged = true;
              break;
            }
          }
        }
        if (!merged) addTradeRow(index, true);
      } catch (const std::exception&) {
      }
      view_.TradesChanged();
      frame_.ApplyTradeToPositions(t);
    }
  }
  // The flag marks a record owned by the caller, as when onOrderReturn passes its own; otherwise
  // the buffer is the library's and is released here.
  if (!error) freeBuffer(lParam);
  postContracts();
}
