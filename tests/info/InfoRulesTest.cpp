// The rules the information views share, case by case.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "info/InfoRules.h"
#include "market/MarketTestEnv.h"
#include "market/ReferZoneTable.h"
#include "platform/clock/Clock.h"
#include "platform/shell/ShellRecorder.h"
#include "platform/text/GbkCodec.h"

namespace {

using info::LinkOutcome;

TEST(InfoLinks, OnlyWebAndMailAddressesUpTo511CharactersOpen) {
  platform::ShellRecorder shell;
  // The base is 24 characters long, so the first two cases add 487 and 488 letters and land on 511
  // and 512, either side of the limit.
  const std::string base = "http://news.example.com/";
  struct Case {
    std::string address;
    LinkOutcome outcome;
  } cases[] = {
      {base + std::string(511 - base.size(), 'a'), LinkOutcome::kOpened},
      {base + std::string(512 - base.size(), 'a'), LinkOutcome::kTooLong},
      {"HTTPS://example.com/a", LinkOutcome::kOpened},
      {"file:///etc/passwd", LinkOutcome::kRefused},
      {"..\\cfg\\setting.ini", LinkOutcome::kRefused},
      {"notepad.exe", LinkOutcome::kRefused},
      {"IEXPLORE.EXE", LinkOutcome::kRefused},
      {"www.example.com", LinkOutcome::kRefused},
      {"javascript:alert(1)", LinkOutcome::kRefused},
      {"mailto:service@example.com", LinkOutcome::kOpened},
      {"MAILTO:service@example.com?subject=a", LinkOutcome::kOpened},
      {"mailto:", LinkOutcome::kRefused},
      {"mailto:a@example.com\r\nX", LinkOutcome::kRefused},
  };
  for (const Case& c : cases) {
    // Cleared for each case, so the event count below belongs to this address alone: one for an
    // opened link, none for a refused or overlong one.
    shell.Clear();
    EXPECT_EQ(info::OpenServerLink(c.address, &shell), c.outcome) << c.address;
    const bool opened = c.outcome == LinkOutcome::kOpened;
    ASSERT_EQ(shell.Events().size(), opened ? 1u : 0u) << c.address;
    if (opened) {
      EXPECT_EQ(shell.Events()[0].kind, platform::ShellRecorder::Kind::kUrl);
      EXPECT_EQ(shell.Events()[0].target, c.address);
    }
  }
  // Set after the loop because every opening from here on fails. The address itself passes the
  // rules, so kFailed comes from the shell and not from a refusal.
  shell.FailUrls(true);
  EXPECT_EQ(info::OpenServerLink("http://a.example/", &shell), LinkOutcome::kFailed);
  EXPECT_STREQ(info::LinkOutcomeMessage(LinkOutcome::kTooLong), "链接地址太长。  ");
  EXPECT_STREQ(info::LinkOutcomeMessage(LinkOutcome::kFailed), "无法启动浏览器。  ");
}

TEST(InfoLinks, AddressesFoundInALineOfText) {
  struct Case {
    std::string line;
    std::vector<std::string> found;  // "target@begin-end"
  } cases[] = {
      {"http://a.example/x?y=1 text", {"http://a.example/x?y=1@0-22"}},
      {platform::GBK("网址：www.example.org。"), {"http://www.example.org@6-21"}},
      {"HTTPS://A.example,MAILTO:b@c.d", {"HTTPS://A.example,MAILTO:b@c.d@0-30"}},
      {"see mailto:b@c.d and https://e.f", {"mailto:b@c.d@4-16", "https://e.f@21-32"}},
      {"http:// www. mailto:", {}},
      {"ftp://files.example/ file:///etc/passwd", {}},
      // The second byte of a Chinese character is not the start of "www.".
      {"\xB0\x77ww.a.example", {}},
      {"\tHttp://x.y\x01", {"Http://x.y@1-11"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> found;
    for (const info::TextAddress& a : info::FindAddresses(c.line))
      found.push_back(a.target + "@" + std::to_string(a.begin) + "-" + std::to_string(a.end));
    EXPECT_EQ(found, c.found) << c.line;
  }
}

TEST(InfoNewsLines, TheHeadlineYearIsTheMarketClocksNotTheMachines) {
  // A headline of 28 February 22:00 shown in a zone 3 hours ahead falls on
  // 29 February only in a leap year: the year the market clock gives.
  ReferZoneTable saved = ReferZones();
  // Three hours on from 22:00 is 1:00 the next day, which makes the day after 28 February visible
  // in the line.
  ReferZones().working[0].shift = 3;
  struct Case {
    int year;
    const char* line;
  } cases[] = {{2028, "   2/29  1:00 T"}, {2027, "   3/01  1:00 T"}};
  for (const Case& c : cases) {
    SYSTEMTIME st{};
    st.wYear = static_cast<WORD>(c.year);
    st.wMonth = 2;
    st.wDay = 28;
    st.wHour = 9;
    // The fake clock lives for one pass of the loop, so each case formats its headline under its
    // own year.
    platform::ScopedFakeClock clock(platform::UtcMsFromSystemTime(st, platform::kMarketUtcOffsetHours));
    NEWSHEAD h{};
    // The time sits above bit 20 as hour and minute (2200) and the date below it as month and day
    // (228). There is no year in the record, which is why the clock must supply it.
    h.time = (2200u << 20) | 228u;
    h.title[0] = 'T';
    EXPECT_EQ(info::HeadlineLine(h), c.line) << c.year;
  }
  // The zone table is shared by the whole process; left shifted, it would change the times other
  // tests see.
  ReferZones() = saved;
}

// The prefixes are matched with case and colon. hasLinkLine tells an empty "URL:" line, which is
// still removed from the body, from a text without one. The 600-letter link keeps 507 because the
// prefix's 4 characters count towards 511; the cut-off rest is dropped and does not spill into the
// body.
TEST(InfoMessageFiles, UrlAndNewsFirstLines) {
  struct Case {
    std::string text;
    bool newsRule;
    std::string link, body;
    bool hasLink;
  } cases[] = {
      {"URL:http://a/\r\nhello", false, "http://a/", "hello", true},
      {"URL:\r\nhello", false, "", "hello", true},
      {"url:http://a/\r\nhello", false, "", "url:http://a/\r\nhello", false},
      {"URL:" + std::string(600, 'x') + "\r\nb", false, std::string(507, 'x'), "b", true},
      {"NEWS:\r\nheadline", true, "", "headline", false},
      {"NEWS:\r\nheadline", false, "", "NEWS:\r\nheadline", false},
      {"NEWS\r\nx", true, "", "NEWS\r\nx", false},
      {"URL", false, "", "URL", false},
  };
  for (const Case& c : cases) {
    const info::MessageText m = info::SplitMessageFile(c.text, c.newsRule);
    EXPECT_EQ(m.link, c.link) << c.text.substr(0, 20);
    EXPECT_EQ(m.body, c.body) << c.text.substr(0, 20);
    EXPECT_EQ(m.hasLinkLine, c.hasLink) << c.text.substr(0, 20);
  }
}

TEST(InfoNewsTypes, FilterTypeLimitAndBranches) {
  MarketTestEnv env;
  std::filesystem::create_directories(env.tree.path("cfg"));
  const std::string ini = env.cfg("NewsType.INI");
  // The filter is four 32-bit words, type 1 being the lowest bit of the first. 3 enables types 1
  // and 2; -2147483648 has only bit 31 set, in the fourth word: 96 + 32 = type 128. The temporary
  // stream closes at the end of the statement, so the file is complete before it is read.
  std::ofstream(ini, std::ios::binary) << "[NEWSTYPE]\r\nFilter=3,0,0,-2147483648\r\n"
                                          "ID1=Stocks\r\nID1_BRANCH1=Banks,bank,loan\r\n"
                                          "ID1_BRANCH2=Gold,gold,,silver\r\nID1_BRANCH3=NoKeywords\r\n"
                                          "ID1_BRANCH4=Late,late\r\n"
                                          "ID2=Futures\r\nID3=Off\r\nID128=Last\r\n"
                                          "[OEMNEWS]\r\nID2=House\r\n";
  const info::NewsTypeConfig c = info::LoadNewsTypes(ini);
  EXPECT_EQ(c.filter.Text(), "3,0,0,-2147483648");
  EXPECT_TRUE(c.filter.Enabled(128));
  EXPECT_FALSE(c.filter.Enabled(3));
  ASSERT_EQ(c.types.size(), 2u) << "type 128 has a tab but no entry in the type list";
  EXPECT_EQ(c.types[0].name, "Stocks");
  ASSERT_EQ(c.types[0].branches.size(), 2u) << "a branch without keywords ends the list";
  EXPECT_EQ(c.types[0].branches[0].title, " Banks ");
  EXPECT_EQ(c.types[0].branches[0].keywords, (std::vector<std::string>{"bank", "loan"}));
  EXPECT_EQ(c.types[0].branches[1].keywords, (std::vector<std::string>{"gold"})) << "an empty field ends the keywords";
  EXPECT_TRUE(c.types[1].branches.empty());

  const auto tabs = info::NewsSearchTabs(ini);
  ASSERT_EQ(tabs.size(), 5u);
  EXPECT_EQ(tabs[0].type, 0);
  EXPECT_EQ(tabs[1].name, "House") << "the operator's types come first";
  EXPECT_EQ(tabs[1].type, 2);
  EXPECT_EQ(tabs[2].type, 1);
  EXPECT_EQ(tabs[3].type, 2) << "a type in both sections gets two tabs";
  EXPECT_EQ(tabs[4].type, 128);

  // Opening the file again truncates it, so neither the old filter nor the operator's section
  // remains.
  std::ofstream(ini, std::ios::binary) << "[NEWSTYPE]\r\nID1=Stocks\r\n";
  EXPECT_TRUE(info::LoadNewsTypes(ini).types.empty()) << "no filter: no type enabled";
  EXPECT_EQ(info::NewsSearchTabs(ini).size(), 1u);

  // A branch title keeps 9 characters between its two blanks; below, a keyword keeps 15 and a
  // branch 16 keywords.
  EXPECT_EQ(info::ParseNewsBranch("LongBranchName,k").title, " LongBranc ");
  EXPECT_EQ(info::ParseNewsBranch("k" + std::string(20, 'w') + "," + std::string(20, 'k')).keywords[0].size(), 15u);
  std::string many = "n";
  for (int i = 0; i < 20; ++i) many += ",k" + std::to_string(i);
  EXPECT_EQ(info::ParseNewsBranch(many).keywords.size(), 16u);
}

// The counts follow (width - 210) / 75, held between 0 and 8: 284 gives 74 / 75 = 0, 285 gives 1,
// and 900 gives 9, cut to 8. Widths under 136 would turn negative without the lower bound.
TEST(InfoF10, ColumnsHitTestAndTextRanges) {
  // Narrow forms: no columns and never a negative count.
  for (const auto& [width, n] : std::vector<std::pair<int, int>>{
           {0, 0}, {100, 0}, {134, 0}, {136, 0}, {284, 0}, {285, 1}, {585, 5}, {900, 8}, {2000, 8}}) {
    EXPECT_EQ(info::F10Columns(width), n) << width;
  }
  // Five columns: the second row's first box is entry 5; the step box follows the columns.
  EXPECT_EQ(info::F10HitTest(585, 95, 2), 0);
  // The first box covers x 95 to 169, and y 25 still belongs to the first row.
  EXPECT_EQ(info::F10HitTest(585, 169, 25), 0);
  EXPECT_EQ(info::F10HitTest(585, 95, 26), 5);
  EXPECT_EQ(info::F10HitTest(585, 170, 10), 1);
  EXPECT_EQ(info::F10HitTest(585, 95 + 75 * 5, 10), -1) << "between the columns and the step box";
  // The step box starts at 105 + 75 per column, here 480, ten pixels after the last column ends.
  EXPECT_EQ(info::F10HitTest(585, 105 + 375, 10), info::kF10StepUp);
  EXPECT_EQ(info::F10HitTest(585, 105 + 375, 30), info::kF10StepDown);
  EXPECT_EQ(info::F10HitTest(200, 110, 10), info::kF10StepUp) << "no columns: the step box at x = 105";
  EXPECT_EQ(info::F10HitTest(100, 50, 10), -1);

  // Offset -1 takes the whole file whatever the length says, provided the file is not empty. Any
  // other negative offset, a zero length or a range past the end (90 + 20 > 100) is refused.
  struct Case {
    int32_t offset, length;
    int64_t size;
    bool ok;
    int64_t start, count;
  } cases[] = {
      {-1, 5, 100, true, 0, 100}, {10, 20, 100, true, 10, 20}, {90, 20, 100, false, 0, 0},
      {0, 0, 100, false, 0, 0},   {-1, 0, 0, false, 0, 0},     {-5, 10, 100, false, 0, 0},
  };
  for (const Case& c : cases) {
    int64_t start = 0, count = 0;
    EXPECT_EQ(info::F10TextRange(c.offset, c.length, c.size, &start, &count), c.ok) << c.offset << "," << c.length;
    if (c.ok) {
      EXPECT_EQ(start, c.start);
      EXPECT_EQ(count, c.count);
    }
  }
  MarketTestEnv env;
  const std::string file = env.tree.path("t.txt");
  // The zero byte is added as a character, since a literal would end there. The file is 11 bytes:
  // 8 letters, the zero, then "CC".
  std::ofstream(file, std::ios::binary) << std::string("AAAABBBB") + '\0' + "CC";
  EXPECT_EQ(info::ReadItemText(file, 4, 4), "BBBB");
  EXPECT_EQ(info::ReadItemText(file, -1, 0).size(), 11u);
  EXPECT_EQ(info::ReadItemText(file, 8, 3), "") << "a text starting with 0 is missing";
  EXPECT_EQ(info::ReadItemText(file, 9, 5), "") << "a short file is missing";
  EXPECT_EQ(info::ReadItemText(env.tree.path("none.txt"), 0, 4), "");
}

TEST(InfoNotices, NamesAndTheNewestRecordsKept) {
  struct Case {
    const char* name;
    bool safe;
  } cases[] = {{"n0001.txt", true}, {"..", false}, {"..\\x", false}, {"a/b", false}, {"c:x", false},
               {"a\\b", false},     {"", false},   {"a..b", false},  {".", false}};
  for (const Case& c : cases) EXPECT_EQ(info::IsSafeNoticeName(c.name, 16), c.safe) << c.name;
  const char full[16] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm', 'n', 'o', 'p'};
  EXPECT_TRUE(info::IsSafeNoticeName(full, 16)) << "16 bytes without a terminator stay inside the field";
  // The newest 3000 records are kept, so 3500 start at index 500 and shorter lists at 0.
  EXPECT_EQ(info::FirstKeptNotice(3500), 500);
  EXPECT_EQ(info::FirstKeptNotice(3000), 0);
  EXPECT_EQ(info::FirstKeptNotice(10), 0);
}

TEST(InfoPrinting, ATallLineGoesAloneOnItsPageAndPrintingGoesOn) {
  // Page 1000 high, margin 200: lines until y + advance passes 800.
  const auto laid = info::LayOutPrintedLines({300, 300, 900, 100, 100}, 250, 1000, 200);
  ASSERT_EQ(laid.size(), 5u);
  EXPECT_EQ(laid[0].page, 0);
  // The first line ends at 550, and 550 + 300 would pass 800, so the second opens a page at the
  // top margin.
  EXPECT_EQ(laid[1].page, 1) << "250 + 300 + 300 > 800";
  EXPECT_EQ(laid[1].y, 200);
  EXPECT_EQ(laid[2].page, 2);
  EXPECT_EQ(laid[2].y, 200) << "taller than an empty page: alone at its top";
  // The tall line leaves no room below it, so the next one starts a page of its own, and the last
  // follows 100 lower.
  EXPECT_EQ(laid[3].page, 3);
  EXPECT_EQ(laid[4].page, 3);
  EXPECT_EQ(laid[4].y, 300);
}

}  // namespace
