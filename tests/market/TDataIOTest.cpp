// The market directory: building it, look-ups, reads that queue downloads.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "MarketTestEnv.h"
#include "core/MemAlloc.h"
#include "market/ProfileAccess.h"

using fixtures::Packed;

namespace {

// Three classes let the name records use classes 0 to 2, and the extension "x" gives the file
// names nametbl.x and nametble.x used below.
fixtures::MarketDesc Desc(int number, int type, const std::string& folder) {
  fixtures::MarketDesc m;
  m.number = number;
  m.type = type;
  m.folder = folder;
  m.ext = "x";
  m.classes = {fixtures::ClassDesc{"A"}, fixtures::ClassDesc{"B"}, fixtures::ClassDesc{"C"}};
  return m;
}

// Stocks (0, 1), then futures markets, then another stock market.
void BuildSix(MarketTestEnv& env) {
  // Look-ups go by position in this list, not by market number: "shf" has number 3 but is market
  // 2. Market 3 has an empty name table.
  ASSERT_TRUE(env.Build(
      {Desc(0, 1, "sh"), Desc(1, 1, "sz"), Desc(3, 2, "shf"), Desc(4, 2, "dce"), Desc(5, 2, "czc"), Desc(6, 1, "hk")},
      {{{0, 0, "000001", "I"}, {0, 1, "600000", "S"}},
       {{1, 0, "399001", "I"}},
       {{2, 0, "cu1309", "C"}},
       {},
       {{4, 2, "SR309", "S"}, {4, 1, "WS309", "W"}, {4, 2, "TA309", "T"}},
       {{5, 0, "00700", "T"}}}));
  // Short codes pair with name rows by position, so TA13 belongs to row 2, TA309. The build has
  // already read this market, so its tables are read again to take the new file in.
  fixtures::WriteShortCodes(env.data("czc", "nametble.x"), {"SR1309", "WS1309", "TA13"});
  TDataIO::Market(4)->ReadNameTable();
}

}  // namespace

TEST(MarketDirectory, BuildsOnAWorkerThreadAndReportsProgress) {
  MarketTestEnv env;
  RecordingWindow window;
  std::vector<fixtures::MarketDesc> markets = {Desc(0, 1, "a"), Desc(1, 1, "b"), Desc(2, 2, "c"), Desc(3, 2, "d")};
  fixtures::WriteMkinfo(env.cfg("mkinfo.cfg"), markets);
  for (const auto& m : markets) fixtures::WriteNameTable(env.data(m.folder, "nametbl.x"), {{0, 0, "A", "A"}});
  mkt::WriteProfileString(UserFile("SETTING.INI"), "Parameter", "DownEach", "0");

  std::atomic<bool> done{false};
  int status = 0;
  // The directory is built off the window's thread, as its messages must still reach the window.
  // The status is read before the delete, while the directory exists.
  std::thread builder([&] {
    TDataIO* io = new TDataIO(window.Handle());
    status = TDataIO::Status();
    delete io;
    done = true;
  });
  // The window belongs to this thread, so its messages are handled here while the builder runs;
  // waiting in join at once could block a builder that is waiting for an answer.
  while (!done) {
    if (env.driver.WaitForWork(50)) env.driver.ProcessPending();
  }
  // The join makes the plain status variable readable here, and the pass after it handles messages
  // left since the last turn of the loop.
  builder.join();
  env.driver.ProcessPending();
  EXPECT_EQ(status, 0);
  // Markets 0-2 have their names and DownEach is off: only market 3 is announced.
  std::vector<RecordingWindow::Message> want = {{UM_MARKET_PROGRESS, 4, 3}, {UM_MARKETS_READY, 0, 0}};
  EXPECT_EQ(window.messages, want);
}

TEST(MarketDirectory, FailuresAreReported) {
  MarketTestEnv env;
  RecordingWindow window;
  EXPECT_EQ(TDataIO::InitMarkets(true, window.Handle()), 0);  // no mkinfo.cfg: nothing sent
  EXPECT_TRUE(window.messages.empty());
  {
    // A missing market list shows up in the status as -1, where the successful build above gave 0.
    TDataIO io(window.Handle());
    EXPECT_EQ(TDataIO::Status(), -1);
  }
  const std::size_t before = env.Boxes().size();                    // the missing list said why (below)
  fixtures::WriteMkinfo(env.cfg("mkinfo.cfg"), {Desc(0, 1, "a")});  // no name table, offline
  EXPECT_EQ(TDataIO::InitMarkets(true, window.Handle()), 0);
  // Unlike a missing list, a missing name table does notify the window. Progress messages may come
  // first, so only the last one is checked.
  ASSERT_FALSE(window.messages.empty());
  EXPECT_EQ(window.messages.back().msg, UM_MARKETS_FAILED);
  ASSERT_EQ(env.Boxes().size(), before + 1);
  EXPECT_EQ(env.Boxes().back(), "错误:市场信息不存在，不能脱机浏览。请连接服务器查看。  ");
}

