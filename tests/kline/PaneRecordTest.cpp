// The K-line fields of the pane record, read at their offsets and bounded.
// Apart from the model's tests: the page records bring their own 16-byte
// reference-line record.
#include <gtest/gtest.h>

#include <cstring>

#include "kline/KLineGeometry.h"
#include "kline/KLinePaneState.h"
#include "pages/PageRecords.h"

namespace {

TEST(KLinePaneRecord, PaneCountAndZoomLevelStayInsideTheirTables) {
  struct Row {
    std::uint32_t stored;
    int panes;
  } counts[] = {{0, 1}, {1, 1}, {6, 6}, {7, 6}, {9, 6}, {0xFFFFFFFFu, 6}};
  for (const auto& r : counts) {
    MVCDATA_12 record;
    InitPaneData(&record, 0);
    record.klinePanes = r.stored;
    EXPECT_EQ(ReadKLinePaneState(record).paneCount, r.panes) << r.stored;
  }
  EXPECT_EQ(ClampZoomLevel(-1), 0);
  EXPECT_EQ(ClampZoomLevel(28), 28);
  EXPECT_EQ(ClampZoomLevel(29), 28);
  EXPECT_EQ(ClampZoomLevel(-2147483647L), 0);
}

TEST(KLinePaneRecord, FieldsAreReadAtTheirOffsets) {
  MVCDATA_12 record;
  InitPaneData(&record, 0);
  auto* bytes = reinterpret_cast<std::uint8_t*>(&record);
  bytes[216] = 3;  // pane count
  std::memcpy(bytes + 220, "K\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 16);
  std::memcpy(bytes + 236, "MACDXXXXXXXXXXXX", 16);  // a full field reads bounded
  std::memcpy(bytes + 316, "MA", 3);
  const std::uint8_t overlay[] = {2, 0, 7, 0, 255, 255, 0xFF, 0xFF};
  std::memcpy(bytes + 444, overlay, sizeof overlay);
  bytes[476] = 2;   // data item
  bytes[3808] = 1;  // arbitrage
  bytes[3809] = 0;  // mode
  const float r[2] = {0.5f, 0.25f};
  std::memcpy(bytes + 3812, r, sizeof r);
  const KLinePaneState s = ReadKLinePaneState(record);
  EXPECT_EQ(s.paneCount, 3);
  EXPECT_STREQ(s.paneNames[0], "K");
  EXPECT_STREQ(s.paneNames[1], "MACDXXXXXXXXXXX");
  EXPECT_STREQ(s.overlayNames[0], "MA");
  ASSERT_EQ(s.overlayCount, 1);
  EXPECT_EQ(s.overlays[0].market, 2);
  EXPECT_EQ(s.overlays[0].index, 7);
  EXPECT_EQ(s.dataItem, 2);
  EXPECT_TRUE(s.arbitrage);
  EXPECT_EQ(s.mode, 0);
  EXPECT_FLOAT_EQ(s.storedRatios[1], 0.25f);
}

TEST(KLineViewRecord, TheNOfCustomPeriodsIsTheWordAt336) {
  struct Row {
    std::int32_t stored;
    std::int32_t n;
  } rows[] = {{7, 7}, {1, 1}, {240, 240}, {0, 1}, {-5, 1}};
  for (const Row& r : rows) {
    VIEW_ATTR_13 record{};
    auto* bytes = reinterpret_cast<std::uint8_t*>(&record);
    bytes[324] = 3;
    std::memcpy(bytes + 336, &r.stored, 4);
    const KLineViewState v = ReadKLineViewState(record);
    EXPECT_EQ(v.period, 3);
    EXPECT_EQ(v.cycleN, r.n) << r.stored;
  }
  VIEW_ATTR_13 record{};
  WriteKLineCycle(12, &record);
  EXPECT_EQ(ReadKLineViewState(record).cycleN, 12);
}

}  // namespace

// A page save writes what a page load reads: pane names, the overlays up to
// their end marker, the arbitrage fields and the pane heights.
TEST(KLinePaneRecord, WhatASaveWritesALoadReadsBack) {
  KLinePaneState s;
  s.paneCount = 3;
  std::strcpy(s.paneNames[0], "K");
  std::strcpy(s.paneNames[1], "VOL");
  std::strcpy(s.paneNames[2], "MACD");
  std::strcpy(s.overlayNames[0], "MA");
  s.overlays[0] = StoredStock{1, 7};
  s.overlays[1] = StoredStock{0, 300};
  s.overlayCount = 2;
  s.mode = 0;
  s.storedRatios[0] = 0.5f;
  s.storedRatios[1] = 0.25f;
  s.storedRatios[2] = 0.25f;
  MVCDATA_12 record;
  std::memset(&record, 0x5A, sizeof record);  // a used record: nothing of it may show through
  WriteKLinePaneState(s, &record);
  const KLinePaneState back = ReadKLinePaneState(record);
  EXPECT_EQ(back.paneCount, 3);
  EXPECT_STREQ(back.paneNames[2], "MACD");
  EXPECT_STREQ(back.paneNames[3], "");
  EXPECT_STREQ(back.overlayNames[0], "MA");
  EXPECT_STREQ(back.overlayNames[1], "");
  ASSERT_EQ(back.overlayCount, 2);
  EXPECT_EQ(back.overlays[1].market, 0);
  EXPECT_EQ(back.overlays[1].index, 300);
  EXPECT_FALSE(back.arbitrage);
  EXPECT_EQ(back.mode, 0);
  EXPECT_FLOAT_EQ(back.storedRatios[0], 0.5f);
  EXPECT_FLOAT_EQ(back.storedRatios[2], 0.25f);

  // Without overlays: the end marker first and the settings' defaults.
  s.overlayCount = 0;
  WriteKLinePaneState(s, &record);
  EXPECT_EQ(ReadKLinePaneState(record).overlayCount, 0);
  EXPECT_EQ(record.arbitrageSetting1, 1);
  EXPECT_EQ(record.arbitrageSetting2, 0u);
  // Eight overlays fill the table with no marker after them.
  for (int i = 0; i < kMaxStoredOverlays; ++i) s.overlays[i] = StoredStock{1, static_cast<std::uint16_t>(i)};
  s.overlayCount = kMaxStoredOverlays;
  WriteKLinePaneState(s, &record);
  EXPECT_EQ(ReadKLinePaneState(record).overlayCount, kMaxStoredOverlays);
}
