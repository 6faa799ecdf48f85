// The reply handlers: canned reply packets, laid out by hand as the server
// sends them, go through InfoReplies and the cache files and messages they
// leave are checked against what their readers expect.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>

#include "../market/MarketTestEnv.h"
#include "NetTestSupport.h"
#include "core/MemAlloc.h"
#include "market/CacheFile.h"
#include "market/PackedDate.h"
#include "market/TNewsIndex.h"
#include "net/InfoReplies.h"
#include "net/InfoRequestService.h"
#include "net/MessageFiles.h"
#include "net/NetMessages.h"
#include "net/RequestQueue.h"
#include "platform/files/FileApi.h"

namespace {

// Little-endian byte builder for reply bodies.
struct Body {
  std::string bytes;
  Body& u8(unsigned v) {
    bytes.push_back(static_cast<char>(v));
    return *this;
  }
  // Copies the low two bytes of v straight from memory, so the packet comes out little-endian
  // because the host is. The 32-bit writers rely on the same thing.
  Body& u16(unsigned v) { return raw(&v, 2); }
  Body& u32(std::uint32_t v) { return raw(&v, 4); }
  Body& f32(float v) { return raw(&v, 4); }
  Body& text(const std::string& s, std::size_t width) {
    std::string f = s;
    // resize both pads and cuts: "IF2603" in a width of 8 gets two NUL bytes, while a text as long
    // as its width gets no terminator at all.
    f.resize(width, '\0');
    bytes += f;
    return *this;
  }
  Body& zeros(std::size_t n) {
    bytes.append(n, '\0');
    return *this;
  }
  Body& raw(const void* p, std::size_t n) {
    bytes.append(static_cast<const char*>(p), n);
    return *this;
  }
};

// Stands in for the program's views and records what the handlers ask of them. FindRankingView
// gives the window only for the tag a test has set in rankingTag, and 0 otherwise, which is how a
// test plays a view that does not exist.
class Views : public ReplyViews {
 public:
  void ShowNoteText(const char* name) override { shown.push_back(name); }
  HWND FindRankingView(std::uint32_t tag) override { return tag == rankingTag ? rankingView : 0; }
  void RepaintQuickChange(std::uint32_t tag) override { repainted.push_back(tag); }
  std::vector<std::string> shown;
  std::vector<std::uint32_t> repainted;
  std::uint32_t rankingTag = 0;
  HWND rankingView = 0;
};

// Markets: 0 and 1 stock markets (class 0 indices), 2 futures.
class InfoRepliesTest : public ::testing::Test {
 protected:
  InfoRepliesTest() {
    // Temporary files land in the root of the test tree, so Read, Exists and Snapshot see them
    // like cache files.
    setenv("TMPDIR", env.tree.path("").c_str(), 1);
    fixtures::MarketDesc sh;
    sh.type = 1;
    sh.folder = "sh";
    sh.ext = "sh";
    sh.classes = {fixtures::ClassDesc{"I", true}, fixtures::ClassDesc{"A"}};
    fixtures::MarketDesc sz = sh;
    sz.folder = "sz";
    sz.ext = "sz";
    fixtures::MarketDesc fu;
    fu.type = 2;
    fu.folder = "fu";
    fu.ext = "fu";
    // Rows are grouped by market, and a row's place in its group is the index the tests use:
    // Handle(2, 0) is IF2603, Handle(2, 1) is RB2605 and Handle(0, 1) is 600000. Market 1 starts
    // without securities, so a test can give it a code table of its own.
    EXPECT_TRUE(env.Build({sh, sz, fu}, {{{0, 0, "000001", "IDX", 100, 1, 2, 0}, {0, 1, "600000", "PF", 100, 1, 2, 1}},
                                         {},
                                         {{2, 0, "IF2603", "IF", 10, 1, 1, 0}, {2, 0, "RB2605", "RB", 1, 1, 0, 1}}}));
  }
  ~InfoRepliesTest() override { unsetenv("TMPDIR"); }

  // Plays one packet of a reply: index is its zero-based place among count packets, so a
  // two-packet message is sent as (0, 2) and then (1, 2). The body length goes into a 16-bit
  // field, so a body must stay below 65536 bytes.
  int Send(int type, const Body& body, int index = 0, int count = 1) {
    PKTHEAD head{'@',
                 static_cast<BYTE>(type),
                 static_cast<WORD>(count),
                 static_cast<WORD>(index),
                 static_cast<WORD>(body.bytes.size()),
                 0,
                 0};
    const int r = replies.Dispatch(nullptr, head, reinterpret_cast<const BYTE*>(body.bytes.data()),
                                   static_cast<int>(body.bytes.size()));
    // Runs whatever is still waiting in the message loop, so a test can check the recorded
    // messages as soon as Send returns.
    env.driver.ProcessPending();
    return r;
  }
  std::string Read(const std::string& rel) const {
    auto bytes = mkt::ReadWholeFile(env.tree.path(rel));
    return std::string(bytes.begin(), bytes.end());
  }
  bool Exists(const std::string& rel) const { return std::filesystem::exists(env.tree.path(rel)); }
  // The middle argument stays 0 for each security, also for 600000, which is listed under class 1.
  std::uint32_t Handle(int market, int index) const {
    return STKPTR(static_cast<std::uint8_t>(market), 0, static_cast<std::uint16_t>(index)).Value();
  }
  // Every file of the tree with its content.
  std::map<std::string, std::string> Snapshot() const {
    // Keyed by path with the content as value, so comparing two snapshots catches files that were
    // added, removed or changed. Empty folders do not show up.
    std::map<std::string, std::string> out;
    for (auto& e : std::filesystem::recursive_directory_iterator(env.tree.root())) {
      if (e.is_regular_file()) out[e.path().string()] = Read(std::filesystem::relative(e.path(), env.tree.root()));
    }
    return out;
  }
  // Hands over the messages recorded so far and clears them, so each check sees just what arrived
  // since the previous call.
  std::vector<RecordingWindow::Message> Messages() {
    auto out = frame.messages;
    frame.messages.clear();
    return out;
  }