// A fresh install has no market list until the first login: browsing
// offline then tells the trader why there is nothing to browse, as a
// missing name table does. Online, the login's own failure report stands.
TEST(MarketDirectory, OfflineWithoutTheMarketListSaysWhy) {
  MarketTestEnv env;
  EXPECT_EQ(TDataIO::InitMarkets(true, 0), 0);
  EXPECT_EQ(env.ShownBoxes(), " [错误:市场信息不存在，不能脱机浏览。请连接服务器查看。  ]");
  SetInfoClient(&env.requests);
  // The list is still missing and the build still fails, but the box count stays at the one from
  // the offline try.
  EXPECT_EQ(TDataIO::InitMarkets(true, 0), 0);
  EXPECT_EQ(env.Boxes().size(), 1u) << "online: no offline advice";
  SetInfoClient(nullptr);
}

TEST(MarketDirectory, OnlineBuildDownloadsNamesAndFinance) {
  MarketTestEnv env;
  SetInfoClient(&env.requests);
  // Having a client is what makes the build download, even with the same first argument as the
  // offline builds.
  ASSERT_TRUE(env.Build({Desc(0, 1, "a"), Desc(1, 2, "b"), Desc(2, 2, "c")}, {{}, {}, {}}));
  using Call = RecordingRequests::Call;
  // Order counts: a market's names come before its finance data, and the next market starts after
  // both. Market 2 gets names only.
  std::vector<Call> want = {{"names", 0, 0, 0, 0},
                            {"finance", 0, 0, 0, 0},
                            {"names", 1, 0, 0, 0},
                            {"finance", 1, 0, 0, 0},
                            {"names", 2, 0, 0, 0}};
  EXPECT_EQ(env.requests.calls, want);

  env.requests.downloadsSucceed = false;  // a failed download drops the client and stops the build
  EXPECT_EQ(TDataIO::InitMarkets(true, 0), 0);
  EXPECT_EQ(InfoClient(), nullptr);
  EXPECT_EQ(env.Boxes().back(), "错误:网络故障，下载市场信息失败。  ");
}

TEST(MarketDirectory, ExtraCodeMarketsAndFuturesMarkets) {
  MarketTestEnv env;
  std::vector<fixtures::MarketDesc> ten;
  for (int i = 0; i < 10; ++i) ten.push_back(Desc(i, i % 3 == 0 ? 2 : 1, "m" + std::to_string(i)));
  // Written before the build, which reads the list. The repeated 3 and the numbers 99 and -1,
  // outside the ten markets, are dropped, leaving 3 and 5.
  fixtures::WriteText(env.cfg("MarketEx.ini"), "[Option]\r\nExtraOnlineCodeAsk=3,3,99,-1,5\r\n");
  ASSERT_TRUE(env.Build(ten, {}));
  ASSERT_EQ(TDataIO::GetExtraCodeMarketCount(), 2);
  EXPECT_EQ(TDataIO::GetExtraCodeMarket(0), 3);
  EXPECT_EQ(TDataIO::GetExtraCodeMarket(1), 5);
  // Adding returns the market's position in the list: 5 is found at 1, while 7 is appended at 2.
  EXPECT_EQ(TDataIO::AddExtraCodeMarket(5), 1) << "already listed";
  EXPECT_EQ(TDataIO::AddExtraCodeMarket(7), 2);
  EXPECT_EQ(TDataIO::GetExtraCodeMarket(2), 7);
  TDataIO::ClearExtraCodeMarkets();
  EXPECT_EQ(TDataIO::GetExtraCodeMarketCount(), 0);
  // Futures markets above index 0, in build order: 3, 6, 9 (market 0 is not listed).
  ASSERT_EQ(TDataIO::GetFuturesMarketCount(), 3);
  EXPECT_EQ(TDataIO::GetFuturesMarket(2), 9);
  // A position past the end gives 0, which cannot be confused with an entry because market 0 is
  // never listed.
  EXPECT_EQ(TDataIO::GetFuturesMarket(5), 0);
  EXPECT_EQ(TDataIO::AddFuturesMarket(6), 1);
}

