// The parameter values file: records read back by the offsets of the file's
// table, slots, clamping, defaults and damaged files.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "IndexStoreTestSupport.h"
#include "formula/IndexParamValues.h"
#include "market/UtilSettings.h"

using namespace index_test;

namespace {

// Parameter p of slot s in a record that starts at `record`.
double At(const std::string& file, std::size_t record, int p, int s) {
  // The value is copied out with memcpy because doubles in this file are not aligned. For the
  // record at 4, parameter 1 and slot 8 lie at 4 + 16 + (16 + 8) * 8 = 212.
  double v;
  std::memcpy(&v, file.data() + record + 16 + (p * 16 + s) * 8, 8);
  return v;
}

// A 16-byte name and 16 parameters of 16 slots each, all set to one value: 16 + 256 * 8 = 2064
// bytes.
std::string Record(const std::string& name, double fill) {
  std::string r;
  Fixed(r, name, 16);
  for (int i = 0; i < 256; ++i) r.append(reinterpret_cast<const char*>(&fill), 8);
  return r;
}
// The counterpart of At with the same offsets. The record must already be in the string, since
// nothing is appended.
void Put(std::string& file, std::size_t record, int p, int s, double v) {
  std::memcpy(file.data() + record + 16 + (p * 16 + s) * 8, &v, 8);
}

// The definition MACD (SHORT 2..200 = 12, LONG 2..200 = 26) in the process's
// manager and the user data folder in a temporary folder.
class ParamFile : public ::testing::Test {
 protected:
  // Save and load take no path, so the user folder setting is what leads them to the temporary
  // folder.
  void SetUp() override {
    oldUser_ = Settings().userFolder;
    Settings().userFolder = dir_.path() + "/";
    AddGroup(IndexManager(), "G")
        ->AddIndex(Def("MACD", "X:C*SHORT+LONG;", 0, {Param("SHORT", 2, 200, 12), Param("LONG", 2, 200, 26)}));
  }
  // The manager and the settings are shared by the whole process, so a test that left them changed
  // would affect the next one.
  void TearDown() override {
    IndexManager().Clear();
    Settings().userFolder = oldUser_;
  }
  // Whatever name is given, the copy has MACD's two parameters and their ranges. Only the name
  // decides which record and which definition it is matched with.
  std::unique_ptr<CVxIndex> Chart(const char* name = "MACD") {
    auto c = std::make_unique<CVxIndex>();
    c->Assign(*IndexManager().FindIndex("MACD"));
    std::strcpy(c->name, name);
    return c;
  }
  std::string File() { return ReadBytes(dir_.path("iparam.dat")); }
  void SetFile(const std::string& bytes) { WriteBytes(dir_.path("iparam.dat"), bytes); }
  // Version 1 in four bytes. The first record therefore starts at offset 4, the number passed to
  // At and Put.
  std::string Header() {
    std::string h;
    I32(h, 1);
    return h;
  }