  MarketTestEnv env;
  RecordingWindow frame;
  RequestQueue queue;
  Views views;
  // Declared last because its initializer uses frame, queue and views: members are built in
  // declaration order and destroyed in reverse, so those three outlive it.
  InfoReplies replies{frame.Handle(), queue, nullptr, &views};
};

// The 14 bytes in front of the bars: type, market, an 8-byte code and a zero word.
Body BarBody(int type, int market, const std::string& code) { return Body().u8(type).u8(market).text(code, 8).u32(0); }
// Appends one 40-byte bar in place: the time, four equal price words, two floats, one more word
// and 8 zero bytes. With the four prices equal, a test can read any of them back as the close.
Body& AddBar(Body& b, std::uint32_t time, std::uint32_t close) {
  return b.u32(time).u32(close).u32(close).u32(close).u32(close).f32(1).f32(2).u32(close).zeros(8);
}

TEST_F(InfoRepliesTest, BarsMergedIntoAnOlderFileWithMessagesPerPacket) {
  const std::uint32_t d1 = mkt::MakePacked(2026, 3, 2), d2 = mkt::MakePacked(2026, 3, 3),
                      d3 = mkt::MakePacked(2026, 3, 4);
  Body old;
  AddBar(old, d1, 100);
  AddBar(old, d2, 200);
  std::filesystem::create_directories(env.data("fu", "day"));
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before the first packet is merged into it.
  std::ofstream(env.data("fu", "day/IF2603.da1"), std::ios::binary).write(old.bytes.data(), old.bytes.size());

  Body p1 = BarBody(8, 2, "IF2603");
  AddBar(p1, d2 | (9 << 6), 222);  // same day as a stored bar: replaces it (time bits cleared)
  Body p2 = BarBody(8, 2, "IF2603");
  AddBar(p2, d3, 300);
  EXPECT_EQ(Send(12, p1, 0, 2), 0);
  EXPECT_EQ(Send(12, p2, 1, 2), 0);

  std::string file = Read("data/fu/day/IF2603.da1");
  // Two stored bars and two received ones make three: d1 is kept, d2 is replaced and d3 is
  // appended, 120 bytes in all.
  ASSERT_EQ(file.size(), 3 * 40u);
  auto close = [&](int i) {
    std::uint32_t v;
    std::memcpy(&v, file.data() + i * 40 + 4, 4);
    return v;
  };
  EXPECT_EQ(close(0), 100u);
  EXPECT_EQ(close(1), 222u);
  EXPECT_EQ(close(2), 300u);
  const LPARAM h = Handle(2, 0);
  // wParam packs the reply type in the high word, the progress in percent in the second byte and
  // the bar type in the low byte. Packet 1 of 2 gives 50 and the last one gives 100.
  EXPECT_EQ(Messages(), (std::vector<RecordingWindow::Message>{{UM_SERVER_DATA, 12 << 16 | 50 << 8 | 8, h},
                                                               {UM_SERVER_DATA, 12 << 16 | 100 << 8 | 8, h}}));
}

TEST_F(InfoRepliesTest, MinuteTrendWidensBothRecordSizesAndReplacesTheLastMinute) {
  // Futures: 40-byte records copied to 0-39, 40-47 zero.
  Body f = Body().u8(0).u8(2).text("RB2605", 8).u32(0).u32(1).u32(2).u32(3).u32(4);
  std::string rec40;
  // Bytes 1 to 40 are all different and none is zero, so a shifted, shortened or overwritten copy
  // cannot pass for the right one.
  for (int i = 0; i < 40; ++i) rec40.push_back(static_cast<char>(i + 1));
  f.bytes += rec40;
  ASSERT_EQ(Send(10, f), 0);
  std::string tr3 = Read("data/fu/tick/RB2605.tr3");
  // One 16-byte head and one widened 48-byte record. The padding checked below begins at 16 + 40 =
  // 56.
  ASSERT_EQ(tr3.size(), 16u + 48);
  EXPECT_EQ(tr3.substr(16, 40), rec40);
  EXPECT_EQ(tr3.substr(56), Zeros(8));

  // A second download: its first packet replaces the last stored minute.
  ASSERT_EQ(Send(10, f), 0);
  // Still 64 bytes; had the repeated minute been appended, the file would have grown to 112.
  EXPECT_EQ(Read("data/fu/tick/RB2605.tr3").size(), 16u + 48);

  // Index security: 32-byte records spread over the 48-byte layout.
  Body x = Body().u8(0).u8(0).text("000001", 8).u32(0).zeros(16);
  for (int i = 0; i < 32; ++i) x.u8(0x80 + i);
  ASSERT_EQ(Send(10, x), 0);
  std::string rec = Read("data/sh/tick/000001.tr3").substr(16);
  ASSERT_EQ(rec.size(), 48u);
  // The 32 bytes go to four places: 0-11 stay, 12-23 move to 20-31, 24-27 to 40-43 and 28-31 to
  // 44-47. The gaps at 12-19 and 32-39 must stay zero, which is why the expected record starts out
  // zeroed.
  std::string want(48, '\0');
  for (int i = 0; i < 12; ++i) want[i] = static_cast<char>(0x80 + i);
  for (int i = 0; i < 12; ++i) want[20 + i] = static_cast<char>(0x80 + 12 + i);
  for (int i = 0; i < 4; ++i) want[40 + i] = static_cast<char>(0x80 + 24 + i);
  for (int i = 0; i < 4; ++i) want[44 + i] = static_cast<char>(0x80 + 28 + i);
  EXPECT_EQ(rec, want);
  auto msgs = Messages();
  ASSERT_EQ(msgs.size(), 3u);
  // Here the percentage sits in the low byte, unlike the bar messages, which keep the bar type
  // there. The three messages are the two futures downloads and this one.
  EXPECT_EQ(msgs.back(), (RecordingWindow::Message{UM_SERVER_DATA, 10 << 16 | 100, static_cast<LPARAM>(Handle(0, 0))}));
}

TEST_F(InfoRepliesTest, LastTickUpdatesTheQuoteWhenItsVolumeIsLarger) {
  Body t = Body().u8(0).u8(2).text("IF2603", 8).u32(0);
  // One 20-byte tick: time, price, volume, another float and four closing bytes. It is stored at
  // that same size.
  t.u32(mkt::MakePacked(2026, 3, 2, 9, 31)).u32(3900).f32(50).f32(7).u8(0).zeros(3);
  ASSERT_EQ(Send(20, t), 0);
  EXPECT_EQ(Read("data/fu/tick/IF2603.tik").size(), 20u);
  const STKREAL q = TDataIO::Market(2)->Quotes()[0];
  // The quote record is packed, and the check macros take their arguments by reference, which a
  // packed field cannot be bound to. Hence the copies into plain locals.
  const std::uint32_t last = q.last;
  const float volume = q.volume;
  EXPECT_EQ(last, 3900u);
  EXPECT_EQ(volume, 50.0f);
}

TEST_F(InfoRepliesTest, TrendDayMergedIntoTheMultiDayFileAndSentSynchronously) {
  const std::uint32_t date = mkt::MakePacked(2026, 3, 2);
  // The date word arrives with time bits set, yet the day is read back below under the plain date.
  Body b = Body().u8(0).u8(2).text("IF2603", 8).u32(date | (10 << 6));
  b.u32(3900).f32(5).f32(100);
  b.u32(0).f32(0).f32(0);       // no trade: the price before it, nothing traded
  b.u32(3910).f32(0).f32(101);  // a price but nothing traded: a zero-volume minute
  ASSERT_EQ(Send(31, b), 0);
  // The day must end up in the multi-day file, with no file of its own left beside it.
  EXPECT_FALSE(Exists("data/fu/trend/IF2603" + std::to_string(date) + ".ot3"));
  std::vector<TrendDayRecord> recs;
  int count = 0;
  std::uint32_t extra = 0;
  ASSERT_GT(TDataIO::Market(2)->ReadTrendDay(0, date, recs, &count, &extra), 0);
  // At least three, because the reader may return more minutes than the reply carried.
  ASSERT_GE(count, 3);
  EXPECT_EQ(recs[0].price, 3900u);
  EXPECT_EQ(recs[0].volume, 5.0f);
  // The empty minute takes over price 3900 and amount 100 from the minute before it, but not its
  // volume of 5. Copying the whole record would count that volume twice.
  EXPECT_EQ(recs[1].price, 3900u);
  EXPECT_EQ(recs[1].volume, 0.0f) << "a quiet minute is no copy of the traded one";
  EXPECT_EQ(recs[1].amount, 100.0f);
  EXPECT_EQ(recs[2].price, 3910u);
  EXPECT_EQ(recs[2].volume, 0.0f);
  EXPECT_EQ(recs[2].amount, 101.0f);
  auto msgs = Messages();
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0].wParam, static_cast<WPARAM>(31 << 16));
}

