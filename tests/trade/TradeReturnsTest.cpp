// Order and trade pushes merged into the books, from records laid out by hand
// as the library sends them. The library's table is a small stub here so that
// every buffer the handler gives back can be counted.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "TradeSessionHarness.h"
#include "market/UtilSettings.h"
#include "platform/TempFolder.h"
#include "platform/text/GbkCodec.h"
#include "platform/windows/TestDriver.h"
#include "trade/TraderDll.h"

namespace {

// StubFree only records the pointer. The buffers belong to the tests, so really freeing them here
// would release them twice.
std::vector<void*> gFreed;
void StubFree(void* p) { gFreed.push_back(p); }
std::int32_t StubVersion() { return kTraderDllVersion; }
// Only SHFE answers 1, which is what makes close-today survive for one exchange and not the other
// in OffsetsAreNormalised.
std::int32_t StubCloseToday(const char* exchange) { return std::strcmp(exchange, "SHFE") == 0 ? 1 : 0; }
int gFundsQueries = 0;
std::int32_t StubQueryFunds(const char*, std::int32_t) {
  ++gFundsQueries;
  return 0;
}

// Copies at most N - 1 characters and does not write the last byte, so the record must be
// zero-initialised for a text of full length to be terminated.
template <std::size_t N>
void Set(char (&field)[N], const char* text) {
  std::strncpy(field, text, N - 1);
}

// Builds an ordinary order push: Text190 stays empty and OpenAfterFill zero. Tests that need a
// fill notice pass volume 0, put the size of the fill in traded and set those two fields
// afterwards.
CKaloOrderField Order(const char* ref, int volume, int traded, char status) {
  CKaloOrderField o{};
  Set(o.InstrumentID, "cu2309");
  Set(o.ExchangeID, "SHFE");
  Set(o.OrderRef, ref);
  o.Direction = tradecode::kBuy;
  o.OffsetFlag = tradecode::kOpen;
  o.HedgeFlag = tradecode::kSpeculation;
  o.PriceKind = tradecode::kLimitPrice;
  o.Price = 68500;
  o.Volume = volume;
  o.TradedVolume = traded;
  o.Status = status;
  o.SubStatus = '0';
  Set(o.InsertTime, "09:30:00");
  return o;
}

// The defaults give a one-lot buy for order reference 1. Tests vary the id, because a trade whose
// id is already booked is dropped.
TradeReplyRecord Trade(const char* id, const char* contract, char offset, double price = 68500, int volume = 1,
                       const char* ref = "1") {
  TradeReplyRecord t{};
  Set(t.InstrumentID, contract);
  Set(t.OrderRef, ref);
  Set(t.TradeID, id);
  t.Direction = tradecode::kBuy;
  t.OffsetFlag = offset;
  t.HedgeFlag = tradecode::kSpeculation;
  t.Price = price;
  t.Volume = volume;
  Set(t.TradeTime, "09:31:00");
  return t;
}

class TradeReturns : public ::testing::Test {
 protected:
  // The table returned by TraderDll() is shared by the whole process, so it is emptied first and
  // then given just the entries these tests use. An entry not set here stays null, and some tests
  // rely on that.
  void SetUp() override {
    gFreed.clear();
    auto& t = TraderDll();
    t = {};
    t.GetTraderDllVersion = StubVersion;
    t.TraderDllFree = StubFree;
    t.ProcessCloseToday = StubCloseToday;
    t.QueryTradingAccount = StubQueryFunds;
    gFundsQueries = 0;
    frame_.handler = &handler_;
    auto& m = handler_.Model();
    m.page = tradepage::kLoggedIn;
    m.investorId = "80001";
    // Two exchanges with different close-today answers are needed, and the contract table is where
    // a trade's contract is matched to its exchange.
    for (const auto& [code, exchange] : {std::pair{"cu2309", "SHFE"}, std::pair{"SR309", "CZCE"}}) {
      CContractInfo c{};
      Set(c.InstrumentID, code);
      Set(c.ExchangeID, exchange);
      m.contracts.push_back(c);
    }
  }
  // Clears the shared table again so that no stub stays bound for tests that run later in the same
  // process.
  void TearDown() override { TraderDll() = {}; }

