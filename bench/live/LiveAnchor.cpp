// The anchor of the live measure (bench/live/live.sh): a plain Qt program that
// logs in to the quote service through the program's own clients (the
// information login, the market tables, the real-time client), subscribes the
// instruments listed in KALO_LIVE_SUBSCRIPTION ("market:index ..."), and shows
// them in a QTableView beside a QPainter intraday chart of the first one, both
// updated at each pushed quote. Every second it writes "quotes N" (the quote
// records pushed so far) to KALO_LIVE_REPORT. Run from the install tree's
// bin/ folder, as the program is.
#include <unistd.h>

#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QMainWindow>
#include <QPainter>
#include <QPainterPath>
#include <QSplitter>
#include <QTableView>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/InfoSession.h"
#include "core/EArray.h"
#include "market/LiveQuotes.h"
#include "market/TDataIO.h"
#include "market/TMarketData.h"
#include "market/TUtilData.h"
#include "net/InfoLogin.h"
#include "net/TRealDataClnt.h"
#include "platform/clock/Clock.h"
#include "platform/qt/QtApplication.h"
#include "platform/qt/QtBackend.h"
#include "platform/sockets/WinSock.h"
#include "platform/windows/Window.h"

namespace {

struct Row {
  int market;
  int index;
};

const STKREAL& QuoteOf(const Row& r) { return TDataIO::Market(r.market)->Quotes()[r.index]; }
const STKNAME& NameOf(const Row& r) { return TDataIO::Market(r.market)->Names()[r.index]; }

class QuoteModel : public QAbstractTableModel {
 public:
  explicit QuoteModel(std::vector<Row> rows) : rows_(std::move(rows)) {
    for (std::size_t i = 0; i < rows_.size(); ++i) at_[Key(rows_[i].market, rows_[i].index)] = static_cast<int>(i);
  }
  int rowCount(const QModelIndex& = QModelIndex()) const override { return static_cast<int>(rows_.size()); }
  int columnCount(const QModelIndex& = QModelIndex()) const override { return kColumns; }
  QVariant data(const QModelIndex& index, int role) const override {
    if (role != Qt::DisplayRole) return {};
    const Row& r = rows_[static_cast<std::size_t>(index.row())];
    const STKNAME& n = NameOf(r);
    const STKREAL& q = QuoteOf(r);
    const double div = n.priceDivisor != 0 ? n.priceDivisor : 1;
    const auto price = [&](std::uint32_t p) { return QString::number(p / div, 'f', n.decimals); };
    switch (index.column()) {
      case 0:
        return QString::fromLatin1(n.code, static_cast<int>(strnlen(n.code, sizeof n.code)));
      case 1:
        return price(q.last);
      case 2:
        return price(q.last - q.prevSettle);
      case 3:
        return price(q.bids[0].price);
      case 4:
        return QString::number(static_cast<qint64>(q.bids[0].volume));
      case 5:
        return price(q.asks[0].price);
      case 6:
        return QString::number(static_cast<qint64>(q.asks[0].volume));
      case 7:
        return QString::number(static_cast<qint64>(q.volume));
      case 8:
        return QString::number(static_cast<qint64>(q.currentVolume));
      case 9:
        return QString::number(static_cast<qint64>(q.amount));
      case 10:
        return price(q.open);
      case 11:
        return price(q.high);
      case 12:
        return price(q.low);
      default:
        return price(q.prevSettle);
    }
  }
  // The row of a pushed instrument, or -1.
  int RowOf(int market, int index) const {
    const auto it = at_.find(Key(market, index));
    return it == at_.end() ? -1 : it->second;
  }
  void Changed(int row) { emit dataChanged(this->index(row, 0), this->index(row, kColumns - 1)); }
  const std::vector<Row>& Rows() const { return rows_; }

 private:
  static constexpr int kColumns = 14;
  static long long Key(int market, int index) { return static_cast<long long>(market) << 16 | index; }
  std::vector<Row> rows_;
  std::unordered_map<long long, int> at_;
};

// The day's last price per pushed quote of one instrument, as a line.
class IntradayChart : public QWidget {
 public:
  void Add(double price) {
    prices_.push_back(price);
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    if (prices_.size() < 2) return;
    double lo = prices_[0], hi = prices_[0];
    for (double v : prices_) lo = std::min(lo, v), hi = std::max(hi, v);
    if (hi == lo) hi = lo + 1;
    QPainterPath path;
    const double w = width() - 1, h = height() - 1;
    for (std::size_t i = 0; i < prices_.size(); ++i) {
      const QPointF at(w * static_cast<double>(i) / static_cast<double>(prices_.size() - 1),
                       h - h * (prices_[i] - lo) / (hi - lo));
      if (i == 0)
        path.moveTo(at);
      else
        path.lineTo(at);
    }
    p.setPen(Qt::white);
    p.drawPath(path);
    p.drawText(QPointF(4, 14), QString::number(prices_.back(), 'f', 2));
  }

