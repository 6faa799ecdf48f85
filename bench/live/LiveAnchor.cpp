// The anchor of the live measure (bench/live/live.sh): a plain Qt program
// showing what the program's default page shows, fed the same pushes. It logs
// in to the quote service through the program's own clients (the information
// login, the market tables, the real-time client), subscribes the instruments
// listed in KALO_LIVE_SUBSCRIPTION ("market:index ..."), and shows:
// - the instruments in a QTableView (a row's cells change at each pushed quote);
// - the first instrument's whole-day intraday trend (price, average price and
//   minute volumes), its day K-line with the default page's indicators (MA
//   5/10/20/60 over the candles, VOL with MAVOL 5/10, MACD 12/26/9) computed by
//   a hand loop, its five-level quote board and its deal list, each a QWidget
//   painted with QPainter and repainted (update()) at each pushed quote of that
//   instrument.
// The day's minute trend, day bars and deals are fetched through the
// information client as the program's views fetch them (read from the cache,
// asked of the service, read again when the reply is in), then kept up to date
// from the pushes by hand. Every second it writes "quotes N" (the quote records
// pushed so far), "shown N" (those of the shown instrument) and the counts of
// minutes, bars and deals it holds to KALO_LIVE_REPORT. Run from the install tree's bin/ folder,
// as the program is.
#include <unistd.h>

#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QMainWindow>
#include <QPainter>
#include <QSplitter>
#include <QTableView>
#include <QTimer>
#include <algorithm>
#include <cmath>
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
#include "market/CDataAgent.h"
#include "market/LiveQuotes.h"
#include "market/PackedDate.h"
#include "market/TDataIO.h"
#include "market/TMarketData.h"
#include "market/TUtilData.h"
#include "market/UtilSettings.h"
#include "net/InfoLogin.h"
#include "net/NetMessages.h"
#include "net/TRealDataClnt.h"
#include "platform/clock/Clock.h"
#include "platform/qt/QtApplication.h"
#include "platform/qt/QtBackend.h"
#include "platform/sockets/WinSock.h"
#include "platform/text/GbkQt.h"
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
        return QString::number((static_cast<double>(q.last) - q.prevSettle) / div, 'f', n.decimals);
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

// ---- The shown instrument's data, fetched once and kept up to date by hand.

struct Shown {
  Row row{};
  std::uint32_t handle = 0;
  std::string code;
  QString title;  // code and name
  double div = 1;
  int decimals = 2;
  float unit = 1;  // shares in a volume unit
  int cls = 0;
  bool index = false;  // an index: no order book
  int lastSlot = -1;

  std::vector<TrendMinuteRecord> minutes;  // today's minutes so far
  std::vector<KLineBar> bars;              // day bars, today's last once it trades
  std::vector<STKTICK> deals;              // the recent deals, then each pushed one

  // The default K-line's indicators, one value per bar.
  std::vector<double> ma[4], mavol[2], dif, dea, macd;

  TMarketData* Market() const { return TDataIO::Market(row.market); }
  const STKREAL& Quote() const { return QuoteOf(row); }
  int TotalMinutes() const { return std::max<int>(1, Market()->Info().classes[cls].totalMinutes); }
  double Price(std::uint32_t p) const { return p / div; }
  QString PriceText(std::uint32_t p) const { return QString::number(p / div, 'f', decimals); }
  std::uint32_t Base() const { return Quote().prevClose != 0 ? Quote().prevClose : Quote().prevSettle; }
  // The trend's second line at a minute: an index's leading index (the
  // change the service sends in 1/10000), else the average price.
  double Second(const TrendMinuteRecord& r) const {
    if (index) return Price(Base()) * (1 + static_cast<std::int32_t>(r.value3) * 0.0001);
    return r.volume > 0 ? r.priceVolumeSum / r.volume / div : Price(r.price);
  }

  void LoadTrend(bool ask) {
    std::vector<TrendMinuteRecord> file;
    std::uint32_t header[4] = {};
    int n = 0;
    TDataIO::ReadTickDetail(file, handle, &n, header, ask ? 1 : 0);
    n = std::clamp(n, 0, std::min(static_cast<int>(file.size()), TotalMinutes() + 1));
    minutes.assign(file.begin(), file.begin() + n);
    // Minutes without a trade carry the one before.
    for (std::size_t k = 0; k < minutes.size(); ++k) {
      TrendMinuteRecord& r = minutes[k];
      if (r.price != 0) continue;
      if (k == 0) {
        r.price = Quote().open != 0 ? Quote().open : Quote().prevClose;
      } else {
        const TrendMinuteRecord& p = minutes[k - 1];
        r.price = p.price, r.volume = p.volume, r.priceVolumeSum = p.priceVolumeSum;
      }
    }
  }

