// Defaults of view records by kind, and of the pane data a new pane makes.
#include "PageWindowFixture.h"

namespace pages::testing {
namespace {

// Blocks with members: METALS' first member is the default instrument.
class Tables : public TableStandIn {
 public:
  Tables() { blocks = {{"METALS", 12}, {"GRAINS", 30}}; }
  bool BlockFirstMember(uint16_t id, STKPTR* out) override {
    if (id != withMembers) return false;
    const uint32_t raw = 0x00070203u;
    std::memcpy(static_cast<void*>(out), &raw, 4);
    return true;
  }
  int IndicatorPaneType(std::string_view name) override { return name == "K" ? 2 : (name == "MACD" ? 0 : -1); }
  uint16_t withMembers = 30;
};

uint32_t Raw(const STKPTR& s) {
  uint32_t v;
  std::memcpy(&v, &s, 4);
  return v;
}

TEST_F(PageWindowTest, InitViewAttributesByKind) {
  std::filesystem::create_directories(folder_.path("bin"));
  platform::testing::WriteBytes(folder_.path("CFG/SETTING.INI"), "[PARAMETER]\r\nSysBlocks=NO METALS X GRAINS\r\n");
  platform::testing::ScopedWorkingFolder cwd(folder_.path("bin"));
  Tables tables;
  struct Row {
    int16_t kind;
    int known;
    bool keepsWeb;
  };
  for (const Row& row :
       {Row{VIEW_NEWS, 1, true}, Row{VIEW_NOTICE, 1, true}, Row{VIEW_REPORT, 1, false}, Row{VIEW_TREND, 1, false},
        Row{VIEW_F10, 1, false}, Row{VIEW_KLINE, 1, false}, Row{VIEW_RANKING, 1, false}, Row{1234, 0, false}}) {
    VIEW_ATTR_13 r;
    std::memset(static_cast<void*>(&r), 0x5A, sizeof(r));
    std::strcpy(r.webAddress, "http://127.0.0.1/x");
    EXPECT_EQ(InitViewAttributes(row.kind, &r, tables), row.known) << row.kind;
    EXPECT_EQ(r.kind, row.kind);
    EXPECT_EQ(std::string(r.webAddress), row.keepsWeb ? "http://127.0.0.1/x" : "") << row.kind;
    // The first SysBlocks block with members gives the instrument and the current block.
    EXPECT_EQ(Raw(r.instrument), 0x00070203u) << row.kind;
    EXPECT_EQ(r.currentBlock, 30u);
  }
  VIEW_ATTR_13 list{};
  InitViewAttributes(VIEW_REPORT, &list, tables);
  EXPECT_EQ(list.blockCount, 2);
  EXPECT_EQ(list.blocks[0], 12);
  EXPECT_EQ(list.blocks[1], 30);
  EXPECT_EQ(list.columnCount, 16u);
  EXPECT_EQ(list.columns[2], 6);
  EXPECT_EQ(list.currentRow, -1);
  VIEW_ATTR_13 chart{};
  InitViewAttributes(VIEW_KLINE, &chart, tables);
  EXPECT_STREQ(chart.paneIndicators[0], "K");
  EXPECT_STREQ(chart.paneIndicators[1], "MACD") << "VOL is not a known sub-chart indicator here";
  EXPECT_EQ(chart.chartPanes, 2u);
  EXPECT_EQ(chart.period, 8);
  EXPECT_EQ(chart.currentRow, 1);
  // An empty main-chart setting names no indicator: the main chart is "K",
  // for the record and for the pane data a new pane makes from it.
  platform::testing::WriteBytes(UserFile("defui.ini"), "[UI]\r\nMainGraph=\r\n");
  VIEW_ATTR_13 empty{};
  EXPECT_EQ(InitViewAttributes(VIEW_KLINE, &empty, tables), 1);
  EXPECT_STREQ(empty.paneIndicators[0], "K");
  MVCDATA_12 data{};
  InitDefaultPaneData(&data, tables);
  EXPECT_STREQ(data.paneIndicators[0], "K");
  EXPECT_EQ(data.overlayIndicators[0][0], 0);
  // No block with members: no instrument, current block 0.
  tables.withMembers = 0;
  VIEW_ATTR_13 none{};
  InitViewAttributes(VIEW_TREND, &none, tables);
  EXPECT_EQ(Raw(none.instrument), 0u);
  EXPECT_EQ(none.currentBlock, 0u);
}

TEST_F(PageWindowTest, NewPaneMakesItsHistoryAndDefaultPaneData) {
  TMultiViewMain& p = twoPanes();
  TMultiViewChild* made = p.Views()[1];
  ASSERT_NE(made->m_pHistory, nullptr);
  EXPECT_EQ(made->m_pHistory->Count(), 0);
  const MVCDATA_12& d = *made->m_pData;
  EXPECT_EQ(d.trendPanes, 2u);
  EXPECT_EQ(d.columnCount, 16u);
  EXPECT_EQ(d.blockCount, 1u) << "no system block known: a single id 0";
  EXPECT_TRUE(IsOverlayEnd(d.overlays[0]));
  EXPECT_EQ(d.sidePanel, 1);
  uint64_t marker;
  std::memcpy(&marker, &d.paneParams[5][0], 8);
  EXPECT_EQ(marker, ~uint64_t{0});
  // Tags of new panes step by 16.
  EXPECT_EQ(made->m_nRequestTag, p.Views()[0]->m_nRequestTag + 16);
}

}  // namespace
}  // namespace pages::testing
