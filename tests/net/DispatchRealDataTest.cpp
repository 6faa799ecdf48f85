// Pushed records laid out by hand and applied through the push client's
// dispatcher to real market tables.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "../market/MarketTestEnv.h"
#include "RealTestSupport.h"
#include "market/LiveQuotes.h"
#include "market/PackedDate.h"
#include "market/TNewsIndex.h"
#include "net/LoginState.h"
#include "net/MessageFiles.h"
#include "net/NetMessages.h"
#include "net/TRealDataClnt.h"
#include "platform/clock/Clock.h"
#include "platform/files/FileApi.h"

using namespace realtest;

namespace {

// The record builders take this number because special records are told apart by a leading word
// beyond the market indexes, such as kMarkets + 4. SetUp() checks that the tables really hold this
// many.
constexpr int kMarkets = 3;

// Receives what the dispatcher passes on to the rest of the program and keeps it for comparison.
class RecordingLinks : public IRealDataLinks {
 public:
  void RequestInstantMessages(std::uint32_t value) override { requests.push_back(value); }
  void MergeAdvice(TMarketData& market, const char* code, const BYTE* record) override {
    // Joins market, code and the six bytes at offset 4 of the advice record, giving for example
    // "1:IF01:advice".
    advices.push_back(std::to_string(market.MarketIndex()) + ":" + code + ":" +
                      std::string(reinterpret_cast<const char*>(record) + 4, 6));
  }
  bool ModalOpen() const override { return false; }
  std::vector<std::uint32_t> requests;
  std::vector<std::string> advices;
};

// Market 0 stocks (class 0 holds indices), 1 domestic futures with four
// classes, 2 forex.
class DispatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fixtures::ClassDesc index{"I", true};
    fixtures::ClassDesc plain{"C", false};
    fixtures::MarketDesc stocks{0, 1, "S", "s", "ss", 8, 50, {index, plain}};
    fixtures::MarketDesc futures{1, 2, "F", "f", "ff", 8, 50, {plain, plain, plain, plain}};
    fixtures::MarketDesc forex{2, 3, "X", "x", "xx", 0, 50, {plain}};
    // The futures market has contracts in classes 0, 1 and 3 and none in class 2, at rows 0 to 2.
    // The rows, not the classes, are what the tests use as indexes.
    ASSERT_TRUE(env_.Build(
        {stocks, futures, forex},
        {{{0, 0, "000001", "IDX", 1, 1, 0, 0}, {0, 1, "600000", "STK", 1, 1, 0, 1}},
         {{1, 0, "AU01", "AU", 1, 1, 0, 0}, {1, 1, "IF01", "IF", 1, 1, 0, 1}, {1, 3, "CU01", "CU", 1, 1, 0, 2}},
         {{2, 0, "EURUSD", "EU", 1, 1, 0, 0}}}));
    ASSERT_EQ(TDataIO::MarketCount(), kMarkets);
    // Login, server clock and event ring belong to the process, so each test starts them afresh.
    CurrentLogin() = LoginState{};
    ServerClock() = ServerClockState{};
    RealEvents().Reset();
    ForgetOemNewsSettings();  // each test has its own NEWSTYPE.INI
    SetRealDataLinks(&links_);
    // Loaded after Build(), when the test's own directory tree exists.
    NewsIndex().Load();
  }
  void TearDown() override {
    // Cleared before links_ is destroyed, or the process would keep a pointer to a dead object.
    SetRealDataLinks(nullptr);
    SaveNewsIndex();  // while the tree still exists
  }

  // Type 8 carries a run of 120-byte records, and the result is the number of bytes consumed. The
  // dispatcher reads the body in place, so it has to live through the call.
  int Dispatch(const std::string& body, int type = 8) {
    return client_.DispatchRealData(type, reinterpret_cast<const BYTE*>(body.data()), static_cast<int>(body.size()));
  }
  STKREAL& Quote(int market, int row) { return TDataIO::Market(market)->Quotes()[row]; }
  STKSNAP& Snap(int market, int row) { return TDataIO::Market(market)->Snapshots()[row]; }
  // Needs at least one event in the window: back() on an empty vector is undefined.
  std::uint32_t LastFlags() const { return window_.seen.back().event.flags; }

  // client_ takes the window's handle, so window_ must be declared before it.
  MarketTestEnv env_;
  MainWindow window_;
  RecordingLinks links_;
  TRealDataClnt client_{window_.Handle()};
};