  void LoadBars(bool ask) {
    std::vector<KLineBar> file;
    int n = 0, lastComplete = 1;
    TDataIO::LoadCycleBars(file, row.market, code.c_str(), &n, 8, 1, std::max(Settings().maxDataRecords, 1),
                           ask ? 1 : 0, ask ? 1 : 0, &lastComplete);
    n = std::clamp(n, 0, static_cast<int>(file.size()));
    bars.assign(file.begin(), file.begin() + n);
    for (KLineBar& b : bars) b.volume /= unit;
    ApplyQuoteToBars();
  }

  void LoadDeals(bool ask) {
    std::vector<STKTICK> file;
    int n = 0;
    TDataIO::ReadRecentTicks(file, handle, &n, ask ? 1 : 0);
    n = std::clamp(n, 0, static_cast<int>(file.size()));
    deals.assign(file.begin(), file.begin() + n);
  }

  // A pushed quote of the shown instrument into the minutes, today's bar and the deals.
  void Apply(std::uint32_t flags) {
    const STKREAL& q = Quote();
    if ((flags & kAgentTraded) != 0 && q.last != 0) {
      ApplyQuoteToMinutes(q);
      STKTICK t{};
      t.time = Market()->MarketTime();
      t.price = q.last;
      t.volume = q.currentVolume;
      t.amount = q.amount;
      t.direction = (flags & kAgentOuter) != 0 ? 0 : (flags & kAgentInner) != 0 ? 1 : 2;
      deals.push_back(t);
    }
    ApplyQuoteToBars();
  }

  void ApplyQuoteToMinutes(const STKREAL& q) {
    // Record 0 is the opening; record k the k-th minute of the day's sessions.
    const int slot = std::min(Market()->MinutesSinceOpen(Market()->MinuteOfDay(), cls) + 1, TotalMinutes());
    lastSlot = slot;
    if (static_cast<int>(minutes.size()) > slot + 1) return;
    while (static_cast<int>(minutes.size()) < slot + 1) {
      TrendMinuteRecord r{};
      if (minutes.empty()) {
        r.price = q.open != 0 ? q.open : q.last;
      } else {
        const TrendMinuteRecord& p = minutes.back();
        r.price = p.price, r.volume = p.volume, r.priceVolumeSum = p.priceVolumeSum;
      }
      minutes.push_back(r);
    }
    TrendMinuteRecord& r = minutes.back();
    if (q.volume > r.volume) r.priceVolumeSum += static_cast<double>(q.volume - r.volume) * q.last;
    r.price = q.last;
    r.volume = q.volume;
    r.amount = q.amount;
    // An index's rising and falling counts and leading-index change.
    r.value1 = q.partial[0];
    r.value2 = q.partial[1];
    r.value3 = static_cast<std::uint32_t>(std::int32_t{static_cast<std::int16_t>(q.partial[2])});
  }

  void ApplyQuoteToBars() {
    const STKREAL& q = Quote();
    if (q.last == 0) {
      Compute();
      return;
    }
    const std::uint32_t day = mkt::PackedDate(Market()->MarketTime());
    if (bars.empty() || mkt::PackedDate(bars.back().time) != day) bars.push_back(KLineBar{});
    KLineBar& b = bars.back();
    b.time = day;
    b.close = q.last;
    b.open = q.open != 0 ? q.open : q.last;
    b.high = q.high != 0 ? q.high : q.last;
    b.low = q.low != 0 ? q.low : q.last;
    b.volume = q.volume / unit;
    b.amount = q.amount;
    Compute();
  }

  // MA(C,5/10/20/60), MA(VOL,5/10), MACD(12,26,9): one loop over every bar.
  // As the formula language defines them: an average over fewer bars than
  // its window takes the bars there are; an EMA starts at the first value.
  void Compute() {
    static constexpr int kMa[4] = {5, 10, 20, 60};
    static constexpr int kMaVol[2] = {5, 10};
    const std::size_t n = bars.size();
    for (auto& v : ma) v.assign(n, NAN);
    for (auto& v : mavol) v.assign(n, NAN);
    dif.assign(n, 0), dea.assign(n, 0), macd.assign(n, 0);
    double sum[4] = {}, vsum[2] = {}, fast = 0, slow = 0, signal = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const double c = Price(bars[i].close), v = bars[i].volume;
      for (int k = 0; k < 4; ++k) {
        sum[k] += c;
        if (i >= static_cast<std::size_t>(kMa[k])) sum[k] -= Price(bars[i - kMa[k]].close);
        ma[k][i] = sum[k] / static_cast<double>(std::min<std::size_t>(i + 1, kMa[k]));
      }
      for (int k = 0; k < 2; ++k) {
        vsum[k] += v;
        if (i >= static_cast<std::size_t>(kMaVol[k])) vsum[k] -= bars[i - kMaVol[k]].volume;
        mavol[k][i] = vsum[k] / static_cast<double>(std::min<std::size_t>(i + 1, kMaVol[k]));
      }
      fast = i == 0 ? c : (2 * c + 11 * fast) / 13;
      slow = i == 0 ? c : (2 * c + 25 * slow) / 27;
      dif[i] = fast - slow;
      signal = i == 0 ? dif[i] : (2 * dif[i] + 8 * signal) / 10;
      dea[i] = signal;
      macd[i] = (dif[i] - dea[i]) * 2;
    }
  }
};