// Builds one 32-byte name table record. The 7-byte code is followed directly by the 9-byte name,
// so a code of seven characters has no terminator between the two.
Body NameRecord(int market, const std::string& code) {
  return Body().u8(market).u8(1).text(code, 7).text("N", 9).u32(100).u32(1).u8(2).u8(0).u16(0).zeros(2);
}

TEST_F(InfoRepliesTest, CodeTableInPartsThroughTheDeferredMessage) {
  // Each part starts with market, first index, number of records and size of the whole table. The
  // codes carry trailing blanks so that the trimming can be checked.
  auto part = [](int market, int start, int n, int total) {
    Body b = Body().u8(market).u16(start).u16(n).u16(total);
    for (int i = 0; i < n; ++i) b.bytes += NameRecord(market, "C" + std::to_string(start + i) + "  ").bytes;
    return b;
  };
  ASSERT_EQ(Send(51, part(1, 0, 2, 5)), 0);
  ASSERT_EQ(Send(51, part(1, 2, 2, 5)), 0);
  ASSERT_EQ(Send(51, part(1, 4, 1, 5)), 0);
  // lParam of the deferred message is the index the next part has to start at: 0 + 2 = 2, then 2 +
  // 2 = 4. The last part reaches 4 + 1 = 5, the total, and the table is announced as reply 51 for
  // market 1.
  EXPECT_EQ(Messages(), (std::vector<RecordingWindow::Message>{{UM_INFO_CLIENT_DEFERRED, 1 << 16 | 1, 2},
                                                               {UM_INFO_CLIENT_DEFERRED, 1 << 16 | 1, 4},
                                                               {UM_SERVER_DATA, 51 << 16, 1}}));
  TMarketData* m = TDataIO::Market(1);
  ASSERT_EQ(m->Count(), 5);
  EXPECT_STREQ(m->Names()[4].code, "C4");  // trailing blanks cut in memory
  EXPECT_EQ(Read("data/sz/nametbl.sz").size(), 5 * 32u);
  // The file that gathers the parts must not outlive the finished table.
  EXPECT_FALSE(Exists("data/sz/codetemp.sz"));

  // A futures table is followed by its short codes.
  ASSERT_EQ(Send(51, part(2, 0, 2, 2)), 0);
  // The complete futures table does not send the 51 message yet. A deferred message comes in its
  // place, and the 51 message follows with the short codes, as the next test shows.
  EXPECT_EQ(Messages(), (std::vector<RecordingWindow::Message>{{UM_INFO_CLIENT_DEFERRED, 2 << 16 | 2, 0}}));
}

