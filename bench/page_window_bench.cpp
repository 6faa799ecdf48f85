// The page window with 16 stand-in panes (a 4 x 4 grid): opening its page
// file, saving it in place, and one step of a split-line drag with the XOR
// line on the overlay. Anchors in the same run: the same work on the
// windowless tree and page file alone.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "PageHostStandIn.h"
#include "market/UtilSettings.h"
#include "pages/PageFile.h"
#include "pages/PageHost.h"
#include "pages/TMultiViewChild.h"
#include "pages/TMultiViewMain.h"
#include "pages/TTranspWnd.h"
#include "platform/painting/GdiWindowDcs.h"
#include "platform/qt/QtApplication.h"
#include "platform/windows/MouseState.h"
#include "platform/windows/TestDriver.h"
#include "platform/windows/WinApi.h"

namespace {

using benchpages::NoTables;

class BenchHost : public PageHost {
 public:
  HWND MainWindow() const override { return main; }
  PageResolver& Resolver() override { return tables; }
  bool AskPageRecord(std::string* name, std::string* path) override {
    *name = "Grid";
    *path = file;
    return true;
  }
  HWND main = 0;
  NoTables tables;
  std::string file;
};

class StandInView : public TMultiViewChild {
 public:
  explicit StandInView(const ViewBuildArgs& a) : TMultiViewChild(a.page, a.data, a.history, a.node) {
    if (a.request != nullptr) std::memcpy(static_cast<void*>(&m_Attr), a.request, sizeof(m_Attr));
  }
};

// A shown main window holding a page of 16 quote-list stand-ins, saved once.
struct Fixture {
  Fixture() {
    platform::UseGdiWindowDcs();
    folder = std::filesystem::temp_directory_path() / "kalo-bench-page-window";
    std::filesystem::create_directories(folder);
    Settings().userFolder = folder.string() + "/";
    host.file = (folder / "vxpage1.ppg").string();
    main.resize(1600, 1000);
    main.show();
    host.main = main.Handle();
    factory.Register(VIEW_REPORT, [](const ViewBuildArgs& a) { return new StandInView(a); });
    page = std::make_unique<TMultiViewMain>(&host, &main, kPageNewEmpty, "", &factory);
    for (int round = 0; round < 4; ++round) {
      VIEW_ATTR_13 list{};
      list.kind = VIEW_REPORT;
      for (TMultiViewChild* v : page->Views()) page->SplitPane(v, round % 2 == 1, &list);
    }
    driver.ProcessPending();
    page->SavePage(1);
  }
  ~Fixture() {
    page.reset();
    TTranspWnd::Release();
    driver.ProcessPending();
    std::filesystem::remove_all(folder);
  }
  struct QtFirst {
    QtFirst() { platform::EnsureQtApplication(); }
  } qt;  // before any widget member
  platform::TestDriver driver;
  std::filesystem::path folder;
  BenchHost host;
  platform::TForm main;
  ViewFactory factory;
  std::unique_ptr<TMultiViewMain> page;
};

void BM_PageWindowOpen16(benchmark::State& state) {
  Fixture f;
  for (auto _ : state) {
    f.page->OpenPage(f.host.file, 1);
    f.driver.ProcessPending();  // first showing, attaching and painting of every pane
  }
  state.counters["panes"] = static_cast<double>(f.page->Views().size());
}
BENCHMARK(BM_PageWindowOpen16)->Unit(benchmark::kMillisecond);

void BM_AnchorReadPage16(benchmark::State& state) {
  Fixture f;
  for (auto _ : state) {
    PageContent content;
    benchmark::DoNotOptimize(ReadPageFile(f.host.file, f.host.tables, &content));
  }
}
BENCHMARK(BM_AnchorReadPage16)->Unit(benchmark::kMillisecond);

void BM_PageWindowSave16(benchmark::State& state) {
  Fixture f;
  for (auto _ : state) benchmark::DoNotOptimize(f.page->SavePage(0));
}
BENCHMARK(BM_PageWindowSave16)->Unit(benchmark::kMillisecond);

void BM_AnchorWritePage16(benchmark::State& state) {
  Fixture f;
  for (auto _ : state)
    benchmark::DoNotOptimize(WritePageFile(f.host.file, "", f.page->Tree().TopNode(), nullptr, f.host.tables, false));
}
BENCHMARK(BM_AnchorWritePage16)->Unit(benchmark::kMillisecond);

// One mouse move of a drag of the top split line: node rectangles, the old
// line erased and the new one drawn on the overlay; no pane moves.
void BM_PageWindowDragStep16(benchmark::State& state) {
  Fixture f;
  const PaneNode* first = f.page->Tree().TopNode()->first;
  const bool vertical = first->kind == kPaneLeft;
  const int line = vertical ? first->left + first->width - 1 : first->top + first->height - 1;
  const HWND h = f.page->Handle();
  auto route = [&](UINT msg, WPARAM keys, int at) {
    platform::MouseState::Instance().Route(h, msg, keys, vertical ? at : 400, vertical ? 300 : at);
    f.driver.ProcessPending();
  };
  route(WM_LBUTTONDOWN, MK_LBUTTON, line);
  int step = 0;
  for (auto _ : state) route(WM_MOUSEMOVE, MK_LBUTTON, line + ((step++ & 1) ? 0 : 1));
  route(WM_LBUTTONUP, 0, line);
}
BENCHMARK(BM_PageWindowDragStep16)->Unit(benchmark::kMicrosecond);

// Anchor: the same routed move with no drag going on (hit test and cursor only).
void BM_AnchorRoutedMove16(benchmark::State& state) {
  Fixture f;
  const HWND h = f.page->Handle();
  int step = 0;
  for (auto _ : state) {
    platform::MouseState::Instance().Route(h, WM_MOUSEMOVE, 0, 200 + (step++ & 1), 300);
    f.driver.ProcessPending();
  }
}
BENCHMARK(BM_AnchorRoutedMove16)->Unit(benchmark::kMicrosecond);

}  // namespace
