// Built into the program beside its own main(): measures the time from the
// launch (KALO_LAUNCH_NS, CLOCK_REALTIME nanoseconds, taken by the script just
// before it starts the program) to the first paint of the quote list, with
// live quotes when KALO_PROBE_MODE is "online". It presses 联机 (or the
// offline label, and answers the box that says no live data will show) as
// soon as the login dialog takes it, writes "first_paint_ms N"
// to KALO_PROBE_REPORT and ends the process at once: what follows the first
// paint is not measured. In mode "live" (bench/live/live.sh) it only presses
// 联机, then takes itself out of the event path and lets the program run.
// Mode "soak" (live.sh soak) does the same, then, as a trader would, has the
// quote list fill the page (its pane's zoom button) on the first futures
// block, and writes the rows the list shows (code and 最新 as painted) to
// KALO_PROBE_DUMP whenever the file KALO_PROBE_DUMP.request appears.
#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/login/TClientRight.h"
#include "market/LiveQuotes.h"
#include "market/TBlockGroup.h"
#include "platform/text/GbkCodec.h"
#include "quotes/CellFormat.h"
#include "quotes/QuoteViewHost.h"
#include "quotes/ReportGrid.h"
#include "quotes/TReport.h"

namespace {

long long NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

class StartupProbe : public QObject {
 public:
  StartupProbe(QObject* parent, std::string report, bool online, bool live, long long launch)
      : QObject(parent), report_(std::move(report)), online_(online || live), live_(live), launch_(launch) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show && !pressed_) {
      if (auto* dialog = dynamic_cast<app::TClientRight*>(watched)) {
        pressed_ = true;
        // As soon as the dialog takes the press (its buttons are enabled
        // after it has read its servers): tried every 5 ms until it answers.
        auto* timer = new QTimer(dialog);
        QObject::connect(timer, &QTimer::timeout, dialog, [this, dialog, timer] {
          if (!dialog->isVisible() || (online_ && dialog->Connecting())) {
            timer->stop();
            if (live_) QCoreApplication::instance()->removeEventFilter(this);
            return;
          }
          Press(online_ ? dialog->Image4 : dialog->LabelOffline);
        });
        timer->start(5);
      }
    }
    // Offline, the program says that no live data will show: answered at once.
    if (event->type() == QEvent::Show && !online_) {
      if (auto* box = qobject_cast<QMessageBox*>(watched)) QTimer::singleShot(0, box, [box] { box->accept(); });
    }
    if (event->type() == QEvent::Paint && !live_) {
      auto* widget = qobject_cast<QWidget*>(watched);
      if (!done_ && widget != nullptr && dynamic_cast<ReportGrid*>(widget->parentWidget()) != nullptr &&
          (!online_ || RealEvents().NextIndex() > 0)) {
        // The paint itself is part of the time: measured once it is done.
        done_ = true;  // the paint below passes through here again
        QCoreApplication::sendEvent(watched, event);
        Done();
      }
    }
    return false;
  }

 private:
  static void Press(QWidget* target) {
    const QPointF at = QRectF(target->rect()).center();
    QMouseEvent press(QEvent::MouseButtonPress, at, target->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, target->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(target, &press);
    QCoreApplication::sendEvent(target, &release);
  }

  void Done() {
    const double ms = static_cast<double>(NowNs() - launch_) / 1e6;
    if (FILE* f = std::fopen(report_.c_str(), "w")) {
      std::fprintf(f, "first_paint_ms %.1f\n", ms);
      std::fclose(f);
    }
    std::_Exit(0);
  }

  std::string report_;
  bool online_;
  bool live_;
  long long launch_;
  bool done_ = false;
  bool pressed_ = false;
};

// The soak's quote list: zoomed to the page on the first futures block, and
// its shown rows written out on request.
class SoakList : public QObject {
 public:
  SoakList(QObject* parent, std::string dump) : QObject(parent), dump_(std::move(dump)) {
    auto* timer = new QTimer(this);
    QObject::connect(timer, &QTimer::timeout, this, [this] { Step(); });
    timer->start(1000);
  }

 private:
  static TReport* FindList() {
    for (QWidget* w : QApplication::allWidgets())
      if (auto* report = dynamic_cast<TReport*>(w); report != nullptr && report->isVisible()) return report;
    return nullptr;
  }

  void Step() {
    TReport* list = FindList();
    if (list == nullptr) return;
    if (!placed_) {
      TBlockGroup* blocks = QuoteHost().Blocks();
      const BlockRecord* futures =
          blocks != nullptr ? blocks->FindBlockByName(platform::GBK("上海期货").c_str()) : nullptr;
      if (futures == nullptr) return;
      if (!list->m_bMaximized) list->NMVCZoomClick();
      list->ShowBlockTab(futures->id, false);
      placed_ = true;
      return;
    }
    const QString request = QString::fromStdString(dump_ + ".request");
    if (!QFile::exists(request)) return;
    QFile::remove(request);
    // The rows the grid shows: from its top row, as many as fit.
    const std::vector<STKPTR> rows = list->Rows();
    const int top = list->Model().TopRow() - 1;  // grid row 0 is the header
    const int shown = list->Model().VisibleRowCount();
    const std::string part = dump_ + ".part";
    if (FILE* f = std::fopen(part.c_str(), "w")) {
      CellContext context;
      for (int i = top; i < top + shown && i < static_cast<int>(rows.size()); ++i) {
        context.gridRow = i + 1;
        std::fprintf(f, "%s %s\n", FormatCell(9, rows[i], context).text.c_str(),
                     FormatCell(6, rows[i], context).text.c_str());
      }
      std::fclose(f);
      std::rename(part.c_str(), dump_.c_str());
    }
  }

  std::string dump_;
  bool placed_ = false;
};

void StartProbe() {
  const char* report = std::getenv("KALO_PROBE_REPORT");
  const char* launch = std::getenv("KALO_LAUNCH_NS");
  if (report == nullptr || launch == nullptr) return;
  const char* mode = std::getenv("KALO_PROBE_MODE");
  const bool online = mode != nullptr && std::string(mode) == "online";
  const bool soak = mode != nullptr && std::string(mode) == "soak";
  const bool live = soak || (mode != nullptr && std::string(mode) == "live");
  if (const char* dump = std::getenv("KALO_PROBE_DUMP"); soak && dump != nullptr)
    new SoakList(QCoreApplication::instance(), dump);
  auto* probe = new StartupProbe(QCoreApplication::instance(), report, online, live, std::atoll(launch));
  QCoreApplication::instance()->installEventFilter(probe);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(StartProbe)
