/*
 * Checks how times are shifted from a market's zone to the one the user chose, and back. Loading
 * reads systime.dat and then the stored choice from SETTING.INI; selecting a zone works out the
 * shifts again and stores the new choice. Both fill one working entry per market and class, at
 * market * kZoneClasses + class, and the conversions take their shift from there. Zone 0 stands
 * for each market's own entries, while any other zone gives its offset minus the market's base
 * offset.
 */
#include <gtest/gtest.h>

#include "MarketTestEnv.h"
#include "market/ProfileAccess.h"

using fixtures::Packed;

namespace {

// Market 2 is the one to watch: base -5, own shift 13, so zone 0 gives 13 and zone 1 gives 9 + 5 =
// 14.
fixtures::SystimeDesc ThreeZones() {
  fixtures::SystimeDesc d;
  d.zoneCount = 3;
  d.baseOffsets = {8, 8, -5};
  d.ownEntries = {{{0, "BJ"}}, {{0, "BJ"}}, {{13, "CHI"}}};
  d.zones = {{0, "OWN"}, {9, "TOKYO"}, {-5, "NEW YORK"}};
  return d;
}

}  // namespace

TEST(ReferZoneTable, ShiftsAcrossDayYearAndMonthEnds) {
  ReferZoneTable table{};
  table.zoneCount = 1;
  // The shifts are set by hand, so this test needs no files. 20:30 plus 13 hours is 9:30 on the
  // next day, here in the next year; 5:00 minus 9 is 20:00 on the day before, which is February 28
  // or, in 2012, the 29th.
  table.working[2 * kZoneClasses + 0].shift = 13;
  table.working[3 * kZoneClasses + 1].shift = -9;
  struct Row {
    int market, cls;
    std::uint32_t in, out;
  } rows[] = {
      {2, 0, Packed(2013, 12, 31, 20, 30), Packed(2014, 1, 1, 9, 30)},
      {3, 1, Packed(2013, 3, 1, 5, 0), Packed(2013, 2, 28, 20, 0)},
      {3, 1, Packed(2012, 3, 1, 5, 0), Packed(2012, 2, 29, 20, 0)},
      {0, 0, Packed(2013, 3, 1, 5, 0), Packed(2013, 3, 1, 5, 0)},
  };
  for (const Row& r : rows) {
    std::uint32_t t = r.in;
    ToReferZoneTime(&table, r.market, r.cls, &t);
    EXPECT_EQ(t, r.out);
    FromReferZoneTime(&table, r.market, r.cls, &t);
    EXPECT_EQ(t, r.in);
  }
  int hour = 20;
  // The result is 2 plus the number of days moved: 20 + 13 = 33 is hour 9 a day later, giving 3,
  // and 5 - 9 = -4 is hour 20 a day earlier, giving 1.
  EXPECT_EQ(ShiftHourToReferZone(&table, 2, 0, &hour), 3);
  EXPECT_EQ(hour, 9);
  hour = 5;
  EXPECT_EQ(ShiftHourToReferZone(&table, 3, 1, &hour), 1);
  EXPECT_EQ(hour, 20);
}

TEST(ReferZoneTable, LoadsFileAndAppliesTheUsersChoice) {
  MarketTestEnv env;
  fixtures::WriteBytes(env.cfg("systime.dat"), fixtures::EncodeSystime(ThreeZones()));
  // Written before the load, which is when the stored choice is read.
  mkt::WriteProfileString(UserFile("SETTING.INI"), "Parameter", "TimeZone", "1");
  ReferZoneTable table{};
  LoadReferZoneTable(&table);
  EXPECT_EQ(table.zoneCount, 3u);
  EXPECT_EQ(table.chosen, 1u);
  EXPECT_EQ(table.working[2 * kZoneClasses].shift, 9 - (-5));  // zone offset minus the market's base
  EXPECT_STREQ(table.working[2 * kZoneClasses].name, "TOKYO");
  SelectReferZone(&table, 0);
  EXPECT_EQ(table.working[2 * kZoneClasses].shift, 13);
  EXPECT_STREQ(table.working[2 * kZoneClasses].name, "CHI");
  EXPECT_EQ(mkt::ProfileInt(UserFile("SETTING.INI"), "Parameter", "TimeZone", -1), 0);
  SelectReferZone(&table, 3);  // not below the zone count: nothing happens
  EXPECT_EQ(table.chosen, 0u);
}

