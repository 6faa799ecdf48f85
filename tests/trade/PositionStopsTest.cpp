// Position stops: merging, ordering and trimming the nodes of a list, and the
// stop files of both versions read from bytes laid out by hand.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include "PositionFixture.h"
#include "platform/profile/Profile.h"

namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kRb = 0x00020001;

// Creation stamp, trade date and last price. The date only reaches day stops, and the last price
// becomes the trailing reference of a stop that trails and brings none of its own.
StopStamp Stamp() { return StopStamp{0x1234, 20230901, 3500}; }

// Keeps the list's order, so one comparison checks both how units are split over nodes and how the
// nodes are sorted.
std::vector<std::int32_t> Volumes(const StopOrderPointer& list) {
  std::vector<std::int32_t> v;
  for (const auto& n : list.Nodes()) v.push_back(n.order.volume);
  return v;
}

// Two stops merge when their prices agree to the thousandth, their validity is the same and the
// sum is at most 100: 30 + 70 gives one node of 100, while 30 + 80 would be 110 and stays as two.
TEST(StopOrderPointerTest, AddStopMergesSamePricesUpToOneHundredUnits) {
  struct Step {
    std::int32_t volume;
    double stop, trail, take;
    // 1 is a stop for the day, 0 a permanent one.
    int validity;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<std::int32_t> volumes;
  } cases[] = {
      {"30 + 80 is over 100", {{30, 3500, 0, 0, 0}, {80, 3500, 0, 0, 0}}, {30, 80}},
      {"30 + 70 fills one node", {{30, 3500, 0, 0, 0}, {70, 3500, 0, 0, 0}}, {100}},
      {"same thousandths", {{1, 3521.0004, 0, 0, 0}, {2, 3521.0001, 0, 0, 0}}, {3}},
      {"day and permanent stay apart", {{1, 3500, 0, 0, 1}, {2, 3500, 0, 0, 0}}, {1, 2}},
      {"other take-profit", {{1, 3500, 0, 3600, 0}, {2, 3500, 0, 3601, 0}}, {1, 2}},
      // Without a stop-loss the trailing step means nothing and is dropped, so these merge.
      {"trail without stop", {{1, 0, 5, 3600, 0}, {2, 0, 0, 3600, 0}}, {3}},
  };
  for (const Case& c : cases) {
    StopOrderPointer list;
    for (const Step& s : c.steps) ASSERT_TRUE(list.AddStop(s.volume, s.stop, s.trail, s.take, 0, s.validity, Stamp()));
    EXPECT_EQ(Volumes(list), c.volumes) << c.name;
  }
}

TEST(StopOrderPointerTest, NewNodeTakesItsTrailingReferenceAndDayFromOutside) {
  StopOrderPointer list;
  // The reference is passed as 0, so the node takes 3500 from the stamp, and validity 1 makes it
  // take the stamp's date.
  ASSERT_TRUE(list.AddStop(2, 3480, 5, 0, 0, 1, Stamp()));
  ASSERT_TRUE(list.AddStop(2, 3470, 5, 0, 0, 0, StopStamp{1, 20230901, 0}));  // no last price: no trailing
  // Taken after both stops are in, because adding a node may move the earlier ones.
  const StopOrder& a = list.Nodes()[0].order;
  EXPECT_DOUBLE_EQ(a.trailReference, 3500);
  EXPECT_EQ(a.validDay, 20230901);
  EXPECT_EQ(a.created, 0x1234u);
  EXPECT_DOUBLE_EQ(list.Nodes()[1].order.trailStep, 0);
  EXPECT_EQ(list.Nodes()[1].order.validDay, 0);
}