  // Sends an event with a copy of the record in a buffer of its own; true when
  // the handler gave that buffer back exactly once.
  template <class T>
  bool Send(int event, const T& record) {
    // The copy dies when Send returns, while the tests read the books afterwards, so the handler
    // has to copy what it keeps.
    auto buffer = std::make_unique<T>(record);
    const auto before = gFreed.size();
    handler_.OnTradeEvent(MakeTradeEventWParam(event, false), reinterpret_cast<LPARAM>(buffer.get()));
    // Exactly one new entry, and it must be this buffer: a second release would make the count
    // before + 2, and a forgotten one would leave it unchanged.
    return gFreed.size() == before + 1 && gFreed.back() == buffer.get();
  }
  // Returns a reference into the model, so fetch it again after each event; an insertion or a sort
  // can move the entries.
  const CKaloOrderField& Book(int i) { return handler_.Model().orders[static_cast<std::size_t>(i)]; }

  platform::TestDriver driver_;
  platform::testing::TempFolder folder_;
  RecordingView view_;
  RecordingFrame frame_;
  // Declared last because members are built in declaration order, and this initialiser already
  // uses the frame, the view and the folder's paths.
  TradeEventHandler handler_{frame_, view_, {folder_.path() + "/", folder_.path("cfg/"), folder_.path("prog/")}};
};

TEST_F(TradeReturns, StalePushesNeverTakeTheBookBack) {
  ASSERT_TRUE(Send(teOrderReturn, Order("1", 3, 2, tradecode::kPartTradedQueueing)));
  ASSERT_TRUE(Send(teOrderReturn, Order("1", 3, 1, tradecode::kNoTradeQueueing)));  // late: fewer traded
  EXPECT_EQ(Book(0).TradedVolume, 2);
  EXPECT_EQ(Book(0).Status, tradecode::kPartTradedQueueing);

  // Both pushes for order 2 have a traded volume of 0, so the count cannot tell which is older and
  // the status has to decide.
  ASSERT_TRUE(Send(teOrderReturn, Order("2", 1, 0, tradecode::kCancelled)));
  ASSERT_TRUE(Send(teOrderReturn, Order("2", 1, 0, tradecode::kNoTradeQueueing)));  // late: final beats queueing
  EXPECT_EQ(Book(1).Status, tradecode::kCancelled);
  EXPECT_EQ(handler_.Model().orders.size(), 2u);
  EXPECT_GE(frame_.contractPosts, 0);
}

TEST_F(TradeReturns, FillNotificationsBecomeTradesAndMoveTheOrder) {
  // The open count gives the traded volume as order volume less OpenAfterFill. Row one: 10 - 5 =
  // 5, the same as 2 + 3. Row two: 0 + 3 would give 3, but 10 - 5 shows 5. Row three: before this
  // fill 10 - 2 - 3 = 5 were traded, and the book's 6 is already past that, so it stays. In the
  // last row 10 less the smallest int does not fit, and the result stops at the largest int.
  struct Case {
    const char* name;
    bool inBook;
    int bookTraded;  // of an order of volume 10
    int fill;
    int openAfter;
    int wantTraded;
  } cases[] = {
      {"the book matches the fill", true, 2, 3, 5, 5},
      {"the book missed earlier fills", true, 0, 3, 5, 5},
      {"the book already counts the fill", true, 6, 3, 2, 6},
      {"order unknown to the book", false, 0, 3, 0, 3},
      // Damaged notices: the counts are worked out without wrapping.
      {"a fill beyond the 32-bit limit", true, 2, std::numeric_limits<int>::max(), 5, 2},
      {"an open count below the 32-bit limit", true, 2, 3, std::numeric_limits<int>::min(),
       std::numeric_limits<int>::max()},
  };
  // Runs on across the rows, because the trade list is not cleared between them. It gives each
  // notice its own trade id and is also the expected size of the list.
  int trades = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The rows are indexes into the orders, so the two are emptied together; a row left behind
    // would point at an order that is gone.
    handler_.Model().orders.clear();
    handler_.Model().orderRows.clear();
    if (c.inBook) {
      ASSERT_TRUE(Send(teOrderReturn, Order("7", 10, c.bookTraded, tradecode::kPartTradedQueueing)));
    }
    // In a notice the traded field is the size of this one fill, not the running total that an
    // ordinary push carries.
    CKaloOrderField notice = Order("7", 0, c.fill, tradecode::kPartTradedQueueing);
    notice.OpenAfterFill = c.openAfter;
    Set(notice.Text190, ("T" + std::to_string(++trades)).c_str());
    const auto freedBefore = gFreed.size();
    ASSERT_TRUE(Send(teOrderReturn, notice));
    EXPECT_EQ(gFreed.size(), freedBefore + 1);  // the trade built from it is never given to the library
    // A notice carries no order volume: an order the book lacks is not made
    // from it (a live order of volume 0 would freeze a negative volume).
    ASSERT_EQ(handler_.Model().orders.size(), c.inBook ? 1u : 0u);
    if (c.inBook) EXPECT_EQ(Book(0).TradedVolume, c.wantTraded);
    if (c.inBook) EXPECT_EQ(Book(0).Volume, 10);
    ASSERT_EQ(handler_.Model().trades.size(), static_cast<std::size_t>(trades));
    // The trade is booked with the fill as reported, even where the order's own count was left
    // alone.
    EXPECT_EQ(handler_.Model().trades.back().Volume, c.fill);
    EXPECT_STREQ(handler_.Model().trades.back().TradeID, ("T" + std::to_string(trades)).c_str());
  }
  // All six rows reach the frame as trades, including the one whose order is not in the book.
  EXPECT_EQ(frame_.appliedTrades.size(), 6u);
}