const QColor kUp(255, 60, 60), kDown(0, 230, 230), kFlat(230, 230, 230), kGrid(128, 0, 0), kLabel(192, 192, 192);
const QColor kLines[4] = {QColor(255, 255, 255), QColor(255, 255, 0), QColor(255, 0, 255), QColor(0, 255, 0)};

QColor Tone(std::uint32_t price, std::uint32_t reference) {
  return price > reference ? kUp : price < reference ? kDown : kFlat;
}

// The whole day's intraday trend: price and average price over the day's
// minutes, minute volumes beneath, price and percent axes, time axis.
class TrendChart : public QWidget {
 public:
  explicit TrendChart(const Shown& s) : s_(s) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    const QFontMetrics fm = p.fontMetrics();
    const int left = fm.horizontalAdvance("00000.00") + 6, right = fm.horizontalAdvance("-00.00%") + 6;
    const int top = fm.height() + 4, bottom = fm.height() + 4;
    const QRect area(left, top, width() - left - right, height() - top - bottom);
    if (area.width() < 10 || area.height() < 20) return;
    const QRect price(area.left(), area.top(), area.width(), area.height() * 2 / 3);
    const QRect volume(area.left(), price.bottom() + 1, area.width(), area.bottom() - price.bottom());
    const STKREAL& q = s_.Quote();
    const std::uint32_t base = s_.Base();
    const int total = s_.TotalMinutes();
    const std::size_t n = s_.minutes.size();

    // Price scale symmetric about the previous close; volume scale from the largest minute.
    double reach = 0.01 * s_.Price(base);
    double most = 1;
    for (std::size_t k = 0; k < n; ++k) {
      const TrendMinuteRecord& r = s_.minutes[k];
      reach = std::max(reach, std::fabs(s_.Price(r.price) - s_.Price(base)));
      reach = std::max(reach, std::fabs(s_.Second(r) - s_.Price(base)));
      most = std::max<double>(most, r.volume - (k > 0 ? s_.minutes[k - 1].volume : 0));
    }
    const double mid = s_.Price(base), lo = mid - reach, hi = mid + reach;
    const auto x = [&](std::size_t k) { return price.left() + (price.width() - 1) * (k + 0.5) / (total + 1); };
    const auto y = [&](double v) { return price.bottom() - (price.height() - 1) * (v - lo) / (hi - lo); };

    // Grid and axes.
    p.setPen(QPen(kGrid, 1, Qt::DotLine));
    for (int i = 1; i < 8; ++i) {
      const int gy = price.top() + price.height() * i / 8;
      p.drawLine(price.left(), gy, price.right(), gy);
    }
    for (int i = 1; i < 4; ++i) {
      const int gy = volume.top() + volume.height() * i / 4;
      p.drawLine(volume.left(), gy, volume.right(), gy);
    }
    for (int m = 30; m < total; m += 30) p.drawLine(QPointF(x(m), area.top()), QPointF(x(m), area.bottom()));
    p.setPen(kGrid);
    p.drawRect(price);
    p.drawRect(volume);
    for (int i = 0; i <= 8; ++i) {
      const double v = hi - (hi - lo) * i / 8;
      const int gy = price.top() + price.height() * i / 8;
      p.setPen(i < 4 ? kUp : i > 4 ? kDown : kFlat);
      p.drawText(QRect(0, gy - fm.height() / 2, left - 3, fm.height()), Qt::AlignRight,
                 QString::number(v, 'f', s_.decimals));
      p.drawText(QRect(price.right() + 3, gy - fm.height() / 2, right - 3, fm.height()), Qt::AlignLeft,
                 QString::number(100 * (v - mid) / mid, 'f', 2) + '%');
    }
    p.setPen(kLabel);
    for (int i = 0; i <= 4; ++i) {
      const int gy = volume.top() + volume.height() * i / 4;
      p.drawText(QRect(0, gy - fm.height() / 2, left - 3, fm.height()), Qt::AlignRight,
                 QString::number(most * (4 - i) / 4, 'f', 0));
    }
    for (int m = 0; m <= total; m += 60) {
      const int minute = s_.Market()->MinuteOfSessionIndex(std::min(m, total - 1), s_.cls) + (m == total ? 1 : 0);
      p.drawText(QRectF(x(m) - 30, area.bottom() + 2, 60, fm.height()), Qt::AlignHCenter,
                 QString::asprintf("%02d:%02d", minute / 60 % 24, minute % 60));
    }