TEST_F(InfoRepliesTest, ShortCodesFindTheirInstrumentByFullCode) {
  // After the market come pairs of 7-byte fields, short code first and full code second. The
  // second pair names no instrument of the market and has to be dropped.
  Body b = Body().u8(2).text("rb05", 7).text("RB2605", 7).text("xx", 7).text("NOPE", 7);
  ASSERT_EQ(Send(34, b), 0);
  EXPECT_STREQ(TDataIO::Market(2)->ShortCodes()[1].code, "rb05");
  EXPECT_STREQ(TDataIO::Market(2)->ShortCodes()[0].code, "");
  std::string file = Read("data/fu/nametble.fu");
  // One 7-byte slot per instrument in table order, not in reply order: RB2605 has index 1, so its
  // short code starts at byte 7 and the slot of IF2603 stays empty.
  ASSERT_EQ(file.size(), 14u);
  EXPECT_EQ(file.substr(7, 4), "rb05");
  EXPECT_EQ(Messages(), (std::vector<RecordingWindow::Message>{{UM_SERVER_DATA, 51 << 16, 2}}));
}

TEST_F(InfoRepliesTest, NoticeListKeepsItsTimeWord) {
  // Server record: bytes 0-5, title at 6, date-time word at 86, name at 90.
  const std::uint32_t when = 2359u << 20 | 1231u;
  Body b = Body().u8(0).u8(3).u8(0xE1).u8(7).u16(8).u16(9).text("TITLE", 80).u32(when).text("n1.txt", 16).zeros(2);
  ASSERT_EQ(Send(16, b), 0);
  std::string rec = Read("data/notes/notes3.ls2");
  ASSERT_EQ(rec.size(), 108u);
  EXPECT_EQ(rec.substr(0, 6), Hex("E1 07 08 00 09 00"));
  // The stored record has two extra bytes here, which shift the title from 6 to 8 and the name
  // from 90 to 88 + 0, behind the 80-byte title. The time word moves to the end at 104, so both
  // layouts take 108 bytes.
  EXPECT_EQ(rec.substr(6, 2), Hex("01 00"));
  EXPECT_EQ(rec.substr(8, 5), "TITLE");
  EXPECT_EQ(rec.substr(88, 6), "n1.txt");
  std::uint32_t word;
  std::memcpy(&word, rec.data() + 104, 4);
  // The word holds two numbers, one in the upper 12 bits and one in the lower 20. Both are
  // checked, so a word cut to 16 bits on its way would be noticed.
  EXPECT_EQ(word >> 20, 2359u);
  EXPECT_EQ(word & 0xFFFFF, 1231u);
  EXPECT_EQ(Messages(), (std::vector<RecordingWindow::Message>{{UM_SERVER_DATA, 16 << 16, 3}}));
}

// Builds a text packet: a zero byte, the code, item number 4, an 80-byte title, the offset, a zero
// word and then the text without a terminator. Code and item number together give the file name
// 6000004.txt.
Body MineText(const std::string& code, std::int32_t offset, const std::string& text) {
  return Body()
      .u8(0)
      .text(code, 8)
      .u8(4)
      .text("ITEM", 80)
      .u32(static_cast<std::uint32_t>(offset))
      .u32(0)
      .raw(text.data(), text.size());
}