TEST_F(TradeReturns, AFillReportedTwiceIsBookedOnce) {
  frame_.dealSound = "./成交.wav";
  ASSERT_TRUE(Send(teOrderReturn, Order("3", 2, 0, tradecode::kNoTradeQueueing)));
  CKaloOrderField notice = Order("3", 0, 2, tradecode::kAllTraded);
  Set(notice.Text190, "88");
  ASSERT_TRUE(Send(teOrderReturn, notice));
  // The same fill arrives again as a trade record, now with its id padded to the left. Ids have to
  // match without their padding, or "88" and "      88" would count as two trades.
  ASSERT_TRUE(Send(teTradeReturn, Trade("      88", "cu2309", tradecode::kOpen, 68500, 2, "3")));
  ASSERT_TRUE(Send(teTradeReturn, Trade("89", "cu2309", tradecode::kOpen, 68510, 1, "4")));
  EXPECT_EQ(handler_.Model().trades.size(), 2u);
  EXPECT_EQ(frame_.appliedTrades.size(), 2u);
  // Three reports came in but two sounds were played: the repeated fill stays silent as well as
  // unbooked.
  ASSERT_EQ(driver_.Shell().Events().size(), 2u);
  EXPECT_EQ(driver_.Shell().Events()[0].target, "./成交.wav");
}

TEST_F(TradeReturns, NewOrdersAndTheCancellableFilter) {
  CKaloOrderField market = Order("5", 1, 0, tradecode::kNoTradeQueueing);
  // Order() marks its orders as limit orders. A price of zero has to override that, and the
  // handler turns the kind into a market price.
  market.Price = 0;
  ASSERT_TRUE(Send(teOrderReturn, market));
  EXPECT_EQ(Book(0).PriceKind, tradecode::kMarketPrice);
  // The push carried a tick of 0, so a value here was put in by the handler when it booked the
  // order.
  EXPECT_NE(Book(0).EnteredTick, 0u);

  handler_.SetCancellableFilter(true);
  ASSERT_TRUE(Send(teOrderReturn, Order("6", 1, 0, tradecode::kNoTradeQueueing)));
  // Rows hold positions in the order book, newest first: order 6 sits at index 1 and is shown
  // above order 5 at index 0.
  EXPECT_EQ(handler_.Model().orderRows, (std::vector<int>{1, 0}));
  ASSERT_TRUE(Send(teOrderReturn, Order("6", 1, 1, tradecode::kAllTraded)));
  // A filled order leaves the filtered rows but not the book, where index 1 still takes the update
  // checked below.
  EXPECT_EQ(handler_.Model().orderRows, (std::vector<int>{0}));
  EXPECT_EQ(Book(1).TradedVolume, 1);
}

