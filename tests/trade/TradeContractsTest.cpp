/*
 * Checks the functions that turn contract codes and names into product labels and lists, and those
 * that read and write the user's shortcut files. The label checks pass plain strings, and the list
 * check works on a small contract table in memory. The shortcut checks go through real files in a
 * temporary folder and load again after saving, so both directions must agree. The last cases
 * cover account masking and the settings picked by kind of task.
 */
#include "trade/TradeContracts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/TempFolder.h"
#include "platform/text/GbkCodec.h"

namespace {

using platform::GBK;

CContractInfo Contract(const char* code, std::uint32_t item) {
  CContractInfo c{};
  std::strncpy(c.InstrumentID, code, sizeof c.InstrumentID - 1);
  c.Item = item;
  return c;
}

TEST(TradeContracts, ProductCodesAndLabels) {
  EXPECT_EQ(ProductCodeOf("cu2309"), "cu");
  EXPECT_EQ(ProductCodeOf("SR309"), "SR");
  EXPECT_EQ(ProductCodeOf("IF2309a"), "IF2309a");
  EXPECT_EQ(ProductCodeOf("123456"), "");
  EXPECT_EQ(ProductLabelOf("IF2309a", GBK("沪深")), GBK("其它"));
  EXPECT_EQ(ProductLabelOf("cu2309", ""), "cu");
  // A label has room for 7 bytes: the code padded to at least two letters, a space, then what fits
  // of the name. Here 2 + 1 + 4 fills it, and the digits 2309 are gone.
  EXPECT_EQ(ProductLabelOf("cu2309", GBK("沪铜2309")), "cu " + GBK("沪铜").substr(0, 4));
  EXPECT_EQ(ProductLabelOf("T2312", GBK("十债 主力")), "T  " + GBK("十债"));
  EXPECT_EQ(ProductLabelOf("IF2309", GBK("沪深三百")).size(), 7u);  // cut to the field
}

TEST(TradeContracts, ProductListGroupsNeighboursOnly) {
  const std::vector<CContractInfo> table = {Contract("cu2309", 1), Contract("cu2310", 2), Contract("al2309", 3),
                                            Contract("cu2311", 4)};
  std::vector<ContractNameList> products;
  BuildProductList(table, {}, products);
  ASSERT_EQ(products.size(), 3u);
  EXPECT_STREQ(products[0].Label, "cu");
  EXPECT_EQ(products[0].First, 0);
  EXPECT_EQ(products[0].Last, 1);
  EXPECT_EQ(products[1].First, 2);
  EXPECT_EQ(products[1].Last, 2);
  EXPECT_STREQ(products[2].Label, "cu");
  EXPECT_EQ(products[2].Last, 3);

  EXPECT_EQ(FindContractInfo(table, "CU2310"), &table[1]);
  EXPECT_EQ(FindContractInfo(table, "cu231"), nullptr);
}

TEST(TradeContracts, ShortNamesSkipValuesWithoutAPair) {
  platform::testing::TempFolder folder;
  const std::string ini = folder.path("Consign.ini");
  // sc2 has no comma and is skipped; sc5 is well formed but lies beyond the missing sc4 and is not
  // loaded. That leaves sc1 and sc3, hence two names.
  std::ofstream(ini) << "[ShortCut]\r\nsc1=tt,cu2309\r\nsc2=nocomma\r\nsc3=longname1,SR30912\r\nsc5=xx,al2309\r\n";
  std::vector<ShortContractName> names;
  LoadShortContractNames(ini, names);
  ASSERT_EQ(names.size(), 2u);
  EXPECT_STREQ(names[0].Name, "tt");
  EXPECT_STREQ(names[0].Contract, "cu2309");
  EXPECT_STREQ(names[1].Name, "longnam");
  EXPECT_STREQ(names[1].Contract, "SR30912");

  SaveShortContractNames(ini, names);
  std::vector<ShortContractName> again;
  LoadShortContractNames(ini, again);
  ASSERT_EQ(again.size(), 2u);
  EXPECT_STREQ(again[1].Name, "longnam");
}

// Names are cut to 7 bytes whole characters at a time: a GBK character is
// never split (neither in a short name nor in a product label).
TEST(TradeContracts, CutNamesKeepWholeGbkCharacters) {
  platform::testing::TempFolder folder;
  const std::string ini = folder.path("Consign.ini");
  std::ofstream(ini) << "[ShortCut]\r\nsc1=ab" << GBK("沪铜主力") << ",cu2309\r\n";
  std::vector<ShortContractName> names;
  LoadShortContractNames(ini, names);
  ASSERT_EQ(names.size(), 1u);
  // 2 + 4 bytes make 6, and a third two-byte character would need 8, so the name ends one byte
  // below its limit.
  EXPECT_EQ(std::string(names[0].Name), "ab" + GBK("沪铜"));
  EXPECT_EQ(ProductLabelOf("abc123", GBK("沪铜")), "abc " + GBK("沪"));
}

TEST(TradeContracts, OptionShortcutsDefaultSaveAndUpdate) {
  platform::testing::TempFolder folder;
  const std::string path = folder.path("OptionShortcut.dat");
  std::vector<OptionShortcut> slots;
  LoadOptionShortcuts(path, slots);
  ASSERT_EQ(slots.size(), 9u);
  // Loading from a path that has no file writes the defaults there: 9 records of 8 bytes make 72.
  EXPECT_EQ(std::filesystem::file_size(path), 72u);
  char key = 0;
  int number = -1;
  GetOptionShortcut(slots, 4, &key, &number);
  EXPECT_EQ(key, '2');
  EXPECT_EQ(number, 2);
  // Slot 12 lies beyond the nine slots, and both outputs are cleared instead of keeping the values
  // of slot 4.
  GetOptionShortcut(slots, 12, &key, &number);
  EXPECT_EQ(key, 0);
  EXPECT_EQ(number, 0);

  ASSERT_TRUE(SetOptionShortcut(path, slots, 5, '9', 15));
  LoadOptionShortcuts(path, slots);
  ASSERT_EQ(slots.size(), 9u);
  GetOptionShortcut(slots, 5, &key, &number);
  EXPECT_EQ(key, '9');
  EXPECT_EQ(number, 15);
  // Record layout: slot, key, two reserved zero bytes, the number.
  std::ifstream in(path, std::ios::binary);
  unsigned char bytes[16] = {};
  in.read(reinterpret_cast<char*>(bytes), 16);
  // Byte 8 starts the second record: slot 1, key '3', and the low byte of its number at byte 12.
  EXPECT_EQ(bytes[8], 1);
  EXPECT_EQ(bytes[9], '3');
  EXPECT_EQ(bytes[10] | bytes[11], 0);
  EXPECT_EQ(bytes[12], 1);
}

TEST(TradeContracts, AccountsAreMaskedFromFiveCharacters) {
  EXPECT_EQ(MaskedAccount("1234"), "1234");
  EXPECT_EQ(MaskedAccount("12345"), "*2345");
  EXPECT_EQ(MaskedAccount("6222000011"), "******0011");
}

TEST(TradeContracts, TaskSettingsFollowTheTaskKind) {
  OrderTaskOptions o;
  o.priceOffset = 1;
  o.priceOffsetS = 2;
  o.reInputOrder = true;
  EXPECT_EQ(TaskPriceOffset(o, OrderTaskKind::kStop), 2);
  EXPECT_EQ(TaskPriceOffset(o, OrderTaskKind::kCondition), 1);
  EXPECT_FALSE(TaskReInputOrder(o, OrderTaskKind::kStop, true));
  EXPECT_FALSE(TaskReInputOrder(o, OrderTaskKind::kCondition, false));
  EXPECT_TRUE(TaskReInputOrder(o, OrderTaskKind::kPlain, false));
}

}  // namespace