    // The day so far.
    if (n > 0) {
      QPolygonF line, average;
      line.reserve(static_cast<int>(n)), average.reserve(static_cast<int>(n));
      for (std::size_t k = 0; k < n; ++k) {
        const TrendMinuteRecord& r = s_.minutes[k];
        line << QPointF(x(k), y(s_.Price(r.price)));
        average << QPointF(x(k), y(s_.Second(r)));
        if (s_.index) {
          // Rising against falling instruments, as bars from the previous close.
          const int breadth = static_cast<int>(r.value1) - static_cast<int>(r.value2);
          p.setPen(breadth >= 0 ? kUp : kDown);
          p.drawLine(QPointF(x(k), y(mid)), QPointF(x(k), y(mid + (hi - lo) / 300 * breadth)));
        }
        const double v = r.volume - (k > 0 ? s_.minutes[k - 1].volume : 0);
        p.setPen(k > 0 && r.price < s_.minutes[k - 1].price ? kDown : kUp);
        p.drawLine(QPointF(x(k), volume.bottom()), QPointF(x(k), volume.bottom() - (volume.height() - 1) * v / most));
      }
      p.setPen(Qt::white);
      p.drawPolyline(line);
      p.setPen(Qt::yellow);
      p.drawPolyline(average);
    }

    // Title: the instrument and its figures now.
    const TrendMinuteRecord* now = n > 0 ? &s_.minutes[n - 1] : nullptr;
    p.setPen(Qt::yellow);
    p.drawText(QPoint(left, fm.ascent() + 2), s_.title);
    p.setPen(Tone(q.last, base));
    p.drawText(QPoint(left + 120, fm.ascent() + 2), QStringLiteral("价格 ") + s_.PriceText(q.last));
    p.setPen(Qt::yellow);
    p.drawText(QPoint(left + 240, fm.ascent() + 2),
               (s_.index ? QStringLiteral("领先 ") : QStringLiteral("均价 ")) +
                   QString::number(now != nullptr ? s_.Second(*now) : s_.Price(q.last), 'f', s_.decimals));
    p.setPen(kLabel);
    p.drawText(QPoint(left + 360, fm.ascent() + 2),
               QStringLiteral("成交量 ") + QString::number(static_cast<qint64>(q.volume / s_.unit)));
  }

 private:
  const Shown& s_;
};

// The day K-line: candles with MA 5/10/20/60, VOL with MAVOL 5/10, MACD.
class KLineChart : public QWidget {
 public:
  explicit KLineChart(const Shown& s) : s_(s) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    const QFontMetrics fm = p.fontMetrics();
    const int axis = fm.horizontalAdvance("0000000.00") + 6, bottom = fm.height() + 4, title = fm.height() + 2;
    const QRect area(1, 0, width() - axis - 2, height() - bottom);
    if (area.width() < 20 || area.height() < 60) return;
    const int h = area.height();
    const QRect panes[3] = {QRect(area.left(), area.top(), area.width(), h * 3 / 5),
                            QRect(area.left(), area.top() + h * 3 / 5, area.width(), h / 5),
                            QRect(area.left(), area.top() + h * 4 / 5, area.width(), h - h * 4 / 5)};
    const int n = static_cast<int>(s_.bars.size());
    const int shown = std::min(n, area.width() / kStep);
    const int first = n - shown;
    const auto x = [&](int i) { return area.left() + (i - first) * kStep + kStep / 2; };

    for (const QRect& pane : panes) {
      p.setPen(kGrid);
      p.drawRect(pane);
      p.setPen(QPen(kGrid, 1, Qt::DotLine));
      for (int i = 1; i < 4; ++i) {
        const int gy = pane.top() + title + (pane.height() - title) * i / 4;
        p.drawLine(pane.left(), gy, pane.right(), gy);
      }
    }
    if (shown == 0) return;