TEST_F(TradeReturns, OrderListsSortByTheReferenceValue) {
  handler_.Model().page = tradepage::kOrdersPage;
  // The references arrive as 10, 9, 100. Sorted as text without padding, 9 would come last; by
  // value it comes first.
  for (const char* ref : {"          10", "           9", "         100"})
    ASSERT_TRUE(Send(teOrder, Order(ref, 1, 0, tradecode::kNoTradeQueueing)));
  // An empty list event, with no record attached, ends the reply; after it the book is in its
  // sorted order.
  handler_.OnTradeEvent(MakeTradeEventWParam(teOrder, false), 0);
  ASSERT_EQ(handler_.Model().orders.size(), 3u);
  EXPECT_STREQ(Book(0).OrderRef, "           9");
  EXPECT_STREQ(Book(1).OrderRef, "          10");
  EXPECT_STREQ(Book(2).OrderRef, "         100");
  EXPECT_EQ(handler_.Model().orderRows, (std::vector<int>{2, 1, 0}));  // newest reference on top
}

TEST_F(TradeReturns, OffsetsAreNormalised) {
  struct Case {
    const char* contract;
    char offset;
    char want;
  } cases[] = {
      {"cu2309", tradecode::kCloseToday, tradecode::kCloseToday},  // SHFE keeps close-today
      {"SR309", tradecode::kCloseToday, tradecode::kClose},        // CZCE does not
      {"zz999", tradecode::kCloseToday, tradecode::kCloseToday},   // not in the table: left alone
      {"cu2309", tradecode::kCloseYesterday, tradecode::kClose},
      {"cu2309", tradecode::kForceClose, tradecode::kClose},
      {"cu2309", tradecode::kOpen, tradecode::kOpen},
  };
  int id = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.contract) + " " + c.offset);
    ASSERT_TRUE(Send(teTradeReturn, Trade(std::to_string(++id).c_str(), c.contract, c.offset)));
    // Each row goes in both as a push and as a list record, since both paths must normalise alike.
    // Adding 100 keeps the ids apart, so the second is not dropped as a repeat.
    ASSERT_TRUE(Send(teTrade, Trade(std::to_string(100 + id).c_str(), c.contract, c.offset)));
    const auto& trades = handler_.Model().trades;
    // The push was booked first, so it is second from the end, and the list record is last.
    EXPECT_EQ(trades[trades.size() - 2].OffsetFlag, c.want);
    EXPECT_EQ(trades.back().OffsetFlag, c.want);
  }
}

TEST_F(TradeReturns, GroupedTradesAverageTheirPrices) {
  handler_.SetTradeGrouping(TradeGrouping::kByOrder);
  ASSERT_TRUE(Send(teTradeReturn, Trade("1", "cu2309", tradecode::kOpen, 100, 1, "7")));
  // The contract is written in capitals on purpose: grouping by order goes by the reference 7 and
  // still joins the two trades.
  ASSERT_TRUE(Send(teTradeReturn, Trade("2", "CU2309", tradecode::kOpen, 103, 2, "7")));
  ASSERT_TRUE(Send(teTradeReturn, Trade("3", "cu2309", tradecode::kOpen, 90, 1, "8")));
  auto rows = handler_.Model().tradeRows;
  ASSERT_EQ(rows.size(), 2u);
  // The group with the newest trade comes first, so order 8 is row 0 and order 7 is row 1.
  EXPECT_EQ(rows[1].cells[3], "102");  // (1 x 100 + 2 x 103) / 3
  EXPECT_EQ(rows[1].cells[4], "3");

  handler_.SetTradeGrouping(TradeGrouping::kByContract);
  rows = handler_.Model().tradeRows;
  ASSERT_EQ(rows.size(), 2u);  // the code's letter case differs: not the same contract row
  handler_.SetTradeGrouping(TradeGrouping::kDetail);
  EXPECT_EQ(handler_.Model().tradeRows.size(), 3u);
  // In detail mode each trade has its own row, newest on top, so the first one shows order
  // reference 8.
  EXPECT_EQ(handler_.Model().tradeRows[0].cells[6], "8");
}