  TempFolder dir_;
  std::string oldUser_;
};

TEST_F(ParamFile, OnePeriodSavedThenAllPeriods) {
  auto chart = Chart();
  chart->params[0].current = 20;
  chart->params[1].current = 30;
  // A new record is filled completely: slot 8 takes the chart's 20 and 30, and the other fifteen
  // take the definition's 12 and 26.
  SaveIndexParamValues(chart.get(), 8);
  std::string file = File();
  ASSERT_EQ(file.size(), 4u + 2064);
  EXPECT_EQ(file.substr(0, 4), Header());
  EXPECT_EQ(std::string(file.data() + 4), "MACD");
  for (int s = 0; s < 16; ++s) {
    EXPECT_EQ(At(file, 4, 0, s), s == 8 ? 20 : 12) << s;
    EXPECT_EQ(At(file, 4, 1, s), s == 8 ? 30 : 26) << s;
  }

  chart->params[0].current = 15;
  SaveIndexParamValues(chart.get(), 3);  // changes slot 3 of the record only
  chart->params[0].current = 40;
  chart->params[1].current = 50;
  file = File();
  EXPECT_EQ(At(file, 4, 0, 3), 15);
  EXPECT_EQ(At(file, 4, 0, 8), 20);

  // Slot 0 stands for all periods and writes the chart's values into all sixteen slots. The file
  // size stays the same because the record is overwritten in place.
  SaveIndexParamValues(chart.get(), 0);
  file = File();
  ASSERT_EQ(file.size(), 4u + 2064);
  for (int s = 0; s < 16; ++s) EXPECT_EQ(At(file, 4, 0, s), 40) << s;
  auto other = Chart();
  // Slot 11 was not saved by itself, so 40 and 50 can only come from the save for all periods.
  LoadIndexParamValues(other.get(), 11);
  EXPECT_EQ(other->params[0].current, 40);
  EXPECT_EQ(other->params[1].current, 50);
}

// The range of both parameters is 2 to 200. In slot 8, 500 becomes 200; in slot 3, 1 becomes 2;
// slot 5 keeps its 100.
TEST_F(ParamFile, StoredValuesAreClampedAndNonFiniteOnesTakeTheDefault) {
  std::string file = Header() + Record("macd", 100);  // the name in another case matches
  Put(file, 4, 0, 8, 500);
  Put(file, 4, 1, 8, std::numeric_limits<double>::quiet_NaN());
  Put(file, 4, 0, 3, 1);
  // Minus infinity would clamp to 2 if it were treated as a number. The expected result is the
  // default, 26.
  Put(file, 4, 1, 3, -std::numeric_limits<double>::infinity());
  SetFile(file);
  struct Case {
    int slot;
    double first, second;
  };
  for (const Case c : {Case{8, 200, 26}, Case{3, 2, 26}, Case{5, 100, 100}}) {
    auto chart = Chart();
    chart->params[1].defaultValue = 26;
    LoadIndexParamValues(chart.get(), static_cast<std::int8_t>(c.slot));
    EXPECT_EQ(chart->params[0].current, c.first) << c.slot;
    EXPECT_EQ(chart->params[1].current, c.second) << c.slot;
  }
}

// Without a file the chart takes the definition's current values, here 33 and not the default 12.
// With a file that lacks the record, the chart keeps its own 99.
TEST_F(ParamFile, MissingFileGivesTheDefinitionMissingRecordChangesNothing) {
  IndexManager().FindIndex("MACD")->params[0].current = 33;
  auto chart = Chart();
  chart->params[0].current = 99;
  LoadIndexParamValues(chart.get(), 8);
  EXPECT_EQ(chart->params[0].current, 33);

  SetFile(Header() + Record("OTHER", 5));
  chart->params[0].current = 99;
  LoadIndexParamValues(chart.get(), 8);
  EXPECT_EQ(chart->params[0].current, 99);
  auto unknown = Chart("NODEF");
  unknown->params[0].current = 77;
  // remove returns false if there was nothing to delete, so this also checks that the loads above
  // left the file in place.
  ASSERT_TRUE(std::filesystem::remove(dir_.path("iparam.dat")));
  LoadIndexParamValues(unknown.get(), 8);
  EXPECT_EQ(unknown->params[0].current, 77) << "no definition to take values from";
}

// Each indicator in the chain is matched by its own name. Both stored values lie within 2 to 200,
// so clamping does not alter them.
TEST_F(ParamFile, ChainedIndicatorsAreLoadedToo) {
  std::string file = Header() + Record("MACD", 50) + Record("MA2", 7);
  SetFile(file);
  auto chart = Chart();
  chart->next = Chart("MA2");
  LoadIndexParamValues(chart.get(), 1);
  EXPECT_EQ(chart->params[0].current, 50);
  EXPECT_EQ(chart->next->params[0].current, 7);
}

// The last record has 1000 of its 2064 bytes. Saving starts at the beginning of that remainder,
// not at the end of the file, so the records stay at whole multiples of 2064 behind the header.
TEST_F(ParamFile, CutTailIsLeftOnLoadAndOverwrittenOnSave) {
  const std::string other = Record("OTHER", 5);
  SetFile(Header() + other + Record("MACD", 50).substr(0, 1000));
  auto chart = Chart();
  chart->params[0].current = 60;
  LoadIndexParamValues(chart.get(), 8);
  EXPECT_EQ(chart->params[0].current, 60) << "the cut record is not read";
  SaveIndexParamValues(chart.get(), 8);
  const std::string file = File();
  ASSERT_EQ(file.size(), 4u + 2 * 2064);
  EXPECT_EQ(file.substr(4, 2064), other);
  EXPECT_EQ(std::string(file.data() + 4 + 2064), "MACD");
  EXPECT_EQ(At(file, 4 + 2064, 0, 8), 60);
}

TEST_F(ParamFile, BadHeaderIsDeletedOnLoadAndReplacedOnSave) {
  // A wrong version before a complete record, and a file shorter than the header. The explicit
  // lengths keep the zero bytes in the strings.
  for (const std::string& bad : {std::string("\2\0\0\0", 4) + Record("MACD", 50), std::string("\1\0", 2)}) {
    SetFile(bad);
    auto chart = Chart();
    chart->params[0].current = 61;
    LoadIndexParamValues(chart.get(), 8);
    // Unlike with a missing file, the chart keeps its own values on the load that deletes the
    // file.
    EXPECT_EQ(chart->params[0].current, 61);
    EXPECT_FALSE(std::filesystem::exists(dir_.path("iparam.dat")));
    // The load has just deleted the file, so it is laid again to let the save meet the bad header
    // itself.
    SetFile(bad);
    SaveIndexParamValues(chart.get(), 8);
    const std::string file = File();
    // Exactly one record: nothing behind a bad header is carried over.
    ASSERT_EQ(file.size(), 4u + 2064);
    EXPECT_EQ(At(file, 4, 0, 8), 61);
  }
}

// Valid slots are 0 to 15. Saving outside them must not even create the file, and neither must an
// indicator without a name and parameters.
TEST_F(ParamFile, SlotsOutsideTheRecordAndEmptyIndicatorsDoNothing) {
  auto chart = Chart();
  for (int slot : {-1, 16, 127}) SaveIndexParamValues(chart.get(), static_cast<std::int8_t>(slot));
  CVxIndex empty;
  SaveIndexParamValues(&empty, 8);
  EXPECT_FALSE(std::filesystem::exists(dir_.path("iparam.dat")));
  SetFile(Header() + Record("MACD", 50));
  chart->params[0].current = 12;
  LoadIndexParamValues(chart.get(), -3);
  EXPECT_EQ(chart->params[0].current, 12);
}

}  // namespace