TEST_F(InfoRepliesTest, MineTextWrittenAtItsOffsetAndAHugeOffsetRefused) {
  ASSERT_EQ(Send(41, MineText("600000", 100, "abc"), 0, 2), 0);
  ASSERT_EQ(Send(41, MineText("600000", 100, "def"), 1, 2), 0);
  std::string txt = Read("data/sh/base/6000004.txt");
  // Both packets name offset 100, yet "def" follows "abc": a later packet continues the text
  // instead of starting again at its offset. The 100 bytes in front of it are filled with zeros.
  EXPECT_EQ(txt, Zeros(100) + "abcdef");
  EXPECT_EQ(Messages().back(),
            (RecordingWindow::Message{UM_SERVER_DATA, 41 << 16 | 4, static_cast<LPARAM>(Handle(0, 1))}));

  const auto before = Snapshot();
  // As a signed number this offset is still positive, about 2.1 billion, so a check for negative
  // values alone would let it through and the file would grow to that size.
  ASSERT_EQ(Send(41, MineText("600000", 0x7F000000, "x")), 0);
  EXPECT_EQ(Snapshot(), before);
  // Every packet names its offset: a huge one later in the message is refused too.
  ASSERT_EQ(Send(41, MineText("600000", 100, "abc"), 0, 2), 0);
  ASSERT_EQ(Send(41, MineText("600000", 0x7F000000, "x"), 1, 2), 0);
  // The "def" is what the earlier message left; the "x" of the refused packet must not appear
  // anywhere.
  EXPECT_EQ(Read("data/sh/base/6000004.txt"), Zeros(100) + "abcdef");
}

TEST_F(InfoRepliesTest, RankingModes) {
  InfoRequestService service(queue);
  // Makes a new key array for each request, with one key for market 0, index 1, which is 600000.
  // The array goes along with the request; the test neither keeps nor frees it.
  auto keys = [] {
    STKMS* k = static_cast<STKMS*>(MemAlloc(sizeof(STKMS)));
    k[0] = {0, 1};
    return k;
  };
  RecordingWindow view;
  views.rankingTag = 5;
  views.rankingView = view.Handle();

  // Mode 0: the snapshot is kept under a fresh number for the view.
  ASSERT_EQ(service.RequestRanking(77, 3, 1, keys(), 5, 0), RequestQueue::kAdded);
  // The reply bodies hold no tag, sequence number or mode. These come from the outstanding
  // request, so it has to be sent before its answer is played.
  queue.SendQueuedRequests();
  ASSERT_EQ(Send(101, Body().u8(0).text("SNAP", 4)), 0);
  ASSERT_EQ(view.messages.size(), 1u);
  EXPECT_EQ(view.messages[0].msg, UM_RANKING_READY);
  EXPECT_EQ(view.messages[0].lParam, 77);
  // wParam is the number in the file name and lParam the sequence number 77 from the request. The
  // leading byte of the body is not part of the snapshot.
  EXPECT_EQ(Read(std::to_string(view.messages[0].wParam) + ".tmp"), "SNAP");
  EXPECT_FALSE(Exists("sortdata.tmp"));

  // Mode 1: quick-change values set from 11-byte records.
  ASSERT_EQ(service.RequestRanking(78, 3, 1, keys(), 6, 1), RequestQueue::kAdded);
  queue.SendQueuedRequests();
  // After the lead byte come records of market, 16-bit index and floats a and b, 1 + 2 + 4 + 4 =
  // 11 bytes each. The first gives (11 - 10) / 10 * 100 = 10 percent. The third names index 999,
  // which the market does not have, and must be skipped.
  Body snap = Body().u8(0).u8(0).u16(1).f32(11).f32(10).u8(0).u16(0).f32(5).f32(0.5f).u8(0).u16(999).f32(1).f32(1);
  ASSERT_EQ(Send(101, snap), 0);
  const float changed = TDataIO::Market(0)->Quotes()[1].quickChange;
  const float zeroBase = TDataIO::Market(0)->Quotes()[0].quickChange;
  EXPECT_FLOAT_EQ(changed, 10.0f);
  EXPECT_FLOAT_EQ(zeroBase, 0.0f);  // b truncates to 0
  // The repaint goes to tag 6 of this request, although rankingTag is still 5.
  EXPECT_EQ(views.repainted, std::vector<std::uint32_t>{6});

  // Bases no integer holds (huge, infinite, NaN) are range-checked, never converted.
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  const struct {
    // The first row is an ordinary change at a large scale: (3e9 - 1.5e9) / 1.5e9 * 100 = 100. It
    // runs first so that the quote holds 100 and the zeros expected next prove that a value was
    // written, not just left alone.
    float a, b, change;
  } rows[] = {{3e9f, 1.5e9f, 100.0f}, {1, nan, 0.0f}, {1, inf, 0.0f}, {1, -inf, 0.0f}, {1, 0.99f, 0.0f}};
  for (const auto& row : rows) {
    ASSERT_EQ(service.RequestRanking(79, 3, 1, keys(), 7, 1), RequestQueue::kAdded);
    queue.SendQueuedRequests();
    ASSERT_EQ(Send(101, Body().u8(0).u8(0).u16(1).f32(row.a).f32(row.b)), 0);
    EXPECT_FLOAT_EQ(TDataIO::Market(0)->Quotes()[1].quickChange, row.change) << row.b;
  }
}