TEST(MarketDirectory, LookUps) {
  MarketTestEnv env;
  BuildSix(env);
  int market = 0;
  STKPTR h;
  // The last argument chooses whether case is ignored; the table holds "cu1309", so the exact
  // search fails.
  EXPECT_EQ(TDataIO::FindSecurityId("CU1309", &market, &h, false), 0);
  EXPECT_EQ(TDataIO::FindSecurityId("CU1309", &market, &h, true), 1);
  EXPECT_EQ(market, 2);
  EXPECT_EQ(h.market, 2);
  EXPECT_EQ(h.index, 0);
  // The market variable is both the starting point and the result: the search starts from 1 and
  // leaves 5, where the code was found. It does not wrap round, so from 3 the stock in market 0
  // stays out of reach.
  market = 1;
  ASSERT_NE(TDataIO::FindSecurityFromMarket("00700", &market), nullptr);
  EXPECT_EQ(market, 5);
  market = 3;
  EXPECT_EQ(TDataIO::FindSecurityFromMarket("600000", &market), nullptr);  // only later markets

  struct Row {
    const char* code;
    const char* found;  // null: nothing
  } rows[] = {{"SR309", "SR309"},  {"sr1309", "SR309"}, {"SR1309", "SR309"},
              {"SR13", nullptr},   {"WS309", nullptr},  // class 1: no 5-character form
              {"WS1309", "WS309"}, {"TA13", "TA309"},   {"", nullptr}};
  for (const Row& r : rows) {
    // A code can match the name record or the short code beside it, in any case, and either way
    // the name record is returned. "SR13" shows that the beginning of a code is not enough.
    STKNAME* rec = TDataIO::FindSecurityByShortCode(r.code, 4);
    if (r.found) {
      ASSERT_NE(rec, nullptr) << r.code;
      EXPECT_STREQ(rec->code, r.found);
    } else {
      EXPECT_EQ(rec, nullptr) << r.code;
    }
  }
  EXPECT_EQ(TDataIO::FindSecurityByShortCode("SR1309", 0), nullptr);  // no short codes there
  EXPECT_EQ(TDataIO::FindSecurityByShortCode("SR1309", 6), nullptr);

  // Market 0 has two rows, so index 1 is the last valid one; index 2 and market 6 lie just past
  // their ends and give null.
  EXPECT_NE(TDataIO::GetNameRecord(STKPTR(0, 0, 1).Value()), nullptr);
  EXPECT_EQ(TDataIO::GetNameRecord(STKPTR(0, 0, 2).Value()), nullptr);
  EXPECT_EQ(TDataIO::GetNameRecord(STKPTR(6, 0, 0).Value()), nullptr);
  EXPECT_NE(TDataIO::GetShortCodeRecord(STKPTR(4, 0, 2).Value()), nullptr);
  EXPECT_EQ(TDataIO::GetShortCodeRecord(STKPTR(0, 0, 0).Value()), nullptr);
  EXPECT_EQ(TDataIO::FindMarketByFolder("CZC"), TDataIO::Market(4));
  EXPECT_EQ(TDataIO::FindMarketByFolder(""), nullptr);
  // The market matters as well as the code: the same "000300" is a main index in market 0 and not
  // in market 1.
  EXPECT_EQ(TDataIO::IsMainIndexCode(0, "000300"), 1);
  EXPECT_EQ(TDataIO::IsMainIndexCode(1, "000300"), 0);
  EXPECT_EQ(TDataIO::IsIndexClassSecurity(1, "399001"), 1);
  EXPECT_EQ(TDataIO::IsIndexClassSecurity(0, "600000"), 0);
  // The record has class 0, as 399001 does, but in this market that does not make it an index.
  EXPECT_EQ(TDataIO::IsIndexClassSecurity(5, "00700"), 0);
}

TEST(InstrumentHandle, ClassComesFromTheNameTable) {
  MarketTestEnv env;
  BuildSix(env);
  EXPECT_EQ(STKPTR(4, 9, 0).cls, 2);         // the class argument is ignored
  EXPECT_EQ(STKPTR(4, 0, 0xFFFF).cls, 255);  // no instrument
  // The table has three rows, so 77 has no class of its own and gets 2, the last of the market's
  // three.
  EXPECT_EQ(STKPTR(4, 0, 77).cls, 2);        // beyond the table: the market's last class
  STKPTR h(4, 0, 1);
  EXPECT_EQ(h.cls, 1);
  TDataIO::Market(4)->Names()[1].cls = 0;  // the table was reloaded
  // Copying a handle looks its class up again, so the copy sees the changed row. Code that keeps
  // handles across a table reload must not count on the class staying as it was.
  STKPTR copy = h;
  EXPECT_EQ(copy.cls, 0);
  EXPECT_EQ(STKPTR::FromValue(h.Value()).index, 1);
  TMarketData* m = TDataIO::Market(4);
  // Stepping goes round the table: after row 2 comes row 0, and before row 0 comes row 2.
  EXPECT_EQ(m->NextSecurity(STKPTR(4, 0, 2)).index, 0);
  EXPECT_EQ(m->PrevSecurity(STKPTR(4, 0, 0)).index, 2);
  EXPECT_EQ(m->NextSecurity(STKPTR(3, 0, 0)).market, 3);  // another market: unchanged
}

