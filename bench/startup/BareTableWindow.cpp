// The anchor of the start-up measure: a bare Qt program that opens one window
// with one table (a QTableView over a model of 5,000 rows of 16 numbers, as
// big as the quote list's block) and ends at the end of the table's first
// paint, writing "first_paint_ms N" (from KALO_LAUNCH_NS) to KALO_PROBE_REPORT.
#include <QAbstractTableModel>
#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QTableView>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

class Numbers : public QAbstractTableModel {
 public:
  int rowCount(const QModelIndex& = QModelIndex()) const override { return 5000; }
  int columnCount(const QModelIndex& = QModelIndex()) const override { return 16; }
  QVariant data(const QModelIndex& index, int role) const override {
    if (role != Qt::DisplayRole) return {};
    return QString::number(3000 + index.row() * 0.25 + index.column(), 'f', 2);
  }
};

class FirstPaint : public QObject {
 public:
  FirstPaint(QObject* parent, std::string report, long long launch)
      : QObject(parent), report_(std::move(report)), launch_(launch) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!done_ && event->type() == QEvent::Paint && qobject_cast<QTableView*>(watched->parent()) != nullptr) {
      done_ = true;  // the paint below passes through here again
      QCoreApplication::sendEvent(watched, event);
      const long long now =
          std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
              .count();
      if (FILE* f = std::fopen(report_.c_str(), "w")) {
        std::fprintf(f, "first_paint_ms %.1f\n", static_cast<double>(now - launch_) / 1e6);
        std::fclose(f);
      }
      std::_Exit(0);
    }
    return false;
  }

 private:
  std::string report_;
  long long launch_;
  bool done_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const char* report = std::getenv("KALO_PROBE_REPORT");
  const char* launch = std::getenv("KALO_LAUNCH_NS");
  if (report != nullptr && launch != nullptr) app.installEventFilter(new FirstPaint(&app, report, std::atoll(launch)));
  Numbers model;
  QMainWindow window;
  auto* table = new QTableView(&window);
  table->setModel(&model);
  window.setCentralWidget(table);
  window.resize(1920, 1080);
  window.show();
  return app.exec();
}
