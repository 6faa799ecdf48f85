// The quote list: a full repaint of a 1920x1080 list of a 5,000-instrument
// block, pushed quotes through the main window's hub into the list with its
// row repaints, and a sort of 5,000 rows by a numeric column. Anchors, in the
// same run: a QTableView over a QAbstractTableModel showing the same rows,
// columns and colours (repainted whole, and one row per quote), and std::sort
// of the same values.
#include <benchmark/benchmark.h>

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QImage>
#include <QTableView>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "MarketFixtures.h"
#include "PageHostStandIn.h"
#include "TempInstallTree.h"
#include "app/TMFrame.h"
#include "app/support/IdleParts.h"
#include "market/LiveQuotes.h"
#include "market/TBlockGroup.h"
#include "market/TDataIO.h"
#include "market/TMarketData.h"
#include "market/UtilSettings.h"
#include "net/TRealDataClnt.h"
#include "pages/PageFile.h"
#include "pages/PageHost.h"
#include "pages/TMultiViewMain.h"
#include "platform/qt/QtApplication.h"
#include "platform/text/GbkCodec.h"
#include "platform/windows/MessageLoop.h"
#include "platform/windows/TForm.h"
#include "quotes/CellFormat.h"
#include "quotes/PinyinMatch.h"
#include "quotes/QuoteFields.h"
#include "quotes/QuoteViewHost.h"
#include "quotes/ReportGrid.h"
#include "quotes/RowSorts.h"
#include "quotes/TReport.h"

namespace {

constexpr int kInstruments = 5000;
constexpr int kWidth = 1920, kHeight = 1080;

COLORREF ColourOf(int slot) { return Settings().colors[slot]; }
QColor Q(COLORREF c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

using Host = benchpages::PageHostStandIn;

class ListHost : public QuoteViewHost {
 public:
  TBlockGroup* Blocks() override { return blocks.get(); }
  HWND MainWindow() override { return main; }
  bool HasMarketRight(int, int) override { return true; }
  std::unique_ptr<TBlockGroup> blocks;
  HWND main = 0;
};

// The main window's view of the page: the one quote list.
class ListView : public apptest::IdleView {
 public:
  int Kind() const override { return VIEW_REPORT; }
  void HandleCommand(int code, const STKPTR& s, std::uint32_t a, std::uint32_t b) override {
    if (report != nullptr) report->HandleCommand(code, s, static_cast<int>(a), b);
  }
  TReport* report = nullptr;
};

class OnePage : public apptest::IdlePage {
 public:
  explicit OnePage(ListView* v) : view_(v) {}
  std::string PagePath() const override { return "bench"; }
  int ViewCount() const override { return 1; }
  app::PageView* ViewAt(int) const override { return view_; }

 private:
  ListView* view_;
};

// The same rows and columns for the anchor: text and colours as the list
// shows them, from the same records.
class QuoteModel : public QAbstractTableModel {
 public:
  QuoteModel(std::vector<int> ids, int rows) : ids_(std::move(ids)) {
    for (int i = 0; i < rows; ++i) order.push_back(i);
  }
  int rowCount(const QModelIndex& = QModelIndex()) const override { return static_cast<int>(order.size()); }
  int columnCount(const QModelIndex& = QModelIndex()) const override { return static_cast<int>(ids_.size()); }
  QVariant data(const QModelIndex& index, int role) const override {
    const STKPTR s(0, 0, static_cast<std::uint16_t>(order[static_cast<std::size_t>(index.row())]));
    const int id = ids_[static_cast<std::size_t>(index.column())];
    if (role == Qt::BackgroundRole) return Q(ColourOf(index.row() % 2 == 0 ? 16 : 62));
    if (role != Qt::DisplayRole && role != Qt::ForegroundRole) return {};
    CellContext ctx;
    ctx.gridRow = index.row() + 1;
    const CellLook look = FormatCell(id, s, ctx);
    if (role == Qt::ForegroundRole) return Q(ColourOf(look.textKey - 1));
    return QString::fromStdString(platform::GbkToUtf8(look.text));
  }
  QVariant headerData(int section, Qt::Orientation o, int role) const override {
    if (o != Qt::Horizontal || role != Qt::DisplayRole) return {};
    return QString::number(ids_[static_cast<std::size_t>(section)]);
  }
  void Changed(int row) { emit dataChanged(index(row, 0), index(row, columnCount() - 1)); }
  // A header click as a plain Qt list sorts: the row order by code, then the views told.
  void SortByCode(bool ascending) {
    emit layoutAboutToBeChanged();
    const STKNAME* names = TDataIO::Market(0)->Names();
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
      const int c = std::memcmp(names[a].code, names[b].code, sizeof names[a].code);
      return ascending ? c < 0 : c > 0;
    });
    emit layoutChanged();
  }

