// The eleven column schemes: where each is read from, what is refused on
// reading, what is written back, and which scheme a block takes.
#include <gtest/gtest.h>

#include <fstream>

#include "QuoteTestEnv.h"
#include "market/ProfileAccess.h"
#include "quotes/ColumnSchemes.h"
#include "quotes/ReportColumns.h"

namespace {

// Writes small settings files, loads the column tables from them and checks the schemes that
// result, what saving puts back, and the scheme and titles chosen for a block or column. Each
// loading test writes its files first, since LoadColumnTables reads them at once into a table that
// is shared through ColumnSchemes(). TearDown frees that table so that no test sees another's
// schemes. The block and title tests need no load.
class ColumnSchemesTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(e.ok); }
  void TearDown() override { FreeColumnTables(); }
  // Binary mode keeps the \r\n line ends exactly as the tests spell them.
  void Write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
  // The list a scheme falls back to when neither file defines it.
  static constexpr std::uint8_t kPane[4] = {0, 1, 6, 7};
  quotestest::QuoteEnv e;
};

TEST_F(ColumnSchemesTest, UserFileThenInstallFileThenThePaneList) {
  // Scheme n is read from section TableDef(n+1), so schemes[0] comes from TableDef1. The three
  // sections cover a complete entry, a count larger than its id list, and a count of 0.
  Write(e.env.user("SETTING.INI"),
        "[TableDef1]\r\nCount=3\r\nFixedCol=1\r\nId=9,1,6\r\nColWidth=6,8,10\r\n"
        "[TableDef2]\r\nCount=70\r\nId=0,9,1,3\r\n"  // Count above 64: cut, then by the list
        "[TableDef4]\r\nCount=0\r\n");               // emptied: the install file's
  Write(e.env.cfg("setting.ini"),
        "[TableDef3]\r\nCount=5\r\nFixedCol=2\r\nId=0,1,2,3,4\r\nColWidth=1,2,3,4,5\r\n"
        "[TableDef4]\r\nCount=2\r\nId=6,7\r\n");
  LoadColumnTables(PaneColumns{4, kPane, 0});
  const ColumnSchemeTable* t = ColumnSchemes();
  ASSERT_NE(t, nullptr);
  const ColumnScheme& a = t->schemes[0];
  EXPECT_EQ(a.count, 3);
  EXPECT_EQ(a.fixedCount, 1);
  EXPECT_EQ(a.ids[2], 6);
  EXPECT_EQ(a.widths[2], 10);
  EXPECT_EQ(a.ids[3], -1);
  EXPECT_EQ(t->schemes[1].count, 4);      // 70 asked, four ids given
  EXPECT_EQ(t->schemes[1].widths[3], 8);  // the default widths
  EXPECT_EQ(t->schemes[2].count, 5);      // only in the install-wide file
  EXPECT_EQ(t->schemes[2].fixedCount, 2);
  EXPECT_EQ(t->schemes[2].widths[4], 5);
  EXPECT_EQ(t->schemes[3].count, 2);  // user count 0: install-wide
  // TableDef4 has no ColWidth in the install file, so its columns get the default 8.
  EXPECT_EQ(t->schemes[3].widths[1], 8);
  const ColumnScheme& none = t->schemes[10];  // in neither file: the pane's list
  EXPECT_EQ(none.count, 4);
  EXPECT_EQ(none.ids[3], 7);
  EXPECT_EQ(none.widths[0], 8);
  EXPECT_EQ(none.sortColumn, 0);
}

TEST_F(ColumnSchemesTest, HostileListsAreSettledOnReading) {
  // Every number here is out of range or short somewhere: ids on both sides of the valid range,
  // fixed counts above and below it, a width of 0 and width lists that end early.
  Write(e.env.user("SETTING.INI"),
        "[TableDef1]\r\nCount=4\r\nFixedCol=9\r\nId=0,200,-3,6\r\nColWidth=5\r\n"
        "[TableDef2]\r\nCount=64\r\nFixedCol=-2\r\nId=1,x,2\r\nColWidth=0,7\r\n");
  LoadColumnTables(PaneColumns{4, kPane, 0});
  const ColumnScheme& a = ColumnSchemes()->schemes[0];
  ASSERT_EQ(a.count, 2);  // 200 and -3 would index past the 59 titles
  EXPECT_EQ(a.ids[0], 0);
  // The refused ids leave no gap: 6 was fourth in the file and closes up to slot 1.
  EXPECT_EQ(a.ids[1], 6);
  EXPECT_EQ(a.widths[0], 5);
  EXPECT_EQ(a.widths[1], 8);   // a short width list
  // FixedCol=9 is cut to one less than the 2 columns that remain, so at least one column can
  // scroll.
  EXPECT_EQ(a.fixedCount, 1);  // below the count
  const ColumnScheme& b = ColumnSchemes()->schemes[1];
  EXPECT_EQ(b.count, 3);  // "x" reads as 0, a valid id
  // A width of 0 is replaced by the default 8.
  EXPECT_EQ(b.widths[0], 8);
  EXPECT_EQ(b.fixedCount, 0);
}