TEST(MarketDirectory, ReadsQueueDownloadsWithTheTag) {
  MarketTestEnv env;
  BuildSix(env);
  // Set after the build, so the build's own downloads do not end up in the recorded calls.
  SetInfoClient(&env.requests);
  std::vector<STKTICK> ticks;
  int count = -1;
  // No tick file has been written, so the read gives no ticks and queues a download; the result is
  // 1 and the tag goes along with the request.
  EXPECT_EQ(TDataIO::ReadTickFile(ticks, STKPTR(2, 0, 0).Value(), &count, 33), 1);
  EXPECT_EQ(count, 0);
  // Tag 0 also returns 1 with no data, but no request is recorded for it.
  EXPECT_EQ(TDataIO::ReadRecentTicks(ticks, STKPTR(2, 0, 0).Value(), &count, 0), 1);
  EXPECT_EQ(TDataIO::ReadTickFile(ticks, STKPTR(2, 0, 5).Value(), &count, 33), 0);  // no such instrument
  std::vector<TrendDayRecord> day;
  std::uint32_t extra;
  // The result is 0 although a request is queued, so here the result does not tell whether a
  // download is under way.
  EXPECT_EQ(TDataIO::ReadTrendHistoryDay(STKPTR(2, 0, 0).Value(), Packed(2013, 8, 5), day, &count, &extra, 49), 0);
  using Call = RecordingRequests::Call;
  std::vector<Call> want = {{"ticks", 2, 0, 0, 33}, {"trendday", 2, 0, Packed(2013, 8, 5), 49}};
  EXPECT_EQ(env.requests.calls, want);
}

TEST(MarketDirectory, MarketFileIsCutToWholeRecordsAndTheTable) {
  MarketTestEnv env;
  // All 50 share one folder, so a single name table serves them. Only the first 48 fit the
  // directory.
  std::vector<fixtures::MarketDesc> many(50, Desc(0, 1, "same"));
  fixtures::WriteNameTable(env.data("same", "nametbl.x"), {{0, 0, "A", "A"}});
  fixtures::WriteMkinfo(env.cfg("mkinfo.cfg"), many);
  ASSERT_EQ(TDataIO::InitMarkets(true, 0), 1);
  EXPECT_EQ(TDataIO::MarketCount(), 48);
  auto bytes = fixtures::ReadBytes(env.cfg("mkinfo.cfg"));
  // Two whole records and 700 bytes of a third: the incomplete one is ignored.
  bytes.resize(2 * sizeof(MKINFO) + 700);
  fixtures::WriteBytes(env.cfg("mkinfo.cfg"), bytes);
  ASSERT_EQ(TDataIO::InitMarkets(true, 0), 1);
  EXPECT_EQ(TDataIO::MarketCount(), 2);
}

TEST(MarketDirectory, OutOfMemoryStopsTheBuild) {
  MarketTestEnv env;
  RecordingWindow window;
  fixtures::WriteMkinfo(env.cfg("mkinfo.cfg"), {Desc(0, 1, "a")});
  fixtures::WriteNameTable(env.data("a", "nametbl.x"), {{0, 0, "A", "A"}});
  // The files are complete, so memory is the only thing that can fail. The setting is put back
  // before the checks, because an ASSERT that returns early would leave it on for later tests.
  SetAllocationFailureAfter(0);
  int result = TDataIO::InitMarkets(true, window.Handle());
  SetAllocationFailureAfter(-1);
  EXPECT_EQ(result, 0);
  // A single message means the build stopped before it announced progress on any market.
  ASSERT_EQ(window.messages.size(), 1u);
  EXPECT_EQ(window.messages[0].msg, UM_MARKETS_FAILED);
  ASSERT_EQ(env.Boxes().size(), 1u);
  EXPECT_EQ(env.Boxes()[0], "错误:内存不足，初始化失败。  ");
}