TEST_F(TradeReturns, NumbersAndIgnoredCodesAreNeverGivenBack) {
  // A real address is sent with these codes, so a handler that took it for a library buffer would
  // leave it in gFreed.
  char buffer[8] = {};
  const auto lp = reinterpret_cast<LPARAM>(buffer);
  for (int code : {0, 1, 17, 20, 31, 34, 39, 400}) handler_.OnTradeEvent(MakeTradeEventWParam(code, false), lp);
  // The value is two numbers packed in one: 2 in the low 16 bits and 1 above them. It is not an
  // address and must not be released or read through.
  handler_.OnTradeEvent(MakeTradeEventWParam(teExchangeStatus, false), 2 | (1 << 16));  // no GetExchangeID
  handler_.OnTradeEvent(MakeTradeEventWParam(teChangePassword, false), 1);
  EXPECT_TRUE(gFreed.empty());
  EXPECT_EQ(handler_.Model().page, tradepage::kLoggedIn);

  // No binding: nothing is looked at, nothing given back.
  TraderDll().GetTraderDllVersion = nullptr;
  handler_.OnTradeEvent(MakeTradeEventWParam(teSystemMessage, false), lp);
  EXPECT_TRUE(gFreed.empty());
}

TEST_F(TradeReturns, AMaximumVolumeForAnotherContractShowsNothingButAsksForFunds) {
  MaxOrderVolumeRecord r{};
  Set(r.InstrumentID, "al2309");
  r.OffsetFlag = tradecode::kOpen;
  r.Volume = 12;
  ASSERT_TRUE(Send(teMaxOrderVolume, r));
  EXPECT_EQ(view_.Text(TradeText::kOrderHint), "");
  // The funds query goes out whether or not the hint is shown, so the counter is 1 after the other
  // contract's answer and 2 after the matching one.
  EXPECT_EQ(gFundsQueries, 1);
  Set(r.InstrumentID, "cu2309");
  ASSERT_TRUE(Send(teMaxOrderVolume, r));
  // The label follows the offset in the answer: an open offset with volume 12 gives the text for
  // how much can be opened.
  EXPECT_EQ(view_.Text(TradeText::kOrderHint), "可开: 12");
  EXPECT_EQ(gFundsQueries, 2);
}

TEST_F(TradeReturns, AnOrderPushedWhileTheListArrivesIsBookedOnce) {
  // The refresh emptied the book; the push of order 7 comes before its list reply.
  ASSERT_TRUE(Send(teOrderReturn, Order("7", 5, 2, tradecode::kPartTradedQueueing)));
  ASSERT_TRUE(Send(teOrder, Order("7", 5, 1, tradecode::kPartTradedQueueing)));  // older than the push
  ASSERT_TRUE(Send(teOrder, Order("8", 1, 0, tradecode::kNoTradeQueueing)));
  handler_.OnTradeEvent(MakeTradeEventWParam(teOrder, false), 0);
  ASSERT_EQ(handler_.Model().orders.size(), 2u);
  // The list's traded count of 1 is behind the 2 already pushed, so list records follow the same
  // rule as pushes and do not take the entry back.
  EXPECT_EQ(Book(0).TradedVolume, 2);
  // A newer list reply than the push moves the entry on.
  ASSERT_TRUE(Send(teOrder, Order("7", 5, 5, tradecode::kAllTraded)));
  EXPECT_EQ(handler_.Model().orders.size(), 2u);
  EXPECT_EQ(Book(0).Status, tradecode::kAllTraded);
}