  std::vector<int> order;  // model row -> instrument

 private:
  std::vector<int> ids_;
};

struct QuoteListBench {
  explicit QuoteListBench(int instruments) : instruments(instruments) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    platform::EnsureQtApplication();
    Settings() = UtilSettings{};
    Settings().userFolder = tree.path("user") + "/";
    for (int i = 0; i < kColorSlots; ++i) Settings().colors[i] = RGB((i * 37) % 256, (i * 91) % 256, (i * 53) % 256);
    Settings().colors[16] = RGB(0, 0, 0);
    Settings().colors[62] = RGB(24, 24, 24);
    for (int i = 0; i < kFontSlots; ++i) {
      Settings().fonts[i].size = 14;
      const std::string face = platform::GBK("宋体");
      std::memcpy(Settings().fonts[i].face, face.data(), face.size());
    }
    std::vector<fixtures::NameDesc> names;
    for (int i = 0; i < instruments; ++i) {
      char code[8];
      std::snprintf(code, sizeof code, "c%04d", i % 10000);
      names.push_back({0, 0, code, code, 1, 1, 0, i});
    }
    fixtures::MarketDesc market{0, 2, "F", "f", "ff", 8, instruments + 8, {fixtures::ClassDesc{}}};
    fixtures::WriteMkinfo(tree.path("cfg/mkinfo.cfg"), {market});
    fixtures::WriteNameTable(tree.path("data/f/nametbl.ff"), names);
    TDataIO::InitMarkets(true, 0);
    STKREAL* q = TDataIO::Market(0)->Quotes();
    for (int i = 0; i < instruments; ++i) {
      q[i].prevSettle = 10000;
      q[i].last = 9900 + static_cast<std::uint32_t>(i % 200);
      q[i].open = q[i].high = q[i].low = q[i].last;
      q[i].volume = static_cast<float>(1000 + i);
      q[i].amount = static_cast<float>(5000 + i);
      q[i].bids[0] = {q[i].last - 1, 3};
      q[i].asks[0] = {q[i].last + 1, 4};
    }
    list.blocks = std::make_unique<TBlockGroup>();

    app::FrameParts parts;
    parts.loadIndexStores = [] {};
    parts.pageWindow = [this] { return std::make_unique<OnePage>(&view); };
    frame = std::make_unique<app::TMFrame>(std::move(parts));
    frame->FormShow();
    list.main = frame->Handle();
    host.main = frame->Handle();
    SetQuoteHost(&list);

    window = std::make_unique<platform::TForm>();
    window->resize(kWidth, kHeight + 22);
    window->show();
    factory.Register(VIEW_REPORT, [](const ViewBuildArgs& a) { return new TReport(a); });
    page = std::make_unique<TMultiViewMain>(&host, window.get(), kPageNewEmpty, "", &factory);
    platform::ProcessPending();
    TMultiViewChild* blank = page->Views()[0];
    blank->m_pData->blockCount = 1;
    blank->m_pData->blocks[0] = 0;
    blank->m_pData->currentBlock = 0;
    VIEW_ATTR_13 request{};
    InitViewAttributes(VIEW_REPORT, &request, host.tables);
    page->SwitchPaneView(blank->node, &request, 1, false);
    platform::ProcessPending();
    report = dynamic_cast<TReport*>(page->Views()[0]);
    view.report = report;

    std::vector<int> ids;
    for (uint32_t c = 0; c < report->m_Attr.columnCount; ++c) ids.push_back(report->m_Attr.columns[c]);
    model = std::make_unique<QuoteModel>(ids, instruments);
    table = std::make_unique<QTableView>();
    table->setModel(model.get());
    table->verticalHeader()->hide();
    table->verticalHeader()->setDefaultSectionSize(report->Model().DefaultRowHeight());
    for (int c = 0; c < static_cast<int>(ids.size()); ++c) table->setColumnWidth(c, report->Model().ColWidth(c));
    table->resize(kWidth, kHeight);
    table->show();
    tableImage = QImage(kWidth, kHeight, QImage::Format_RGB32);
  }
  ~QuoteListBench() {
    page.reset();
    window.reset();
    frame.reset();
    SetQuoteHost(nullptr);
    TDataIO::DeleteMarkets();
  }

  int instruments;
  fixtures::TempInstallTree tree;
  ListHost list;
  Host host;
  ListView view;
  std::unique_ptr<app::TMFrame> frame;
  std::unique_ptr<platform::TForm> window;
  ViewFactory factory;
  std::unique_ptr<TMultiViewMain> page;
  TReport* report = nullptr;
  std::unique_ptr<QuoteModel> model;
  std::unique_ptr<QTableView> table;
  QImage tableImage;
};

