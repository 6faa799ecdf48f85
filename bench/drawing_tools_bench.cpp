// The drawing tools' windows and files, each beside a plain Qt program of the
// same work: the palette painted (29 buttons and the snap box) against a
// plain widget of 29 QToolButtons; the time-projection table drawn through
// the platform's drawing layer against QPainter drawing the same 38 texts; a
// captured 1280x800 region written by our bitmap writer against Qt's BMP
// writer.
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QCheckBox>
#include <QImage>
#include <QPainter>
#include <QToolButton>
#include <QWidget>

#include "kline/CapturePicture.h"
#include "kline/DrawToolTarget.h"
#include "kline/Luoli.h"
#include "kline/TLineToolBox.h"
#include "platform/painting/Gdi.h"
#include "platform/qt/QtApplication.h"

namespace {

// The least a palette needs from its owner: no tool is chosen, no chart is active, and requests
// are ignored. The palette can thus be built and painted without a chart window.
struct IdleHost : LineToolHost {
  int ChosenTool() const override { return kNoDrawTool; }
  void SetChosenTool(int) override {}
  DrawToolTarget* ActiveChart() override { return nullptr; }
  void ForEachChart(const std::function<void(DrawToolTarget&)>&) override {}
  void PaletteClosed() override {}
  void LineBtnClick() override {}
  bool SnapToBars() const override { return true; }
};

void BM_PaletteRender(benchmark::State& state) {
  platform::EnsureQtApplication();
  // The palette takes its host by reference, so the host is declared first and destroyed last.
  IdleHost host;
  TLineToolBox palette(nullptr, host);
  QImage image(palette.size(), QImage::Format_RGB32);
  for (auto _ : state) {
    // The palette is rendered straight into the image and is never shown, so no window system
    // repaint is timed.
    palette.render(&image);
    benchmark::DoNotOptimize(image.constBits());
  }
}
BENCHMARK(BM_PaletteRender);

void BM_QtToolButtonsAnchor(benchmark::State& state) {
  platform::EnsureQtApplication();
  QWidget panel;
  panel.resize(TLineToolBox::kWidth, TLineToolBox::kHeight);
  for (int i = 0; i < 29; ++i) {
    // The panel is the parent and deletes its buttons, so no pointer is kept.
    auto* b = new QToolButton(&panel);
    b->setAutoRaise(true);
    b->setCheckable(true);
    // Three columns of 25-pixel cells, like a palette. Button 28 is in column 1 of row 9, at (29,
    // 245), and ends at y = 270, above the check box at 276.
    b->setGeometry(4 + (i % 3) * 25, 20 + (i / 3) * 25, 25, 25);
    QPixmap icon(19, 19);
    icon.fill(Qt::white);
    b->setIcon(QIcon(icon));
  }
  (new QCheckBox("snap", &panel))->setGeometry(4, 276, 75, 18);
  QImage image(panel.size(), QImage::Format_RGB32);
  for (auto _ : state) {
    panel.render(&image);
    benchmark::DoNotOptimize(image.constBits());
  }
}
BENCHMARK(BM_QtToolButtonsAnchor);

void BM_ProjectionTable(benchmark::State& state) {
  platform::EnsureQtApplication();
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, 400, 300);
  HGDIOBJ old = SelectObject(dc, bitmap);
  for (auto _ : state) benchmark::DoNotOptimize(DrawLuoliTable(dc, 10, 10, 20130809));
  // The bitmap must be taken out of the device context before it is deleted, so the old object
  // goes back first, then the bitmap and the context are released.
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
}
BENCHMARK(BM_ProjectionTable);

void BM_QtTextsAnchor(benchmark::State& state) {
  platform::EnsureQtApplication();
  QImage image(400, 300, QImage::Format_RGB32);
  // The font is made once before timing, while the strings below are formatted inside the loop and
  // count towards the time.
  QFont font(QString::fromUtf8("宋体"));
  font.setPixelSize(12);
  for (auto _ : state) {
    QPainter p(&image);
    p.setFont(font);
    p.fillRect(10, 10, 210, 143, Qt::black);
    p.setPen(Qt::red);
    p.drawRect(10, 10, 209, 142);
    p.setPen(Qt::yellow);
    p.drawText(89, 22, "13-08-09");
    for (int j = 0; j < 4; ++j) p.drawText(22 + 53 * j, 35, "Sun");
    // Nine rows of four dates. The day number is k + j, padded to two digits: row 8, column 3
    // writes 13-09-11 at (171, 152).
    for (int k = 0; k < 9; ++k)
      for (int j = 0; j < 4; ++j)
        p.drawText(12 + 53 * j, 48 + 13 * k, QString("13-09-%1").arg(k + j, 2, 10, QChar('0')));
  }
}
BENCHMARK(BM_QtTextsAnchor);

QImage Screen() {
  QImage image(1280, 800, QImage::Format_RGB32);
  // Each channel keeps the low eight bits of a pattern, so neighbouring pixels differ and the
  // picture is not one flat colour. Pixel (300, 5) becomes red 44, green 5, blue 41.
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, qRgb(x & 0xFF, y & 0xFF, (x ^ y) & 0xFF));
  return image;
}

void BM_BitmapWriter(benchmark::State& state) {
  // The picture is built before the loop, so the slow per-pixel fill is not timed.
  const QImage picture = Screen();
  for (auto _ : state) benchmark::DoNotOptimize(BmpFileBytes(picture));
}
BENCHMARK(BM_BitmapWriter);

void BM_QtBmpWriterAnchor(benchmark::State& state) {
  platform::EnsureQtApplication();
  const QImage picture = Screen();
  for (auto _ : state) {
    // A new byte array each pass means the file is written from empty, with the growth of the
    // buffer included.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // A buffer has no file name to take the format from, so it is named here.
    picture.save(&buffer, "BMP");
    benchmark::DoNotOptimize(bytes.data());
  }
}
BENCHMARK(BM_QtBmpWriterAnchor);

}  // namespace