// Stops worked out from a damaged trade (a price far beyond any market, not
// a number, a volume at the 32-bit limit) are added without an undefined
// conversion or sum; the merge still never goes past one hundred units.
TEST(StopOrderPointerTest, PricesAndVolumesBeyondAnyMarketAddWithoutOverflow) {
  StopOrderPointer list;
  ASSERT_TRUE(list.AddStop(1, 3.85e33, 0, 0, 0, 1, Stamp()));
  // The price equals that of the first stop, but the take-profit differs, so the two stay apart.
  // In thousandths such a price is far outside the 64-bit integers.
  ASSERT_TRUE(list.AddStop(1, 3.85e33, 0, -3.85e33, 0, 1, Stamp()));
  ASSERT_TRUE(list.AddStop(1, std::numeric_limits<double>::quiet_NaN(), 0, 3500, 0, 1, Stamp()));
  // Adding 2147483647 to itself does not fit in 32 bits, so the limit of 100 has to be checked
  // without forming that sum.
  ASSERT_TRUE(list.AddStop(std::numeric_limits<std::int32_t>::max(), 3480, 0, 0, 0, 1, Stamp()));
  ASSERT_TRUE(list.AddStop(std::numeric_limits<std::int32_t>::max(), 3480, 0, 0, 0, 1, Stamp()));
  for (const StopNode& n : list.Nodes()) EXPECT_GE(n.order.volume, 1);
  // None of the five merged: the first two differ in take-profit, the third has no comparable stop
  // price, and the last two are each over the limit alone.
  EXPECT_EQ(list.Nodes().size(), 5u);
}

// For a long the nearest stop is the highest and the nearest take-profit the lowest; for a short
// it is the other way round. A node with both prices is placed by its stop, which is why {96, 130}
// comes before the take-profit at 110.
TEST(StopOrderPointerTest, SortPutsTheNearestStopFirstThenTakeProfits) {
  struct Case {
    char direction;
    std::vector<std::pair<double, double>> nodes;  // stop, take-profit
    std::vector<double> sorted;                    // stop, else take-profit
  } cases[] = {
      {'2', {{95, 0}, {0, 110}, {98, 0}}, {98, 95, 110}},
      {'3', {{105, 0}, {0, 90}, {102, 0}}, {102, 105, 90}},
      {'2', {{0, 120}, {0, 110}, {96, 130}}, {96, 110, 120}},
      {'3', {{0, 80}, {0, 90}}, {90, 80}},
  };
  for (const Case& c : cases) {
    StopOrderPointer list;
    for (auto [stop, take] : c.nodes) list.AddStop(1, stop, 0, take, 0, 0, Stamp());
    list.Sort(c.direction);
    std::vector<double> order;
    for (const auto& n : list.Nodes()) order.push_back(HasStopLoss(n.order) ? n.order.stopPrice : n.order.takeProfit);
    EXPECT_EQ(order, c.sorted) << c.direction;
  }
}

TEST(StopOrderPointerTest, TrimTakesTheExcessFromTheHead) {
  StopOrderPointer list;
  list.AddStop(2, 98, 0, 0, 0, 0, Stamp());
  list.AddStop(2, 95, 0, 0, 0, 0, Stamp());
  list.AddStop(4, 0, 0, 110, 0, 0, Stamp());
  list.Sort('2');
  // Stop-loss and take-profit units are limited separately. With 3 held, the stops (2 + 2) are one
  // over and the node at 98 gives it up; the take-profit of 4 is one over as well and drops to 3.
  EXPECT_TRUE(list.TrimToPosition(3));
  EXPECT_EQ(Volumes(list), (std::vector<std::int32_t>{1, 2, 3}));
  // The result tells whether anything was changed; a second trim to the same size finds no excess.
  EXPECT_FALSE(list.TrimToPosition(3));
  // The stops now hold 1 + 2, two over: the node at 98 disappears and the one at 95 gives one
  // unit.
  EXPECT_TRUE(list.TrimToPosition(1));
  EXPECT_EQ(Volumes(list), (std::vector<std::int32_t>{1, 1}));
  EXPECT_DOUBLE_EQ(list.Nodes()[0].order.stopPrice, 95);  // the nearest went first

  // Nodes with both prices give units only to the stop-loss excess.
  StopOrderPointer both;
  both.AddStop(3, 95, 0, 110, 0, 0, Stamp());
  both.AddStop(2, 0, 0, 112, 0, 0, Stamp());
  // The stop units (3) fit, but the take-profits add up to 3 + 2. The excess of 2 comes out of the
  // node at 112, since cutting the node with both prices would leave held units without their
  // stop-loss.
  EXPECT_TRUE(both.TrimToPosition(3));
  EXPECT_EQ(Volumes(both), (std::vector<std::int32_t>{3}));
}

