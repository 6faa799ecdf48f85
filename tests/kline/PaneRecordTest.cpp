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

}  // namespace