    // Each pane's range over the bars in view, its axis and its lines.
    const auto plot = [&](const QRect& pane, double lo, double hi, int decimals) {
      if (!(hi > lo)) hi = lo + 1;
      const QRect inner(pane.left(), pane.top() + title, pane.width(), pane.height() - title);
      p.setPen(kLabel);
      for (int i = 0; i <= 4; ++i) {
        const int gy = inner.top() + (inner.height() - 1) * i / 4;
        p.drawText(QRect(area.right() + 3, gy - fm.height() / 2, axis - 3, fm.height()), Qt::AlignLeft,
                   QString::number(hi - (hi - lo) * i / 4, 'f', decimals));
      }
      return [inner, lo, hi](double v) { return inner.bottom() - (inner.height() - 1) * (v - lo) / (hi - lo); };
    };
    const auto polyline = [&](const std::vector<double>& values, const QColor& colour, auto&& y) {
      QPolygonF line;
      for (int i = first; i < n; ++i)
        if (!std::isnan(values[i])) line << QPointF(x(i), y(values[i]));
      p.setPen(colour);
      p.drawPolyline(line);
    };
    const auto values = [&](const QRect& pane, const QStringList& names,
                            const std::vector<const std::vector<double>*>& v, int decimals) {
      int at = pane.left() + 4;
      for (int k = 0; k < names.size(); ++k) {
        const double last = (*v[k])[n - 1];
        const QString text =
            names[k] + ':' + (std::isnan(last) ? QStringLiteral("-") : QString::number(last, 'f', decimals));
        p.setPen(kLines[k]);
        p.drawText(QPoint(at, pane.top() + fm.ascent() + 1), text);
        at += fm.horizontalAdvance(text) + 12;
      }
    };

    // Candles and averages.
    double lo = s_.Price(s_.bars[first].low), hi = s_.Price(s_.bars[first].high);
    for (int i = first; i < n; ++i) {
      lo = std::min(lo, s_.Price(s_.bars[i].low)), hi = std::max(hi, s_.Price(s_.bars[i].high));
      for (const auto& m : s_.ma)
        if (!std::isnan(m[i])) lo = std::min(lo, m[i]), hi = std::max(hi, m[i]);
    }
    const auto py = plot(panes[0], lo, hi, s_.decimals);
    for (int i = first; i < n; ++i) {
      const KLineBar& b = s_.bars[i];
      const bool up = b.close >= b.open;
      const double top = py(s_.Price(std::max(b.open, b.close))), low = py(s_.Price(std::min(b.open, b.close)));
      p.setPen(up ? kUp : kDown);
      p.drawLine(QPointF(x(i), py(s_.Price(b.high))), QPointF(x(i), top));
      p.drawLine(QPointF(x(i), low), QPointF(x(i), py(s_.Price(b.low))));
      // Hollow rising candles, filled falling ones, 5 pixels wide.
      if (up) {
        p.drawRect(QRectF(x(i) - 2, top, 4, std::max(1.0, low - top)));
      } else {
        p.fillRect(QRectF(x(i) - 2, top, 5, std::max(1.0, low - top)), kDown);
      }
    }
    for (int k = 0; k < 4; ++k) polyline(s_.ma[k], kLines[k], py);
    values(panes[0], {"MA5", "MA10", "MA20", "MA60"}, {&s_.ma[0], &s_.ma[1], &s_.ma[2], &s_.ma[3]}, s_.decimals);

    // Volume.
    double most = 1;
    for (int i = first; i < n; ++i) most = std::max<double>(most, s_.bars[i].volume);
    const auto vy = plot(panes[1], 0, most, 0);
    for (int i = first; i < n; ++i) {
      const KLineBar& b = s_.bars[i];
      const double top = vy(b.volume), height = vy(0) - top;
      if (b.close >= b.open) {
        p.setPen(kUp);
        p.drawRect(QRectF(x(i) - 2, top, 4, height));
      } else {
        p.fillRect(QRectF(x(i) - 2, top, 5, height), kDown);
      }
    }
    std::vector<double> volumes(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) volumes[i] = s_.bars[i].volume;
    polyline(s_.mavol[0], kLines[1], vy);
    polyline(s_.mavol[1], kLines[2], vy);
    values(panes[1], {"VOLUME", "MAVOL1", "MAVOL2"}, {&volumes, &s_.mavol[0], &s_.mavol[1]}, 0);

    // MACD.
    lo = 0, hi = 0;
    for (int i = first; i < n; ++i)
      lo = std::min({lo, s_.dif[i], s_.dea[i], s_.macd[i]}), hi = std::max({hi, s_.dif[i], s_.dea[i], s_.macd[i]});
    const auto my = plot(panes[2], lo, hi, s_.decimals);
    for (int i = first; i < n; ++i) {
      p.setPen(s_.macd[i] >= 0 ? kUp : kDown);
      p.drawLine(QPointF(x(i), my(0)), QPointF(x(i), my(s_.macd[i])));
    }
    polyline(s_.dif, kLines[0], my);
    polyline(s_.dea, kLines[1], my);
    values(panes[2], {"DIF", "DEA", "MACD"}, {&s_.dif, &s_.dea, &s_.macd}, s_.decimals + 2);