// The file is downloaded: offsets and shifts beyond any real zone are read as
// no shift, and every shift applied gives a real hour.
TEST(ReferZoneTable, ShiftsFromTheFileAreBounded) {
  MarketTestEnv env;
  fixtures::SystimeDesc d;
  d.zoneCount = 3;
  d.baseOffsets = {8, 100, -5};
  // 50 and -47 are dropped to 0, but 26 is kept: zones reach from -12 to +14, so two real ones can
  // be 26 hours apart.
  d.ownEntries = {{{50, "BAD"}}, {{-47, "BAD"}}, {{26, "WIDE"}}};
  d.zones = {{0, "OWN"}, {14, "KIRITIMATI"}, {-100, "BAD"}};
  fixtures::WriteBytes(env.cfg("systime.dat"), fixtures::EncodeSystime(d));
  ReferZoneTable table{};
  LoadReferZoneTable(&table);
  EXPECT_EQ(table.working[0].shift, 0);
  EXPECT_EQ(table.working[kZoneClasses].shift, 0);
  EXPECT_EQ(table.working[2 * kZoneClasses].shift, 26);
  std::uint32_t t = Packed(2013, 12, 31, 23, 0);
  ToReferZoneTime(&table, 2, 0, &t);
  // 23 + 26 = 49 hours, which is 1:00 two days on; the hour shift below reports the same two days
  // as 4.
  EXPECT_EQ(t, Packed(2014, 1, 2, 1, 0));
  FromReferZoneTime(&table, 2, 0, &t);
  EXPECT_EQ(t, Packed(2013, 12, 31, 23, 0));
  int hour = 23;
  EXPECT_EQ(ShiftHourToReferZone(&table, 2, 0, &hour), 4);
  EXPECT_EQ(hour, 1);
  SelectReferZone(&table, 1);
  EXPECT_EQ(table.working[2 * kZoneClasses].shift, 14 - (-5));
  EXPECT_EQ(table.working[kZoneClasses].shift, 14) << "a corrupt base offset counts as 0";
  SelectReferZone(&table, 2);
  // The zone's offset of -100 counts as 0, so market 0 with base 8 gets 0 - 8.
  EXPECT_EQ(table.working[0].shift, -8);
}

TEST(ReferZoneTable, ChoiceEqualToTheZoneCountSelectsZoneZero) {
  MarketTestEnv env;
  fixtures::WriteBytes(env.cfg("systime.dat"), fixtures::EncodeSystime(ThreeZones()));
  // With three zones the valid choices are 0 to 2. A stored choice of 3 falls back to zone 0 at
  // load, whereas selecting 3 later leaves the current choice alone.
  mkt::WriteProfileString(UserFile("SETTING.INI"), "Parameter", "TimeZone", "3");
  ReferZoneTable table{};
  LoadReferZoneTable(&table);
  EXPECT_EQ(table.chosen, 0u);
  EXPECT_EQ(table.working[2 * kZoneClasses].shift, 13);
}

TEST(ReferZoneTable, ShortOrMissingFileLeavesTheTable) {
  MarketTestEnv env;
  auto bytes = fixtures::EncodeSystime(ThreeZones());
  bytes.resize(kSystimeFileBytes - 1);
  fixtures::WriteBytes(env.cfg("systime.dat"), bytes);
  ReferZoneTable table{};
  // A marker no file here contains: it survives only if a file one byte short, and then a missing
  // one, leave the table untouched.
  table.zoneCount = 7;
  LoadReferZoneTable(&table);
  EXPECT_EQ(table.zoneCount, 7u);
  std::filesystem::remove(env.cfg("systime.dat"));
  LoadReferZoneTable(&table);
  EXPECT_EQ(table.zoneCount, 7u);
}

TEST(ReferZoneTable, ZoneCountIsCappedAt32) {
  MarketTestEnv env;
  auto d = ThreeZones();
  d.zoneCount = 1000;
  fixtures::WriteBytes(env.cfg("systime.dat"), fixtures::EncodeSystime(d));
  ReferZoneTable table{};
  LoadReferZoneTable(&table);
  EXPECT_EQ(table.zoneCount, 32u);
}
