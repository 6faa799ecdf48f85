// The system indicator set shipped with the install: every definition of its
// text source compiles, the names the terminal relies on exist, and MACD, KDJ,
// RSI and BOLL read back from a store give the reference values of the golden
// walk (data/golden_walk.csv, see GoldenValuesTest).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "FormulaTestSupport.h"
#include "GoldenFile.h"
#include "IndexStoreTestSupport.h"
#include "formula/CalculateIndex.h"
#include "formula/IndexFiles.h"
#include "formula/IndexTextSource.h"
#include "formula/VxIndexManager.h"
#include "platform/text/GbkCodec.h"

using namespace index_test;

namespace {

// The fallback is a relative path, so a run outside CTest finds the data only when started from
// the directory that holds tests/.
std::string DataDir() {
  const char* dir = std::getenv("KALO_TEST_DATA_DIR");  // set by CTest
  return dir ? dir : "tests/formula/data";
}

// The three steps up leave tests/formula/data for the root that holds tools/, so the source is
// found relative to the data directory whichever way that was chosen.
std::string SystemSource() { return ReadBytes(DataDir() + "/../../../tools/indexstore/SystemIndicators.txt"); }

// The walk is read once and shared by the tests through a static pointer, while the store is
// written and loaded anew for each test.
class SystemSet : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { walk_ = new formula_test::GoldenFile("golden_walk.csv"); }
  static void TearDownTestSuite() { delete walk_; }

  // The set written to a system store and loaded back as the terminal does.
  void SetUp() override {
    CVxIndexManager source;
    std::string error;
    ASSERT_TRUE(ParseIndexTextSource(SystemSource(), source, true, &error)) << error;
    // The user store's path lies in this subfolder, so the folder is made before anything is
    // saved.
    std::filesystem::create_directories(dir_.path("user"));
    const IndexStorePaths paths{dir_.path("VxIndexS.dat"), dir_.path("user/vxindexu.dat")};
    ASSERT_EQ(SaveIndexFiles(source, paths, "7Q42MWRTZ5KHX83J"), 1);
    LoadIndexFiles(loaded_, paths, "7Q42MWRTZ5KHX83J");
    // The load reports nothing here, so comparing counts is what shows that no definition was lost
    // on the way through the files.
    ASSERT_EQ(loaded_.TotalCount(), source.TotalCount());
  }

  // Values of each output line of a definition over the walk, default parameters.
  std::vector<std::vector<double>> Lines(const char* name) {
    CVxIndex ind;
    // EXPECT, not ASSERT: a fatal assertion returns without a value, which a function returning a
    // vector cannot do.
    EXPECT_TRUE(loaded_.CopyIndex(name, &ind)) << name;
    const STKNAME instrument = formula_test::MakeName(3, 0, "CU1009", 100, 0);
    const auto n = static_cast<std::uint32_t>(walk_->bars.size());
    CalculateIndex(&ind, 0, "CU1009", 7, 1, &instrument, walk_->bars.data(), n, false, false);
    std::vector<std::vector<double>> lines;
    // Intermediates are variables too and take a place in the result, so callers index lines by
    // their order in the formula, not by what is drawn.
    for (int v = 0; v < ind.VariableCount(); ++v) {
      std::vector<double> values(n);
      for (std::uint32_t i = 0; i < n; ++i) values[i] = formula_test::ValueAt(ind, v, i);
      lines.push_back(values);
    }
    return lines;
  }

  // ours[i] against scale * the walk's column from bar `from` on.
  static void Agree(const std::string& what, const std::vector<double>& ours, const std::string& column,
                    std::size_t from, double scale = 1.0) {
    // A misspelt column throws from at() instead of comparing against an empty series.
    formula_test::Agree(what, ours, walk_->columns.at(column), from, scale);
  }

  static formula_test::GoldenFile* walk_;
  TempFolder dir_;
  CVxIndexManager loaded_;
};
formula_test::GoldenFile* SystemSet::walk_ = nullptr;