    // Time axis: the first bar of each month.
    p.setPen(kLabel);
    int lastLabel = -1000;
    for (int i = first; i < n; ++i) {
      const std::uint32_t t = s_.bars[i].time;
      if (i > first && mkt::PackedMonth(t) == mkt::PackedMonth(s_.bars[i - 1].time)) continue;
      if (x(i) - lastLabel < 60) continue;
      lastLabel = x(i);
      p.drawText(QPoint(x(i), area.bottom() + fm.ascent() + 2),
                 QString::asprintf("%04u/%02u", mkt::PackedYear(t), mkt::PackedMonth(t)));
    }
  }

 private:
  static constexpr int kStep = 6;  // pixels a bar: the chart's default zoom (5 wide, 1 apart)
  const Shown& s_;
};

// The five-level quote board: asks 5..1, bids 1..5, then the day's figures.
class QuoteBoard : public QWidget {
 public:
  explicit QuoteBoard(const Shown& s) : s_(s) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    const QFontMetrics fm = p.fontMetrics();
    const int line = fm.height() + 4, w = width();
    const STKREAL& q = s_.Quote();
    const std::uint32_t base = q.prevClose != 0 ? q.prevClose : q.prevSettle;
    int y = 0;
    p.setPen(Qt::yellow);
    p.drawText(QRect(4, y, w - 8, line), Qt::AlignVCenter | Qt::AlignLeft, s_.title);
    y += line;
    p.setPen(kGrid);
    p.drawLine(0, y, w, y);
    const auto level = [&](const QString& label, const PriceLevel& l) {
      p.setPen(kLabel);
      p.drawText(QRect(4, y, w / 3, line), Qt::AlignVCenter | Qt::AlignLeft, label);
      p.setPen(Tone(l.price, base));
      p.drawText(QRect(w / 3, y, w / 3, line), Qt::AlignVCenter | Qt::AlignRight,
                 l.price != 0 ? s_.PriceText(l.price) : QStringLiteral("-"));
      p.setPen(Qt::yellow);
      p.drawText(QRect(2 * w / 3, y, w / 3 - 4, line), Qt::AlignVCenter | Qt::AlignRight,
                 QString::number(static_cast<qint64>(l.volume / s_.unit)));
      y += line;
    };
    static const char* const kAsk[5] = {"卖一", "卖二", "卖三", "卖四", "卖五"};
    static const char* const kBid[5] = {"买一", "买二", "买三", "买四", "买五"};
    // An index has no order book: its board shows the figures alone, as the program's does.
    if (!s_.index) {
      for (int i = 4; i >= 0; --i) level(QString::fromUtf8(kAsk[i]), q.asks[i]);
      p.setPen(kGrid);
      p.drawLine(0, y, w, y);
      for (int i = 0; i < 5; ++i) level(QString::fromUtf8(kBid[i]), q.bids[i]);
      p.setPen(kGrid);
      p.drawLine(0, y, w, y);
    }
    const auto field = [&](int column, const char* label, const QString& value, const QColor& colour) {
      const int x = column * w / 2;
      p.setPen(kLabel);
      p.drawText(QRect(x + 4, y, w / 2, line), Qt::AlignVCenter | Qt::AlignLeft, QString::fromUtf8(label));
      p.setPen(colour);
      p.drawText(QRect(x, y, w / 2 - 4, line), Qt::AlignVCenter | Qt::AlignRight, value);
      if (column == 1) y += line;
    };
    const double change = s_.Price(q.last) - s_.Price(base);
    field(0, "最新", s_.PriceText(q.last), Tone(q.last, base));
    field(1, "开盘", s_.PriceText(q.open), Tone(q.open, base));
    field(0, "涨跌", QString::number(change, 'f', s_.decimals), Tone(q.last, base));
    field(1, "最高", s_.PriceText(q.high), Tone(q.high, base));
    field(0, "幅度", QString::number(base != 0 ? 100 * change / s_.Price(base) : 0, 'f', 2) + '%', Tone(q.last, base));
    field(1, "最低", s_.PriceText(q.low), Tone(q.low, base));
    field(0, "总量", QString::number(static_cast<qint64>(q.volume / s_.unit)), Qt::yellow);
    field(1, "昨收", s_.PriceText(base), kFlat);
    field(0, "现量", QString::number(static_cast<qint64>(q.currentVolume / s_.unit)), Qt::yellow);
    field(1, "金额", QString::number(q.amount / 1e4, 'f', 0), Qt::yellow);
    field(0, "涨停", s_.PriceText(q.limitUp), kUp);
    field(1, "跌停", s_.PriceText(q.limitDown), kDown);
  }

 private:
  const Shown& s_;
};

