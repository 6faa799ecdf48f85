// Report building: close statistics, the mark-to-market summary, the chart
// scale and the equity chart's pixels.
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <filesystem>
#include <limits>
#include <vector>

#include "ReportFixture.h"
#include "platform/qt/QtApplication.h"
#include "tradeui/reports/HtmlReport.h"
#include "tradeui/reports/ReportBuilder.h"

namespace tradeui {
namespace {

TradeRecord Trade(const char* contract, const char* sideUtf8, const char* openCloseUtf8, int volume, double pnl,
                  const char* number) {
  TradeRecord r{};
  CopyField(r.Contract, contract);
  CopyField(r.Side, platform::GBK(sideUtf8));
  CopyField(r.OpenClose, platform::GBK(openCloseUtf8));
  CopyField(r.TradeNumber, number);
  r.Volume = volume;
  r.ClosePnl = pnl;
  return r;
}

CloseRecord Close(const char* contract, const char* sideUtf8, int volume, double pnl, const char* number,
                  const char* date = "20230901") {
  CloseRecord r{};
  CopyField(r.Contract, contract);
  CopyField(r.Side, platform::GBK(sideUtf8));
  CopyField(r.TradeNumber, number);
  CopyField(r.CloseDate, date);
  r.Volume = volume;
  r.ClosePnl = pnl;
  return r;
}

void ExpectGroup(const CloseGroup& g, std::int64_t count, std::int64_t volume, double pnl) {
  EXPECT_EQ(g.Count, count);
  EXPECT_EQ(g.Volume, volume);
  EXPECT_DOUBLE_EQ(g.Pnl, pnl);
}

TEST(CloseStatistics, TradesTakeTheirClosesProfitAndCountBySide) {
  ReportTables t;
  t.ChengJiaoJiLu = {Trade("cu2309", "买", "开", 2, 0, "T1"), Trade("cu2309", "卖", "平", 1, 0, "T2"),
                     Trade("cu2309", "卖", "平今", 1, 0, "T3"), Trade("rb2310", "买", "平", 3, 0, "T4")};
  t.PingCangMingXi = {Close("cu2309", "卖", 1, 500, "T2"), Close("cu2309", "卖", 1, -200, "T3"),
                      Close("rb2310", "买", 3, 0, "T4")};
  BuildCloseStatistics(t, 0);
  ASSERT_EQ(t.PingCangTongJi.size(), 2u);
  const CloseStatistics& cu = t.PingCangTongJi[0];
  EXPECT_STREQ(cu.Contract, "cu2309");
  ExpectGroup(cu.Groups[0], 2, 2, 300);
  ExpectGroup(cu.Groups[1], 2, 2, 300);   // closes by selling
  ExpectGroup(cu.Groups[2], 1, 1, 500);   // ... with profit
  ExpectGroup(cu.Groups[3], 1, 1, -200);  // ... with loss
  ExpectGroup(cu.Groups[4], 0, 0, 0);
  const CloseStatistics& rb = t.PingCangTongJi[1];
  ExpectGroup(rb.Groups[4], 1, 3, 0);  // by buying
  ExpectGroup(rb.Groups[5], 1, 3, 0);  // a zero result counts as profit
  ExpectGroup(rb.Groups[6], 0, 0, 0);

  // Trades that carry their own result stop the fill pass: the statistics use their values.
  t.ChengJiaoJiLu = {Trade("cu2309", "卖", "平", 1, 80, "T5"), Trade("cu2309", "卖", "平", 1, 0, "T2")};
  BuildCloseStatistics(t, 1);
  ASSERT_EQ(t.PingCangTongJi.size(), 1u);
  ExpectGroup(t.PingCangTongJi[0].Groups[0], 2, 2, 80);

  // Back-end kind 2 counts the close details themselves.
  BuildCloseStatistics(t, 2);
  ASSERT_EQ(t.PingCangTongJi.size(), 2u);
  ExpectGroup(t.PingCangTongJi[0].Groups[1], 2, 2, 300);
}

TEST(CloseStatistics, VolumesSumPastThe32BitRange) {
  // Parsed volumes stop at the 32-bit field's end; their sums go on.
  ReportTables t;
  constexpr int kMax = std::numeric_limits<std::int32_t>::max();
  t.PingCangMingXi = {Close("cu2309", "卖", kMax, 10, "T1"), Close("cu2309", "卖", kMax, 10, "T2"),
                      Close("rb2310", "买", kMax, -5, "T3")};
  BuildCloseStatistics(t, 2);
  ASSERT_EQ(t.PingCangTongJi.size(), 2u);
  ExpectGroup(t.PingCangTongJi[0].Groups[0], 2, 2 * std::int64_t{kMax}, 20);
  ExpectGroup(t.PingCangTongJi[0].Groups[2], 2, 2 * std::int64_t{kMax}, 20);
  t.ChengJiaoJiLu = {Trade("cu2309", "卖", "平", 1, 0, "T1")};  // the section is written with trades
  std::string page;
  WriteTradeStatistics(page, t);
  EXPECT_NE(page.find(std::to_string(3 * std::int64_t{kMax})), std::string::npos) << "the total of all contracts";
}

TEST(ReportBuilding, SummarySortAndScale) {
  ReportTables t;
  t.PriceBegin = {MakePoint("", 1000), MakePoint("20230901", 1100)};
  t.PriceEnd = {MakePoint("20230901", 1100)};
  t.ShouXuFei = {3, 2};
  t.ChuRuJin = {200, -50};
  t.PingCangYingKui = {20};
  ComputeMarkToMarketSummary(t);
  EXPECT_EQ(t.DingShiYingKuiHuiZong, (std::vector<double>{1100 + 5 - 1000 - 150 - 20}));

  t.PingCangMingXi = {Close("a", "买", 1, 1, "", "20230905"), Close("b", "买", 1, 1, "", "20230901"),
                      Close("c", "买", 1, 1, "", "20230905"), Close("d", "买", 1, 1, "", "20230904")};
  SortClosesByDate(t);
  std::string order;
  for (const auto& c : t.PingCangMingXi) order += c.Contract;
  EXPECT_EQ(order, "bdac");

  const ChartScale s = EquityChartScale({98765.4, 123456.7, 110000});
  EXPECT_DOUBLE_EQ(s.low, 98000);
  EXPECT_DOUBLE_EQ(s.high, 130000);
  EXPECT_EQ(EquityAxisLabels(s), (std::vector<std::string>{"10.44", "11.08", "11.72", "12.36", "13.00"}));
  EXPECT_DOUBLE_EQ(EquityChartScale({0.001, 0.002}).high, 10000);
  // Guards: a negative bottom and one point give finite, ordered scales and positions.
  const ChartScale negative = EquityChartScale({-2500, 800});
  EXPECT_LE(negative.low, -2500);
  EXPECT_GT(negative.high, negative.low);
  EXPECT_EQ(EquityX(0, 1), 365);
  const ChartScale flat = EquityChartScale({5000});
  EXPECT_GT(flat.high, flat.low);
  EXPECT_GE(EquityY(5000, flat), 25);
  EXPECT_LE(EquityY(5000, flat), 182);
}

bool Near(const QImage& image, QPoint at, QRgb colour) {
  for (int dx = -1; dx <= 1; ++dx)
    for (int dy = -1; dy <= 1; ++dy)
      if (image.pixel(at + QPoint(dx, dy)) == colour) return true;
  return false;
}

TEST(EquityChart, TheCurveRunsThroughEveryPointAndTheNewestIsLabelled) {
  std::vector<EquityPoint> points;
  const double values[] = {100000, 104000, 98000, 101000, 112000};
  const char* dates[] = {"", "20230904", "20230905", "20230906", "20230907"};
  for (int i = 0; i < 5; ++i) points.push_back(MakePoint(dates[i], values[i]));
  platform::EnsureQtApplication();
  QImage image(380, 220, QImage::Format_RGB32);
  image.fill(Qt::white);
  DrawEquityCurve(points, image);
  const QRgb orange = qRgb(255, 127, 40), grid = qRgb(219, 217, 218);
  const ChartScale scale = EquityChartScale({100000, 104000, 98000, 101000, 112000});
  for (int i = 0; i < 5; ++i) {
    const QPoint p(EquityX(i, 5), EquityY(values[i], scale));
    EXPECT_TRUE(Near(image, p, orange)) << i;
  }
  EXPECT_EQ(EquityX(0, 5), 60);
  EXPECT_EQ(EquityX(4, 5), 365);
  // The newest point has its grid line and its date below the axis.
  EXPECT_EQ(image.pixel(365, 30), grid);
  int dark = 0;
  for (int x = 330; x < 400 && x < image.width(); ++x)
    for (int y = 192; y < 212; ++y) dark += qGray(image.pixel(x, y)) < 128;
  EXPECT_GT(dark, 10);
  // Nothing above the top of the chart area.
  for (int x = 61; x < 365; ++x) EXPECT_NE(image.pixel(x, 10), orange);
}

// Balances at the ends of the double range (or not numbers at all) are drawn
// at the picture's edges: the scale never turns them into an integer it cannot hold.
TEST(EquityChart, ExtremeBalancesStayInsideThePicture) {
  const double big = std::numeric_limits<double>::max();
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  platform::EnsureQtApplication();
  for (const std::vector<double>& values : std::vector<std::vector<double>>{
           {big, -big, 5}, {big, big / 3}, {-big, 1}, {nan, 100000}, {inf, -inf, 100000}}) {
    std::vector<EquityPoint> points;
    for (double v : values) points.push_back(MakePoint("20230901", v));
    QImage image(380, 220, QImage::Format_RGB32);
    image.fill(Qt::white);
    DrawEquityCurve(points, image);
    const ChartScale scale = EquityChartScale(values);
    for (double v : values) {
      const int y = EquityY(v, scale);
      EXPECT_GE(y, -1000000) << v;
      EXPECT_LE(y, 1000000) << v;
    }
  }
}

// The install tree ships the chart's template: a picture of the chart's size
// with the plot area filled, on which the report's curve is drawn.
TEST(EquityChart, TheInstallTreeShipsTheChartTemplate) {
  platform::EnsureQtApplication();
  // The build's install tree sits beside the test programs' folder.
  const std::filesystem::path bin = std::filesystem::read_symlink("/proc/self/exe").parent_path();
  const std::string sample = (bin.parent_path() / "dist" / "bin" / "images" / "Sample.bmp").string();
  const QImage picture(QString::fromStdString(sample));
  ASSERT_FALSE(picture.isNull()) << sample;
  EXPECT_EQ(picture.size(), QSize(380, 220));
  EXPECT_NE(picture.pixel(200, 100), qRgb(255, 255, 255)) << "the plot area has its fill";
  EXPECT_EQ(picture.pixel(10, 210), qRgb(255, 255, 255));
}

// A positive bottom too small for its rounding step (a denormal balance)
// rounds down to 0 instead of through an integer it cannot hold.
TEST(EquityChart, ATinyPositiveBottomRoundsDownToZero) {
  for (double tiny : {std::numeric_limits<double>::denorm_min(), 1e-320, std::numeric_limits<double>::min()}) {
    const ChartScale scale = EquityChartScale({tiny, 100000});
    EXPECT_TRUE(std::isfinite(scale.low)) << tiny;
    EXPECT_GE(scale.low, 0) << tiny;
    EXPECT_LE(scale.low, tiny) << tiny;
    EXPECT_GT(scale.high, scale.low);
  }
}

}  // namespace
}  // namespace tradeui
