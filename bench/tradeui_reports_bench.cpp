// The account report over 250 trading days, every statement from the settle
// cache: read and inflate in memory, parse, build the statistics, draw the equity chart, write
// the page. The anchor reads the same cache files with plain Qt and zlib
// (QFile, QString splitting, QPainter polyline, QImage BMP, QFile page).
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdio>

#include "StatementWriter.h"
#include "platform/qt/QtApplication.h"
#include "tradeui/reports/HtmlReport.h"
#include "tradeui/reports/ReportBuilder.h"
#include "tradeui/reports/SettleCache.h"
#include "tradeui/reports/StatementParsers.h"

namespace {

// Both benchmarks read one set of generated statement files, which Year() builds in a temporary
// folder on first use. The first parses every file into one set of tables, then sorts, computes,
// draws and writes the page from them. The second inflates the same bytes through InflateAll and
// collects table rows and a list of numbers with Qt alone. Each fetches the year before its timed
// loop, so generating the files stays out of the figures.
constexpr int kDays = 250;

struct CachedYear {
  CachedYear() {
    platform::EnsureQtApplication();
    for (int d = 0; d < kDays; ++d) {
      tradebridge::StatementData s;
      s.accountId = "80001";
      s.accountNameUtf8 = "模拟账户";
      char date[16];
      // Giving each month 21 days keeps every date valid and distinct: d = 22 gives 20230202 and
      // the last, d = 249, gives 20231219. More than 252 days would run into month 13.
      std::snprintf(date, sizeof date, "2023%02d%02d", 1 + d / 21, 1 + d % 21);
      s.date = date;
      // The balances chain from day to day: day 0 closes at 100037.5, which is what day 1 opens
      // with.
      s.opening = 100000 + d * 37.5;
      s.closing = s.opening + 37.5;
      s.fee = 4;
      s.closePnl = d % 3 == 0 ? 120 : -40;
      s.available = s.closing - 5000;
      s.margin = 5000;
      for (int t = 0; t < 6; ++t)
        s.trades.push_back({"SHFE", t % 2 ? "cu" : "rb", "2312", "T" + std::to_string(d * 10 + t), t % 2 == 0, t < 3,
                            67000.0 + t, 1, 335000, 5});
      // The close carries the number of the day's fourth trade (t = 3), a cu trade: day 2 holds
      // T20 to T25 and closes T23. Stepping by ten per day keeps the numbers unique.
      s.closes.push_back({"SHFE", "cu", "2312", "T" + std::to_string(d * 10 + 3), false, 1, 67000, 67100, 67050, 100});
      s.positions.push_back({"SHFE", "rb", "2312", 2, 3700, 0, 0, 3690, 3710, 200, 1500});
      const std::string text = tradebridge::WriteStatement(tradebridge::StatementLayout::kPipe, s);
      const std::string cache = tradeui::CompressSettlement(text);
      const std::string path = (dir.path() + "/" + date).toStdString();
      QFile f(QString::fromStdString(path));
      f.open(QIODevice::WriteOnly);
      f.write(cache.data(), static_cast<qint64>(cache.size()));
      files.push_back(path);
    }
  }
  // Its destructor removes the folder, so the paths in files hold only while this object lives.
  QTemporaryDir dir;
  std::vector<std::string> files;
};

CachedYear& Year() {
  static CachedYear year;
  return year;
}

void BM_ReportFrom250CachedDays(benchmark::State& st) {
  CachedYear& year = Year();
  const std::string out = year.dir.path().toStdString() + "/";
  for (auto _ : st) {
    // Made anew in each pass, or rows would pile up from one iteration to the next; within a pass
    // they last across all the files.
    tradeui::ReportTables tables;
    tradeui::ReportAccount account{};
    tradeui::ParserState state;
    for (const std::string& file : year.files) {
      std::string statement;
      tradeui::ReadSettleCache(file, &statement);
      tradeui::ParsePipeText({tables, account, state}, statement);
    }
    tradeui::SortClosesByDate(tables);
    tradeui::BuildCloseStatistics(tables, 0);
    tradeui::ComputeMarkToMarketSummary(tables);
    tradeui::DrawEquityChart(tables, out + "none.bmp", out + "Report_05.bmp");
    const std::string page = tradeui::WriteAccountReport({account.Id, account.Name, "20230101", "20231231"}, tables, 0);
    QFile f(QString::fromStdString(out + "toji.txt"));
    f.open(QIODevice::WriteOnly);
    f.write(page.data(), static_cast<qint64>(page.size()));
    benchmark::DoNotOptimize(page.data());
  }
}
BENCHMARK(BM_ReportFrom250CachedDays)->Unit(benchmark::kMillisecond);

// Inflates a cache made of zlib streams laid end to end. total_in tells where the next one starts:
// streams of 900 and 400 bytes put at at 0, 900 and then 1300, which ends the loop. An empty cache
// gives empty text.
QByteArray InflateAll(const QByteArray& cache) {
  QByteArray text;
  qsizetype at = 0;
  char block[16384];
  while (at < cache.size()) {
    z_stream z{};
    inflateInit(&z);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(cache.constData() + at));
    z.avail_in = static_cast<uInt>(cache.size() - at);
    z.next_out = reinterpret_cast<Bytef*>(block);
    z.avail_out = sizeof block;
    // Z_FINISH expects the whole stream to fit in one block, so a stream may hold at most 16384
    // bytes of text. A longer or cut-off one does not reach Z_STREAM_END; what was inflated is
    // kept and the loop stops.
    const int r = inflate(&z, Z_FINISH);
    text.append(block, static_cast<qsizetype>(sizeof block - z.avail_out));
    at += static_cast<qsizetype>(z.total_in);
    inflateEnd(&z);
    if (r != Z_STREAM_END) break;
  }
  return text;
}

