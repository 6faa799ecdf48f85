/*
 * Turns the collected tables into report results: sorted close details, counts per contract, the
 * mark-to-market figure and a BMP of the equity curve. The statistics step also writes summed
 * profits into the trade table, so trade profits can differ before and after it. For the picture,
 * the finite equity values give one scale, from which both the axis labels and the heights of the
 * points are computed.
 */
#include "tradeui/reports/ReportBuilder.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/files/FileApi.h"
#include "platform/files/SaveFile.h"
#include "platform/text/GbkCodec.h"
#include "tradeui/reports/StatementText.h"

namespace tradeui {
namespace {

// A text that is the beginning of another sorts before it. The casts matter for GBK bytes above
// 0x7F: tolower is undefined for negative values other than EOF.
int CompareNoCase(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const int x = std::tolower(static_cast<unsigned char>(a[i])), y = std::tolower(static_cast<unsigned char>(b[i]));
    if (x != y) return x - y;
  }
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

void AddTo(CloseGroup& g, std::int32_t volume, double pnl) {
  g.Count += 1;
  g.Volume += volume;
  g.Pnl += pnl;
}

// Adds one close to three groups: all, its side, and that side's profit or loss. A sale losing 20
// goes to groups 0, 1 and 3; a purchase with a result of 0 goes to 0, 4 and 5, since zero counts
// as profit. A side without the sell character counts as buying.
void CountClose(ReportTables& t, std::string_view contract, std::string_view side, std::int32_t volume, double pnl) {
  const bool bySelling = Contains(side, W("卖"));
  const int sideGroup = bySelling ? 1 : 4;
  const int pnlGroup = sideGroup + (pnl >= 0 ? 1 : 2);
  auto it = std::find_if(t.PingCangTongJi.begin(), t.PingCangTongJi.end(),
                         [&](const CloseStatistics& s) { return FieldText(s.Contract) == contract; });
  if (it == t.PingCangTongJi.end()) {
    CloseStatistics s{};
    CopyField(s.Contract, contract);
    t.PingCangTongJi.push_back(s);
    it = t.PingCangTongJi.end() - 1;
  }
  for (int g : {0, sideGroup, pnlGroup}) AddTo(it->Groups[g], volume, pnl);
}

bool IsOpening(const TradeRecord& r) { return Contains(FieldText(r.OpenClose), W("开")); }

// Chart geometry of the template picture.
constexpr int kLeft = 60, kRight = 365, kBottom = 182, kHeight = 157;

// Rounds the axis ends to two significant digits: the top up, the bottom down.
double RoundUp(double v) {
  // v must be above 0. For 123456, log10 is 5.09, cut to 5, so the step is 10000 and the result
  // 130000; RoundDown gives 120000.
  const double p = std::pow(10.0, static_cast<int>(std::log10(v)) - 1);
  const double up = std::ceil(v / p) * p;
  return std::isfinite(up) ? up : v;  // near the largest double the step would overflow
}
double RoundDown(double v) {
  const double p = std::pow(10.0, static_cast<int>(std::log10(v)) - 1);
  // A value so small that its step underflows (a denormal) rounds down to 0.
  const double steps = std::floor(v / p);
  if (!(p > 0) || !std::isfinite(steps)) return 0;
  return steps * p;
}

}  // namespace

void SortClosesByDate(ReportTables& tables) {
  std::stable_sort(tables.PingCangMingXi.begin(), tables.PingCangMingXi.end(),
                   [](const CloseRecord& a, const CloseRecord& b) {
                     return CompareNoCase(FieldText(a.CloseDate), FieldText(b.CloseDate)) < 0;
                   });
}

void BuildCloseStatistics(ReportTables& t, int backendKind) {
  t.PingCangTongJi.clear();
  if (backendKind == 2) {
    for (const CloseRecord& c : t.PingCangMingXi)
      CountClose(t, FieldText(c.Contract), FieldText(c.Side), c.Volume, c.ClosePnl);
    return;
  }
  for (TradeRecord& trade : t.ChengJiaoJiLu) {
    if (IsOpening(trade)) continue;
    // Amounts under a cent count as no profit. The first closing trade that has no number, or
    // already has a profit, ends the filling for the trades after it as well.
    if (FieldText(trade.TradeNumber).empty() || trade.ClosePnl >= 0.01 || trade.ClosePnl <= -0.01) break;
    // Several details may carry one trade number: details of 100 and 50 give the trade 150.
    for (const CloseRecord& c : t.PingCangMingXi)
      if (FieldText(c.TradeNumber) == FieldText(trade.TradeNumber)) trade.ClosePnl += c.ClosePnl;
  }
  // A separate pass after the filling, because the sign of the final profit chooses the group.
  for (const TradeRecord& trade : t.ChengJiaoJiLu)
    if (!IsOpening(trade))
      CountClose(t, FieldText(trade.Contract), FieldText(trade.Side), trade.Volume, trade.ClosePnl);
}

void ComputeMarkToMarketSummary(ReportTables& t) {
  // An empty equity table counts as 0. Closing 105000, fees 50, opening 100000, deposits 3000 and
  // close profit 1200 give 850.
  const double closing = t.PriceEnd.empty() ? 0 : t.PriceEnd.front().Value;
  const double opening = t.PriceBegin.empty() ? 0 : t.PriceBegin.front().Value;
  SetValue(t.DingShiYingKuiHuiZong, closing + Sum(t.ShouXuFei) - opening - Sum(t.ChuRuJin) - Sum(t.PingCangYingKui));
}

QImage EquityChartTemplate() {
  QImage image(380, 220, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  p.fillRect(QRect(kLeft + 1, 25, kRight - kLeft + 8, kBottom - 25), QColor(246, 249, 253));
  p.setPen(QColor(160, 160, 160));
  p.drawLine(kLeft, 22, kLeft, kBottom);
  p.drawLine(kLeft, kBottom, kRight + 8, kBottom);
  // A tick beside each of the five axis labels.
  for (int i = 0; i < 5; ++i) {
    const int y = 31 * (4 - i) + 25 + 7;
    p.drawLine(kLeft - 3, y, kLeft - 1, y);
  }
  return image;
}

ChartScale EquityChartScale(const std::vector<double>& values) {
  ChartScale s;
  // A value that is no number has no place on the scale (the parsers refuse
  // them; the chart does not rely on it).
  std::vector<double> finite;
  for (double v : values)
    if (std::isfinite(v)) finite.push_back(v);
  if (finite.empty()) return s;
  // With only negative values the top stays 0 and becomes 10000 below, which also keeps zero away
  // from log10. Values 98765 and 123456 give a scale from 98000 to 130000.
  s.high = 0;
  s.low = finite.front();
  for (double v : finite) {
    s.high = std::max(s.high, v);
    s.low = std::min(s.low, v);
  }
  if (s.high < 0.01) s.high = 10000;
  s.high = RoundUp(s.high);
  // log10 needs a positive value: a negative bottom is rounded by its size,
  // away from zero, so that every point stays above it.
  if (s.low > 0)
    s.low = RoundDown(s.low);
  else if (s.low < 0)
    s.low = -RoundUp(-s.low);
  // A flat curve at 120000 rounds to 120000 at both ends; the extra 1 gives EquityY a span to
  // divide by.
  if (s.high == s.low) s.high = s.low + 1;
  return s;
}

std::vector<std::string> EquityAxisLabels(const ChartScale& scale) {
  std::vector<std::string> labels;
  for (int i = 0; i < 5; ++i) {
    char text[64];
    // Labels stand at 20, 40 and so on to 100 percent of the span, so the bottom has none. From
    // 98000 to 130000 the first is 10.44, the last 13.00.
    std::snprintf(text, sizeof text, "%.2f", (scale.low + (scale.high - scale.low) * 0.2 * (i + 1)) * 0.0001);
    labels.push_back(text);
  }
  return labels;
}

int EquityX(int i, int n) {
  // One point has no step between points: it stands at the right end.
  if (n < 2) return kRight;
  const double step = static_cast<double>(kRight - kLeft) / (n - 1);
  return static_cast<int>(i * step + kLeft);
}

int EquityY(double v, const ChartScale& scale) {
  // Pixel rows grow downward: the low end lands on 182, the high end on 25, and halfway gives
  // 103.5, cut to 103.
  const double y = kBottom - (v - scale.low) / (scale.high - scale.low) * kHeight;
  // A span too wide for a double gives no place at all: such a point sits on
  // the bottom line, and nothing out of the int range reaches the conversion.
  constexpr double kFar = 1e6;
  // clamp would pass a NaN on to the int conversion, which is undefined for it.
  if (std::isnan(y)) return kBottom;
  return static_cast<int>(std::clamp(y, -kFar, kFar));
}

void DrawEquityCurve(const std::vector<EquityPoint>& points, QImage& image) {
  QPainter p(&image);
  const QPen curve(QColor(255, 127, 40), 2), grid(QColor(219, 217, 218), 1), tick(Qt::black, 2);
  QFont font(QString::fromUtf8("宋体"));
  font.setPixelSize(13);
  font.setWeight(QFont::Normal);
  p.setFont(font);
  p.setBackgroundMode(Qt::TransparentMode);
  if (points.empty()) return;
  std::vector<double> values;
  for (const EquityPoint& e : points) values.push_back(e.Value);
  const ChartScale scale = EquityChartScale(values);
  const auto labels = EquityAxisLabels(scale);
  p.setPen(Qt::black);
  for (int i = 0; i < 5; ++i)
    p.drawText(QRect(0, 31 * (4 - i) + 25, 60, 15), Qt::AlignCenter, QString::fromStdString(labels[i]));
  const int n = static_cast<int>(points.size());
  const int w = QFontMetrics(font).horizontalAdvance("20120101");
  QPoint at(kRight, EquityY(values.back(), scale));
  int limit = kRight;
  // Runs from the last point to the first, so the last date gets its label and earlier ones give
  // way. A point too close to the label on its right keeps its curve segment but gets no grid
  // line, tick or date.
  for (int i = n - 1; i >= 0; --i) {
    const QPoint to(EquityX(i, n), EquityY(values[i], scale));
    p.setPen(curve);
    p.drawLine(at, to);
    at = to;
    if (to.x() > limit) continue;
    p.setPen(grid);
    p.drawLine(to.x(), 181, to.x(), 25);
    p.setPen(tick);
    p.drawLine(to.x(), 182, to.x(), 185);
    const std::string_view date = FieldText(points[i].Date);
    if (!date.empty()) {
      p.setPen(Qt::black);
      p.drawText(QRect(to.x() - w / 2, 190, w / 2 * 2, 23), Qt::AlignCenter,
                 QString::fromStdString(platform::GbkToUtf8(date)));
    }
    // Leaves 10 pixels between labels: with a date width of 60, a label at 365 allows the next at
    // 295 or further left.
    limit = to.x() - w - 10;
  }
}

bool DrawEquityChart(const ReportTables& tables, const std::string& templateFile, const std::string& pictureFile) {
  QImage image(QString::fromStdString(platform::ResolvePath(templateFile)));
  if (image.isNull())
    image = EquityChartTemplate();
  else
    image = image.convertToFormat(QImage::Format_RGB32);
  DrawEquityCurve(tables.PriceBegin, image);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  // Encoding goes to memory first, so a failure here leaves the picture file unopened.
  if (!image.save(&buffer, "BMP")) return false;
  platform::SaveFile file(pictureFile);
  return file.open() && file.write(bytes.constData(), static_cast<std::size_t>(bytes.size())) && file.commit();
}

}  // namespace tradeui