// A ranking answer no view reads does not stay in the temporary folder:
// when no view has the request's tag, or when its view closed before
// reading it (removed at the next answer, or when the client goes).
TEST_F(InfoRepliesTest, RankingAnswersOfViewsThatAreGoneAreNotLeftBehind) {
  // Looks at the top of the temporary folder only, which is the root of the test tree.
  auto answers = [&] {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(env.tree.path("")))
      if (e.path().extension() == ".tmp") out.push_back(e.path().filename().string());
    return out;
  };
  InfoRequestService service(queue);
  auto keys = [] {
    STKMS* k = static_cast<STKMS*>(MemAlloc(sizeof(STKMS)));
    k[0] = {0, 1};
    return k;
  };
  // Sends one mode 0 request for tag 5 and plays its answer. A failed ASSERT leaves just this
  // lambda, not the test.
  auto rank = [&](std::uint32_t sequence) {
    ASSERT_EQ(service.RequestRanking(sequence, 3, 1, keys(), 5, 0), RequestQueue::kAdded);
    queue.SendQueuedRequests();
    ASSERT_EQ(Send(101, Body().u8(0).text("SNAP", 4)), 0);
  };
  views.rankingTag = 6;  // no view asked for tag 5
  rank(1);
  EXPECT_TRUE(answers().empty());

  views.rankingTag = 5;
  // Held by pointer so that the window can be closed in the middle of the test.
  auto view = std::make_unique<RecordingWindow>();
  views.rankingView = view->Handle();
  rank(2);
  ASSERT_EQ(view->messages.size(), 1u);
  // The name is copied now because the recorded messages go away with the window.
  const std::string first = std::to_string(view->messages[0].wParam) + ".tmp";
  EXPECT_EQ(answers(), std::vector<std::string>{first});
  view.reset();  // closed with its answer unread
  auto other = std::make_unique<RecordingWindow>();
  views.rankingView = other->Handle();
  rank(3);
  ASSERT_EQ(other->messages.size(), 1u);
  const std::string second = std::to_string(other->messages[0].wParam) + ".tmp";
  EXPECT_EQ(answers(), std::vector<std::string>{second}) << "the closed view's answer is gone";
  // Plays a view that has read its answer and removed the file. The next answer must cope with a
  // file that is already gone.
  std::filesystem::remove(env.tree.path(second));  // read by its view
  rank(4);
  EXPECT_EQ(answers().size(), 1u);
}

// Each reply here names a market, exchange or code that does not exist, or a code that is a path.
// The handlers return 0 for them just as for a stored reply, so the refusal shows only in the
// unchanged snapshot and the absence of messages.
TEST_F(InfoRepliesTest, HostileRepliesChangeNothingOnDisk) {
  const auto before = Snapshot();
  Body badMarket = BarBody(8, 47, "IF2603");
  AddBar(badMarket, mkt::MakePacked(2026, 3, 2), 1);
  Body badCode = BarBody(8, 2, "..\\x");
  AddBar(badCode, mkt::MakePacked(2026, 3, 2), 1);
  // Well formed, but not in the name table of market 2, so no bar file may be created for it.
  Body unknownCode = BarBody(8, 2, "ZZ9999");
  AddBar(unknownCode, mkt::MakePacked(2026, 3, 2), 1);
  EXPECT_EQ(Send(12, badMarket), 0);
  EXPECT_EQ(Send(12, badCode), 0);
  EXPECT_EQ(Send(12, unknownCode), 0);
  EXPECT_EQ(Send(18, Body().u8(2).u32(0).text("../../x", 8).text("w", 36)), 0);
  EXPECT_EQ(Send(51, Body().u8(200).u16(0).u16(1).u16(1).raw(NameRecord(0, "A").bytes.data(), 32)), 0);
  EXPECT_EQ(Send(16, Body().u8(0).u8(9).zeros(108)), 0);  // exchange out of range
  EXPECT_EQ(Send(102, Body().u8(99).text("IF2603", 8).u16(1).u16(1).zeros(240)), 0);
  EXPECT_EQ(Send(34, Body().u8(40).text("a", 7).text("IF2603", 7)), 0);
  EXPECT_EQ(Snapshot(), before);
  EXPECT_TRUE(Messages().empty());
}

TEST_F(InfoRepliesTest, NoticeTextNameFromTheRequestMustStayInTheNotesFolder) {
  InfoRequestService service(queue);
  // The reply carries the text but no file name; the name comes from the request. That is why the
  // path is planted here and not in the packet.
  char name[16] = "..\\..\\evil";
  service.RequestNoteText(0, name, 1);
  queue.SendQueuedRequests();
  const auto before = Snapshot();
  ASSERT_EQ(Send(16, Body().u8(1).u8(0).text("TEXT", 4)), 0);
  EXPECT_EQ(Snapshot(), before);
  EXPECT_TRUE(views.shown.empty());

  // The same exchange with a plain name shows that the refusal above was about the name and did
  // not block later notices.
  char good[16] = "n2.txt";
  service.RequestNoteText(0, good, 1);
  queue.SendQueuedRequests();
  ASSERT_EQ(Send(16, Body().u8(1).u8(0).text("TEXT", 4)), 0);
  EXPECT_EQ(Read("data/notes/n2.txt"), "TEXT");
  EXPECT_EQ(views.shown, std::vector<std::string>{"n2.txt"});
}