TEST_F(ColumnSchemesTest, SavingWritesExactlyCountValues) {
  Write(e.env.user("SETTING.INI"), "[TableDef1]\r\nCount=3\r\nId=9,1,6\r\nColWidth=6,8,10\r\n");
  LoadColumnTables(PaneColumns{4, kPane, 0});
  ColumnScheme& s = ColumnSchemes()->schemes[0];
  // The column is lifted out and put in at the front, not swapped: 9,1,6 becomes 6,9,1, where a
  // swap would give 6,1,9. The widths 6,8,10 become 10,6,8 in step.
  MoveSchemeColumn(s, 2, 0);
  ColumnSchemes()->schemes[5].count = 0;  // emptied in the dialog
  SaveColumnTables();
  const std::string file = e.env.user("SETTING.INI");
  EXPECT_EQ(mkt::ProfileString(file, "TableDef1", "Id", "?"), "6,9,1");
  EXPECT_EQ(mkt::ProfileString(file, "TableDef1", "ColWidth", "?"), "10,6,8");
  EXPECT_EQ(mkt::ProfileString(file, "TableDef1", "ver", "?"), "1");
  EXPECT_EQ(mkt::ProfileString(file, "TableDef6", "Count", "?"), "0");
  EXPECT_EQ(mkt::ProfileString(file, "TableDef6", "Id", "?"), "");
  // This scheme stood in neither file, yet saving writes it out with the ids it took from the
  // pane's list.
  EXPECT_EQ(mkt::ProfileString(file, "TableDef11", "Id", "?"), "0,1,6,7");
}

TEST_F(ColumnSchemesTest, SchemeOfABlock) {
  BlockRecord* stocks = e.blocks->FindBlockById(0);
  BlockRecord* futures = e.blocks->FindBlockById(quotestest::kFutures);
  ASSERT_NE(stocks, nullptr);
  ASSERT_NE(futures, nullptr);
  EXPECT_EQ(ColumnSchemeForBlock(nullptr), 6);
  EXPECT_EQ(ColumnSchemeForBlock(stocks), 1);
  EXPECT_EQ(ColumnSchemeForBlock(futures), 0);
  // The cases below change copies, so the environment's own blocks keep their names and types.
  BlockRecord named = *stocks;
  std::memset(named.name, 0, sizeof named.name);
  // Names are compared in GBK, so the UTF-8 literal has to be converted first.
  std::strcpy(named.name, platform::GBK("沪深300").c_str());
  EXPECT_EQ(ColumnSchemeForBlock(&named), 10);
  BlockRecord cffex = *futures;
  std::strcpy(cffex.name, platform::GBK("中金所").c_str());
  cffex.type = kBlockClass;
  EXPECT_EQ(ColumnSchemeForBlock(&cffex), 9);
  cffex.type = kBlockMarket;  // only the class block
  EXPECT_EQ(ColumnSchemeForBlock(&cffex), 0);
  BlockRecord user = *stocks;
  // The type decides here: the same record gave scheme 1 as a stock block, and as a user block it
  // gets 6, like no block at all.
  user.type = kBlockUser;
  EXPECT_EQ(ColumnSchemeForBlock(&user), 6);
}

TEST(ReportColumnTitlesTest, ReplacementsByPlace) {
  EXPECT_STREQ(ReportColumnTitle(58), "贡献度");
  // One past the last title gives an empty string, not a null pointer.
  EXPECT_STREQ(ReportColumnTitle(59), "");
  // The second argument picks the wording: column 8 reads differently for 8 than for 2 below, and
  // column 30 changes likewise.
  EXPECT_STREQ(HeaderColumnTitle(8, 8, 0), "订货量");
  EXPECT_STREQ(HeaderColumnTitle(30, 8, 0), "订货差");
  EXPECT_STREQ(HeaderColumnTitle(8, 2, 0), "持仓量");
  EXPECT_STREQ(HeaderColumnTitle(2, 1, 0), "昨收");
  EXPECT_STREQ(HeaderColumnTitle(2, -1, 4), "昨收/昨结");
  EXPECT_STREQ(HeaderColumnTitle(30, 2, 0), "仓差");
  EXPECT_STREQ(WidthColumnTitle(8, 5), "持仓量");
  EXPECT_STREQ(WidthColumnTitle(2, 5), "昨结");
  EXPECT_STREQ(DialogColumnTitle(8, 6), "持仓/金额");
  EXPECT_STREQ(DialogColumnTitle(30, 7), "订货差");
}

}  // namespace
