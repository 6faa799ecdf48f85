// Paint time of the self-painted controls: a button in each look at three
// sizes, and a 1920 x 1080 form of 60 controls. The anchor is one FillRect
// of the same area through the same DC.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <memory>
#include <vector>

#include "controls/ButtonPainter.h"
#include "controls/PaintKit.h"
#include "controls/SmoothLine.h"
#include "controls/XPButton.h"
#include "controls/XPCheckBox.h"
#include "controls/XPRadioButton.h"
#include "core/EDibBitmap.h"
#include "platform/painting/Dc.h"
#include "platform/painting/Gdi.h"
#include "platform/painting/GdiWindowDcs.h"
#include "platform/qt/QtApplication.h"
#include "platform/windows/TForm.h"
#include "platform/windows/TestDriver.h"

namespace {

// The size arguments of the benchmarks below are indexes into this table, so a change in its
// length must be matched in their ranges.
const QSize kSizes[] = {QSize(65, 22), QSize(84, 34), QSize(160, 30)};

// The first argument is cast straight to a ButtonLook and the second picks the size. The corners
// are painted after the body, on top of it.
void BM_ButtonLook(benchmark::State& state) {
  const auto look = static_cast<controls::ButtonLook>(state.range(0));
  const QSize size = kSizes[state.range(1)];
  QImage image(size, QImage::Format_RGB32);
  // The Dc draws into the image's own pixels, so the image is declared first and outlives it.
  platform::Dc dc(image);
  for (auto _ : state) {
    controls::PaintButtonBody(&dc, size.width(), size.height(), look, RGB(236, 233, 216));
    controls::PaintButtonCorners(&dc, size.width(), size.height(), look, RGB(236, 233, 216));
    benchmark::DoNotOptimize(image.constBits());
  }
}
// Five looks times three sizes gives 15 runs.
BENCHMARK(BM_ButtonLook)->ArgsProduct({{0, 1, 2, 3, 4}, {0, 1, 2}})->Unit(benchmark::kMicrosecond);

// Uses the same sizes, pixel format and colour as BM_ButtonLook, so the difference between the two
// is the cost of the look itself.
void BM_AnchorFillRect(benchmark::State& state) {
  const QSize size = kSizes[state.range(0)];
  QImage image(size, QImage::Format_RGB32);
  platform::Dc dc(image);
  for (auto _ : state) {
    controls::Fill(&dc, 0, 0, size.width(), size.height(), RGB(236, 233, 216));
    benchmark::DoNotOptimize(image.constBits());
  }
}
BENCHMARK(BM_AnchorFillRect)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

// 20 buttons, 20 check boxes and 20 radio buttons spread over a full-HD form;
// one iteration repaints every control's picture.
void BM_Panel60(benchmark::State& state) {
  // Qt needs its application object before the first widget is created.
  platform::EnsureQtApplication();
  platform::TestDriver driver;
  platform::UseGdiWindowDcs();
  auto form = std::make_unique<platform::TForm>();
  form->resize(1920, 1080);
  // Borrowed pointers: the form is the controls' Qt parent and deletes them, so the list must not
  // be used after the form is gone.
  std::vector<QWidget*> controls;
  for (int i = 0; i < 20; ++i) {
    auto* button = new controls::TXPButton(form.get());
    // Ten columns 180 pixels apart in two rows. Button 13 is in column 3 of row 1, at x = 20 + 540
    // = 560 and y = 40 + 60 = 100.
    button->setGeometry(20 + (i % 10) * 180, 40 + (i / 10) * 60, 160, 30);
    auto* check = new controls::TXPCheckBox(form.get());
    check->setGeometry(20 + (i % 10) * 180, 200 + (i / 10) * 40, 150, 17);
    check->setChecked(i % 2 == 0);
    auto* radio = new controls::TXPRadioButton(form.get());
    radio->setGeometry(20 + (i % 10) * 180, 320 + (i / 10) * 40, 150, 17);
    controls.insert(controls.end(), {button, check, radio});
  }
  form->show();
  // Handles the events raised by showing the form before timing starts, so they do not fall into
  // the first iteration.
  driver.ProcessPending();
  for (auto _ : state) {
    for (QWidget* w : controls) {
      // The list holds plain QWidget pointers, so casts find the type whose Picture to call. These
      // 180 casts a pass are part of the measured time.
      if (auto* b = dynamic_cast<controls::TXPButton*>(w)) benchmark::DoNotOptimize(b->Picture().constBits());
      if (auto* c = dynamic_cast<controls::TXPCheckBox*>(w)) benchmark::DoNotOptimize(c->Picture().constBits());
      if (auto* r = dynamic_cast<controls::TXPRadioButton*>(w)) benchmark::DoNotOptimize(r->Picture().constBits());
    }
  }
  // The form and its controls go while the driver still exists, and the events this leaves behind
  // are then drained.
  form.reset();
  driver.ProcessPending();
}
BENCHMARK(BM_Panel60)->Unit(benchmark::kMillisecond);

// A day's indicator line: 240 joined slanted segments across an 800 x 500
// picture. The controls layer blends them into a 24-bit picture; the anchor is
// QPainter drawing the same segments antialiased into a 24-bit QImage.
std::vector<QPoint> DayLine() {
  std::vector<QPoint> points;
  // The bound is inclusive: 241 points make 240 segments. x runs from 20 to 740 and y stays within
  // 160 to 340. Points 4 and 5 are (32, 308) and (35, 164), so steep drops alternate with gentler
  // climbs of 37 pixels.
  for (int i = 0; i <= 240; ++i) points.emplace_back(20 + i * 3, 250 + ((i * 37) % 181) - 90);
  return points;
}

void BM_SmoothLinesOnDib(benchmark::State& state) {
  const std::vector<QPoint> points = DayLine();
  HDC dc = CreateCompatibleDC(nullptr);
  EDibBitmap picture;
  picture.SetSize(dc, 800, 500);
  // The picture is not cleared between passes, so later passes blend over lines that are already
  // there.
  for (auto _ : state) {
    for (std::size_t i = 1; i < points.size(); ++i)
      controls::DrawSmoothLineOnDib(picture, points[i - 1].x(), points[i - 1].y(), points[i].x(), points[i].y(),
                                    RGB(255, 255, 0));
    benchmark::DoNotOptimize(picture.GetBits());
  }
  DeleteDC(dc);
}
BENCHMARK(BM_SmoothLinesOnDib)->Unit(benchmark::kMicrosecond);

void BM_SmoothLinesQPainterAnchor(benchmark::State& state) {
  const std::vector<QPoint> points = DayLine();
  QImage image(800, 500, QImage::Format_RGB888);
  image.fill(Qt::black);
  for (auto _ : state) {
    // The painter is opened and closed inside the loop, so its setup is part of the anchor's time.
    // Calling end finishes the drawing before the pixels are read.
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(255, 255, 0));
    for (std::size_t i = 1; i < points.size(); ++i) p.drawLine(points[i - 1], points[i]);
    p.end();
    benchmark::DoNotOptimize(image.constBits());
  }
}
BENCHMARK(BM_SmoothLinesQPainterAnchor)->Unit(benchmark::kMicrosecond);

}  // namespace