 private:
  std::vector<double> prices_;
};

// Receives the real-time client's quote events.
class QuoteEvents : public platform::Window {
 public:
  QuoteEvents(QuoteModel& model, IntradayChart& chart) : model_(model), chart_(chart) {
    CreateHandle(platform::WindowParams{});
  }
  ~QuoteEvents() override { DestroyHandle(); }
  long long quotes = 0;

  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (msg == UM_REALTIME_EVENT && wParam == kRealEventQuote && lParam != 0) {
      ++quotes;
      const auto* e = reinterpret_cast<const RealEvent*>(lParam);
      const int row = model_.RowOf(e->instrument.market, e->instrument.index);
      if (row >= 0) {
        model_.Changed(row);
        if (row == 0) {
          const Row& r = model_.Rows()[0];
          const double div = NameOf(r).priceDivisor != 0 ? NameOf(r).priceDivisor : 1;
          chart_.Add(QuoteOf(r).last / div);
        }
      }
      return 0;
    }
    return platform::Window::WndProc(msg, wParam, lParam);
  }

 private:
  QuoteModel& model_;
  IntradayChart& chart_;
};

std::vector<Row> ParseList(const char* text) {
  std::vector<Row> rows;
  std::istringstream in(text != nullptr ? text : "");
  std::string item;
  while (in >> item) {
    const auto colon = item.find(':');
    if (colon == std::string::npos) continue;
    const int m = std::atoi(item.c_str());
    const int i = std::atoi(item.c_str() + colon + 1);
    if (m >= 0 && m < TDataIO::MarketCount() && i >= 0 && i < TDataIO::Market(m)->Count()) rows.push_back({m, i});
    if (rows.size() == TRealDataClnt::kMaxSubscriptions) break;
  }
  return rows;
}

}  // namespace

int main(int argc, char** argv) {
  platform::EnsureQtApplication();
  platform::QtBackend backend;
  UtilData();
  const std::string program = TUtilData::ModuleFileName();
  if (const auto cut = program.find_last_of('/'); cut != std::string::npos) {
    if (::chdir(program.substr(0, cut).c_str()) != 0) return 1;
  }
  WSADATA_WS wsa{};
  winsock::WSAStartup(0x0202, &wsa);
  (void)argc, (void)argv;

  std::unique_ptr<QuoteModel> model;
  auto* chart = new IntradayChart;
  app::InfoSession info(0);
  if (LoginInfoServer(info.Client(), 0, false) != kLoginOk) {
    std::fprintf(stderr, "live anchor: login failed\n");
    return 1;
  }
  info.LendToMarketBuild();
  TDataIO store(0);
  if (TDataIO::Status() != 0) {
    std::fprintf(stderr, "live anchor: no market tables\n");
    return 1;
  }
  std::vector<Row> rows = ParseList(std::getenv("KALO_LIVE_SUBSCRIPTION"));
  if (rows.empty()) {
    std::fprintf(stderr, "live anchor: nothing to subscribe\n");
    return 1;
  }
  model = std::make_unique<QuoteModel>(rows);
  QuoteEvents events(*model, *chart);
  info.Publish(events.Handle());

  TRealDataClnt live(events.Handle());
  const char user[16] = "demo";
  if (!live.ConnectAndLogin(user)) {
    std::fprintf(stderr, "live anchor: real-time login failed: %s\n", live.ErrorText());
    return 1;
  }
  auto list = std::make_unique<EArray<STKMS>>(static_cast<int>(rows.size()));
  for (const Row& r : rows) list->Add(STKMS{static_cast<std::uint8_t>(r.market), static_cast<std::uint16_t>(r.index)});
  live.SubscribeQuotes(list, static_cast<int>(rows.size()), 1);

  QMainWindow window;
  auto* split = new QSplitter(&window);
  auto* table = new QTableView(split);
  table->setModel(model.get());
  table->verticalHeader()->setDefaultSectionSize(20);
  split->addWidget(table);
  split->addWidget(chart);
  split->setSizes({1200, 720});
  window.setCentralWidget(split);
  window.resize(1920, 1080);
  window.showMaximized();

  const char* report = std::getenv("KALO_LIVE_REPORT");
  QTimer second;
  QObject::connect(&second, &QTimer::timeout, [&] {
    // The program's main window sends its heartbeat from its one-second timer too.
    if (live.IsOpen() && live.HeartbeatDue(GetTickCount())) live.SendHeartbeat();
    if (report == nullptr) return;
    // Written aside and renamed, so the script never reads half a report.
    const std::string aside = std::string(report) + ".new";
    if (FILE* f = std::fopen(aside.c_str(), "w")) {
      std::fprintf(f, "quotes %lld\nopen %d\n", events.quotes, live.IsOpen() ? 1 : 0);
      std::fclose(f);
      std::rename(aside.c_str(), report);
    }
  });
  second.start(1000);
  return backend.Run();
}