// One list at a time: the markets are the program's own. Each benchmark of
// the list closes the one shown and starts from a list of its own, as a
// trader's first look at the block shows it: a sort, a scroll or dirty rows
// left by the benchmark before would change which rows a quote repaints, and
// the figure would depend on the order the benchmarks ran in. The list ends
// at exit before the statics its making created (Qt's among them): the
// handler is registered after each list is made.
QuoteListBench* shownList = nullptr;

QuoteListBench& FreshList(int instruments = kInstruments) {
  delete shownList;
  shownList = new QuoteListBench(instruments);
  std::atexit([] {
    delete shownList;
    shownList = nullptr;
  });
  return *shownList;
}

void BM_QuoteListFullRepaint(benchmark::State& state) {
  QuoteListBench& b = FreshList();
  for (auto _ : state) b.report->GridControl().PaintImage();
  state.counters["rows_shown"] = b.report->Model().VisibleRowCount();
  state.counters["columns"] = b.report->Model().ColCount();
}
BENCHMARK(BM_QuoteListFullRepaint)->Unit(benchmark::kMicrosecond);

void BM_TableViewFullRepaint(benchmark::State& state) {
  QuoteListBench& b = FreshList();
  for (auto _ : state) b.table->viewport()->render(&b.tableImage);
}
BENCHMARK(BM_TableViewFullRepaint)->Unit(benchmark::kMicrosecond);