// High and low follow the last price. A bid or ask left at 0 means that the first level has no
// price.
Full Quoted(std::uint32_t last, float volume, std::uint32_t bid = 0, std::uint32_t ask = 0, float current = 0) {
  Full f;
  f.high = f.low = f.last = last;
  f.volume = volume;
  f.current = current;
  f.book.bid[0] = bid;
  f.book.ask[0] = ask;
  return f;
}

TEST_F(DispatchTest, ChangeFlagsOfFullQuotes) {
  Full depthBefore = Quoted(100, 10, 99, 101);
  depthBefore.book.bid[1] = 98;
  depthBefore.book.bidVol[1] = 5;
  depthBefore.book.bidVol[0] = 5;
  // Against the first quote, the second level moves from 98 to 97 and its volume from 5 to 6, the
  // first bid's volume from 5 to 7, and a fourth ask appears. That ask's volume rises from 0, and
  // the expected flags hold no volume flag for it.
  Full depthAfter = depthBefore;
  depthAfter.book.bid[1] = 97;
  depthAfter.book.bidVol[1] = 6;
  depthAfter.book.ask[3] = 105;
  depthAfter.book.askVol[3] = 3;
  depthAfter.book.bidVol[0] = 7;
  // The flags come from comparing two quotes in turn. In the outer row the price reaches 101, the
  // ask before the trade; in the inner row it falls to the old bid of 99. With no old book, last
  // 100 equals the new ask of 100 and counts as outer.
  const struct {
    const char* name;
    int market;
    const char* code;
    Full before, after;
    std::uint32_t flags;
  } rows[] = {
      {"nothing changed", 1, "AU01", Quoted(100, 10, 99, 101), Quoted(100, 10, 99, 101), 0},
      {"volume up from a non-zero volume; current volume from 0 is not flagged", 1, "AU01", Quoted(100, 10),
       Quoted(100, 12, 0, 0, 2), kChangedVolume | kTraded},
      {"volumes compared as whole numbers", 1, "AU01", Quoted(100, 10.2f, 0, 0, 1.5f), Quoted(100, 10.9f, 0, 0, 1.9f),
       0},
      {"current volume changed", 1, "AU01", Quoted(100, 10, 0, 0, 1), Quoted(100, 10, 0, 0, 3), kChangedCurrentVolume},
      {"trade at the old ask is outer", 1, "AU01", Quoted(100, 10, 99, 101), Quoted(101, 11, 99, 101),
       kChangedLast | kChangedVolume | kTraded | kTradeOuter},
      {"trade at the old bid is inner", 1, "AU01", Quoted(100, 10, 99, 101), Quoted(99, 11, 99, 101),
       kChangedLast | kChangedVolume | kTraded | kTradeInner},
      {"trade inside the spread has no side", 1, "AU01", Quoted(100, 10, 99, 101), Quoted(100, 11, 99, 101),
       kChangedVolume | kTraded},
      {"no old book: the new book decides", 1, "AU01", Quoted(100, 10), Quoted(100, 11, 98, 100),
       kChangedVolume | kTraded | kTradeOuter | kChangedBid1 | kChangedAsk1},
      {"a volume correction with a new price is no trade in futures", 1, "AU01", Quoted(100, 10), Quoted(101, 8),
       kChangedLast | kChangedVolume},
      {"a new price is a trade in forex", 2, "EURUSD", Quoted(100, 0), Quoted(101, 0), kChangedLast | kTraded},
      {"the book of an index class is not compared", 0, "000001", Quoted(100, 10, 99, 101), Quoted(100, 10, 98, 102),
       0},
      {"depth levels and the first level's volume", 1, "AU01", depthBefore, depthAfter,
       kChangedBid1Volume | kChangedBidDepth | kChangedBidDepthVolume | kChangedAskDepth},
  };
  for (const auto& row : rows) {
    const int r = TDataIO::Market(row.market)->FindCodeIndex(row.code);
    // Clearing the row removes what the previous case left. The first quote then only sets the
    // scene, so its event is thrown away before the second is sent.
    Quote(row.market, r) = STKREAL{};
    Dispatch(FullQuote(row.market, row.code, row.before));
    window_.seen.clear();
    // One record is 120 bytes. The event is already in the window when Dispatch() returns, without
    // pumping messages.
    EXPECT_EQ(Dispatch(FullQuote(row.market, row.code, row.after)), 120) << row.name;
    ASSERT_EQ(window_.seen.size(), 1u) << row.name;
    EXPECT_EQ(window_.seen[0].wParam, kRealEventQuote) << row.name;
    EXPECT_EQ(LastFlags(), row.flags) << row.name;
    EXPECT_EQ(window_.seen[0].event.instrument.index, r) << row.name;
    EXPECT_EQ(+Quote(row.market, r).last, row.after.last) << row.name;
  }
}