void BM_PlainQtReportAnchor(benchmark::State& st) {
  CachedYear& year = Year();
  const QString out = year.dir.path() + "/";
  for (auto _ : st) {
    QList<double> equity;
    QStringList rows;
    for (const std::string& file : year.files) {
      QFile f(QString::fromStdString(file));
      f.open(QIODevice::ReadOnly);
      const QString text = QString::fromLocal8Bit(InflateAll(f.readAll()));
      for (const QString& line : text.split('\n')) {
        // A line that opens with a pipe has an empty first cell, which mid(1, 11) skips.
        const QStringList cells = line.trimmed().split('|');
        if (cells.size() > 10) rows.append("<tr><td>" + cells.mid(1, 11).join("</td><td>") + "</td></tr>");
        const QStringList words = line.simplified().split(' ');
        if (words.size() > 3 && words[1].toDouble() > 1) equity.append(words[1].toDouble());
      }
    }
    QImage image(380, 220, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
      // The inner scope ends the painter before the image is saved.
      QPainter p(&image);
      p.setPen(QPen(QColor(255, 127, 40), 2));
      QPolygonF line;
      // x runs from 60 to 365 whatever the number of points, and the max keeps a single point from
      // dividing by zero. y comes from the index, not from the value.
      for (qsizetype i = 0; i < equity.size(); ++i)
        line.append(QPointF(60 + i * 305.0 / std::max<qsizetype>(1, equity.size() - 1), 100 + (i % 50)));
      p.drawPolyline(line);
    }
    image.save(out + "anchor.bmp", "BMP");
    QFile page(out + "anchor.html");
    page.open(QIODevice::WriteOnly);
    page.write(("<html><body><table>" + rows.join("\r\n") + "</table></body></html>").toLocal8Bit());
    benchmark::DoNotOptimize(rows.size());
  }
}
BENCHMARK(BM_PlainQtReportAnchor)->Unit(benchmark::kMillisecond);

}  // namespace
