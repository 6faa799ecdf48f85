// Page files and the split tree: a 16-pane page of stand-in views.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "PageHostStandIn.h"
#include "pages/PageFile.h"
#include "pages/PaneTree.h"

namespace {

using benchpages::NoTables;

// The placing, showing and destroying callbacks do nothing, so the benchmarks measure the tree and
// the page file without any window work.
class StandInHost : public PaneHost {
 public:
  PaneView* MakeBlankPane() override {
    // The host owns the panes while the tree uses plain pointers. Holding each in a unique_ptr
    // keeps its address fixed when the vector grows, and a pane lives until the host is destroyed.
    panes.push_back(std::make_unique<PaneView>());
    return panes.back().get();
  }
  void PlacePane(PaneView*, int, int, int, int) override {}
  void ShowPane(PaneView*, bool) override {}
  void DestroyPane(PaneView*) override {}
  void ActiveChanged(PaneView*, PaneView*) override {}
  void MaximisedChanged(PaneView*, bool) override {}
  std::vector<std::unique_ptr<PaneView>> panes;
};

// 16 panes: a 4 x 4 grid made by splits.
void BuildGrid(PaneTree* tree, StandInHost* host) {
  tree->AddFirstPane(host->MakeBlankPane());
  tree->Layout(1920, 1080);
  for (int round = 0; round < 4; ++round) {
    // A copy of the list, because Split adds panes while the loop runs. Each round splits every
    // pane once, giving 2, 4, 8 and 16, and the alternating direction makes the grid 4 by 4.
    const std::vector<PaneView*> views = tree->Views();
    for (PaneView* v : views) tree->Split(v, round % 2 == 1, host->MakeBlankPane());
  }
}

std::string BenchPath() { return (std::filesystem::temp_directory_path() / "kalo-bench-vxpage1.ppg").string(); }

void BM_SavePage16(benchmark::State& state) {
  StandInHost host;
  PaneTree tree(&host);
  BuildGrid(&tree, &host);
  NoTables tables;
  const std::string path = BenchPath();
  for (auto _ : state) benchmark::DoNotOptimize(WritePageFile(path, "Grid", tree.TopNode(), nullptr, tables, true));
  std::remove(path.c_str());
}
BENCHMARK(BM_SavePage16)->Unit(benchmark::kMicrosecond);

void BM_OpenPage16(benchmark::State& state) {
  StandInHost host;
  PaneTree tree(&host);
  BuildGrid(&tree, &host);
  NoTables tables;
  const std::string path = BenchPath();
  // Written once before the loop, so that only the reading is timed.
  WritePageFile(path, "Grid", tree.TopNode(), nullptr, tables, true);
  for (auto _ : state) {
    PageContent page;
    benchmark::DoNotOptimize(ReadPageFile(path, tables, &page));
  }
  std::remove(path.c_str());
}
BENCHMARK(BM_OpenPage16)->Unit(benchmark::kMicrosecond);

// Anchor for the save: the body alone, no file.
void BM_BuildBody16(benchmark::State& state) {
  StandInHost host;
  PaneTree tree(&host);
  BuildGrid(&tree, &host);
  NoTables tables;
  for (auto _ : state) benchmark::DoNotOptimize(BuildPageBody(tree.TopNode(), nullptr, tables));
}
BENCHMARK(BM_BuildBody16)->Unit(benchmark::kMicrosecond);

// One step of a split-line drag on the grid: node rectangles only, no window moves.
void BM_DragStep16(benchmark::State& state) {
  StandInHost host;
  PaneTree tree(&host);
  BuildGrid(&tree, &host);
  PaneNode* first = tree.TopNode()->first;
  // The last pixel column of the first child: with left 0 and width 960 the line is at 959.
  const int line = first->left + first->width - 1;
  int step = 0;
  for (auto _ : state) {
    // The drag record is made afresh at the original line each time, so the steps do not build on
    // one another.
    PaneDrag drag{first, kEdgeRight, line, 0};
    // The target alternates between line + 1 and line - 1, so no step asks for the position the
    // line started from.
    tree.DragStep(&drag, line + ((step++ & 1) ? -1 : 1), 0);
    benchmark::DoNotOptimize(drag.x);
  }
}
BENCHMARK(BM_DragStep16)->Unit(benchmark::kNanosecond);

}  // namespace