TEST_F(InfoRepliesTest, ServerTextsAndUnknownTypes) {
  // A type without a handler gives -1, while a known type with an empty body is accepted and
  // ignored with 0.
  EXPECT_EQ(Send(99, Body().u8(0)), -1);
  EXPECT_EQ(Send(12, Body()), 0);  // empty body: ignored
  EXPECT_EQ(Send(30, Body().u8(0)), 0);
  EXPECT_EQ(Send(2, Body().u16(0).u8(19).text("quiet", 5)), 0);
  EXPECT_EQ(Send(2, Body().u16(0).u8(20).text("loud", 4)), 0);
  // The differing third byte, 19 or 20, makes no difference to the message. The exact list also
  // proves that the three calls before them sent nothing.
  EXPECT_EQ(Messages(), (std::vector<RecordingWindow::Message>{{UM_SERVER_NOTICE, 0, 0}, {UM_SERVER_NOTICE, 0, 0}}));
  ASSERT_EQ(Send(203, Body().u32(0).text("sys", 3), 0, 2), 0);
  // The text after the 4-byte head of each packet is joined, "sys" and "msg" to "sysmsg", and one
  // message is sent for the two packets.
  ASSERT_EQ(Send(203, Body().u32(0).text("msg", 3), 1, 2), 0);
  // Kept per user, not in the program folder.
  const auto sys = mkt::ReadWholeFile(platform::ResolvePath(net::MessageFile('a')));
  EXPECT_EQ(std::string(sys.begin(), sys.end()), "sysmsg");
  EXPECT_FALSE(Exists("bin/SYSMSG.TXT"));
  // The leading word comes back as lParam, 42 here.
  ASSERT_EQ(Send(204, Body().u32(42).text("rt", 2)), 0);
  EXPECT_EQ(Messages(),
            (std::vector<RecordingWindow::Message>{{UM_SERVER_DATA, 203 << 16, 0}, {UM_SERVER_DATA, 204 << 16, 42}}));
}

}  // namespace

namespace {

TEST_F(InfoRepliesTest, HeadlinesFeedTheNewsIndexAndTextsGoToTheirFile) {
  TNewsIndex& news = NewsIndex();
  news.Load();
  // The index is shared by the whole process and may already hold headlines, so the count is
  // compared with this starting value.
  const int before = news.Count();
  // Two bytes of reply head, then one headline: a zero byte, type 3, the id, the time word and an
  // 80-byte title.
  Body list = Body().u8(0).u8(0).u8(0).u8(3).u32(900077).u32(1430u << 20 | 1231u).text("HEADLINE", 80);
  ASSERT_EQ(Send(15, list), 0);
  ASSERT_EQ(news.Count(), before + 1);
  NEWSHEAD found{};
  ASSERT_TRUE(news.FindByTitle(3, "HEADLINE", &found));
  EXPECT_EQ(found.id, 900077u);
  EXPECT_EQ(found.time, 1430u << 20 | 1231u);
  EXPECT_EQ(Messages(), (std::vector<RecordingWindow::Message>{{UM_SERVER_DATA, 15 << 16, 0}}));

  news.requestPending = true;  // a headline request is still out: no flash yet
  ASSERT_EQ(Send(15, Body().u8(0).u8(0).u8(0).u8(3).u32(900078).u32(0).text("H2", 80)), 0);
  EXPECT_TRUE(Messages().empty());
  // Put back because the index outlives this test.
  news.requestPending = false;

  InfoRequestService service(queue);
  // The type is passed shifted left by one bit, so 3 becomes 6.
  service.RequestNewsText(3 << 1, 900077);
  queue.SendQueuedRequests();
  ASSERT_EQ(Send(15, Body().u8(2).u8(0).u32(900077), 0, 2), 0);  // the first packet names the article
  ASSERT_EQ(Send(15, Body().u8(2).u8(0).text("story", 5), 1, 2), 0);
  // The file is named after the article id, padded with zeros to eight digits.
  EXPECT_EQ(Read("data/info/00900077.txt"), "story");  // the first packet's own body is not kept
  EXPECT_EQ(Messages(), (std::vector<RecordingWindow::Message>{{UM_SERVER_DATA, 15 << 16 | 2, 900077}}));
  SaveNewsIndex();  // saved inside this tree, not at exit wherever the process then stands
}

}  // namespace

namespace {

TEST_F(InfoRepliesTest, IndexTrendDayKeepsItsLeadingWordAndWideRecords) {
  const std::uint32_t date = mkt::MakePacked(2026, 3, 2);
  Body b = Body().u8(0).u8(0).text("000001", 8).u32(date).u32(0xAABBCCDD);
  // An index minute takes 20 bytes, a trading one 12. The fourth word splits into the halves 4 and
  // 5. Of the fifth only the low half counts: 0xFFFE read as a signed 16-bit number is -2, and the
  // 0x1234 above it must not leak in.
  b.u32(500).f32(2).f32(3).u32(0x00050004).u32(0x1234FFFE);  // word 4: low half -2
  ASSERT_EQ(Send(31, b), 0);
  std::vector<TrendDayRecord> recs;
  int count = 0;
  std::uint32_t extra = 0;
  ASSERT_GT(TDataIO::Market(0)->ReadTrendDay(0, date, recs, &count, &extra), 0);
  ASSERT_GE(count, 1);
  // The word between the date and the first minute is kept with the day and handed back by the
  // reader.
  EXPECT_EQ(extra, 0xAABBCCDDu);
  const TrendDayRecord r = recs[0];
  const std::uint32_t price = r.price;
  const std::int32_t value = r.value;
  const std::uint16_t e0 = r.extra[0], e1 = r.extra[1];
  EXPECT_EQ(price, 500u);
  EXPECT_EQ(value, -2);
  EXPECT_EQ(e0, 4);
  EXPECT_EQ(e1, 5);
}

}  // namespace

