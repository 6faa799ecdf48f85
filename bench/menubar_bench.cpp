// The menu bar's cached background re-made at full-HD and 4K widths (the
// pictures blitted and the blend between them computed), against the anchor
// of one FillRect of the same area.
#include <benchmark/benchmark.h>

#include <QImage>

#include "controls/EMenuBar.h"
#include "controls/PaintKit.h"
#include "platform/painting/Dc.h"
#include "platform/qt/QtApplication.h"

namespace {

constexpr int kHeight = 26;  // the default skin's bar height

void BM_MenuBarBackground(benchmark::State& state) {
  platform::EnsureQtApplication();
  const int width = static_cast<int>(state.range(0));
  controls::MenuBarSkin skin = controls::LoadMenuBarSkin("/nonexistent-skin-folder");
  controls::TMenuItem menu;
  controls::EMenuBar bar(&menu);
  for (auto _ : state) {
    bar.SetSkin(skin);  // drops the cached size: the next make draws it all again
    bar.MakeBackground(width, kHeight);
    benchmark::DoNotOptimize(bar.Background());
  }
  controls::FreeMenuBarSkin(skin);
}
BENCHMARK(BM_MenuBarBackground)->Arg(1920)->Arg(3840)->Unit(benchmark::kMicrosecond);

void BM_MenuBarAnchorFillRect(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  QImage image(width, kHeight, QImage::Format_RGB32);
  platform::Dc dc(image);
  for (auto _ : state) {
    controls::Fill(&dc, 0, 0, width, kHeight, RGB(236, 242, 248));
    benchmark::DoNotOptimize(image.constBits());
  }
}
BENCHMARK(BM_MenuBarAnchorFillRect)->Arg(1920)->Arg(3840)->Unit(benchmark::kMicrosecond);

}  // namespace