TEST_F(TradeReturns, NightTradesOpenTheTradingDay) {
  struct Case {
    bool resort;
    std::vector<std::string> order;
  } cases[] = {
      {true, {"21:05:00", "23:59:59", "00:30:00", "09:00:00", "14:59:59"}},
      {false, {"00:30:00", "09:00:00", "14:59:59", "21:05:00", "23:59:59"}},
  };
  for (const Case& c : cases) {
    handler_.Model().trades.clear();
    // The ids are cleared along with the trades, because the second pass uses ids 1 to 5 again and
    // would otherwise have its trades dropped as already booked.
    handler_.Model().tradeIds.clear();
    // The setting is shared beyond this test, so its value is kept here and put back once the list
    // has been sorted.
    const NightTradeOrder saved = CurrentNightTradeOrder();
    Settings().resortTrade = c.resort ? 1 : 0;
    int id = 0;
    for (const char* time : {"09:00:00", "21:05:00", "14:59:59", "00:30:00", "23:59:59"}) {
      TradeReplyRecord t = Trade(std::to_string(++id).c_str(), "cu2309", tradecode::kOpen);
      Set(t.TradeTime, time);
      ASSERT_TRUE(Send(teTrade, t));
    }
    handler_.OnTradeEvent(MakeTradeEventWParam(teTrade, false), 0);
    Settings().resortTrade = saved.resort ? 1 : 0;
    std::vector<std::string> times;
    for (const auto& t : handler_.Model().trades) times.emplace_back(t.TradeTime);
    EXPECT_EQ(times, c.order) << c.resort;
  }
  // Equal times keep the order of their trade ids.
  Trade_Lite a{}, b{};
  Set(a.TradeTime, "21:00:00");
  Set(b.TradeTime, "21:00:00");
  // The ids are padded to one width, so 9 sorts before 10. Checking both directions below shows
  // that equal times still give one definite order.
  Set(a.TradeID, "       10");
  Set(b.TradeID, "        9");
  EXPECT_TRUE(CompareTradeTimes(b, a, NightTradeOrder{}));
  EXPECT_FALSE(CompareTradeTimes(a, b, NightTradeOrder{}));
}

}  // namespace

// The library names the files its answers are in, and the handler deletes them
// once read; only files inside the temporary folder the library writes to.
TEST_F(TradeReturns, OnlyTheLibrarysTemporaryFilesAreDeletedAfterReading) {
  namespace fs = std::filesystem;
  fs::create_directories(folder_.path("tmp"));
  const char* oldTmp = std::getenv("TMPDIR");
  // Copied at once, since the pointer from getenv may no longer be valid after setenv changes the
  // variable.
  const std::string restore = oldTmp ? oldTmp : "";
  ::setenv("TMPDIR", folder_.path("tmp").c_str(), 1);
  struct Case {
    std::string file;
    bool deleted;
  };
  // The third path starts with the temporary folder's name but leads out of it through "..", so
  // comparing the start of the text is not enough; the path has to be resolved first.
  for (const Case& c : {Case{folder_.path("tmp/funds.txt"), true}, Case{folder_.path("cfg/user.ini"), false},
                        Case{folder_.path("tmp/../cfg/user.ini"), false}}) {
    fs::create_directories(fs::path(c.file).parent_path());
    { std::ofstream(c.file, std::ios::binary) << platform::GBK("可用资金"); }
    // The event's buffer is the file name, its terminator and room for two doubles, which are zero
    // here. Its length varies with the name, so Send, which copies a fixed record type, cannot be
    // used.
    std::vector<char> buffer(c.file.begin(), c.file.end());
    buffer.push_back('\0');
    buffer.resize(buffer.size() + 2 * sizeof(double));
    const auto before = gFreed.size();
    handler_.OnTradeEvent(MakeTradeEventWParam(teTradingAccount, false), reinterpret_cast<LPARAM>(buffer.data()));
    EXPECT_EQ(gFreed.size(), before + 1);
    // The file is written in GBK and must be shown as UTF-8. It is read in all three cases; only
    // the deletion depends on where the file lies.
    EXPECT_EQ(view_.Text(TradeText::kQueryMemo), "可用资金") << c.file;
    EXPECT_EQ(fs::exists(c.file), !c.deleted) << c.file;
  }
  // Tests the pointer and not the saved text, because a variable that was unset and one that was
  // empty both give an empty string but need different treatment.
  if (oldTmp) {
    ::setenv("TMPDIR", restore.c_str(), 1);
  } else {
    ::unsetenv("TMPDIR");
  }
}