TEST(StopOrderPointerTest, NearestStopsPerDirection) {
  StopOrderPointer list;
  list.AddStop(1, 95, 0, 0, 0, 0, Stamp());
  list.AddStop(2, 98, 0, 110, 0, 0, Stamp());
  list.AddStop(3, 98, 0, 0, 0, 1, Stamp());
  list.AddStop(4, 0, 0, 120, 0, 0, Stamp());
  // Volumes are summed over the nodes at the nearest price, even if they differ in validity or
  // take-profit: 2 + 3 at 98. The nearest take-profit is 110 with 2 units.
  const NearestStops l = GetNearestStops(&list, '2');
  EXPECT_EQ((std::vector<double>{l.stopPrice, double(l.stopVolume), l.takeProfit, double(l.takeProfitVolume)}),
            (std::vector<double>{98, 5, 110, 2}));
  // Read as a short, the same list gives the lowest stop, 95, and the highest take-profit, 120.
  const NearestStops s = GetNearestStops(&list, '3');
  EXPECT_EQ((std::vector<double>{s.stopPrice, double(s.stopVolume), s.takeProfit, double(s.takeProfitVolume)}),
            (std::vector<double>{95, 1, 120, 4}));
  // An entry without a list is allowed and counts as having no stops.
  EXPECT_EQ(GetNearestStops(nullptr, '2').stopVolume, 0);
}

// Stop records laid out by hand from the file table.
struct RawStop {
  std::uint32_t created = 0x11111111;
  std::int32_t volume = 0;
  std::uint32_t link = 0xDEADBEEF;  // an old in-memory pointer
  double stop = 0, trail = 0, take = 0, reference = 0;
  // 0 means the stop does not expire.
  std::int32_t validDay = 0;
};

// Copies through memcpy because the offsets in the buffer need not be aligned. The caller keeps
// offset + size within the string; nothing is extended here.
void Put(std::string& bytes, std::size_t offset, const void* value, std::size_t size) {
  std::memcpy(bytes.data() + offset, value, size);
}

// The file is an 8-byte header, seven letters and a zero, followed by records of fixed size: 48
// bytes in version 1, 56 in version 2. The first four bytes of a record stay zero, as do the four
// after the day in version 2.
std::string StopFileBytes(int version, const std::vector<RawStop>& records) {
  const std::size_t size = version == 1 ? 48 : 56;
  std::string bytes(8, '\0');
  std::memcpy(bytes.data(), version == 1 ? "vxstop1" : "vxstop2", 7);
  for (const RawStop& r : records) {
    std::string rec(size, '\0');
    Put(rec, 4, &r.created, 4);
    Put(rec, 8, &r.volume, 4);
    Put(rec, 12, &r.link, 4);
    Put(rec, 16, &r.stop, 8);
    Put(rec, 24, &r.trail, 8);
    Put(rec, 32, &r.take, 8);
    Put(rec, 40, &r.reference, 8);
    // A version-1 record ends at byte 48, so writing the day there would run past the buffer.
    if (version == 2) Put(rec, 48, &r.validDay, 4);
    bytes += rec;
  }
  return bytes;
}

