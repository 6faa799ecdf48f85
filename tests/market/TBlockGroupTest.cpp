// Blocks built from the markets, the server's block files and the INI files.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "MarketTestEnv.h"
#include "market/CacheFile.h"
#include "market/ProfileAccess.h"
#include "market/TBlockGroup.h"
#include "platform/text/GbkCodec.h"

namespace {

using platform::GBK;

void WriteFile(const std::string& path, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string FieldText(const char* field) { return std::string(field, strnlen(field, 16)); }
std::string U16(unsigned v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }
std::string U32(std::uint32_t v) { return U16(v & 0xFFFF) + U16(v >> 16); }
std::string Field(const std::string& s, std::size_t width) {
  std::string f = s;
  f.resize(width, '\0');
  return f;
}
// Block index record: kind, id, name (17), version stamp.
std::string IndexRecord(int kind, std::uint32_t id, const std::string& name) {
  return std::string(1, static_cast<char>(kind)) + U32(id) + Field(name, 17) + U32(1);
}
// Block file: 7-byte head, then {market + 1000, code (7)} members.
std::string BlockFile(std::uint32_t id, const std::vector<std::pair<int, std::string>>& members) {
  std::string out = std::string(1, '\0') + U32(id) + U16(static_cast<unsigned>(members.size()));
  for (auto& [m, code] : members) out += U16(static_cast<unsigned>(m + 1000)) + Field(code, 7);
  return out;
}

class TBlockGroupTest : public ::testing::Test {
 protected:
  void BuildMarkets(int futuresCount = 2) {
    fixtures::MarketDesc sh;
    sh.type = 1;
    sh.name = GBK("上证");
    sh.folder = "sh";
    sh.ext = "sh";
    sh.capacity = 8000;
    sh.classes = {fixtures::ClassDesc{GBK("指数"), true}, fixtures::ClassDesc{"A"}};
    fixtures::MarketDesc fu;
    fu.name = "FU";
    fu.folder = "fu";
    fu.ext = "fu";
    fu.capacity = 8000;
    std::vector<fixtures::NameDesc> futures;
    for (int i = 0; i < futuresCount; ++i) futures.push_back({1, 0, "F" + std::to_string(i), "F", 1, 1, 0, i});
    ASSERT_TRUE(
        env.Build({sh, fu}, {{{0, 0, "000001", "I", 100, 1, 2, 0}, {0, 1, "600000", "P", 100, 1, 2, 1}}, futures}));
  }
  std::vector<std::string> GroupNames(TBlockGroup& blocks) {
    std::vector<std::string> out;
    for (int g = 0; g < blocks.GroupCount(); ++g) out.push_back(blocks.Group(g).name);
    return out;
  }
  std::vector<std::string> BlockNames(TBlockGroup& blocks, int group) {
    std::vector<std::string> out;
    const BlockGroupRecord& g = blocks.Group(group);
    for (int i = 0; i < g.blockCount; ++i) out.push_back(blocks.Block(g.blockIds[i]).name);
    return out;
  }
  std::string UserIni() const { return env.user("blocks.ini"); }
  MarketTestEnv env;
};

TEST_F(TBlockGroupTest, GroupsFromEverySourceInOrder) {
  BuildMarkets();
  WriteFile(env.cfg("Block/BlockIndex.idx"),
            U32(9) + IndexRecord(3, 7, GBK("沪深300")) + IndexRecord(1, 8, "BJ") + IndexRecord(3, 9, "C2"));
  WriteFile(env.cfg("Block/7.dat"), BlockFile(7, {{0, "600000"}, {0, "NOPE"}, {1, "600000"}, {0, "000001"}}));
  WriteFile(env.cfg("Block/8.dat"), BlockFile(8, {{1, "F1"}}).substr(0, 7 + 5));  // cut short: no members
  WriteFile(env.cfg("hs300w.ini"), "[WEIGHT]\r\n600000=2.5\r\n");
  WriteFile(env.cfg("blocks.ini"), "[fileinfo]\r\nVersion=1\r\n[SYS]\r\nI1=SH 600000\r\nI2=xx 1\r\nI3=fu f1\r\n");
  WriteFile(UserIni(), "[FileInfo]\r\nVersion=1\r\n[Mine]\r\nI1=sh 000001\r\n");

  TBlockGroup blocks;
  EXPECT_EQ(GroupNames(blocks), (std::vector<std::string>{GBK("分类股板块"), GBK("概念板块"), GBK("地域板块"),
                                                          GBK("系统板块"), GBK("用户板块")}));
  EXPECT_EQ(BlockNames(blocks, 0), (std::vector<std::string>{GBK("上证"), "FU", GBK("指数"), "A", "C"}));
  EXPECT_EQ(BlockNames(blocks, 1), (std::vector<std::string>{"^" + GBK("概念板块"), GBK("沪深300"), "C2"}));
  EXPECT_EQ(BlockNames(blocks, 2), (std::vector<std::string>{"^" + GBK("地域板块"), "BJ"}));
  EXPECT_EQ(BlockNames(blocks, 3), std::vector<std::string>{"SYS"});

  const BlockRecord* hs = blocks.FindBlockByName(GBK("沪深300").c_str());
  ASSERT_NE(hs, nullptr);
  ASSERT_EQ(hs->memberCount, 2);  // unknown codes and codes of another market are skipped
  EXPECT_EQ(hs->members[0].index, 1);
  EXPECT_EQ(hs->members[1].index, 0);
  EXPECT_FLOAT_EQ(TDataIO::Market(0)->Finance()[1].values[8], 0.025f);
  EXPECT_EQ(blocks.FindBlockByName("BJ")->memberCount, 0);

  const BlockRecord* sys = blocks.FindBlockByName("SYS");
  ASSERT_EQ(sys->memberCount, 2);  // folder and code matched in any case; "xx 1" resolves to nothing
  EXPECT_EQ(sys->members[1].market, 1);
  EXPECT_EQ(sys->type, kBlockSystem);
  EXPECT_EQ(blocks.FindBlockByKind(kBlockClass, 1)->memberCount, 1);  // class "A" of the stock market
  EXPECT_EQ(blocks.FindBlockByName(""), nullptr);

  // The same files give the same ids after a reload.
  const int id = blocks.FindBlockByName("SYS")->id;
  blocks.ReloadBlocks();
  EXPECT_EQ(blocks.FindBlockByName("SYS")->id, id);
}

// A member the name tables do not hold at the moment (its market's table not
// loaded, or cut short while a code table is rebuilt) stays in the user's
// file: the next save writes it back as it was read.
// A damaged file's last line ends in a stray CR: the line names no member as
// read, and written back it must not come to name one.
TEST_F(TBlockGroupTest, AnUnresolvedLineWithAControlCharacterIsNotWrittenBackAsAnotherMember) {
  BuildMarkets();
  WriteFile(UserIni(), std::string("[FileInfo]\r\nVersion=1\r\n[Two]\r\nI1=sh 600000\r\0", 44));
  TBlockGroup blocks;
  ASSERT_NE(blocks.FindBlockByName("Two"), nullptr);
  const int before = blocks.FindBlockByName("Two")->memberCount;
  ASSERT_TRUE(blocks.SaveUserBlocks());
  blocks.ReloadBlocks();
  ASSERT_NE(blocks.FindBlockByName("Two"), nullptr);
  EXPECT_EQ(blocks.FindBlockByName("Two")->memberCount, before);
}

TEST_F(TBlockGroupTest, OldUserFileIsConvertedAndMembersWithoutANameRecordKeptAtSave) {
  BuildMarkets();
  WriteFile(UserIni(), "[Old]\r\nsh 600000\r\n00  000001\r\nzz 1\r\n");
  TBlockGroup blocks;
  const BlockRecord* old = blocks.FindBlockByName("Old");
  ASSERT_NE(old, nullptr);
  EXPECT_EQ(old->memberCount, 2);
  EXPECT_EQ(mkt::ProfileInt(UserIni(), "FileInfo", "Version", 0), 1);
  EXPECT_EQ(mkt::ProfileString(UserIni(), "Old", "I1", ""), "sh 600000");
  EXPECT_EQ(mkt::ProfileString(UserIni(), "Old", "I2", ""), "sh 000001");
  EXPECT_EQ(mkt::ProfileString(UserIni(), "Old", "I3", ""), "zz 1") << "a market not loaded";

  TDataIO::Market(0)->SetCount(1);  // 600000 (index 1) leaves the name table
  ASSERT_TRUE(blocks.SaveUserBlocks());
  EXPECT_EQ(mkt::ProfileString(UserIni(), "Old", "I1", ""), "sh 600000");
  EXPECT_EQ(mkt::ProfileString(UserIni(), "Old", "I2", ""), "sh 000001");
  EXPECT_EQ(mkt::ProfileString(UserIni(), "Old", "I3", ""), "zz 1");

  // Read again with the member missing from the table, and saved: still there.
  blocks.ReloadBlocks();
  EXPECT_EQ(blocks.FindBlockByName("Old")->memberCount, 1);
  ASSERT_TRUE(blocks.SaveUserBlocks());
  EXPECT_EQ(mkt::ProfileString(UserIni(), "Old", "I1", ""), "sh 000001");
  EXPECT_EQ(mkt::ProfileString(UserIni(), "Old", "I2", ""), "sh 600000");
  EXPECT_EQ(mkt::ProfileString(UserIni(), "Old", "I3", ""), "zz 1");
  // A block that takes a deleted block's record starts without its lines.
  BlockRecord* gone = blocks.FindBlockByName("Old");
  const int id = gone->id;
  gone->inUse = 0;
  BlockRecord* fresh = blocks.AllocBlock();
  ASSERT_EQ(static_cast<int>(fresh->id), id);
  BlockGroupRecord* user = blocks.FindUserBlockGroup();
  ASSERT_NE(user, nullptr);
  ASSERT_EQ(static_cast<int>(user->blockIds[0]), id);
  ASSERT_TRUE(blocks.SaveUserBlocks());
  EXPECT_EQ(mkt::ProfileString(UserIni(), FieldText(fresh->name), "I1", "none"), "none");
}

// An old file's line naming its market by index whose market or code is not
// there yet survives the conversion, and becomes a member once it is.
TEST_F(TBlockGroupTest, AnOldMarketIndexLineNotResolvedYetSurvivesTheConversion) {
  BuildMarkets(6);
  TDataIO::Market(1)->SetCount(5);  // F5 is not in the table yet
  WriteFile(UserIni(), "[Old]\r\n01  F1\r\n01  F5\r\n07  X1\r\n");
  TBlockGroup blocks;
  ASSERT_NE(blocks.FindBlockByName("Old"), nullptr);
  EXPECT_EQ(blocks.FindBlockByName("Old")->memberCount, 1);
  EXPECT_EQ(mkt::ProfileInt(UserIni(), "FileInfo", "Version", 0), 1);
  EXPECT_EQ(mkt::ProfileString(UserIni(), "Old", "I1", ""), "fu F1");
  EXPECT_EQ(mkt::ProfileString(UserIni(), "Old", "I2", ""), "01  F5");
  EXPECT_EQ(mkt::ProfileString(UserIni(), "Old", "I3", ""), "07  X1") << "a market not loaded";

  TDataIO::Market(1)->SetCount(6);
  blocks.ReloadBlocks();
  EXPECT_EQ(blocks.FindBlockByName("Old")->memberCount, 2);
  ASSERT_TRUE(blocks.SaveUserBlocks());
  EXPECT_EQ(mkt::ProfileString(UserIni(), "Old", "I2", ""), "fu F5");
  EXPECT_EQ(mkt::ProfileString(UserIni(), "Old", "I3", ""), "07  X1");
}

TEST_F(TBlockGroupTest, MemberLinesWithoutAnEqualsSignAreSkipped) {
  BuildMarkets();
  WriteFile(UserIni(), "[FileInfo]\r\nVersion=1\r\n[Mine]\r\nI1\r\nI7 sh 600000\r\nI1=sh 000001\r\nI2=sh 600000\r\n");
  TBlockGroup blocks;
  const BlockRecord* mine = blocks.FindBlockByName("Mine");
  ASSERT_NE(mine, nullptr);
  ASSERT_EQ(mine->memberCount, 2);
  EXPECT_EQ(mine->members[0].index, 0);
  EXPECT_EQ(mine->members[1].index, 1);
}

TEST_F(TBlockGroupTest, TableLimits) {
  BuildMarkets(7200);
  std::string ini = "[FileInfo]\r\nVersion=1\r\n";
  for (int i = 0; i < 600; ++i) ini += "[B" + std::to_string(i) + "]\r\nI1=fu F1\r\n";
  WriteFile(UserIni(), ini);
  TBlockGroup blocks;
  EXPECT_EQ(blocks.BlockCount(), TBlockGroup::kMaxBlocks);
  EXPECT_EQ(blocks.AllocBlock(), nullptr);
  EXPECT_EQ(blocks.FindBlockByKind(kBlockMarket, 1)->memberCount, TBlockGroup::kMaxMembers);
  // A block freed for reuse is handed out again at the same slot.
  blocks.Block(40).inUse = 0;
  BlockRecord* again = blocks.AllocBlock();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->id, 40);
}

}  // namespace