namespace {

// Replies that come after their request was given up (20 s) name what they
// answer; the next request of the kind must not take them.
TEST_F(InfoRepliesTest, LateRepliesAreNotStoredUnderTheNextRequest) {
  InfoRequestService service(queue);
  service.RequestNewsText(3 << 1, 100);
  queue.SendQueuedRequests();
  // Moves the test clock past the limit without real waiting.
  env.driver.RunFor(RequestQueue::kRetireMs);
  service.RequestNewsText(3 << 1, 200);  // retires 100 and goes out
  ASSERT_EQ(queue.Outstanding(), 1);
  ASSERT_EQ(Send(15, Body().u8(2).u8(0).u32(100), 0, 2), 0);  // the late answer about 100
  // This packet has no id of its own, so it must share the fate of the first packet of its message
  // and not be taken as text for 200.
  ASSERT_EQ(Send(15, Body().u8(2).u8(0).text("text of 100", 11), 1, 2), 0);
  EXPECT_FALSE(Exists("data/info/00000200.txt"));
  EXPECT_FALSE(Exists("data/info/00000100.txt"));
  EXPECT_EQ(queue.Outstanding(), 1);  // 200 is still waited for
  ASSERT_EQ(Send(15, Body().u8(2).u8(0).u32(200), 0, 2), 0);
  ASSERT_EQ(Send(15, Body().u8(2).u8(0).text("text of 200", 11), 1, 2), 0);
  EXPECT_EQ(Read("data/info/00000200.txt"), "text of 200");
  EXPECT_EQ(queue.Outstanding(), 0);
  EXPECT_EQ(Messages(), (std::vector<RecordingWindow::Message>{{UM_SERVER_DATA, 15 << 16 | 2, 200}}));

  // Notices: the reply names its exchange.
  char first[16] = "a.txt", second[16] = "b.txt";
  service.RequestNoteText(0, first, 1);
  queue.SendQueuedRequests();
  env.driver.RunFor(RequestQueue::kRetireMs);
  // No SendQueuedRequests follows: as with the second news request, asking retires the old request
  // and sends the new one.
  service.RequestNoteText(1, second, 1);
  // The answer for exchange 0 fits neither file: the request for a.txt has been given up, and
  // b.txt belongs to exchange 1.
  ASSERT_EQ(Send(16, Body().u8(1).u8(0).text("exchange 0", 10)), 0);
  EXPECT_FALSE(Exists("data/notes/b.txt"));
  EXPECT_FALSE(Exists("data/notes/a.txt"));
  ASSERT_EQ(Send(16, Body().u8(1).u8(1).text("exchange 1", 10)), 0);
  EXPECT_EQ(Read("data/notes/b.txt"), "exchange 1");
  EXPECT_EQ(views.shown, std::vector<std::string>{"b.txt"});
  EXPECT_EQ(queue.Outstanding(), 0);
}

// The name table's records are this market's own whatever the server put in
// them, and a code filling its whole field still names its own files.
TEST_F(InfoRepliesTest, CodeTableRecordsAreNumberedHereAndFullWidthCodesNameTheirFiles) {
  Body table = Body().u8(1).u16(0).u16(2).u16(2);
  // The record claims market 9 and index 77, and the next one index 78; in memory they must become
  // market 1 with indices 0 and 1. ABCDEFG fills its field, so reading on to the next NUL would
  // give ABCDEFGNAME.
  table.u8(9).u8(1).text("ABCDEFG", 7).text("NAME", 9).u32(100).u32(1).u8(2).u8(0).u16(77).zeros(2);
  table.u8(9).u8(1).text("XYZ", 7).text("OTHER", 9).u32(100).u32(1).u8(2).u8(0).u16(78).zeros(2);
  ASSERT_EQ(Send(51, table), 0);
  TMarketData* m = TDataIO::Market(1);
  ASSERT_EQ(m->Count(), 2);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(m->Names()[i].market, 1) << i;
    EXPECT_EQ(m->Names()[i].codeIndex, i) << i;
  }
  int market = 1;
  STKPTR handle;
  ASSERT_EQ(TDataIO::FindSecurityId("XYZ", &market, &handle, false), 1);
  // The lookup must give the position in the table, 1, and not the 78 the record came with.
  EXPECT_EQ(handle.Value(), STKPTR(1, 0, 1).Value());

  Body bars = BarBody(8, 1, "ABCDEFG");
  AddBar(bars, mkt::MakePacked(2026, 3, 2), 100);
  Messages();
  ASSERT_EQ(Send(12, bars), 0);
  EXPECT_EQ(Read("data/sz/day/ABCDEFG.da1").size(), 40u);
  // This is the name the file would get if the code were read past its seven bytes into the name
  // field.
  EXPECT_FALSE(Exists("data/sz/day/ABCDEFGNAME.da1"));
}

}  // namespace