// The stream is a temporary, so the file is flushed and closed by the end of the statement and can
// be read back at once. An existing file is replaced.
void WriteBytes(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// A file that cannot be opened gives an empty string.
std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(StopFileTest, ReadsBothVersionsAndRefusesOthers) {
  platform::testing::TempFolder folder;
  const std::string path = folder.path("rb231021.sto");
  RawStop a;
  a.volume = 2;
  a.stop = 3480;
  a.trail = 5;
  a.reference = 3500;
  RawStop inactive = a;
  inactive.volume = 0;
  RawStop expired = a;
  expired.validDay = 20230831;
  RawStop today = a;
  today.validDay = 20230901;
  today.take = 3600;

  // Of the four records two are loaded: a volume of 0 is inactive and 20230831 lies before the day
  // asked for, whereas a stop valid for that very day still counts.
  WriteBytes(path, StopFileBytes(2, {a, inactive, expired, today}));
  auto nodes = ReadStopFile(path, 20230901);
  ASSERT_EQ(nodes.size(), 2u);
  // The pointer value left in the record means nothing in this process and must not survive
  // loading.
  EXPECT_EQ(nodes[0].next, 0u);
  EXPECT_EQ(nodes[0].created, 0x11111111u);
  EXPECT_DOUBLE_EQ(nodes[0].trailReference, 3500);
  EXPECT_DOUBLE_EQ(nodes[1].takeProfit, 3600);
  EXPECT_EQ(nodes[1].validDay, 20230901);

  RawStop v1 = a;
  v1.validDay = 777;  // not in the version-1 record
  WriteBytes(path, StopFileBytes(1, {v1, v1}));
  nodes = ReadStopFile(path, 20230901);
  ASSERT_EQ(nodes.size(), 2u);
  // Without a day in the record the stop is loaded as permanent.
  EXPECT_EQ(nodes[1].validDay, 0);

  struct Bad {
    const char* name;
    std::string bytes;
  } bad[] = {{"empty", ""},
             {"short magic", "vxstop2"},
             {"unknown magic", StopFileBytes(2, {a}).replace(0, 7, "vxstop3")},
             {"magic without its zero", StopFileBytes(2, {a}).replace(7, 1, "x")}};
  for (const Bad& b : bad) {
    WriteBytes(path, b.bytes);
    EXPECT_TRUE(ReadStopFile(path, 20230901).empty()) << b.name;
  }
  // A record cut short is dropped; those before it stay.
  WriteBytes(path, StopFileBytes(2, {a, a}).substr(0, 8 + 56 + 30));
  // 8 + 56 + 30 bytes hold the header, one whole record and 30 of the second record's 56 bytes.
  EXPECT_EQ(ReadStopFile(path, 20230901).size(), 1u);
  EXPECT_TRUE(ReadStopFile(folder.path("missing.sto"), 20230901).empty());
}

class PositionStopsTest : public PositionFixture {
 protected:
  // The base goes first, as it opens the log and names the account. No exchange is put into
  // closeToday, so a position is not split into a today and a yesterday entry.
  void SetUp() override {
    PositionFixture::SetUp();
    AddContract("rb2310", "DCE", 10, 1, kRb);
    AddContract("cu2309", "SHFE", 5, 10, 0x00010001);
  }
};

TEST_F(PositionStopsTest, LoadRewritesVersionOneAsVersionTwoAndDropsOrphanFiles) {
  RawStop a;
  a.volume = 2;
  a.stop = 3480;
  a.reference = 3500;
  RawStop b = a;
  b.stop = 3490;
  // Two stops of 2 units each for a position of 3, in the old format and with the farther one
  // first, so that loading has to convert, sort and trim.
  WriteBytes(stopFile("rb231021.sto"), StopFileBytes(1, {a, b}));
  WriteBytes(stopFile("cu230933.sto"), StopFileBytes(2, {a}));  // no such position
  WriteBytes(stopFile("x21.sto"), StopFileBytes(2, {a}));       // name too short: left alone
  ASSERT_TRUE(book_.AddPosition(Reply("rb2310", '2', 3, 3500, 3500)));
  // A list may lack a position still held: the missing one's live stops wait
  // for a list asked for after it, which is what the false asks for.
  EXPECT_FALSE(book_.ClosePositionList());
  EXPECT_TRUE(fs::exists(stopFile("cu230933.sto")));
  EXPECT_FALSE(Contains(LogLines(), "0|1|由于没有持仓，删除cu2309卖保值止损设置"));
  // The second list starts from nothing, so the held position has to be reported again.
  book_.StartPositionList();
  ASSERT_TRUE(book_.AddPosition(Reply("rb2310", '2', 3, 3500, 3500)));
  EXPECT_TRUE(book_.ClosePositionList());

  ASSERT_NE(Entry(0).stops, nullptr);
  // Sorted (3490 first) and trimmed to the 3 units held: the nearest gives a unit up.
  EXPECT_EQ(Volumes(*Entry(0).stops), (std::vector<std::int32_t>{1, 2}));
  RawStop b1 = b, a2 = a;
  b1.link = a2.link = 0;
  b1.volume = 1;
  // Comparing whole files checks the new header, the order of the records, the cleared links and
  // the zero padding together.
  EXPECT_EQ(ReadBytes(stopFile("rb231021.sto")), StopFileBytes(2, {b1, a2}));
  EXPECT_FALSE(fs::exists(stopFile("cu230933.sto")));
  EXPECT_TRUE(fs::exists(stopFile("x21.sto")));
  const auto lines = LogLines();
  EXPECT_TRUE(Contains(lines, "0|1|由于没有持仓，删除cu2309卖保值止损设置"));
  // The log gives the nearest stop as it stands after trimming, with 1 unit and not the 2 of the
  // file.
  EXPECT_TRUE(Contains(lines, "3006|rb2310|2|1|1|3490.000|0.000|0.000|3500.000|0"));
}

TEST_F(PositionStopsTest, OrphanLongSpeculativeFileIsNamedInTheLog) {
  // This file has a header and no records. With no live stop to wait for, a single list is enough
  // to delete it, unlike the cu2309 file of the test above.
  WriteBytes(stopFile("ag231221.sto"), StopFileBytes(2, {}));
  book_.ClosePositionList();
  EXPECT_FALSE(fs::exists(stopFile("ag231221.sto")));
  EXPECT_TRUE(Contains(LogLines(), "0|1|由于没有持仓，删除ag2312买投机止损设置"));
}

TEST_F(PositionStopsTest, LegacyIniIsReadOnceAndDeleted) {
  const std::string ini = account("stopordr.ini");
  // The key is built like a stop file's name, contract then direction and hedge digits; the value
  // starts with stop, trailing step, take-profit and reference.
  WritePrivateProfileString("Stop", "rb231021", "3480,5,3600,3500,9", ini.c_str());
  WritePrivateProfileString("Stop", "rb231031", "3520,5,3400", ini.c_str());  // too few fields
  WriteBytes(stopFile("rb231021.sto"), StopFileBytes(2, {}));                 // the ini wins while it exists
  ASSERT_TRUE(book_.AddPosition(Reply("rb2310", '2', 4, 3500, 3500)));
  ASSERT_TRUE(book_.AddPosition(Reply("rb2310", '3', 2, 3500, 3500)));
  book_.ClosePositionList();
  EXPECT_FALSE(fs::exists(ini));
  ASSERT_NE(Entry(0).stops, nullptr);
  const StopOrder& s = Entry(0).stops->Nodes().at(0).order;
  // The ini holds no volume, so the stop covers all 4 units of the position.
  EXPECT_EQ(s.volume, 4);
  EXPECT_DOUBLE_EQ(s.stopPrice, 3480);
  EXPECT_DOUBLE_EQ(s.trailStep, 5);
  EXPECT_DOUBLE_EQ(s.takeProfit, 3600);
  EXPECT_DOUBLE_EQ(s.trailReference, 3500);
  // The creation time is missing from the ini too and is taken from the host's clock.
  EXPECT_EQ(s.created, host_.now);
  EXPECT_EQ(Entry(1).stops, nullptr);
  // The stop now lives in a stop file, which takes over once the ini is gone.
  EXPECT_EQ(ReadStopFile(stopFile("rb231021.sto"), 0).size(), 1u);
}

TEST_F(PositionStopsTest, ExpiredDayStopsGoAtTheNextDaysLoad) {
  RawStop day;
  day.volume = 1;
  day.stop = 3480;
  // One day before the host's trade date of 20230901.
  day.validDay = 20230831;
  RawStop permanent = day;
  permanent.validDay = 0;
  permanent.stop = 3470;
  WriteBytes(stopFile("rb231021.sto"), StopFileBytes(2, {day, permanent}));
  ASSERT_TRUE(book_.AddPosition(Reply("rb2310", '2', 3, 3500, 3500)));
  book_.ClosePositionList();
  ASSERT_EQ(Entry(0).stops->Nodes().size(), 1u);
  // The expired stop is removed from the file as well as from the list in memory.
  EXPECT_EQ(ReadStopFile(stopFile("rb231021.sto"), 0).size(), 1u);
}

TEST_F(PositionStopsTest, SaveWithoutTheFolderFailsAndKeepsTheStopsInMemory) {
  ASSERT_TRUE(book_.AddPosition(Reply("rb2310", '2', 3, 3500, 3500)));
  book_.ClosePositionList();
  ASSERT_TRUE(book_.Stops().AddPositionStop(0, 1, 3480, 0, 0, 0, 0));
  // The result is true on failure, so false here means the file was written.
  EXPECT_FALSE(book_.Stops().SavePositionStops(0, false));
  fs::remove_all(account("stoporder"));
  EXPECT_TRUE(book_.Stops().SavePositionStops(0, false));
  // The failed save left the list as it was, and a later save can still write it.
  EXPECT_EQ(book_.Stops().CountPositionStops(0), 1);
}

TEST_F(PositionStopsTest, LoginCreatesTheStopFolder) {
  fs::remove_all(account("stoporder"));
  // The log is closed before its account is opened a second time, as at a new login.
  log_.CloseTradeLog();
  ASSERT_TRUE(log_.OpenTradeLog(prefix(), "80001", 20230901));
  EXPECT_TRUE(fs::is_directory(account("stoporder")));
}

}  // namespace