// A trade pushes the values it replaces into the histories, not its own. The second quote stores
// 100, 99 and 101; the third stores last 102 and ask 103, and for the missing bid the last price
// 102. The current 104 is therefore in none of them.
TEST_F(DispatchTest, TradesMoveTheTickHistoriesNewestFirst) {
  Full f = Quoted(100, 10, 99, 101);
  f.tail = 0xABCD;
  Dispatch(FullQuote(1, "AU01", f));
  Dispatch(FullQuote(1, "AU01", Quoted(102, 11, 0, 103)));    // old book 99/101
  Dispatch(FullQuote(1, "AU01", Quoted(104, 12, 103, 105)));  // old bid 0: the old last stands in
  const STKSNAP& s = Snap(1, 0);
  EXPECT_EQ(std::vector<std::uint32_t>(s.lastPrices, s.lastPrices + 5),
            (std::vector<std::uint32_t>{102, 100, 0, 0, 0}));
  EXPECT_EQ(std::vector<std::uint32_t>(s.bid1Prices, s.bid1Prices + 5), (std::vector<std::uint32_t>{102, 99, 0, 0, 0}));
  EXPECT_EQ(std::vector<std::uint32_t>(s.ask1Prices, s.ask1Prices + 5),
            (std::vector<std::uint32_t>{103, 101, 0, 0, 0}));
  EXPECT_EQ(+Quote(1, 0).tail, 0u);  // the last record's word
}

TEST_F(DispatchTest, DepthIsMaskedByRightsNineAndTen) {
  Full f = Quoted(100, 10, 99, 101);
  // Fills levels two to five: bids 98 down to 95, asks 102 up to 105.
  for (int i = 1; i < 5; ++i) {
    f.book.bid[i] = 99 - i;
    f.book.ask[i] = 101 + i;
    f.book.bidVol[i] = f.book.askVol[i] = 1.0f;
  }
  // The lowest bit of this byte is right 9 and the next is right 10. IF01 needs the first and CU01
  // the second, so 0x01 opens one and not the other, while AU01 needs neither.
  const struct {
    const char* code;
    BYTE rightsByte1;  // rights 9 to 16
    bool depthKept;
  } rows[] = {
      {"IF01", 0x00, false}, {"IF01", 0x01, true}, {"CU01", 0x01, false}, {"CU01", 0x02, true}, {"AU01", 0x00, true},
  };
  for (const auto& row : rows) {
    CurrentLogin().rightsArea[1] = row.rightsByte1;
    const int r = TDataIO::Market(1)->FindCodeIndex(row.code);
    Quote(1, r) = STKREAL{};
    Dispatch(FullQuote(1, row.code, f));
    const STKREAL& q = Quote(1, r);
    const std::string label = std::string(row.code) + " rights " + std::to_string(row.rightsByte1);
    // The first level stays in all rows; only the levels behind it depend on the rights.
    EXPECT_EQ(+q.bids[0].price, 99u) << label;
    EXPECT_EQ(+q.asks[0].price, 101u) << label;
    EXPECT_EQ(+q.bids[4].price, row.depthKept ? 95u : 0u) << label;
    EXPECT_EQ(+q.asks[1].volume, row.depthKept ? 1.0f : 0.0f) << label;
    // The flags compare the pushed book, before it is cut.
    EXPECT_TRUE(LastFlags() & kChangedBidDepth) << label;
  }
}