TEST_F(SystemSet, EveryDefinitionCompilesAndTheNamesTheTerminalUsesExist) {
  for (const char* name :
       {"K", "MA", "VOL", "MACD", "AMOUNT", "RSI", "DMA", "KDJ", "BOLL", "TWR", "BAR", "OX", "JZBD", "JZGZ", "JZSP"}) {
    const CVxIndex* d = loaded_.FindIndex(name);
    ASSERT_NE(d, nullptr) << name;
    EXPECT_NE(d->variables, nullptr) << name;
    // The mask tests two flags at once: the system flag must be set and the look-ahead flag clear,
    // while other flags such as the pane are ignored.
    EXPECT_EQ(d->flags & (kIndexSystem | kIndexLookAhead), kIndexSystem) << name;
  }
  EXPECT_EQ(loaded_.FindIndex("K")->PaneKind(), kIndexPaneMain);
  EXPECT_EQ(loaded_.FindIndex("MA")->PaneKind(), kIndexPaneOverlay);
  EXPECT_EQ(loaded_.FindIndex("VOL")->PaneKind(), kIndexPaneSub);
  // The loop ends at the first null from GetIndexAt.
  for (int i = 0; CVxIndex* d = loaded_.GetIndexAt(i); ++i) {
    EXPECT_NE(d->description[0], '\0') << d->name;
    EXPECT_NE(d->Usage()[0], '\0') << d->name;
    for (std::uint32_t p = 0; p < d->paramCount; ++p) {
      EXPECT_LE(d->params[p].minimum, d->params[p].current) << d->name;
      EXPECT_LE(d->params[p].current, d->params[p].maximum) << d->name;
    }
  }
}

TEST_F(SystemSet, MacdGivesTheGoldenValues) {
  const auto lines = Lines("MACD");
  ASSERT_EQ(lines.size(), 3u);
  // An exponential average carries its starting value along with a shrinking weight, so the early
  // bars are left out of the comparison.
  Agree("DIF", lines[0], "macd", 300);
  Agree("DEA", lines[1], "macd_signal", 300);
  Agree("MACD", lines[2], "macd_hist", 300, 2.0);  // twice the histogram by design
}

TEST_F(SystemSet, KdjGivesTheGoldenValues) {
  const auto lines = Lines("KDJ");
  ASSERT_EQ(lines.size(), 4u);  // RSV is an intermediate
  Agree("K", lines[1], "kdj_k", 300);
  Agree("D", lines[2], "kdj_d", 300);
  for (std::size_t i = 300; i < lines[3].size(); ++i) {
    // J is 3K - 2D: K 80 and D 70 give 240 - 140 = 100. Errors in K and D are magnified up to five
    // times in sum.
    ASSERT_NEAR(lines[3][i], 3 * walk_->columns.at("kdj_k")[i] - 2 * walk_->columns.at("kdj_d")[i], 1e-5) << i;
  }
}

TEST_F(SystemSet, RsiGivesTheGoldenValues) {
  const auto lines = Lines("RSI");
  ASSERT_EQ(lines.size(), 4u);
  // Comparison starts later than for MACD because this smoothing forgets slowly: at a weight of
  // 1/24 a starting value still counts for about 3e-6 after 300 bars, but about 1e-13 after 700.
  Agree("RSI1", lines[1], "rsi6", 700);
  Agree("RSI2", lines[2], "rsi12", 700);
  Agree("RSI3", lines[3], "rsi24", 700);
}