// The deals, newest at the bottom: time, price, volume.
class DealList : public QWidget {
 public:
  explicit DealList(const Shown& s) : s_(s) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    const QFontMetrics fm = p.fontMetrics();
    const int line = fm.height() + 4, w = width();
    p.setPen(kGrid);
    p.drawLine(0, 0, w, 0);
    const STKREAL& q = s_.Quote();
    const std::uint32_t base = q.prevClose != 0 ? q.prevClose : q.prevSettle;
    const int rows = std::max(0, (height() - 2) / line);
    const int n = static_cast<int>(s_.deals.size());
    int y = 2;
    for (int i = std::max(0, n - rows); i < n; ++i, y += line) {
      const STKTICK& d = s_.deals[i];
      p.setPen(kLabel);
      p.drawText(QRect(4, y, w / 3, line), Qt::AlignVCenter | Qt::AlignLeft,
                 QString::asprintf("%02u:%02u", mkt::PackedHour(d.time), mkt::PackedMinute(d.time)));
      p.setPen(Tone(d.price, base));
      p.drawText(QRect(w / 3, y, w / 3, line), Qt::AlignVCenter | Qt::AlignRight, s_.PriceText(d.price));
      p.setPen(d.direction == 0 ? kUp : d.direction == 1 ? kDown : kFlat);
      p.drawText(QRect(2 * w / 3, y, w / 3 - 4, line), Qt::AlignVCenter | Qt::AlignRight,
                 QString::number(static_cast<qint64>(d.volume / s_.unit)));
    }
  }

 private:
  const Shown& s_;
};