TEST_F(DispatchTest, ServerClockRollsTheDateAndMovesEveryMarket) {
  env_.driver.RunFor(5000);  // a tick count of 0 would read as "no clock yet"
  Settings().currentTime = mkt::MakePacked(2026, 12, 14, 22, 0);
  // Minute 1385 is 23:05, and repeating it posts nothing. Minute 5 is smaller than 1385, so
  // midnight has passed and the date moves to the 15th. The futures market runs eight hours ahead
  // and is already on the 15th at 07:05.
  const struct {
    unsigned minute;
    bool posted;
    std::uint32_t current;
    std::uint32_t futures;  // UTC+8
    std::uint32_t forex;    // UTC
  } rows[] = {
      {1385, true, mkt::MakePacked(2026, 12, 14, 23, 5), mkt::MakePacked(2026, 12, 15, 7, 5),
       mkt::MakePacked(2026, 12, 14, 23, 5)},
      {1385, false, mkt::MakePacked(2026, 12, 14, 23, 5), mkt::MakePacked(2026, 12, 15, 7, 5),
       mkt::MakePacked(2026, 12, 14, 23, 5)},
      {5, true, mkt::MakePacked(2026, 12, 15, 0, 5), mkt::MakePacked(2026, 12, 15, 8, 5),
       mkt::MakePacked(2026, 12, 15, 0, 5)},
      {10, true, mkt::MakePacked(2026, 12, 15, 0, 10), mkt::MakePacked(2026, 12, 15, 8, 10),
       mkt::MakePacked(2026, 12, 15, 0, 10)},
  };
  for (const auto& row : rows) {
    window_.seen.clear();
    Dispatch(ServerClockRecord(row.minute));
    // The clock message is posted, so it reaches the window only when pending messages are
    // processed.
    env_.driver.ProcessPending();
    EXPECT_EQ(window_.Of(UM_REALTIME_EVENT, kRealEventClock).size(), row.posted ? 1u : 0u) << row.minute;
    if (row.posted) {
      EXPECT_EQ(window_.seen[0].lParam, static_cast<LPARAM>(row.minute));
    }
    EXPECT_EQ(Settings().currentTime, row.current) << row.minute;
    EXPECT_EQ(TDataIO::Market(1)->MarketTime(), row.futures) << row.minute;
    // In a packed time the low six bits are the minute and the next five the hour: 07:05 gives 7 *
    // 60 + 5 = 425.
    EXPECT_EQ(TDataIO::Market(1)->MinuteOfDay(), static_cast<int>(row.futures >> 6 & 0x1F) * 60 + (row.futures & 0x3F));
    EXPECT_EQ(TDataIO::Market(2)->MarketTime(), row.forex) << row.minute;
  }
  // A quote changed now is stamped with the market's hour and minute.
  Dispatch(FullQuote(1, "AU01", Quoted(100, 1)));
  // The change time keeps the hour from bit 12 and the minute from bit 6. The mask leaves out the
  // six bits below them. 08:10 is the futures market's time after the last clock row.
  EXPECT_EQ(+Quote(1, 0).changeTime & 0x1FFC0u, (8u << 12) | (10u << 6));
}

// The first clock of a connection dates itself by the last known time moved on
// by the time since, on the side of midnight the server's minute is on: the
// old date may be days behind.
TEST_F(DispatchTest, FirstClockOfAConnectionFindsItsDay) {
  constexpr DWORD kMinute = 60'000;
  // 22:30 plus 100 minutes is 00:10 on the 15th, which agrees with minute 10. When the estimate
  // and the server lie on different sides of midnight, the nearer day wins: 23:59 against minute 0
  // moves forward, 00:01 against 1439 moves back. Three days and 270 minutes lead to 03:00 on the
  // 18th.
  const struct {
    DWORD elapsed;  // since the last clock record, 2026-12-14 22:30
    unsigned minute;
    std::uint32_t current;
  } rows[] = {
      {100 * kMinute, 10, mkt::MakePacked(2026, 12, 15, 0, 10)},
      {89 * kMinute, 0, mkt::MakePacked(2026, 12, 15, 0, 0)},       // 23:59 here, the server past midnight
      {91 * kMinute, 1439, mkt::MakePacked(2026, 12, 14, 23, 59)},  // 00:01 here, the server not yet
      {(3 * 1440 + 270) * kMinute, 180, mkt::MakePacked(2026, 12, 18, 3, 0)},
  };
  for (const auto& row : rows) {
    Settings().currentTime = mkt::MakePacked(2026, 12, 14, 22, 30);
    // Must not be 0, which would mean that no clock record has arrived yet.
    ServerClock().lastTick = 5000;
    // The last argument marks the first clock of a connection; later minutes leave it out.
    EXPECT_TRUE(ApplyServerMinute(row.minute, 5000 + row.elapsed, true));
    EXPECT_EQ(Settings().currentTime, row.current) << row.minute;
    EXPECT_EQ(TDataIO::Market(2)->MarketTime(), row.current) << row.minute;
  }
  // Later minutes of the connection count on from there.
  EXPECT_TRUE(ApplyServerMinute(181, 5000 + (3 * 1440 + 271) * kMinute));
  EXPECT_EQ(Settings().currentTime, mkt::MakePacked(2026, 12, 18, 3, 1));
}