TEST_F(SystemSet, BollGivesTheGoldenValuesWithTheSampleDeviation) {
  const auto lines = Lines("BOLL");
  ASSERT_EQ(lines.size(), 3u);
  // Bar 19 is the first with a full window of 20 bars.
  Agree("MID", lines[0], "boll_mid", 19);
  std::vector<double> width(lines[0].size());
  for (std::size_t i = 0; i < width.size(); ++i) {
    width[i] = lines[1][i] - lines[0][i];
    // The lower band must mirror the upper one, so checking the upper width against the walk below
    // covers both.
    ASSERT_NEAR(lines[0][i] - lines[2][i], width[i], 1e-9) << i;
  }
  // Agree looks its reference up by column name, so the derived width is added to the walk. That
  // walk is shared, so the column stays for later tests; a repeat overwrites it with the same
  // values.
  walk_->columns["boll_width"].resize(width.size());
  for (std::size_t i = 0; i < width.size(); ++i) {
    walk_->columns["boll_width"][i] = walk_->columns.at("boll_up")[i] - walk_->columns.at("boll_mid")[i];
  }
  // The sample deviation divides by 19, the reference by 20. Squared deviations summing to 380
  // give sqrt(20) = 4.472 against sqrt(19) = 4.359, a ratio of sqrt(20/19).
  Agree("UPPER - MID", width, "boll_width", 19, std::sqrt(20.0 / 19));
}

TEST(IndexTextSource, FaultsNameTheirLine) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"index A\nformula\nX:C;\nend\n", "line 1: unexpected line"},
      {"group G\nindex A\nformula\nX:C;\n", "definition not closed by end"},
      {"group G\nindex A\nparam N 5 1 3\nend\n", "line 3: bad parameter"},
      {"group G\nindex A\ncolour red\nend\n", "line 3: unknown keyword colour"},
      {"group G\nindex ABCDEFGHIJKLMNOP\nend\n", "line 2: bad name"},
      {"group G\n\nindex A\nformula\nX:NOSUCH(C);\nend\n", "line 6: A does not compile"},
  };
  for (const Case& c : cases) {
    CVxIndexManager m;
    std::string error;
    EXPECT_FALSE(ParseIndexTextSource(c.text, m, true, &error)) << c.text;
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
  CVxIndexManager m;
  std::string error;
  ASSERT_TRUE(
      ParseIndexTextSource("# c\ngroup G\nindex A\n description d\n pane overlay\n relative\n"
                           " param N 1 9 3\n formula\nX:MA(C,N);\nY:C;\n usage\nline one\nline two\nend\n",
                           m, false, &error))
      << error;
  const CVxIndex* a = m.FindIndex("A");
  // Lines are joined by CR LF although the source has bare LF, with no break after the last one.
  EXPECT_STREQ(a->Formula(), "X:MA(C,N);\r\nY:C;");
  EXPECT_STREQ(a->Usage(), "line one\r\nline two");
  // Equality also shows that the system flag is absent, as the third argument is false here.
  EXPECT_EQ(a->flags, kIndexPaneOverlay | kIndexRelativeOverlay);
  EXPECT_EQ(a->params[0].current, 3);
}

// The source is UTF-8: definition and parameter names reach the store's
// fields as GBK, so the formula (converted too) finds its parameter.
TEST(IndexTextSource, ChineseNamesAreStoredAsGbk) {
  CVxIndexManager m;
  std::string error;
  ASSERT_TRUE(ParseIndexTextSource("group G\nindex 均线甲\n param 周期 1 99 5\n formula\nX:MA(C,周期);\nend\n", m,
                                   false, &error))
      << error;
  const CVxIndex* a = m.FindIndex(platform::GBK("均线甲").c_str());
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(std::string(a->name), platform::GBK("均线甲"));
  EXPECT_EQ(std::string(a->params[0].name), platform::GBK("周期"));
  // A name that fits as UTF-8 but not as GBK, or the other way round, is judged by its GBK size.
  CVxIndexManager n;
  // Six characters take 18 bytes in UTF-8 but 12 in GBK; the 16-letter name above was refused, so
  // counting UTF-8 bytes would refuse this one too.
  EXPECT_TRUE(ParseIndexTextSource("group G\nindex 甲乙丙丁戊己\n formula\nX:C;\nend\n", n, false, &error)) << error;
}

}  // namespace