// Receives the real-time client's quote events and the information client's replies.
class Events : public platform::Window {
 public:
  Events() { CreateHandle(platform::WindowParams{}); }
  ~Events() override { DestroyHandle(); }
  long long quotes = 0;
  long long shownQuotes = 0;  // of the shown instrument
  QuoteModel* model = nullptr;
  Shown* shown = nullptr;
  std::vector<QWidget*> views;  // of the shown instrument

  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (msg == UM_REALTIME_EVENT && wParam == kRealEventQuote && lParam != 0) {
      ++quotes;
      const auto* e = reinterpret_cast<const RealEvent*>(lParam);
      const int row = model != nullptr ? model->RowOf(e->instrument.market, e->instrument.index) : -1;
      if (row >= 0) {
        model->Changed(row);
        if (row == 0) {
          ++shownQuotes;
          shown->Apply(e->flags);
          for (QWidget* v : views) v->update();
        }
      }
      return 0;
    }
    if (msg == UM_SERVER_DATA && shown != nullptr && static_cast<std::uint32_t>(lParam) == shown->handle) {
      // A reply for the shown instrument is in the cache: read it again.
      const unsigned type = static_cast<unsigned>(wParam) >> 16;
      if (type == 10) shown->LoadTrend(false);
      if (type == 12) shown->LoadBars(false);
      if (type == 11) shown->LoadDeals(false);
      if (type == 10 || type == 12 || type == 11)
        for (QWidget* v : views) v->update();
      return 0;
    }
    return platform::Window::WndProc(msg, wParam, lParam);
  }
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

  Events events;
  app::InfoSession info(events.Handle());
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
  // Subscribed as the program subscribed them, so both are pushed the same
  // quotes. The program subscribes an instrument of its list and of its status
  // bar once for each: the table lists it once.
  const std::vector<Row> subscribed = ParseList(std::getenv("KALO_LIVE_SUBSCRIPTION"));
  std::vector<Row> rows;
  for (const Row& r : subscribed)
    if (std::none_of(rows.begin(), rows.end(),
                     [&](const Row& o) { return o.market == r.market && o.index == r.index; }))
      rows.push_back(r);
  if (rows.empty()) {
    std::fprintf(stderr, "live anchor: nothing to subscribe\n");
    return 1;
  }
  info.Publish(events.Handle());

  // The page's charts show the list's first instrument (KALO_LIVE_SHOWN, its
  // code); the subscription lists the instruments in another order.
  const char* shownCode = std::getenv("KALO_LIVE_SHOWN");
  const std::string wanted = shownCode != nullptr && *shownCode != 0 ? shownCode : "000001";
  std::size_t at = 0;
  while (at < rows.size() && CodeOf(NameOf(rows[at])) != wanted) ++at;
  if (at == rows.size()) at = 0;
  std::swap(rows[0], rows[at]);
  Shown shown;
  shown.row = rows[0];
  const STKPTR first(static_cast<std::uint8_t>(rows[0].market), 0, static_cast<std::uint16_t>(rows[0].index));
  shown.handle = first.Value();
  shown.cls = std::min<int>(first.cls, std::max(0, shown.Market()->Info().classCount - 1));
  QuoteModel model(rows);
  const STKNAME& name = NameOf(rows[0]);
  shown.code = std::string(CodeOf(name));
  shown.title = QString::fromLatin1(shown.code.c_str()) + ' ' +
                platform::QStringFromGbk(std::string_view(name.name, strnlen(name.name, sizeof name.name)));
  shown.div = name.priceDivisor != 0 ? name.priceDivisor : 1;
  shown.decimals = name.decimals;
  shown.index = shown.Market()->IsIndexInstrument(rows[0].index);
  shown.unit = name.volumeUnit != 0 ? static_cast<float>(name.volumeUnit) : 1.f;
  // What the cache holds now; the service is asked for the rest.
  shown.LoadTrend(true);
  shown.LoadBars(true);
  shown.LoadDeals(true);

  TRealDataClnt live(events.Handle());
  const char user[16] = "demo";
  if (!live.ConnectAndLogin(user)) {
    std::fprintf(stderr, "live anchor: real-time login failed: %s\n", live.ErrorText());
    return 1;
  }
  auto list = std::make_unique<EArray<STKMS>>(static_cast<int>(subscribed.size()));
  for (const Row& r : subscribed)
    list->Add(STKMS{static_cast<std::uint8_t>(r.market), static_cast<std::uint16_t>(r.index)});
  live.SubscribeQuotes(list, static_cast<int>(subscribed.size()), 1);

  // The default page's panes at their places on a 1920x1080 screen: the
  // list, the trend and its side board above; the K-line and its side board
  // below, beside the company page (left blank: nothing there changes with a
  // quote); the trading panel's place at the bottom (blank too).
  QMainWindow window;
  auto* rowsSplit = new QSplitter(Qt::Vertical, &window);
  auto* top = new QSplitter(Qt::Horizontal, rowsSplit);
  auto* bottom = new QSplitter(Qt::Horizontal, rowsSplit);
  rowsSplit->addWidget(top);
  rowsSplit->addWidget(bottom);
  rowsSplit->addWidget(new QWidget(rowsSplit));
  auto* table = new QTableView(top);
  table->setModel(&model);
  table->verticalHeader()->setDefaultSectionSize(20);
  auto* trend = new TrendChart(shown);
  top->addWidget(table);
  top->addWidget(trend);
  const int line = QFontMetrics(QApplication::font()).height() + 4;
  const int boardHeight = line * ((shown.index ? 0 : 10) + 7) + 4;
  std::vector<QWidget*> views = {trend};
  const auto sideBoard = [&](QSplitter* parent) {
    auto* side = new QSplitter(Qt::Vertical, parent);
    auto* board = new QuoteBoard(shown);
    auto* deals = new DealList(shown);
    side->addWidget(board);
    side->addWidget(deals);
    side->setSizes({boardHeight, 400 - boardHeight});
    parent->addWidget(side);
    views.push_back(board);
    views.push_back(deals);
  };
  sideBoard(top);
  auto* kline = new KLineChart(shown);
  bottom->addWidget(kline);
  views.push_back(kline);
  sideBoard(bottom);
  bottom->addWidget(new QWidget(bottom));
  top->setSizes({850, 770, 265});
  bottom->setSizes({585, 265, 1035});
  rowsSplit->setSizes({390, 375, 225});
  window.setCentralWidget(rowsSplit);
  window.resize(1920, 1080);
  window.showMaximized();

  events.model = &model;
  events.shown = &shown;
  events.views = views;

  const char* report = std::getenv("KALO_LIVE_REPORT");
  QTimer second;
  QObject::connect(&second, &QTimer::timeout, [&] {
    // The program's main window sends its heartbeat from its one-second timer too.
    if (live.IsOpen() && live.HeartbeatDue(GetTickCount())) live.SendHeartbeat();
    if (report == nullptr) return;
    // Written aside and renamed, so the script never reads half a report.
    const std::string aside = std::string(report) + ".new";
    if (FILE* f = std::fopen(aside.c_str(), "w")) {
      std::fprintf(f, "quotes %lld\nshown %lld\nopen %d\ntrend %zu\nslot %d\nbars %zu\ndeals %zu\n", events.quotes,
                   events.shownQuotes, live.IsOpen() ? 1 : 0, shown.minutes.size(), shown.lastSlot, shown.bars.size(),
                   shown.deals.size());
      std::fclose(f);
      std::rename(aside.c_str(), report);
    }
  });
  second.start(1000);
  return backend.Run();
}