// With the connection kept, a silence that may hide the hour before midnight
// dates the next clock record by the time since, as a new connection does.
TEST_F(DispatchTest, ClockAfterALongGapFindsItsDay) {
  constexpr DWORD kMinute = 60'000;
  Settings().currentTime = mkt::MakePacked(2026, 12, 14, 22, 30);
  ServerClock().lastTick = 5000;
  // States that no record has come from the hour before midnight, so a smaller minute alone cannot
  // show how many days have passed.
  ServerClock().lateEvening = false;
  // The gaps add up. From 00:11 on the 15th, two days and 1400 minutes reach 23:31 on the 17th,
  // which is minute 1411. That record lies in the late evening, so 40 minutes later minute 11 is
  // the ordinary step into the 18th.
  const struct {
    DWORD elapsed;  // since the previous record
    unsigned minute;
    std::uint32_t current;
  } rows[] = {
      {100 * kMinute, 10, mkt::MakePacked(2026, 12, 15, 0, 10)},  // 23:00-24:00 passed unseen
      {1 * kMinute, 11, mkt::MakePacked(2026, 12, 15, 0, 11)},
      {(2 * 1440 + 1400) * kMinute, 1411, mkt::MakePacked(2026, 12, 17, 23, 31)},
      {40 * kMinute, 11, mkt::MakePacked(2026, 12, 18, 0, 11)},
      {10 * kMinute, 21, mkt::MakePacked(2026, 12, 18, 0, 21)},
  };
  DWORD now = 5000;
  for (const auto& row : rows) {
    now += row.elapsed;
    EXPECT_TRUE(ApplyServerMinute(row.minute, now));
    EXPECT_EQ(Settings().currentTime, row.current) << row.minute;
    EXPECT_EQ(TDataIO::Market(2)->MarketTime(), row.current) << row.minute;
  }
}

// Before any time is known (0), the first clock takes its date from the
// system clock, on the side of midnight the server's minute is on.
TEST_F(DispatchTest, FirstClockWithNoKnownTimeTakesTheSystemDate) {
  // The system clock stands at 23:30 UTC on the 14th. Minute 1420 is 23:40 the same evening;
  // minute 20 is nearer to the coming midnight than to the past one, so it belongs to the 15th.
  platform::ScopedFakeClock clock(platform::UtcMsFromSystemTime(SYSTEMTIME{2026, 12, 2, 14, 23, 30, 0, 0}));
  const struct {
    unsigned minute;
    std::uint32_t current;
  } rows[] = {
      {1420, mkt::MakePacked(2026, 12, 14, 23, 40)},
      {20, mkt::MakePacked(2026, 12, 15, 0, 20)},  // the server already past midnight
  };
  for (const auto& row : rows) {
    // Both are cleared in each round, or the second row would count on from the time the first one
    // set.
    Settings().currentTime = 0;
    ServerClock().lastTick = 0;
    EXPECT_TRUE(ApplyServerMinute(row.minute, 7000, true));
    EXPECT_EQ(Settings().currentTime, row.current) << row.minute;
    EXPECT_EQ(TDataIO::Market(2)->MarketTime(), row.current) << row.minute;
  }
}