// 1,000 quotes a run, three in four on rows in view, the rest below; the
// list's 100 ms tick (which repaints the rows quoted since the last one)
// after every 50 quotes, as at 500 quotes a second.
void BM_PushedQuotesThroughTheHub(benchmark::State& state) {
  QuoteListBench& b = FreshList();
  STKREAL* q = TDataIO::Market(0)->Quotes();
  const HWND main = b.frame->Handle();
  const HWND list = b.report->Handle();
  const int shown = b.report->Model().VisibleRowCount();
  RealEvent e{};
  for (auto _ : state) {
    for (int i = 0; i < 1000; ++i) {
      const int row = i % 4 == 3 ? shown + 100 + i : i % shown;
      q[row].last += (i & 1) ? 1 : -1;
      e = RealEvent{STKPTR(0, 0, static_cast<std::uint16_t>(row)), 0x01};
      SendMessage(main, UM_REALTIME_EVENT, kRealEventQuote, reinterpret_cast<LPARAM>(&e));
      if (i % 50 == 49) SendMessage(list, WM_TIMER, 1, 0);
    }
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_PushedQuotesThroughTheHub)->Unit(benchmark::kMillisecond);

void BM_TableViewRowUpdates(benchmark::State& state) {
  QuoteListBench& b = FreshList();
  STKREAL* q = TDataIO::Market(0)->Quotes();
  const int shown = b.report->Model().VisibleRowCount();
  for (auto _ : state) {
    for (int i = 0; i < 1000; ++i) {
      const int row = i % 4 == 3 ? shown + 100 + i : i % shown;
      q[row].last += (i & 1) ? 1 : -1;
      b.model->Changed(row);
      if (i % 4 != 3) {
        const QRect r = b.table->visualRect(b.model->index(row, 0));
        const QRegion line(0, r.top(), kWidth, r.height());
        b.table->viewport()->render(&b.tableImage, QPoint(0, r.top()), line);
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_TableViewRowUpdates)->Unit(benchmark::kMillisecond);

// A double click on the 名称 header, each run the other direction (a list
// sorted one way is the reverse of the next): the list's local sort of a
// block of 5,000 rows and of 7,168 (the block limit) and its repaint. Anchor:
// the same in a QTableView, measured next to it at each size.
void BM_HeaderSortByName(benchmark::State& state) {
  QuoteListBench& b = FreshList(static_cast<int>(state.range(0)));
  int column = -1;
  for (uint32_t c = 0; c < b.report->m_Attr.columnCount; ++c)
    if (b.report->m_Attr.columns[c] == 1) column = static_cast<int>(c);
  if (column < 0) {
    state.SkipWithError("no name column");
    return;
  }
  const RECT header = b.report->Model().CellRect(column, 0);
  for (auto _ : state) {
    b.report->DrawGrid1DblClick((header.left + header.right) / 2, (header.top + header.bottom) / 2);
    b.report->GridControl().PaintImage();
  }
  if (b.report->m_Attr.sortColumn != 1) state.SkipWithError("the click did not sort by name");
}
void BM_TableViewHeaderSort(benchmark::State& state) {
  QuoteListBench& b = FreshList(static_cast<int>(state.range(0)));
  bool ascending = false;
  for (auto _ : state) {
    b.model->SortByCode(ascending);
    ascending = !ascending;
    b.table->viewport()->render(&b.tableImage);
  }
}
BENCHMARK(BM_HeaderSortByName)->Arg(kInstruments)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TableViewHeaderSort)->Arg(kInstruments)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HeaderSortByName)->Arg(7168)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TableViewHeaderSort)->Arg(7168)->Unit(benchmark::kMillisecond);

struct SortInput {
  SortInput() {
    unsigned seed = 12345;
    for (int i = 0; i < kInstruments; ++i) {
      seed = seed * 1103515245 + 12345;
      rows.push_back(ReportRow{0, 0, static_cast<std::uint16_t>(i), static_cast<std::uint16_t>(i), 0, 0});
      values.push_back(static_cast<double>((seed >> 8) % 100000) / 100.0);
    }
  }
  std::vector<ReportRow> rows;
  std::vector<double> values;
};

void BM_SortRowsByValue5000(benchmark::State& state) {
  static const SortInput in;
  std::vector<ReportRow> rows;
  std::vector<double> values;
  for (auto _ : state) {
    rows = in.rows;
    values = in.values;
    SortRowsByValue(rows.data(), values.data(), kInstruments, 1);
    benchmark::DoNotOptimize(rows.data());
  }
}
BENCHMARK(BM_SortRowsByValue5000)->Unit(benchmark::kMicrosecond);

void BM_StdSort5000(benchmark::State& state) {
  static const SortInput in;
  std::vector<std::pair<double, ReportRow>> pairs(kInstruments);
  for (auto _ : state) {
    for (int i = 0; i < kInstruments; ++i)
      pairs[static_cast<std::size_t>(i)] = {in.values[static_cast<std::size_t>(i)],
                                            in.rows[static_cast<std::size_t>(i)]};
    std::sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    benchmark::DoNotOptimize(pairs.data());
  }
}
BENCHMARK(BM_StdSort5000)->Unit(benchmark::kMicrosecond);

// The block editor's search as the user types: 5,000 names and codes of a
// market, each typed key filtering them all by code prefix, name prefix or
// pinyin initials. Anchor: the same filter in plain Qt over QStrings (code
// and name prefixes, case-insensitive), which knows no pinyin.
struct SearchInput {
  std::vector<std::string> codes, names;
  std::vector<QString> qcodes, qnames;
  SearchInput() {
    // First-level characters spread over the letters' ranges, and digits.
    for (int i = 0; i < kInstruments; ++i) {
      std::string name;
      for (int k = 0; k < 3; ++k) {
        const int code = 0xB0A1 + ((i * 7919 + k * 104729) % (0xD7F9 - 0xB0A1));
        const int lead = code >> 8, trail = std::clamp(code & 0xFF, 0xA1, 0xFE);
        name += static_cast<char>(lead);
        name += static_cast<char>(trail);
      }
      name += std::to_string(2300 + i % 12);
      char code[16];
      std::snprintf(code, sizeof code, "%c%c%04d", 'a' + i % 26, 'a' + (i / 26) % 26, i % 10000);
      codes.push_back(code);
      names.push_back(name);
      qcodes.push_back(QString::fromLatin1(code));
      qnames.push_back(QString::fromStdString(platform::GbkToUtf8(name)));
    }
  }
};

void BM_PinyinSearch5000PerKey(benchmark::State& state) {
  static const SearchInput in;
  static const PinyinTable table;
  const char* typed[] = {"H", "HT", "HT2", "D", "DD", "A"};
  std::size_t k = 0, found = 0;
  for (auto _ : state) {
    const std::string_view t = typed[k++ % std::size(typed)];
    for (int i = 0; i < kInstruments; ++i)
      found += CandidateMatches(in.codes[static_cast<std::size_t>(i)], in.names[static_cast<std::size_t>(i)], t, table);
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_PinyinSearch5000PerKey)->Unit(benchmark::kMicrosecond);

void BM_QtPrefixFilter5000PerKey(benchmark::State& state) {
  static const SearchInput in;
  const QString typed[] = {"H", "HT", "HT2", "D", "DD", "A"};
  std::size_t k = 0, found = 0;
  for (auto _ : state) {
    const QString& t = typed[k++ % std::size(typed)];
    for (int i = 0; i < kInstruments; ++i)
      found += in.qcodes[static_cast<std::size_t>(i)].startsWith(t, Qt::CaseInsensitive) ||
               in.qnames[static_cast<std::size_t>(i)].startsWith(t);
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_QtPrefixFilter5000PerKey)->Unit(benchmark::kMicrosecond);

}  // namespace