TEST_F(DispatchTest, EventRingWrapsAfter1024Entries) {
  // One event more than the ring holds: numbers 0 to 1023 fill it and the last goes to slot 0
  // again, leaving 1 as the next index.
  for (int i = 0; i < RealEventRing::kSlots + 1; ++i) Dispatch(FullQuote(1, "AU01", Quoted(100 + i % 2, 1)));
  EXPECT_EQ(RealEvents().NextIndex(), 1);
  ASSERT_EQ(window_.seen.size(), 1025u);
  // The message carries the address of the slot, not a copy. A receiver that reads it after 1024
  // further events finds a newer event there.
  EXPECT_EQ(window_.seen.back().lParam, reinterpret_cast<LPARAM>(&RealEvents().Slot(0)));
  EXPECT_EQ(window_.seen[1023].lParam, reinterpret_cast<LPARAM>(&RealEvents().Slot(1023)));
}

TEST_F(DispatchTest, SpecialRecordsOfEveryKind) {
  CurrentLogin().newsRights[0] = 0x20;  // news type 3 (most significant bit first)
  // Has to be on disk before the news record is dispatched; SetUp() made the program forget the
  // settings of the test before.
  std::ofstream(env_.cfg("NEWSTYPE.INI"), std::ios::binary) << "[OEMNEWS]\r\nOemOnly=0\r\nPopOem=1\r\nID3=x\r\n";
  const std::string longTitle(100, 'T');
  // Five kinds of record travel in one body, so this also shows that each is measured correctly
  // and the next one is found behind it.
  std::string body = QuotePatch(kMarkets, 1, "AU01", 5000, 0) + PartialUpdate(kMarkets, 1, "IF01", 321, 7, 2) +
                     MessageNotice(kMarkets) + Advice(1, 1, 42) +
                     NewsFlash(kMarkets, 3, 9001, mkt::MakePacked(2026, 12, 14, 9, 30), longTitle);
  // 119 bytes is one short of a record, the longest tail that cannot be taken for one.
  body += std::string(119, 'x');  // a ragged tail is ignored
  // The result covers the ragged tail too, so the caller sees the body as used up.
  EXPECT_EQ(Dispatch(body), static_cast<int>(body.size()));
  env_.driver.ProcessPending();

  EXPECT_EQ(+Quote(1, 0).prevClose, 5000u);
  EXPECT_EQ(+Quote(1, 0).prevSettle, 5000u);  // a missing settlement takes the close
  EXPECT_EQ(+Quote(1, 0).staticPrice, 777u);
  const auto patch = window_.Of(UM_REALTIME_EVENT, kRealEventPatch);
  ASSERT_EQ(patch.size(), 1u);
  EXPECT_EQ(patch[0].event.flags, kStaticPatched);

  EXPECT_EQ(+Quote(1, 1).last, 321u);
  EXPECT_EQ(+Quote(1, 1).partial[2], 33u);
  const auto quotes = window_.Of(UM_REALTIME_EVENT, kRealEventQuote);
  ASSERT_EQ(quotes.size(), 1u);
  // The partial update reports the new price as a trade, although the row had no quote before.
  EXPECT_EQ(quotes[0].event.flags, kChangedLast | kTraded);
  EXPECT_EQ(quotes[0].event.instrument.Value(), STKPTR(1, 0, 1).Value());

  EXPECT_EQ(links_.requests, (std::vector<std::uint32_t>{0xFFFFFFFFu}));
  EXPECT_EQ(links_.advices, (std::vector<std::string>{"1:IF01:advice"}));
  // The upper part of wParam holds the kind of notice, 33 for advice, and lParam names the
  // instrument.
  const auto advice = window_.Of(UM_SERVER_DATA, 33u << 16);
  ASSERT_EQ(advice.size(), 1u);
  EXPECT_EQ(advice[0].lParam, static_cast<LPARAM>(STKPTR(1, 0, 1).Value()));

  // The headline keeps 79 bytes of the title and its terminator.
  const auto headline = window_.Of(UM_NEWS_HEADLINE, 0);
  ASSERT_EQ(headline.size(), 1u);
  EXPECT_EQ(headline[0].text, longTitle.substr(0, 79));
  NEWSHEAD latest{};
  ASSERT_EQ(NewsIndex().GetLatest(3, &latest, 1), 1);
  EXPECT_EQ(latest.id, 9001u);
  EXPECT_EQ(window_.Of(UM_SERVER_DATA, 204u << 16).size(), 1u);
  std::ifstream popup(platform::ResolvePath(net::MessageFile('b')), std::ios::binary);
  // The popup file carries the title with the same cut as the headline, after a fixed first line.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(popup), {}), "NEWS:\r\n" + longTitle.substr(0, 79));
}

// A market-0 advice record whose byte +108 (inside its advice record) is 0
// is advice, not the server clock.
TEST_F(DispatchTest, MarketZeroAdviceIsNoClockWhateverItsByte108) {
  env_.driver.RunFor(5000);
  // Kept to show that the record did not set the time by mistake.
  const std::uint32_t before = Settings().currentTime;
  const std::string body = Advice(0, 1, 42);
  // Guards the premise: if the builder put another value at this byte, the test would pass without
  // proving anything.
  ASSERT_EQ(body[108], 0);
  EXPECT_EQ(Dispatch(body), static_cast<int>(body.size()));
  env_.driver.ProcessPending();
  EXPECT_EQ(links_.advices, (std::vector<std::string>{"0:600000:advice"}));
  EXPECT_EQ(window_.Of(UM_SERVER_DATA, 33u << 16).size(), 1u);
  EXPECT_TRUE(window_.Of(UM_REALTIME_EVENT, kRealEventClock).empty());
  EXPECT_EQ(Settings().currentTime, before);
}

TEST_F(DispatchTest, IndexesOutOfRangeAreIgnored) {
  // Covers markets past the last one, advice for row 3 where the rows end at 2, a code that is not
  // listed, an empty code, and two leading words that name no known kind.
  const std::string body = PartialUpdate(kMarkets, 200, "AU01", 1, 1, 1) + QuotePatch(kMarkets, 7, "AU01", 1, 1) +
                           Advice(1, 3, 1) + Advice(1, 9999, 1) + FullQuote(1, "NOPE", Quoted(5, 5)) +
                           QuotePatch(kMarkets, 1, "", 1, 1) + Record().u16(0, kMarkets + 4).bytes() +
                           Record().u16(0, kMarkets + 6).bytes();
  // A refused record is stepped over by its own length and does not end the batch.
  EXPECT_EQ(Dispatch(body), static_cast<int>(body.size()));
  env_.driver.ProcessPending();
  for (int r = 0; r < 3; ++r) EXPECT_EQ(+Quote(1, r).prevClose, 0u);
  EXPECT_TRUE(links_.advices.empty());
  EXPECT_TRUE(window_.seen.empty());
}

TEST_F(DispatchTest, SessionRecordKicksOnlyTheOwnSession) {
  CurrentLogin().loginInstance = 0x12345678;
  Record kick;
  // The session number stands at the start and the text for the user at byte 20.
  kick.u32(0, 0x12345678).text(20, "elsewhere");
  std::string record = kick.bytes() + std::string(28, '\0');  // 148 bytes
  Record other;
  other.u32(0, 0x1111);
  // Another session's number gives 0 and leaves the connection alone. The own number gives -1, and
  // the window receives the text from the record.
  EXPECT_EQ(Dispatch(other.bytes() + std::string(28, '\0'), 52), 0);
  EXPECT_EQ(Dispatch(record, 52), -1);
  // A message type with no handler returns 0, even with a body of two bytes.
  EXPECT_EQ(Dispatch("xy", 99), 0);
  env_.driver.ProcessPending();
  const auto kicked = window_.Of(UM_SERVER_DISCONNECTED, kDisconnectKicked);
  ASSERT_EQ(kicked.size(), 1u);
  EXPECT_EQ(kicked[0].text, "elsewhere");
}

TEST_F(DispatchTest, NewsFlashWaitsOutAPendingHeadlineRequest) {
  // The right to this news type is granted, so the pending request is left as the reason for the
  // refusal.
  CurrentLogin().newsRights[0] = 0x20;
  NewsIndex().requestPending = true;
  Dispatch(NewsFlash(kMarkets, 3, 9100, 0, "dropped"));
  // The flash was dropped, not put off: with the flag cleared and the messages processed, there is
  // still no headline and no entry in the index.
  NewsIndex().requestPending = false;
  env_.driver.ProcessPending();
  EXPECT_TRUE(window_.Of(UM_NEWS_HEADLINE, 0).empty());
  NEWSHEAD found{};
  EXPECT_FALSE(NewsIndex().FindByTitle(3, "dropped", &found));
}

}  // namespace
